#include "output/SendFrame.h"

#include "acn/SACNSender.h"
#include "output/OutputRules.h"
#include "output/OutputState.h"
#include "output/RepeatTimer.h"
#include "output/UDPClient.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#endif

TSendFrame::TSendFrame(TSACNSender& Sender, TUDPClient& Client, TFrameSent OnFrameSent,
                       TRepeatTimer* Repeat, bool Running)
    : fSender(Sender), fClient(Client), fOnFrameSent(std::move(OnFrameSent)), fRepeat(Repeat),
      fRunning(Running), fThread([this](const std::stop_token& Stop) { Execute(Stop); }) {}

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

void TSendFrame::TargetChanged() {
    FrameRequested.Wake();
}

void TSendFrame::EndStreamsAndStop(std::chrono::milliseconds Limit) {
    fEndBy.store((std::chrono::steady_clock::now() + Limit).time_since_epoch().count());
    fEndAtStop.store(true);
    StopAndWait();
}

void TSendFrame::SetRunning(bool Running) {
    fRunning.store(Running);
    FrameRequested.Wake();
}

void TSendFrame::SetOnStreamsEnded(TStreamsEnded OnEnded) {
    TLock Guard(fEndedLock);
    fOnStreamsEnded = std::move(OnEnded);
}

bool TSendFrame::RepeatRunning() const {
    return fRepeat && fRepeat->Enabled();
}

bool TSendFrame::TTarget::SameDestination(const TTarget& Other) const {
    return Multicast == Other.Multicast && Port == Other.Port && Interface == Other.Interface &&
           (Multicast || Host == Other.Host);
}

TSendFrame::TTarget TSendFrame::CurrentTarget() const {
    const TUDPClient::TEndpoint Endpoint = fClient.Endpoint();
    TTarget Target;
    Target.Multicast = Endpoint.Multicast;
    Target.Host = Endpoint.Host;
    Target.Port = Endpoint.Port;
    Target.Interface = Endpoint.Interface;
    // Nothing goes by unicast to a group, so no stream is there.
    if (!Target.Multicast && Endpoint.HostIsMulticast)
        return Target;
    const TUniverseSpan Sent = SentUniverses(StartUniverse.load(), EndUniverse.load());
    Target.First = Sent.First;
    Target.Last = Sent.Last;
    return Target;
}

void TSendFrame::Retire(const TTarget& Now, bool Started,
                        std::optional<std::chrono::steady_clock::time_point> Deadline) {
    const bool NowSends = Now.Last >= Now.First;
    if (fLive) {
        const bool Same = fLive->SameDestination(Now);
        std::vector<uint16_t> Ended;
        for (int64_t U = fLive->First; U <= fLive->Last; ++U)
            if (!Same || !Now.Contains(U))
                Ended.push_back(uint16_t(U));
        if (!Ended.empty())
            SendTerminations(*fLive, Ended, Deadline);
        // What stays live is what Now continues: one run of universes.
        if (Same && NowSends) {
            fLive->First = std::max(fLive->First, Now.First);
            fLive->Last = std::min(fLive->Last, Now.Last);
        }
        if (!Same || !NowSends || fLive->Last < fLive->First)
            fLive.reset();
    }
    if (Started && NowSends)
        fLive = Now;
}

void TSendFrame::SendTerminations(const TTarget& Destination,
                                  const std::vector<uint16_t>& Universes,
                                  std::optional<std::chrono::steady_clock::time_point> Deadline) {
    // A socket of their own, aimed as the ended streams were: the endpoint may
    // already point elsewhere.
    TUDPClient Client;
    Client.SetMulticast(Destination.Multicast, Destination.Host);
    if (!Client.Reopen(Destination.Host, Destination.Port, Destination.Interface))
        return;
    for (int Round = 0; Round < TerminationPackets; ++Round) {
        const uint8_t Sequence = fSender.SequenceNumber.load();
        bool AnySent = false;
        for (uint16_t U : Universes) {
            if (Deadline && std::chrono::steady_clock::now() >= *Deadline)
                return;
            fSender.SetUniverse(U);
            const std::vector<uint8_t> Packet = fSender.Data(SACNOptionStreamTerminated);
            std::string Ignored;
            AnySent =
                Client.SendUniverse(U, Packet.data(), Packet.size(), nullptr, &Ignored) || AnySent;
        }
        // Each round is one more packet of every ended stream, and other
        // streams go on from the number after the last round.
        if (AnySent)
            fSender.SequenceNumber.store(uint8_t(Sequence + 1));
    }
    // Told once the packets are out, never before them: telling may be slow.
    TLock Guard(fEndedLock);
    if (fOnStreamsEnded && !Universes.empty())
        fOnStreamsEnded(Destination.Multicast ? std::string("multicast") : Destination.Host,
                        Universes.front(), Universes.back(), Universes.size());
}

