#include "platform/ThreadTimer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#ifdef __linux__
#include <pthread.h>
#endif

using TClock = std::chrono::steady_clock;

struct TThreadTimer::TState {
    TState(std::function<void()> Handler, int Ms) : OnTimer(std::move(Handler)), Interval(Ms) {}

    std::function<void()> OnTimer;
    std::mutex Mutex;
    std::condition_variable Wake; // the timer thread waits here
    std::condition_variable Idle; // another thread's Stop waits here for a tick to end
    int Interval;
    bool Enabled = false;
    bool Quit = false;
    bool InTick = false;
    // Starts and stops made by other threads, counted so that a tick can tell
    // whether one came while it ran.
    unsigned OutsideChanges = 0;
    unsigned OutsideChangesAtTick = 0;
    // The previous deadline, or the moment of the start.
    TClock::time_point Base;
    // When set, the one catch-up tick after a stall is due then, before the
    // next deadline.
    std::optional<TClock::time_point> CatchUp;
    std::thread::id TimerThread;

    bool OnTimerThread() const { return std::this_thread::get_id() == TimerThread; }

    void SetEnabledLocked(bool Value) {
        if (OnTimerThread()) {
            // Another thread started or stopped the timer while this tick ran:
            // its word is the later one, and its Stop must not be undone by a
            // restart from the tick it is waiting for.
            if (InTick && OutsideChanges != OutsideChangesAtTick)
                return;
        } else {
            ++OutsideChanges;
        }
        if (Enabled == Value)
            return;
        Enabled = Value;
        if (Value)
            Base = TClock::now();
        CatchUp.reset();
        Wake.notify_all();
    }

    void Run() {
        std::unique_lock Lock(Mutex);
        TimerThread = std::this_thread::get_id();
#ifdef __linux__
        // The name top -H, perf and the benchmarks show.
        pthread_setname_np(pthread_self(), "lumora-timer");
#endif
        while (!Quit) {
            if (!Enabled) {
                Wake.wait(Lock);
                continue;
            }
            const auto Period = std::chrono::milliseconds(Interval);
            const auto Deadline = CatchUp ? *CatchUp : Base + Period;
            const auto Now = TClock::now();
            if (Now < Deadline) {
                // Woken early by a change or spuriously: everything is read anew.
                Wake.wait_until(Lock, Deadline);
                continue;
            }
            if (CatchUp) {
                CatchUp.reset();
            } else {
                // Ticks stay on their deadlines, so the mean period holds on a
                // machine that stalls now and then. When a stall let further
                // deadlines pass, the latest of them gets one catch-up tick,
                // not a burst (the ones before it are dropped). It comes
                // halfway to the next deadline rather than straight after this
                // tick, where a handler's work would merge the two.
                const auto Missed = (Now - Deadline) / Period;
                Base = Deadline + Missed * Period;
                if (Missed > 0)
                    CatchUp = Now + (Base + Period - Now) / 2;
            }
            InTick = true;
            OutsideChangesAtTick = OutsideChanges;
            Lock.unlock();
            OnTimer();
            Lock.lock();
            InTick = false;
            Idle.notify_all();
        }
    }
};

TThreadTimer::TThreadTimer(std::function<void()> OnTimer, int IntervalMs)
    : fState(std::make_shared<TState>(std::move(OnTimer), std::max(1, IntervalMs))) {
    fThread = std::thread([State = fState] { State->Run(); });
}

TThreadTimer::~TThreadTimer() {
    std::unique_lock Lock(fState->Mutex);
    fState->Quit = true;
    fState->Enabled = false;
    fState->Wake.notify_all();
    if (fState->OnTimerThread()) {
        // Destroyed from its own tick: the thread cannot wait for itself. It
        // ends when the tick returns, holding its own share of the state.
        Lock.unlock();
        fThread.detach();
        return;
    }
    Lock.unlock();
    fThread.join();
}

void TThreadTimer::Start() {
    SetEnabled(true);
}

void TThreadTimer::Stop() {
    SetEnabled(false);
}

bool TThreadTimer::Enabled() const {
    std::lock_guard Lock(fState->Mutex);
    return fState->Enabled;
}

void TThreadTimer::SetEnabled(bool Value) {
    std::unique_lock Lock(fState->Mutex);
    fState->SetEnabledLocked(Value);
    if (!Value && !fState->OnTimerThread())
        fState->Idle.wait(Lock, [this] { return !fState->InTick; });
}

int TThreadTimer::Interval() const {
    std::lock_guard Lock(fState->Mutex);
    return fState->Interval;
}

void TThreadTimer::SetInterval(int Ms) {
    std::lock_guard Lock(fState->Mutex);
    fState->Interval = std::max(1, Ms);
    // A shorter interval whose next tick has passed already ticks at once and
    // counts its phase from now: it is a change, not a stall to catch up on.
    const auto Period = std::chrono::milliseconds(fState->Interval);
    const auto Now = TClock::now();
    if (fState->Base + Period < Now)
        fState->Base = Now - Period;
    fState->CatchUp.reset();
    fState->Wake.notify_all();
}
