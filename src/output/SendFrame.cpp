#include "output/SendFrame.h"

#include "acn/SACNSender.h"
#include "output/OutputRules.h"
#include "output/OutputState.h"
#include "output/UDPClient.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#endif

namespace {
// Universes 0 and above 63999 are not data universes; a hand-edited settings
// file is the only way to reach them, and they are never sent.
constexpr int64_t FirstDataUniverse = 1;
constexpr int64_t LastDataUniverse = 63999;
} // namespace

TSendFrame::TSendFrame(TSACNSender& Sender, TUDPClient& Client, TFrameSent OnFrameSent,
                       TRepeatRunning RepeatRunning)
    : fSender(Sender), fClient(Client), fOnFrameSent(std::move(OnFrameSent)),
      fRepeatRunning(std::move(RepeatRunning)),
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
#ifdef __linux__
    // The name top -H, perf and the benchmarks show.
    pthread_setname_np(pthread_self(), "lumora-send");
#endif
    using TClock = std::chrono::steady_clock;
    // While frame repeat runs but sends less often than the keep-alive, the
    // thread looks this often whether it has stopped.
    constexpr auto RepeatCheckGap = std::chrono::milliseconds(100);
    // Nothing is sent of the thread's own accord before the first request.
    std::optional<TClock::time_point> NextOwnFrame;
    TClock::time_point LastFrameEnd{};
    int RepeatsOwed = 0;
    // The stop is tested only between frames, so a frame begun is always
    // finished: all its packets, the notice and the sequence advance.
    while (!Stop.stop_requested()) {
        const bool Requested = FrameRequested.WaitForRequest(Stop, NextOwnFrame);
        if (Stop.stop_requested())
            break;
        if (Requested) {
            // Requests made until then merge into this frame: at most one frame
            // a millisecond however fast they come.
            std::this_thread::sleep_until(LastFrameEnd + MergeWindow);
        } else if (RepeatRunning()) {
            // Frame repeat keeps the stream alive; look again later in case it
            // is switched off.
            RepeatsOwed = 0;
            NextOwnFrame = TClock::now() + RepeatCheckGap;
            continue;
        }
        // Cleared before anything of the frame is read: a request made from
        // here on, even during this frame, leads to one more frame.
        const bool Answered = FrameRequested.exchange(false);
        SendOneFrame();
        LastFrameEnd = TClock::now();
        // Frame repeat sends the repeats itself; once it stops, its last frame
        // repeated the levels already, and only the keep-alive is owed.
        if (RepeatRunning())
            RepeatsOwed = 0;
        else if (Answered)
            RepeatsOwed = UnchangedRepeats;
        else if (RepeatsOwed > 0)
            --RepeatsOwed;
        NextOwnFrame = LastFrameEnd + (RepeatsOwed > 0 ? std::chrono::milliseconds(RepeatGap)
                                                       : std::chrono::milliseconds(KeepAliveGap));
    }
}

void TSendFrame::SendOneFrame() {
    const int64_t First = std::max<int64_t>(StartUniverse.load(), FirstDataUniverse);
    const int64_t Last = std::min<int64_t>(EndUniverse.load(), LastDataUniverse);
    std::string FirstError;
    bool AnySent = false;
    for (int64_t U = First; U <= Last; ++U) {
        fSender.SetUniverse(uint16_t(U));
        // Built before the endpoint is locked, so the thread never holds both
        // locks at once.
        const std::vector<uint8_t> Packet = fSender.Data();
        std::string Error;
        bool Sent = false;
        {
            // Setting the group host and sending form one step that a re-target
            // from the window thread must not split.
            const auto Guard = fClient.Lock();
            if (UseMulticast.load())
                fClient.SetHost(MulticastHost(int32_t(U)));
            // Unicast to a group would reach every receiver of that universe
            // with another universe's packet.
            else if (fClient.HostIsMulticast())
                Error = UnicastAddressNeeded;
            if (Error.empty())
                Sent = fClient.SendBuffer(Packet.data(), Packet.size(), &Error);
        }
        AnySent = AnySent || Sent;
        // A datagram that cannot be sent is dropped; the rest of the frame and
        // later frames still go out, and the failure reaches the notice.
        if (!Sent && FirstError.empty())
            FirstError = Error.empty() ? std::string("The datagram could not be sent") : Error;
    }
    // Every packet of the frame carried this number.
    const uint8_t Sequence = fSender.SequenceNumber.load();
    // A frame of which nothing went out is not reported as sent: only its
    // failure is, and its number is left for the next frame.
    if (fOnFrameSent && (AnySent || !FirstError.empty()))
        fOnFrameSent(Sequence, FirstError);
    if (AnySent)
        fSender.SequenceNumber.store(uint8_t(Sequence + 1));
}