void TSendFrame::Execute(const std::stop_token& Stop) {
#ifdef __linux__
    // The name top -H, perf and the benchmarks show.
    pthread_setname_np(pthread_self(), "lumora-send");
#endif
    using TClock = std::chrono::steady_clock;
    // The thread's own frames while frame repeat is off (repeats of a change,
    // keep-alive); nothing is sent of its own accord before the first request.
    std::optional<TClock::time_point> NextOwnFrame;
    TClock::time_point LastFrameEnd{};
    int RepeatsOwed = 0;
    // The stop is tested only between frames, so a frame begun is always
    // finished: all its packets, the notice and the sequence advance.
    // Set while stopped: output that runs again sends a frame at once, however
    // the requests made meanwhile were taken.
    bool Resuming = false;
    while (!Stop.stop_requested()) {
        if (!fRunning.load()) {
            // Stopped: the streams end now, and until output runs again the
            // thread sleeps with no deadline; requests meanwhile are dropped,
            // as starting sends the levels as they stand then.
            Retire(TTarget{}, false);
            FrameRequested.Take();
            RepeatsOwed = 0;
            NextOwnFrame.reset();
            Resuming = true;
            if (!fRunning.load())
                FrameRequested.WaitForRequest(Stop);
            continue;
        }
        // Frame repeat keeps the stream alive while it runs; a change to it
        // wakes the thread, so the deadline here is always the current one.
        const std::optional<TClock::time_point> Tick = fRepeat ? fRepeat->NextTick() : std::nullopt;
        const bool Requested =
            Resuming || FrameRequested.WaitForRequest(Stop, Tick ? Tick : NextOwnFrame);
        if (Stop.stop_requested())
            break;
        if (!fRunning.load())
            continue;
        // Streams that left the range or the destination end before anything
        // else goes out.
        const TTarget Target = CurrentTarget();
        const bool WasLive = fLive.has_value();
        Retire(Target, false);
        // Universes that joined the range, or a new destination, start at
        // once, as a change does, instead of at the next keep-alive.
        const bool Joined = WasLive && Target.Last >= Target.First &&
                            (!fLive || Target.First < fLive->First || Target.Last > fLive->Last);
        const auto Now = TClock::now();
        const bool Ticked = Tick && fRepeat->TakeTick(Now);
        const bool OwnDue = !Tick && NextOwnFrame && Now >= *NextOwnFrame;
        // Woken only to end streams or by a change to frame repeat: the next
        // frame keeps its time.
        if (!Requested && !Joined && !Ticked && !OwnDue)
            continue;
        // Requests and ticks until then merge into this frame: at most one
        // frame a millisecond however fast they come.
        if (Requested || Joined || Ticked)
            std::this_thread::sleep_until(LastFrameEnd + MergeWindow);
        // Stopped meanwhile: nothing more goes out but the terminations.
        if (!fRunning.load())
            continue;
        // Cleared before anything of the frame is read: a request made from
        // here on, even during this frame, leads to one more frame.
        const bool Answered = FrameRequested.Take() || Joined || Resuming;
        Resuming = false;
        // A change made since Retire above shows here: the streams the frame
        // did not continue end right after it.
        Retire(SendOneFrame(), true);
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
    if (fEndAtStop.load())
        Retire(TTarget{}, false, TClock::time_point(TClock::duration(fEndBy.load())));
}

TSendFrame::TTarget TSendFrame::SendOneFrame() {
    const auto [First, Last] = SentUniverses(StartUniverse.load(), EndUniverse.load());
    std::string FirstError;
    bool AnySent = false;
    TTarget Target;
    for (int64_t U = First; U <= Last; ++U) {
        fSender.SetUniverse(uint16_t(U));
        // Built before the endpoint is locked, so the thread never holds both
        // locks at once.
        const std::vector<uint8_t> Packet = fSender.Data();
        std::string Error;
        TUDPClient::TEndpoint Where;
        // Aiming at the group and sending form one step that a re-target from
        // the window thread cannot split.
        const bool Sent =
            fClient.SendUniverse(uint16_t(U), Packet.data(), Packet.size(), &Where, &Error);
        Target.Multicast = Where.Multicast;
        Target.Port = Where.Port;
        Target.Interface = Where.Interface;
        if (!Where.Multicast)
            Target.Host = Where.Host;
        // Unicast to a group would reach every receiver of that universe
        // with another universe's packet: the endpoint refused it.
        if (!Sent && !Where.Multicast && Where.HostIsMulticast)
            Error = UnicastAddressNeeded;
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
    if (AnySent) {
        fSender.SequenceNumber.store(uint8_t(Sequence + 1));
        Target.First = First;
        Target.Last = Last;
    }
    return Target;
}
