#pragma once
// The output engine: the one object that puts sACN on the wire. It owns the
// endpoint, the source's header values, the levels of every universe, the
// frame request, frame repeat's deadlines, the transmission thread and the
// streams' bookkeeping; the window only calls the API below, from its own
// thread, and reads what goes out through it. Nothing else sends.
//
// Streams: each universe of the range is a stream of its own, with its own
// levels (by default the levels set for all) and its own sequence number,
// which advances by one for every packet of that universe that goes out
// (data and terminations alike), so a universe never jumps when others end.
//
// Timing: a request (a change of levels, start code or priority, or
// RequestFrame) wakes the thread at once. Frames are at least 1 ms apart:
// requests made within 1 ms after a frame, or while it is sent, merge into one
// next frame 1 ms after it. Changes keep to DMX512's fastest full-universe
// rate, 44 frames a second, as E1.31 asks of a source unless the user set
// another: a change within ChangeGap after the last frame that carried one
// merges into a frame ChangeGap after it (or into a repeat tick due before
// that), which carries every change made meanwhile; the first change after a
// quiet spell goes at once. Frame repeat, and requests paced AsSet (chase
// steps), keep the rate the operator set.
//
// The stream never goes silent while frame repeat is off: after each
// requested frame the same levels go out three more times, 25 ms apart, and
// then once every 900 ms until the next request (E1.31 transmission
// suppression: receivers drop a source after 2.5 s without a packet). While
// frame repeat is on, the thread sends a frame at each tick of the repeat
// timer, on the timer's deadlines, and what is requested; nothing else.
// Requests and ticks that fall together go out as one frame.
//
// A datagram that cannot be sent is dropped and counted; the thread goes on
// until it is told to stop. In unicast, a multicast host is refused: nothing
// is sent, and the failure says that a unicast address is needed.
//
// Streams end cleanly: a stream is one universe at one destination (group or
// host, port, interface). When a universe leaves the range, or the
// destination changes, the thread sends that stream three packets with the
// Stream_Terminated option, carrying the levels as they stand and the
// stream's next three sequence numbers, and from then on nothing more of it
// until it is in a frame again. It does so whenever it wakes, at once after
// such a change. EndStreamsAndStop ends all of them.
//
// Output can be stopped without ending the thread (SetRunning(false)): every
// live stream ends at once, then nothing at all goes out, neither requested
// frames nor repeat ticks nor keep-alive, until output runs again. A request
// made while stopped is dropped; starting output again sends a frame at once.
//
// Packet kinds: what a frame sends is decided in one place (the thread's
// frame step), and each kind of datagram is built by a builder of its own
// (the data packet by TSACNSender) into the frame's buffers, taking the
// stream's next sequence number. A new kind is a builder and a line in the
// frame step; the thread's timing does not change.

#include "acn/SACNSender.h"
#include "acn/ThreadSafety.h"
#include "output/FrameFigures.h"
#include "output/FrameRequest.h"
#include "output/OutputRules.h"
#include "output/RepeatTimer.h"
#include "output/UDPClient.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Where the streams go. Host counts in unicast only: multicast sends each
// universe to its own group.
struct TDestination {
    bool Multicast = true;
    std::string Host;
    uint16_t Port = SACNPort;
    // The IPv4 address (host order) of the interface datagrams leave through;
    // 0 leaves the choice to the system.
    uint32_t Interface = 0;
};

// What the engine has done, read in one step whenever the reader wants.
struct TOutputCounters {
    // Frames of which at least one datagram went out, and every datagram that
    // went out (terminations included). A frame that is neither counted here
    // nor in FailedFrames has not happened yet: a change of either tells a
    // reader that a frame was made.
    uint64_t Frames = 0;
    uint64_t Datagrams = 0;
    // Frames that did not go out whole, and the datagrams that could not be sent.
    uint64_t FailedFrames = 0;
    uint64_t FailedDatagrams = 0;
    // The first failure of the newest frame that failed; empty before any.
    std::string LastError;
    // Whether the newest frame went out whole (true before any frame).
    bool LastFrameWhole = true;
    // The universes of the newest frame and the last sequence number each
    // sent, by that frame or by its terminations since (Sequences[0] is
    // FirstUniverse's; 255, the number before 0, while it has sent none), so
    // the next packet of each carries one more; empty before any frame.
    uint16_t FirstUniverse = 0;
    std::vector<uint8_t> Sequences;
    // The intervals between the frames of the last IntervalWindow.
    TFrameIntervals Intervals;
    // Frames asked for (changes of what goes out and RequestFrame), counted
    // whether output runs or not; requests close together merge into one frame.
    uint64_t Requests = 0;
};

