#pragma once
// The transmission thread: the only sender of datagrams. It sleeps until a
// frame is requested (FrameRequested) or its own next frame is due, and
// answers each request with one frame, one packet per universe of
// StartUniverse..EndUniverse (universes outside 1..63999, reachable only from
// a hand-edited settings file, are not sent).
//
// Timing: a request wakes the thread at once. Frames are at least 1 ms
// apart: requests made within 1 ms after a frame, or while it is sent, merge
// into one next frame 1 ms after it.
//
// The stream never goes silent while frame repeat is off: after each
// requested frame the same levels go out three more times, 25 ms apart, and
// then once every 900 ms until the next request (E1.31 transmission
// suppression: receivers drop a source after 2.5 s without a packet). While
// frame repeat is on, the thread sends only what is requested.
//
// A frame that sends no datagram (an empty range) is not reported and does
// not advance the sequence number. A datagram that cannot be sent is dropped
// and reported in the notice; the thread goes on until it is told to stop. In
// unicast, a multicast host is refused: nothing is sent, and the notice says
// that a unicast address is needed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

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
    // Whether frame repeat is on; called on the transmission thread, so it must
    // be safe there. Empty: frame repeat is always off.
    using TRepeatRunning = std::function<bool()>;

    static constexpr auto MergeWindow = std::chrono::milliseconds(1);
    static constexpr int UnchangedRepeats = 3;
    static constexpr auto RepeatGap = std::chrono::milliseconds(25);
    static constexpr auto KeepAliveGap = std::chrono::milliseconds(900);
    // The notice's error text while unicast is aimed at a multicast host.
    static constexpr const char* UnicastAddressNeeded = "A unicast address is needed";

    // Starts running at once.
    TSendFrame(TSACNSender& Sender, TUDPClient& Client, TFrameSent OnFrameSent,
               TRepeatRunning RepeatRunning = {});
    // Requests the stop and waits for the end; a frame already begun is finished.
    ~TSendFrame();
    TSendFrame(const TSendFrame&) = delete;
    TSendFrame& operator=(const TSendFrame&) = delete;

    void RequestStop();
    // Requests the stop and waits until the thread has ended.
    void StopAndWait();

private:
    void Execute(std::stop_token Stop);
    void SendOneFrame();
    bool RepeatRunning() const { return fRepeatRunning && fRepeatRunning(); }

    TSACNSender& fSender;
    TUDPClient& fClient;
    TFrameSent fOnFrameSent;
    TRepeatRunning fRepeatRunning;
    std::jthread fThread; // last: it starts once every field above is set
};
