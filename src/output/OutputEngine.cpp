#include "output/OutputEngine.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#endif

namespace {

// Universes 0..65535: every sequence number has its place, so none is looked up.
constexpr std::size_t UniverseSlots = 65536;

} // namespace

TOutputEngine::TOutputEngine(bool Running, std::unique_ptr<TUDPClient> Client)
    : fClient(Client ? std::move(Client) : std::make_unique<TUDPClient>()),
      fRepeat(30, [this] { fRequest.Wake(); }), fRunning(Running), fSequences(UniverseSlots, 0),
      fThread([this](const std::stop_token& Stop) { Execute(Stop); }) {}

TOutputEngine::~TOutputEngine() {
    StopThread();
}

void TOutputEngine::StopThread() {
    fThread.request_stop();
    if (fThread.joinable())
        fThread.join();
}

void TOutputEngine::EndStreamsAndStop(std::chrono::milliseconds Limit) {
    fEndBy.store((TClock::now() + Limit).time_since_epoch().count());
    fEndAtStop.store(true);
    StopThread();
    fClient->SetActive(false);
}

void TOutputEngine::RequestFrame(TPace Pace) {
    fRequests.fetch_add(1);
    if (Pace == TPace::AsSet)
        fAsSet.store(true);
    fRequest.Request();
}

void TOutputEngine::SetLevels(const TDMXArray& Levels, TPace Pace) {
    {
        TLock Guard(fLock);
        CopySlots(Levels, fLevels);
        fUniverseLevels.clear();
        ++fVersion;
    }
    RequestFrame(Pace);
}

void TOutputEngine::SetUniverseLevels(uint16_t Universe, const TDMXArray& Levels) {
    {
        TLock Guard(fLock);
        CopySlots(Levels, fUniverseLevels[Universe]);
        ++fVersion;
    }
    RequestFrame();
}

const TDMXArray& TOutputEngine::LevelsLocked(uint16_t Universe) const {
    const auto Own = fUniverseLevels.find(Universe);
    return Own != fUniverseLevels.end() ? Own->second : fLevels;
}

TDMXArray TOutputEngine::Levels() const {
    TLock Guard(fLock);
    TDMXArray Result = fLevels;
    Result[0] = fSource.StartCode();
    return Result;
}

TDMXArray TOutputEngine::Levels(uint16_t Universe) const {
    TLock Guard(fLock);
    TDMXArray Result = LevelsLocked(Universe);
    Result[0] = fSource.StartCode();
    return Result;
}

void TOutputEngine::SetUniverses(int32_t Start, int32_t End) {
    {
        TLock Guard(fLock);
        fStart = Start;
        fEnd = End;
        ++fVersion;
    }
    // Universes that left end now, and those that joined start now.
    fRequest.Wake();
}

TUniverseSpan TOutputEngine::Universes() const {
    TLock Guard(fLock);
    return SentUniverses(fStart, fEnd);
}

std::optional<std::string> TOutputEngine::SetDestination(const TDestination& Destination,
                                                         bool Reopen) {
    fClient->SetMulticast(Destination.Multicast, Destination.Host);
    const TUDPClient::TEndpoint Now = fClient->Endpoint();
    // In multicast the endpoint's host is the group of the last universe sent:
    // only the port and the interface can call for a new socket.
    const std::string& NowHost = Destination.Multicast ? Destination.Host : Now.Host;
    const bool Retarget = Reopen || !Now.Active || Now.Interface != Destination.Interface ||
                          RetargetNeeded(NowHost, Now.Port, Destination.Host, Destination.Port);
    std::optional<std::string> Result;
    if (Retarget) {
        // The repeat's phase starts again with the new socket.
        fRepeat.Stop();
        Result = fClient->Reopen(Destination.Host, Destination.Port, Destination.Interface)
                     ? std::string()
                     : fClient->LastError();
        ApplyRepeat(true);
    }
    fRequest.Wake();
    return Result;
}

