#pragma once
// A periodic timer whose handler runs on a thread of its own. Start, Stop and
// SetInterval are safe from any thread, also from inside its own tick. The
// first tick comes one interval after a start; the interval is read anew
// before every wait; deadlines are absolute on a steady clock so the period
// does not drift. Stop (from another thread) and destruction wait for a tick
// in progress, so no tick runs after they return.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TThreadTimer {
public:
    explicit TThreadTimer(std::function<void()> OnTimer, int IntervalMs = 30);
    ~TThreadTimer();
    TThreadTimer(const TThreadTimer&) = delete;
    TThreadTimer& operator=(const TThreadTimer&) = delete;

    void Start();
    void Stop();
    bool Enabled() const;
    void SetEnabled(bool Value);
    int Interval() const;
    void SetInterval(int Ms);

private:
    void Run();

    std::function<void()> fOnTimer;
    mutable std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable fIdle;
    int fInterval;
    bool fEnabled = false;
    bool fQuit = false;
    bool fInTick = false;
    unsigned fGeneration = 0; // bumped by every start/stop/interval change
    std::thread fThread;
};
