#pragma once
// A loopback sACN receiver for tests: a UDP socket on this machine that
// collects the datagrams sent to it, with the destination address of each
// (so multicast tests can tell the groups apart).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TReceivedPacket {
    std::vector<uint8_t> Bytes;
    std::string Destination; // dotted destination address (the group for multicast)
    std::string Source;      // dotted source address
    uint16_t SourcePort = 0; // the sending socket's port
    int Interface = 0;       // index of the interface it arrived on
    std::chrono::steady_clock::time_point Arrival;
    // When the system queued it for this socket (its own clock, not the steady
    // one; zero when it did not say): the receiver's measure of the timing,
    // free of this thread's wake-up.
    std::chrono::nanoseconds Stamp{0};

    // Fields of an E1.31 data packet (valid when Bytes.size() == 638).
    uint16_t Universe() const;
    uint8_t Sequence() const;
    uint8_t StartCode() const;
    uint8_t Slot(int n) const; // n = 1..512
    uint8_t Priority() const;
    // Whether the framing layer's options carry Stream_Terminated.
    bool Terminated() const;
};

class TSacnReceiver {
public:
    // Port 0 picks a free port. Bound to any address so multicast arrives too.
    explicit TSacnReceiver(uint16_t Port = 0);
    ~TSacnReceiver();
    TSacnReceiver(const TSacnReceiver&) = delete;
    TSacnReceiver& operator=(const TSacnReceiver&) = delete;

    uint16_t Port() const { return fPort; }
    // Joins a multicast group on the interface with the address Interface
    // (the loopback interface unless told).
    bool JoinGroup(const std::string& Group, const std::string& Interface = "127.0.0.1");

    // The next datagram, or nothing after TimeoutMs.
    std::optional<TReceivedPacket> Next(int TimeoutMs);
    // Collects until Count datagrams arrived or TimeoutMs passed.
    std::vector<TReceivedPacket> Receive(std::size_t Count, int TimeoutMs);
    // Collects everything until nothing arrives for QuietMs.
    std::vector<TReceivedPacket> Drain(int QuietMs);

private:
    int fSocket = -1;
    uint16_t fPort = 0;
};
