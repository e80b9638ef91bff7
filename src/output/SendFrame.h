#pragma once
// The transmission thread: the only sender of datagrams. It polls
// FrameRequested every millisecond and answers each request with one frame,
// one packet per universe of StartUniverse..EndUniverse (universes outside
// 1..63999, reachable only from a hand-edited settings file, are not sent).
// A datagram that cannot be sent is dropped and reported in the notice; the
// thread goes on until it is told to stop.

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class TSACNSender;
class TUDPClient;

class TSendFrame {
public:
    // The frame-sent notice: the frame's sequence number and, when a datagram of
    // the frame could not be sent, the system's error text (empty when the whole
    // frame went out). It is called on the transmission thread and must not
    // wait for the window thread; the owner queues it there.
    using TFrameSent = std::function<void(uint8_t SequenceNumber, const std::string& Error)>;

    // Starts running at once.
    TSendFrame(TSACNSender& Sender, TUDPClient& Client, TFrameSent OnFrameSent);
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

    TSACNSender& fSender;
    TUDPClient& fClient;
    TFrameSent fOnFrameSent;
    std::jthread fThread;
};
