#include "output/OutputState.h"

std::atomic<bool> FrameRequested{false};
std::atomic<int32_t> StartUniverse{0};
std::atomic<int32_t> EndUniverse{0};
std::atomic<bool> UseMulticast{false};
TUDPClient* UDPClient = nullptr;
