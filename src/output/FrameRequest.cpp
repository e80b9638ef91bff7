#include "output/FrameRequest.h"

void TFrameRequest::Request() {
    fFlag.store(true);
    // Both this and the sleeper's flag are sequentially consistent: either the
    // sleeper sees the request before it waits, or this sees it sleeping and
    // wakes it under the mutex, so no wake-up is lost.
    if (fSleeping.load()) {
        std::lock_guard<std::mutex> Guard(fMutex);
        fWake.notify_all();
    }
}

void TFrameRequest::Wake() {
    fWoken.store(true);
    if (fSleeping.load()) {
        std::lock_guard<std::mutex> Guard(fMutex);
        fWake.notify_all();
    }
}

bool TFrameRequest::WaitForRequest(const std::stop_token& Stop,
                                   std::optional<std::chrono::steady_clock::time_point> Deadline) {
    const auto Ready = [this] { return fFlag.load() || fWoken.load(); };
    if (!Ready()) {
        std::unique_lock<std::mutex> Lock(fMutex);
        fSleeping.store(true);
        if (Deadline)
            fWake.wait_until(Lock, Stop, *Deadline, Ready);
        else
            fWake.wait(Lock, Stop, Ready);
        fSleeping.store(false);
    }
    fWoken.store(false);
    return fFlag.load();
}