class TOutputEngine {
public:
    static constexpr auto MergeWindow = std::chrono::milliseconds(1);
    static constexpr auto ChangeGap = std::chrono::microseconds(1'000'000 / 44);
    // How a request's frame is paced: Limited to ChangeGap, or AsSet by a
    // rate the operator chose.
    enum class TPace : uint8_t { Limited, AsSet };
    static constexpr int UnchangedRepeats = 3;
    static constexpr auto RepeatGap = std::chrono::milliseconds(25);
    static constexpr auto KeepAliveGap = std::chrono::milliseconds(900);
    static constexpr int TerminationPackets = 3;
    static constexpr auto IntervalWindow = std::chrono::seconds(10);
    // How far back FrameLog reaches.
    static constexpr auto FrameLogWindow = ::FrameLogWindow;
    // The failure's text while unicast is aimed at a multicast host.
    static constexpr const char* UnicastAddressNeeded = "A unicast address is needed";

    // The thread starts at once, with output running or stopped, and sends
    // nothing before the first request (or start). Client, when given, is the
    // endpoint to send through (tests put themselves in its way).
    explicit TOutputEngine(bool Running = true, std::unique_ptr<TUDPClient> Client = nullptr);
    // Stops the thread (a frame begun is finished) without ending the streams.
    ~TOutputEngine();
    TOutputEngine(const TOutputEngine&) = delete;
    TOutputEngine& operator=(const TOutputEngine&) = delete;

    // Levels: slots 1..512 of Levels (index 0 is ignored). SetLevels gives
    // every universe these levels, dropping levels set for single universes;
    // SetUniverseLevels gives one universe its own until the next SetLevels.
    // Both request a frame, paced as Pace says.
    void SetLevels(const TDMXArray& Levels, TPace Pace = TPace::Limited) EXCLUDES(fLock);
    void SetUniverseLevels(uint16_t Universe, const TDMXArray& Levels) EXCLUDES(fLock);
    // What a universe's packets carry now; index 0 is the start code. Without
    // a universe, the levels set for all.
    TDMXArray Levels() const EXCLUDES(fLock);
    TDMXArray Levels(uint16_t Universe) const EXCLUDES(fLock);

    // The universes a frame carries (only data universes 1..63999 of it ever
    // go out); streams that left it end at once.
    void SetUniverses(int32_t Start, int32_t End) EXCLUDES(fLock);
    TUniverseSpan Universes() const EXCLUDES(fLock);

    // Points the endpoint at Destination. It is opened anew when Reopen is
    // set, when it is closed (a failed open is tried again) or when the host,
    // port or interface differ; switching between unicast and multicast alone
    // needs no reopening. Returns nothing when it was not opened anew, else
    // the system's error text (empty when it opened). Streams of an old
    // destination end at once, and the streams that were live go on at the
    // new one at once.
    std::optional<std::string> SetDestination(const TDestination& Destination, bool Reopen = false)
        EXCLUDES(fLock);
    // Where the endpoint points, read in one step.
    TUDPClient::TEndpoint Endpoint() const;

    // Frame repeat: a frame every IntervalMs while on and output runs. Turning
    // it on sends a frame at once; a new interval keeps the phase.
    void SetFrameRepeat(bool Enabled, int IntervalMs);
    // Whether frame ticks are running now (on, and output running).
    bool FrameRepeating() const;

    // Header values; a new start code or priority goes out at once.
    void SetStartCode(uint8_t Value) EXCLUDES(fLock);
    uint8_t StartCode() const EXCLUDES(fLock);
    void SetPriority(uint8_t Value) EXCLUDES(fLock);
    uint8_t Priority() const EXCLUDES(fLock);
    // The name is cut to the field (CutSourceName); it goes out with the next frame.
    void SetSourceName(const std::string& Value) EXCLUDES(fLock);
    std::string SourceName() const EXCLUDES(fLock);
    void SetCID(const TACNCID& Value) EXCLUDES(fLock);
    TACNCID CID() const EXCLUDES(fLock);

    // Starts or stops output (see above).
    void SetRunning(bool Running) EXCLUDES(fLock);
    bool Running() const { return fRunning.load(); }
    // Asks for a frame of the levels as they stand.
    void RequestFrame(TPace Pace = TPace::Limited);

    // The intervals are worked out only when asked for (WithIntervals).
    TOutputCounters Counters(bool WithIntervals = true) const EXCLUDES(fLock);
    // The frames that went out in the last FrameLogWindow, oldest first, each
    // timed as it was handed to the network.
    TFrameLog FrameLog() const EXCLUDES(fLock);
    // The status bar's figures as of now (see OutputFigures), the deviation
    // over the intervals since frame repeat started or took its interval.
    TOutputFigures Figures() const EXCLUDES(fLock);
    // The interval frames are set to keep: frame repeat's while it ticks.
    std::optional<double> SetDelayMs() const;

    // Told on the transmission thread once streams have ended: their
    // destination and universes, for the debug log. It must not wait for the
    // window thread.
    using TStreamsEnded = std::function<void(const std::string& Destination, uint16_t First,
                                             uint16_t Last, std::size_t Count)>;
    void SetOnStreamsEnded(TStreamsEnded OnEnded) EXCLUDES(fLock);

