#pragma once
// Output state shared by the window thread, the repeat timer's thread and the
// transmission thread. Each is read and written as a whole value.

#include <atomic>
#include <cstdint>

class TUDPClient;

// Set by UpdateFrame and by the repeat timer; tested and cleared by the
// transmission thread.
extern std::atomic<bool> FrameRequested;
extern std::atomic<int32_t> StartUniverse;
extern std::atomic<int32_t> EndUniverse;
extern std::atomic<bool> UseMulticast;
// The one UDP endpoint, created and released by the main window.
extern TUDPClient* UDPClient;
