#pragma once
// Output state shared by the window thread and the transmission thread. Each
// is read and written as a whole value.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>

class TUDPClient;

// The frame request: a one-way flag that any thread sets and the transmission
// thread tests and clears. The transmission thread sleeps on it between
// frames; setting it wakes that thread at once, and costs only the flag while
// the thread is busy sending.
class TFrameRequest {
public:
    // true requests a frame; false withdraws a request (tests and start-up).
    TFrameRequest& operator=(bool Value);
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

// Set by UpdateFrame; tested and cleared by the transmission thread, which a
// change to frame repeat wakes through it.
extern TFrameRequest FrameRequested;
extern std::atomic<int32_t> StartUniverse;
extern std::atomic<int32_t> EndUniverse;
// The window's choice of multicast; the transmission thread reads the mode
// from the endpoint (TUDPClient::SetMulticast), never from here.
extern std::atomic<bool> UseMulticast;
// The one UDP endpoint, created and released by the main window.
extern TUDPClient* UDPClient;