TUDPClient::TEndpoint TOutputEngine::Endpoint() const {
    return fClient->Endpoint();
}

void TOutputEngine::SetFrameRepeat(bool Enabled, int IntervalMs) {
    {
        TLock Guard(fLock);
        fRepeatWanted = Enabled;
    }
    // Intervals under another delay say nothing of this one's steadiness.
    if (std::max(1, IntervalMs) != fRepeat.Interval())
        fDelaySince.store(TClock::now().time_since_epoch().count());
    fRepeat.SetInterval(IntervalMs);
    ApplyRepeat(true);
}

bool TOutputEngine::FrameRepeating() const {
    return fRepeat.Enabled();
}

// Stopped output has no repeat; a repeat that starts sends the current frame
// at once, then every interval.
void TOutputEngine::ApplyRepeat(bool SendAtStart) {
    bool Wanted = false;
    {
        TLock Guard(fLock);
        Wanted = fRepeatWanted;
    }
    if (!Wanted || !fRunning.load()) {
        fRepeat.Stop();
    } else if (!fRepeat.Enabled()) {
        fDelaySince.store(TClock::now().time_since_epoch().count());
        fRepeat.Start();
        if (SendAtStart)
            RequestFrame();
    }
}

void TOutputEngine::SetStartCode(uint8_t Value) {
    {
        TLock Guard(fLock);
        if (fSource.StartCode() == Value)
            return;
        fSource.SetStartCode(Value);
        ++fVersion;
    }
    // Receivers act on the start code of each packet: it goes out at once.
    RequestFrame();
}

uint8_t TOutputEngine::StartCode() const {
    TLock Guard(fLock);
    return fSource.StartCode();
}

void TOutputEngine::SetPriority(uint8_t Value) {
    {
        TLock Guard(fLock);
        if (fSource.Priority() == Value)
            return;
        fSource.SetPriority(Value);
        ++fVersion;
    }
    RequestFrame();
}

uint8_t TOutputEngine::Priority() const {
    TLock Guard(fLock);
    return fSource.Priority();
}

void TOutputEngine::SetSourceName(const std::string& Value) {
    TLock Guard(fLock);
    fSource.SetName(Value);
    ++fVersion;
}

std::string TOutputEngine::SourceName() const {
    TLock Guard(fLock);
    return fSource.Name();
}

void TOutputEngine::SetCID(const TACNCID& Value) {
    TLock Guard(fLock);
    fSource.SetCID(Value);
    ++fVersion;
}

TACNCID TOutputEngine::CID() const {
    TLock Guard(fLock);
    return fSource.CID();
}

void TOutputEngine::SetRunning(bool Running) {
    fRunning.store(Running);
    ApplyRepeat(false);
    fRequest.Wake();
}

void TOutputEngine::SetOnStreamsEnded(TStreamsEnded OnEnded) {
    TLock Guard(fLock);
    fOnStreamsEnded = std::move(OnEnded);
}

TOutputCounters TOutputEngine::Counters(bool WithIntervals) const {
    TOutputCounters Result;
    {
        TLock Guard(fLock);
        Result = fCounters;
        Result.Requests = fRequests.load();
    }
    // Worked out outside the lock: the thread counts its next frame meanwhile.
    if (WithIntervals) {
        const auto From = TClock::now() - IntervalWindow;
        Result.Intervals = IntervalSpread(FrameLogSince(From), From);
    }
    return Result;
}

TFrameLog TOutputEngine::FrameLogSince(TClock::time_point From) const {
    TLock Guard(fLock);
    const auto First = std::partition_point(fFrameLog.begin(), fFrameLog.end(),
                                            [From](const TFrameRecord& R) { return R.At < From; });
    return {First, fFrameLog.end()};
}

TFrameLog TOutputEngine::FrameLog() const {
    return FrameLogSince(TClock::now() - FrameLogWindow);
}

