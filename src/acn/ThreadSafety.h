#pragma once
// Clang's thread-safety analysis: shared state names the lock that guards it
// (GUARDED_BY), functions name the locks they need held (REQUIRES) or must
// not hold (EXCLUDES), and a clang build with -Wthread-safety checks every
// access. Other compilers see plain code. TMutex and TLock are the annotated
// mutex and guard the analysis can follow (std::mutex carries no annotations
// in libstdc++).

#include <mutex>

#if defined(__clang__)
#define LUMORA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define LUMORA_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) LUMORA_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY LUMORA_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) LUMORA_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) LUMORA_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) LUMORA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) LUMORA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) LUMORA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) LUMORA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) LUMORA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(x) LUMORA_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS LUMORA_THREAD_ANNOTATION(no_thread_safety_analysis)

// A plain (not recursive) mutex the analysis knows. Lockable, so it also
// serves std::unique_lock and std::condition_variable_any.
class CAPABILITY("mutex") TMutex {
public:
    void lock() ACQUIRE() { fMutex.lock(); }
    void unlock() RELEASE() { fMutex.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return fMutex.try_lock(); }

private:
    std::mutex fMutex;
};

// Holds a TMutex for its scope.
class SCOPED_CAPABILITY TLock {
public:
    explicit TLock(TMutex& Mutex) ACQUIRE(Mutex) : fMutex(Mutex) { fMutex.lock(); }
    ~TLock() RELEASE() { fMutex.unlock(); }
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

private:
    TMutex& fMutex;
};
