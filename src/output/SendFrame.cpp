#include "output/SendFrame.h"

#include "acn/SACNSender.h"
#include "output/OutputRules.h"
#include "output/OutputState.h"
#include "output/UDPClient.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
// Universes 0 and above 63999 are not data universes; a hand-edited settings
// file is the only way to reach them, and they are never sent.
constexpr int64_t FirstDataUniverse = 1;
constexpr int64_t LastDataUniverse = 63999;
} // namespace

TSendFrame::TSendFrame(TSACNSender& Sender, TUDPClient& Client, TFrameSent OnFrameSent)
    : fSender(Sender), fClient(Client), fOnFrameSent(std::move(OnFrameSent)),
      fThread([this](std::stop_token Stop) { Execute(Stop); }) {}

TSendFrame::~TSendFrame() {
    StopAndWait();
}

void TSendFrame::RequestStop() {
    fThread.request_stop();
}

void TSendFrame::StopAndWait() {
    fThread.request_stop();
    if (fThread.joinable())
        fThread.join();
}

void TSendFrame::Execute(std::stop_token Stop) {
    using TClock = std::chrono::steady_clock;
    // After this long without a request the thread stops polling and sleeps
    // until the next one; while frames come it polls every millisecond, which
    // is what merges a burst of requests into one frame.
    constexpr auto IdleSpell = std::chrono::milliseconds(50);
    auto LastFrame = TClock::now();
    // The stop is tested only between passes, so a frame begun is always
    // finished: all its packets, the notice and the sequence advance.
    while (!Stop.stop_requested()) {
        if (TClock::now() - LastFrame > IdleSpell) {
            FrameRequested.WaitForRequest(Stop);
            if (Stop.stop_requested())
                continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Cleared before anything of the frame is read: a request made from
        // here on, even during this frame, leads to one more frame.
        if (!FrameRequested.exchange(false))
            continue;
        SendOneFrame();
        LastFrame = TClock::now();
    }
}

void TSendFrame::SendOneFrame() {
    const int64_t First = std::max<int64_t>(StartUniverse.load(), FirstDataUniverse);
    const int64_t Last = std::min<int64_t>(EndUniverse.load(), LastDataUniverse);
    std::string FirstError;
    for (int64_t U = First; U <= Last; ++U) {
        fSender.SetUniverse(uint16_t(U));
        // Built before the endpoint is locked, so the thread never holds both
        // locks at once.
        const std::vector<uint8_t> Packet = fSender.Data();
        std::string Error;
        bool Sent;
        {
            // Setting the group host and sending form one step that a re-target
            // from the window thread must not split.
            const auto Guard = fClient.Lock();
            if (UseMulticast.load())
                fClient.SetHost(MulticastHost(int32_t(U)));
            Sent = fClient.SendBuffer(Packet.data(), Packet.size(), &Error);
        }
        // A datagram that cannot be sent is dropped; the rest of the frame and
        // later frames still go out, and the failure reaches the notice.
        if (!Sent && FirstError.empty())
            FirstError = Error.empty() ? std::string("The datagram could not be sent") : Error;
    }
    // Every packet of the frame carried this number.
    const uint8_t Sequence = fSender.SequenceNumber.load();
    if (fOnFrameSent)
        fOnFrameSent(Sequence, FirstError);
    fSender.SequenceNumber.store(uint8_t(Sequence + 1));
}