std::optional<double> TOutputEngine::SetDelayMs() const {
    if (!fRepeat.Enabled())
        return std::nullopt;
    return double(fRepeat.Interval());
}

TOutputFigures TOutputEngine::Figures() const {
    const auto Now = TClock::now();
    return OutputFigures(
        FrameLogSince(Now - std::max<TClock::duration>(RateWindow, DeviationWindow)), Now,
        SetDelayMs(), TClock::time_point(TClock::duration(fDelaySince.load())));
}

bool TOutputEngine::TTarget::SameDestination(const TTarget& Other) const {
    return Multicast == Other.Multicast && Port == Other.Port && Interface == Other.Interface &&
           (Multicast || Host == Other.Host);
}

TOutputEngine::TTarget TOutputEngine::CurrentTarget() const {
    const TUDPClient::TEndpoint Endpoint = fClient->Endpoint();
    TTarget Target;
    Target.Multicast = Endpoint.Multicast;
    Target.Host = Endpoint.Host;
    Target.Port = Endpoint.Port;
    Target.Interface = Endpoint.Interface;
    // Nothing goes by unicast to a group, so no stream is there.
    if (!Target.Multicast && Endpoint.HostIsMulticast)
        return Target;
    const TUniverseSpan Sent = Universes();
    Target.First = Sent.First;
    Target.Last = Sent.Last;
    return Target;
}

