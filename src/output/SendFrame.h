#pragma once
// The transmission thread: the only sender of datagrams. It sleeps until a
// frame is requested (FrameRequested) or its own next frame is due, and
// answers each request with one frame, one packet per universe of
// StartUniverse..EndUniverse (universes outside the data universes 1..63999
// are never sent, whoever sets the range).
//
// Timing: a request wakes the thread at once. Frames are at least 1 ms
// apart: requests made within 1 ms after a frame, or while it is sent, merge
// into one next frame 1 ms after it.
//
// The stream never goes silent while frame repeat is off: after each
// requested frame the same levels go out three more times, 25 ms apart, and
// then once every 900 ms until the next request (E1.31 transmission
// suppression: receivers drop a source after 2.5 s without a packet). While
// frame repeat is on, the thread sends a frame at each tick of the repeat
// timer, on the timer's deadlines, and what is requested; nothing else.
// Requests and ticks that fall together go out as one frame.
//
// A frame that sends no datagram (an empty range) is not reported and does
// not advance the sequence number. A datagram that cannot be sent is dropped
// and reported in the notice; the thread goes on until it is told to stop. In
// unicast, a multicast host is refused: nothing is sent, and the notice says
// that a unicast address is needed.
//
// Streams end cleanly: a stream is one universe at one destination (group or
// host, port, interface). When a universe leaves the range, or the
// destination changes, the thread sends that stream three packets with the
// Stream_Terminated option, carrying the levels as they stand and the next
// three sequence numbers, and from then on nothing more of it until it is in
// a frame again. Being the only sender, it keeps this against keep-alive and
// repeat frames alike. It looks for streams that ended whenever it wakes:
// TargetChanged wakes it at once. EndStreamsAndStop ends all of them.
//
// Output can be stopped without ending the thread (SetRunning(false)): every
// live stream ends at once, then nothing at all goes out, neither requested
// frames nor repeat ticks nor keep-alive, until output runs again. A request
// made while stopped is dropped; starting output again sends a frame at once.

#include "acn/ThreadSafety.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TRepeatTimer;
class TSACNSender;
class TUDPClient;

class TSendFrame {
public:
    // The frame-sent notice: the frame's sequence number and, when a datagram of
    // the frame could not be sent, the error text (empty when the whole frame
    // went out). It is called on the transmission thread and must not wait for
    // the window thread; the owner queues it there. A frame of which no
    // datagram went out is reported only with an error, under the number it
    // would have carried, and that number is used again by the next frame.
    using TFrameSent = std::function<void(uint8_t SequenceNumber, const std::string& Error)>;
    static constexpr auto MergeWindow = std::chrono::milliseconds(1);
    static constexpr int UnchangedRepeats = 3;
    static constexpr auto RepeatGap = std::chrono::milliseconds(25);
    static constexpr auto KeepAliveGap = std::chrono::milliseconds(900);
    // The notice's error text while unicast is aimed at a multicast host.
    static constexpr const char* UnicastAddressNeeded = "A unicast address is needed";

    // Starts running at once, with output running or stopped. Repeat, when
    // given, must outlive the thread; its changes wake the thread. Without
    // it, frame repeat is always off.
    TSendFrame(TSACNSender& Sender, TUDPClient& Client, TFrameSent OnFrameSent,
               TRepeatTimer* Repeat = nullptr, bool Running = true);
    // Requests the stop and waits for the end; a frame already begun is finished.
    ~TSendFrame();
    TSendFrame(const TSendFrame&) = delete;
    TSendFrame& operator=(const TSendFrame&) = delete;

    void RequestStop();
    // Requests the stop and waits until the thread has ended.
    void StopAndWait();
    // The range or the destination has changed (called after the change): the
    // thread ends the streams that left it at once, without sending a frame.
    void TargetChanged();
    // Stops the thread after it has ended every stream it started, and waits
    // for its end. The terminations stop at Limit from now, so the wait is
    // Limit and the rest of a frame in progress at most.
    void EndStreamsAndStop(std::chrono::milliseconds Limit);
    // How many termination packets are sent per ended stream.
    static constexpr int TerminationPackets = 3;

    // Starts or stops output (see above); wakes the thread. Running at first.
    void SetRunning(bool Running);
    bool Running() const { return fRunning.load(); }
    // Told on the transmission thread once streams have ended: their
    // destination and universes, for the debug log.
    using TStreamsEnded = std::function<void(const std::string& Destination, uint16_t First,
                                             uint16_t Last, std::size_t Count)>;
    void SetOnStreamsEnded(TStreamsEnded OnEnded) EXCLUDES(fEndedLock);

private:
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
    void Execute(const std::stop_token& Stop);
    // The target as the shared state and the endpoint stand now.
    TTarget CurrentTarget() const;
    // Sends one frame; returns its target, with no universes when nothing went out.
    TTarget SendOneFrame();
    // Ends the live streams that Now does not continue; the streams of Now
    // become live when Started, else only those of the live ones it continues stay.
    void Retire(const TTarget& Now, bool Started,
                std::optional<std::chrono::steady_clock::time_point> Deadline = {});
    void SendTerminations(const TTarget& Destination, const std::vector<uint16_t>& Universes,
                          std::optional<std::chrono::steady_clock::time_point> Deadline);
    bool RepeatRunning() const;

    TSACNSender& fSender;
    TUDPClient& fClient;
    TFrameSent fOnFrameSent;
    TRepeatTimer* fRepeat; // its own lock guards it
    // The streams started and not yet ended (transmission thread only).
    std::optional<TTarget> fLive;
    // Set by EndStreamsAndStop before it requests the stop.
    std::atomic<bool> fEndAtStop{false};
    std::atomic<bool> fRunning;
    // Set by the owner, read by the thread as it ends streams.
    TMutex fEndedLock;
    TStreamsEnded fOnStreamsEnded GUARDED_BY(fEndedLock);
    std::atomic<std::chrono::steady_clock::rep> fEndBy{0};
    std::jthread fThread; // last: it starts once every field above is set
};
