#pragma once
// The floor every output figure is measured against: a bare sender with one
// prebuilt 638-byte packet per universe, one sendto per packet, and absolute
// deadlines on the steady clock. Nothing is built, locked or queued per frame;
// whatever the program's own path costs beyond this is its overhead.

#include "acn/SACNSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class TFloorSender {
public:
    using TClock = std::chrono::steady_clock;

    // Packets for universes 1..Universes, sent unicast to 127.0.0.1:Port, or
    // with Multicast each to its universe's group 239.255.hi.lo on Port.
    TFloorSender(int Universes, uint16_t Port, bool Multicast = false) {
        const TSACNSender Sender;
        const TDMXArray Levels{};
        for (int U = 1; U <= Universes; ++U) {
            fPackets.push_back(Sender.Data(uint16_t(U), 0, Levels));
            sockaddr_in To{};
            To.sin_family = AF_INET;
            To.sin_port = htons(Port);
            To.sin_addr.s_addr = htonl(Multicast ? 0xEFFF0000u | uint32_t(U) : INADDR_LOOPBACK);
            fTo.push_back(To);
        }
        fSocket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    }
    ~TFloorSender() {
        if (fSocket >= 0)
            ::close(fSocket);
    }
    TFloorSender(const TFloorSender&) = delete;
    TFloorSender& operator=(const TFloorSender&) = delete;

    bool Open() const { return fSocket >= 0; }

    // One frame: every prebuilt packet, one sendto each.
    void SendFrame() {
        uint64_t Sent = 0;
        for (std::size_t i = 0; i < fPackets.size(); ++i) {
            auto& Packet = fPackets[i];
            Packet[SACNOffset::SequenceNumber] = fSequence;
            if (::sendto(fSocket, Packet.data(), Packet.size(), 0,
                         reinterpret_cast<const sockaddr*>(&fTo[i]), sizeof(fTo[i])) >= 0)
                ++Sent;
        }
        ++fSequence;
        fDatagrams.fetch_add(Sent, std::memory_order_relaxed);
    }
    // The datagrams the system took so far, counted as the program counts its
    // own; safe to read from any thread.
    uint64_t Datagrams() const { return fDatagrams.load(std::memory_order_relaxed); }

    // On a thread of its own: a frame at Start + k * Period for k = 1..Frames,
    // each deadline absolute, so a late frame does not move the next one.
    // Stall, when given, runs after each frame with its number (a way to make
    // the floor stall as the program is made to).
    void RunPeriodic(std::chrono::microseconds Period, int Frames,
                     std::function<void(int)> Stall = {}) {
        auto Deadline = TClock::now();
        for (int k = 1; k <= Frames && !fQuit.load(); ++k) {
            Deadline += Period;
            std::this_thread::sleep_until(Deadline);
            SendFrame();
            if (Stall)
                Stall(k);
        }
    }
    void Quit() { fQuit = true; }

private:
    int fSocket = -1;
    std::vector<sockaddr_in> fTo; // one destination per packet
    std::vector<std::vector<uint8_t>> fPackets;
    uint8_t fSequence = 0;
    std::atomic<uint64_t> fDatagrams{0};
    std::atomic<bool> fQuit{false};
};