void TOutputEngine::Retire(const TTarget& Now, bool Started,
                           std::optional<TClock::time_point> Deadline) {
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

void TOutputEngine::SendTerminations(const TTarget& Destination,
                                     const std::vector<uint16_t>& Universes,
                                     std::optional<TClock::time_point> Deadline) {
    // A socket of their own, aimed as the ended streams were: the endpoint may
    // already point elsewhere.
    TUDPClient Client;
    Client.SetMulticast(Destination.Multicast, Destination.Host);
    if (!Client.Reopen(Destination.Host, Destination.Port, Destination.Interface))
        return;
    uint64_t Sent = 0;
    for (int Round = 0; Round < TerminationPackets; ++Round) {
        for (uint16_t U : Universes) {
            if (Deadline && TClock::now() >= *Deadline)
                break;
            TSACNPacket Packet;
            {
                TLock Guard(fLock);
                Packet = fSource.MakeSACNPacket(U, fSequences[U], LevelsLocked(U),
                                                SACNOptionStreamTerminated);
            }
            std::string Ignored;
            // Each round is one more packet of every ended stream; a stream
            // that comes back goes on from the number after its last.
            if (Client.SendUniverse(U, reinterpret_cast<const uint8_t*>(&Packet), sizeof(Packet),
                                    nullptr, &Ignored)) {
                ++fSequences[U];
                ++Sent;
                // The counters follow each packet, so a reader never takes a
                // number already sent for the next one.
                TLock Guard(fLock);
                TOutputCounters& C = fCounters;
                if (U >= C.FirstUniverse && U - C.FirstUniverse < int(C.Sequences.size()))
                    C.Sequences[U - C.FirstUniverse] = uint8_t(fSequences[U] - 1);
            }
        }
    }
    TStreamsEnded Tell;
    {
        TLock Guard(fLock);
        fCounters.Datagrams += Sent;
        Tell = fOnStreamsEnded;
    }
    // Told once the packets are out, never before them: telling may be slow.
    if (Tell && !Universes.empty())
        Tell(Destination.Multicast ? std::string("multicast") : Destination.Host, Universes.front(),
             Universes.back(), Universes.size());
}

void TOutputEngine::Execute(const std::stop_token& Stop) {
#ifdef __linux__
    // The name top -H, perf and the benchmarks show.
    pthread_setname_np(pthread_self(), "lumora-send");
#endif
    // The thread's own frames while frame repeat is off (repeats of a change,
    // keep-alive); nothing is sent of its own accord before the first request.
    std::optional<TClock::time_point> NextOwnFrame;
    TClock::time_point LastFrameEnd{};
    // When the last frame that answered a request went out.
    TClock::time_point LastChange{};
    int RepeatsOwed = 0;
    // The stop is tested only between frames, so a frame begun is always
    // finished: all its packets, their sequence numbers and its count.
    // Set while stopped: output that runs again sends a frame at once, however
    // the requests made meanwhile were taken.
    bool Resuming = false;
    while (!Stop.stop_requested()) {
        if (!fRunning.load()) {
            // Stopped: the streams end now, and until output runs again the
            // thread sleeps with no deadline; requests meanwhile are dropped,
            // as starting sends the levels as they stand then.
            Retire(TTarget{}, false);
            fRequest.Take();
            RepeatsOwed = 0;
            NextOwnFrame.reset();
            Resuming = true;
            if (!fRunning.load())
                fRequest.WaitForRequest(Stop);
            continue;
        }
        // Frame repeat keeps the stream alive while it runs; a change to it
        // wakes the thread, so the deadline here is always the current one.
        const std::optional<TClock::time_point> Tick = fRepeat.NextTick();
        const bool Requested =
            Resuming || fRequest.WaitForRequest(Stop, Tick ? Tick : NextOwnFrame);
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
        bool Ticked = Tick && fRepeat.TakeTick(Now);
        const bool OwnDue = !Tick && NextOwnFrame && Now >= *NextOwnFrame;
        // Woken only to end streams or by a change to frame repeat: the next
        // frame keeps its time.
        if (!Requested && !Joined && !Ticked && !OwnDue)
            continue;
        // Requests and ticks until then merge into this frame: at most one
        // frame a millisecond however fast they come.
        if (Requested || Joined || Ticked) {
            TClock::time_point Until = LastFrameEnd + MergeWindow;
            // A change close behind the last one waits for the standard's
            // rate, or for a repeat tick due sooner.
            if (Requested && !Joined && !Ticked && !Resuming && !fAsSet.load()) {
                TClock::time_point Paced = LastChange + ChangeGap;
                if (Tick)
                    Paced = std::min(Paced, *Tick);
                Until = std::max(Until, Paced);
            }
            std::this_thread::sleep_until(Until);
            // A tick that came due meanwhile goes out with the change.
            Ticked = Ticked || (Tick && fRepeat.TakeTick(TClock::now()));
        }
        // Stopped meanwhile: nothing more goes out but the terminations.
        if (!fRunning.load())
            continue;
        // Cleared before anything of the frame is read: a request made from
        // here on, even during this frame, leads to one more frame.
        fAsSet.store(false);
        const bool Answered = fRequest.Take() || Joined || Resuming;
        Resuming = false;
        // A tick that carries a change counts as the change; the repeats owed
        // after a change count as repeats, the rest keeps the stream alive.
        const TFrameCause Cause = Answered                    ? TFrameCause::Change
                                  : Ticked || RepeatsOwed > 0 ? TFrameCause::Repeat
                                                              : TFrameCause::KeepAlive;
        // A change made since Retire above shows here: the streams the frame
        // did not continue end right after it.
        const TClock::time_point FrameStart = TClock::now();
        Retire(SendOneFrame(Cause), true);
        LastFrameEnd = TClock::now();
        if (Answered)
            LastChange = FrameStart;
        // Frame repeat sends the repeats itself; once it stops, its last frame
        // repeated the levels already, and only the keep-alive is owed.
        if (fRepeat.Enabled())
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

TOutputEngine::TTarget TOutputEngine::SendOneFrame(TFrameCause Cause) {
    // Everything the frame carries is copied in one step under the lock, so no
    // packet is built from a half-written change and the window never waits
    // for the network.
    TUniverseSpan Span;
    bool Built = false;
    {
        TLock Guard(fLock);
        Span = SentUniverses(fStart, fEnd);
        if (fVersion != fFrameVersion) {
            fFrameVersion = fVersion;
            Built = true;
            fFrame.resize(std::size_t(Span.Count()));
            std::size_t I = 0;
            for (int64_t U = Span.First; U <= Span.Last; ++U, ++I) {
                const auto Universe = uint16_t(U);
                fFrame[I].Universe = Universe;
                // The data packet: the first kind a frame carries.
                fSource.Build(fFrame[I].Packet, Universe, fSequences[Universe],
                              LevelsLocked(Universe));
            }
        }
    }
    // Nothing changed since the last frame: its packets go out again under
    // their streams' next numbers.
    if (!Built)
        for (TFramePacket& F : fFrame)
            F.Packet.SequenceNumber = fSequences[F.Universe];
    fOutgoing.resize(fFrame.size());
    for (std::size_t I = 0; I < fFrame.size(); ++I)
        fOutgoing[I] = {fFrame[I].Universe, reinterpret_cast<const uint8_t*>(&fFrame[I].Packet),
                        sizeof(TSACNPacket)};
    const TClock::time_point At = TClock::now();
    std::string FirstError;
    TUDPClient::TEndpoint Where;
    // The whole frame goes to one destination: a re-target from the window
    // thread comes before or after it, never inside.
    const std::size_t Sent =
        fOutgoing.empty()
            ? 0
            : fClient->SendUniverses(fOutgoing.data(), fOutgoing.size(), &Where, &FirstError);
    const std::size_t Failed = fOutgoing.size() - Sent;
    // A datagram that cannot be sent is dropped; the rest of the frame and
    // later frames still go out, and the failure is counted. Its stream's
    // number is used again, as no receiver saw it.
    for (const TUDPClient::TDatagram& D : fOutgoing)
        if (D.Sent)
            ++fSequences[D.Universe];
    // Unicast to a group would reach every receiver of that universe with
    // another universe's packet: the endpoint refused it.
    if (Failed > 0 && !Where.Multicast && Where.HostIsMulticast)
        FirstError = UnicastAddressNeeded;
    else if (Failed > 0 && FirstError.empty())
        FirstError = "The datagram could not be sent";
    TTarget Target;
    Target.Multicast = Where.Multicast;
    Target.Port = Where.Port;
    Target.Interface = Where.Interface;
    if (!Where.Multicast)
        Target.Host = Where.Host;
    CountFrame(fFrame, Sent, Failed, FirstError, At, Cause);
    if (Sent > 0) {
        Target.First = Span.First;
        Target.Last = Span.Last;
    }
    return Target;
}

void TOutputEngine::CountFrame(const std::vector<TFramePacket>& Frame, std::size_t Sent,
                               std::size_t Failed, const std::string& FirstError,
                               TClock::time_point At, TFrameCause Cause) {
    if (Frame.empty())
        return;
    TLock Guard(fLock);
    TOutputCounters& C = fCounters;
    C.Datagrams += Sent;
    C.FailedDatagrams += Failed;
    if (Sent > 0)
        ++C.Frames;
    if (Failed > 0) {
        ++C.FailedFrames;
        C.LastError = FirstError;
    }
    C.LastFrameWhole = Failed == 0;
    C.FirstUniverse = Frame.front().Universe;
    C.Sequences.resize(Frame.size());
    for (std::size_t I = 0; I < Frame.size(); ++I)
        // The last number the stream sent: a datagram that failed left its
        // number for the next one.
        C.Sequences[I] = uint8_t(fSequences[Frame[I].Universe] - 1);
    // Only frames that went out are timed: they are what receivers see.
    if (Sent > 0) {
        fFrameLog.push_back({At, Cause, uint32_t(Sent)});
        while (fFrameLog.front().At < At - FrameLogWindow)
            fFrameLog.pop_front();
    }
}
