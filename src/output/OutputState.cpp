#include "output/OutputState.h"

TFrameRequest FrameRequested;
std::atomic<int32_t> StartUniverse{0};
std::atomic<int32_t> EndUniverse{0};
std::atomic<bool> UseMulticast{false};
TUDPClient* UDPClient = nullptr;

TFrameRequest& TFrameRequest::operator=(bool Value) {
    fFlag.store(Value);
    // Both this and the sleeper's flag are sequentially consistent: either the
    // sleeper sees the request before it waits, or this sees it sleeping and
    // wakes it under the mutex, so no wake-up is lost.
    if (Value && fSleeping.load()) {
        std::lock_guard<std::mutex> Guard(fMutex);
        fWake.notify_all();
    }
    return *this;
}

void TFrameRequest::WaitForRequest(std::stop_token Stop) {
    std::unique_lock<std::mutex> Lock(fMutex);
    fSleeping.store(true);
    fWake.wait(Lock, Stop, [this] { return fFlag.load(); });
    fSleeping.store(false);
}
