#pragma once
// The frame request, by which any thread wakes the transmission thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>

// The frame request: a one-way flag that any thread sets and the transmission
// thread tests and clears. The transmission thread sleeps on it between
// frames; setting it wakes that thread at once, and costs only the flag while
// the thread is busy sending.
class TFrameRequest {
public:
    // Requests a frame.
    void Request();
    // Takes the request: whether one was made, and none is left.
    bool Take() { return fFlag.exchange(false); }
    // Wakes the transmission thread without requesting a frame.
    void Wake();
    // Blocks the transmission thread until a frame is requested, it is woken,
    // its stop is requested, or Deadline (when given) has passed. Returns
    // whether a frame is requested.
    bool WaitForRequest(const std::stop_token& Stop,
                        std::optional<std::chrono::steady_clock::time_point> Deadline = {});

private:
    std::atomic<bool> fFlag{false};
    // Set by Wake, cleared by the wait it ends.
    std::atomic<bool> fWoken{false};
    // Raised while the transmission thread waits, so only then does a request
    // take the mutex to wake it.
    std::atomic<bool> fSleeping{false};
    std::mutex fMutex;
    std::condition_variable_any fWake;
};