    // Stops the thread after it has ended every stream it started, waits for
    // its end and closes the endpoint. The terminations stop at Limit from
    // now, so the wait is Limit and the rest of a frame in progress at most.
    // Nothing goes out after it.
    void EndStreamsAndStop(std::chrono::milliseconds Limit);

private:
    using TClock = std::chrono::steady_clock;
    // Where the streams of a frame go: every universe of First..Last (none
    // when Last < First) at one destination. Host counts in unicast only.
    struct TTarget {
        bool Multicast = false;
        std::string Host;
        uint16_t Port = 0;
        uint32_t Interface = 0;
        int64_t First = 1;
        int64_t Last = 0;
        bool SameDestination(const TTarget& Other) const;
        bool Contains(int64_t Universe) const { return Universe >= First && Universe <= Last; }
    };
    // One packet of a frame, built before any is sent.
    struct TFramePacket {
        uint16_t Universe = 0;
        TSACNPacket Packet;
    };

    void Execute(const std::stop_token& Stop);
    void StopThread();
    // The target as the range and the endpoint stand now.
    TTarget CurrentTarget() const EXCLUDES(fLock);
    // Builds the frame's datagrams under the lock, then sends them; returns
    // its target, with no universes when nothing went out.
    TTarget SendOneFrame(TFrameCause Cause) EXCLUDES(fLock);
    // Ends the live streams that Now does not continue; the streams of Now
    // become live when Started, else only those of the live ones it continues stay.
    void Retire(const TTarget& Now, bool Started, std::optional<TClock::time_point> Deadline = {})
        EXCLUDES(fLock);
    void SendTerminations(const TTarget& Destination, const std::vector<uint16_t>& Universes,
                          std::optional<TClock::time_point> Deadline) EXCLUDES(fLock);
    // Counts a frame: its datagrams sent and failed, the first failure, its
    // sequence numbers, and its moment and cause in the frame log.
    void CountFrame(const std::vector<TFramePacket>& Frame, std::size_t Sent, std::size_t Failed,
                    const std::string& FirstError, TClock::time_point At, TFrameCause Cause)
        EXCLUDES(fLock);
    // The records taken at or after From, oldest first.
    TFrameLog FrameLogSince(TClock::time_point From) const EXCLUDES(fLock);
    const TDMXArray& LevelsLocked(uint16_t Universe) const REQUIRES(fLock);
    // Starts or stops the repeat ticks as the wish and the run state say.
    void ApplyRepeat(bool SendAtStart);

    // The endpoint and the repeat timer guard themselves.
    std::unique_ptr<TUDPClient> fClient;
    TFrameRequest fRequest;
    TRepeatTimer fRepeat;

    // Guards the engine's shared state: the window thread writes it, the
    // transmission thread copies what a frame needs in one step and counts.
    mutable TMutex fLock;
    TSACNSender fSource GUARDED_BY(fLock);
    TDMXArray fLevels GUARDED_BY(fLock){};
    std::map<uint16_t, TDMXArray> fUniverseLevels GUARDED_BY(fLock);
    int32_t fStart GUARDED_BY(fLock) = 1;
    int32_t fEnd GUARDED_BY(fLock) = 1;
    bool fRepeatWanted GUARDED_BY(fLock) = false;
    // Counts every change of what the packets carry, so a frame of unchanged
    // packets only renumbers the ones it built before.
    uint64_t fVersion GUARDED_BY(fLock) = 0;
    TOutputCounters fCounters GUARDED_BY(fLock);
    // The frames that went out, FrameLogWindow of them.
    std::deque<TFrameRecord> fFrameLog GUARDED_BY(fLock);
    TStreamsEnded fOnStreamsEnded GUARDED_BY(fLock);

    // Read by the thread at every turn, so a plain flag of its own.
    std::atomic<bool> fRunning;
    // Set by EndStreamsAndStop before it requests the stop.
    std::atomic<bool> fEndAtStop{false};
    std::atomic<TClock::rep> fEndBy{0};
    std::atomic<uint64_t> fRequests{0};
    // A request paced AsSet is pending: its frame is not held to ChangeGap.
    std::atomic<bool> fAsSet{false};
    // When frame repeat last started or took a new interval.
    std::atomic<TClock::rep> fDelaySince{0};

    // The transmission thread's own: the streams started and not yet ended,
    // each universe's next sequence number, the frame's buffers.
    std::optional<TTarget> fLive;
    std::vector<uint8_t> fSequences;
    std::vector<TFramePacket> fFrame;
    uint64_t fFrameVersion = UINT64_MAX;
    std::vector<TUDPClient::TDatagram> fOutgoing;

    std::jthread fThread; // last: it starts once every field above is set
};
