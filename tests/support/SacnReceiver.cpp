/*
 * Opens a UDP socket for tests that receive sACN datagrams and reads E1.31 fields out of each
 * packet it gets. The constructor binds the socket and asks the kernel to attach each datagram's
 * destination address, interface and queue time. JoinGroup adds multicast memberships. Next waits
 * for one datagram with poll and reads it with recvmsg, filling the packet from the attached
 * control messages; Receive and Drain call Next in a loop, ending on a deadline or on a quiet gap.
 * If opening or binding fails, fSocket stays -1 and every later call returns false or nothing.
 */
#include "SacnReceiver.h"

#include "acn/SACNSender.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reading past the end gives 0, so the field readers return 0 on a short datagram instead of
// reading out of range.
uint8_t ByteAt(const std::vector<uint8_t>& Bytes, std::size_t Offset) {
    return Offset < Bytes.size() ? Bytes[Offset] : 0;
}

// Upper bound on what one Drain collects, so a runaway sender cannot keep a
// test in the loop.
constexpr std::size_t DrainLimit = 100000;

} // namespace

uint16_t TReceivedPacket::Universe() const {
    // Big-endian: the high byte comes first, so the bytes 0x01, 0x02 give universe 258.
    return uint16_t(ByteAt(Bytes, SACNOffset::Universe) << 8 |
                    ByteAt(Bytes, SACNOffset::Universe + 1));
}
uint8_t TReceivedPacket::Sequence() const {
    return ByteAt(Bytes, SACNOffset::SequenceNumber);
}
uint8_t TReceivedPacket::StartCode() const {
    return ByteAt(Bytes, SACNOffset::DMX);
}
uint8_t TReceivedPacket::Slot(int n) const {
    // The offset DMX holds the start code, so slot n sits n bytes after it; an n outside 1..512
    // gives 0.
    return n >= 1 && n <= 512 ? ByteAt(Bytes, SACNOffset::DMX + std::size_t(n)) : 0;
}
uint8_t TReceivedPacket::Priority() const {
    return ByteAt(Bytes, SACNOffset::Priority);
}

bool TReceivedPacket::Terminated() const {
    return (ByteAt(Bytes, SACNOffset::Options) & SACNOptionStreamTerminated) != 0;
}

TSacnReceiver::TSacnReceiver(uint16_t Port) {
    fSocket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fSocket < 0)
        return;
    const int On = 1;
    ::setsockopt(fSocket, SOL_SOCKET, SO_REUSEADDR, &On, sizeof(On));
    // Tells each datagram's destination address, so the groups can be told apart.
    ::setsockopt(fSocket, IPPROTO_IP, IP_PKTINFO, &On, sizeof(On));
    // Tells when each datagram arrived.
    ::setsockopt(fSocket, SOL_SOCKET, SO_TIMESTAMPNS, &On, sizeof(On));
    // Room for many frames, so a burst is never dropped before the test reads it.
    const int Buffer = 4 * 1024 * 1024;
    ::setsockopt(fSocket, SOL_SOCKET, SO_RCVBUF, &Buffer, sizeof(Buffer));

    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    Local.sin_addr.s_addr = htonl(INADDR_ANY);
    Local.sin_port = htons(Port);
    socklen_t Length = sizeof(Local);
    // getsockname reads back the port the kernel chose when Port was 0; if either call fails, the
    // socket is closed and fPort stays 0.
    if (::bind(fSocket, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)) != 0 ||
        ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&Local), &Length) != 0) {
        ::close(fSocket);
        fSocket = -1;
        return;
    }
    fPort = ntohs(Local.sin_port);
}

TSacnReceiver::~TSacnReceiver() {
    if (fSocket >= 0)
        ::close(fSocket);
}

bool TSacnReceiver::JoinGroup(const std::string& Group, const std::string& Interface) {
    if (fSocket < 0)
        return false;
    ip_mreq Request{};
    // inet_pton returns 1 only for a valid dotted address; any other text fails before the socket
    // is changed.
    if (::inet_pton(AF_INET, Group.c_str(), &Request.imr_multiaddr) != 1)
        return false;
    if (::inet_pton(AF_INET, Interface.c_str(), &Request.imr_interface) != 1)
        return false;
    return ::setsockopt(fSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &Request, sizeof(Request)) == 0;
}

std::optional<TReceivedPacket> TSacnReceiver::Next(int TimeoutMs) {
    if (fSocket < 0)
        return std::nullopt;
    // A negative timeout is clamped to zero, giving a single poll that does not wait.
    const auto Deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(TimeoutMs, 0));
    for (;;) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        pollfd Poll{fSocket, POLLIN, 0};
        // The time left is recomputed on each pass, so retrying after EINTR never stretches the
        // deadline.
        const int Ready = ::poll(&Poll, 1, int(std::max<int64_t>(Left.count(), 0)));
        if (Ready < 0 && errno == EINTR)
            continue;
        // 0 means the time ran out; a negative value is any error other than EINTR.
        if (Ready <= 0)
            return std::nullopt;

        TReceivedPacket Packet;
        // 2048 bytes is more than the 638 of a full data packet; a longer datagram is cut to this
        // size.
        Packet.Bytes.resize(2048);
        iovec Io{Packet.Bytes.data(), Packet.Bytes.size()};
        // Holds the pktinfo and timestamp control messages, aligned for cmsghdr so the CMSG macros
        // can walk it.
        alignas(cmsghdr) char Control[256];
        msghdr Message{};
        sockaddr_in From{};
        Message.msg_name = &From;
        Message.msg_namelen = sizeof(From);
        Message.msg_iov = &Io;
        Message.msg_iovlen = 1;
        Message.msg_control = Control;
        Message.msg_controllen = sizeof(Control);
        const ssize_t Size = ::recvmsg(fSocket, &Message, 0);
        if (Size < 0) {
            // A read that finds nothing after poll reported data goes back to poll until the
            // deadline.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return std::nullopt;
        }
        Packet.Arrival = std::chrono::steady_clock::now();
        // Cut back to the received length, so Bytes.size() shows whether this was a full data
        // packet.
        Packet.Bytes.resize(std::size_t(Size));
        char FromText[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &From.sin_addr, FromText, sizeof(FromText));
        Packet.Source = FromText;
        Packet.SourcePort = ntohs(From.sin_port);
        for (cmsghdr* C = CMSG_FIRSTHDR(&Message); C; C = CMSG_NXTHDR(&Message, C)) {
            if (C->cmsg_level == IPPROTO_IP && C->cmsg_type == IP_PKTINFO) {
                in_pktinfo Info;
                // Copied out because CMSG_DATA need not be aligned for in_pktinfo.
                std::memcpy(&Info, CMSG_DATA(C), sizeof(Info));
                char Text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &Info.ipi_addr, Text, sizeof(Text));
                Packet.Destination = Text;
                Packet.Interface = Info.ipi_ifindex;
            } else if (C->cmsg_level == SOL_SOCKET && C->cmsg_type == SCM_TIMESTAMPNS) {
                timespec Time{};
                std::memcpy(&Time, CMSG_DATA(C), sizeof(Time));
                // Stamp stays zero when no timestamp message came with the datagram.
                Packet.Stamp =
                    std::chrono::seconds(Time.tv_sec) + std::chrono::nanoseconds(Time.tv_nsec);
            }
        }
        return Packet;
    }
}

std::vector<TReceivedPacket> TSacnReceiver::Receive(std::size_t Count, int TimeoutMs) {
    std::vector<TReceivedPacket> Packets;
    // One deadline covers the whole batch, not each packet; a Count of 0 returns an empty list at
    // once.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (Packets.size() < Count) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        // At zero time left Next still polls once without waiting; only a negative value stops the
        // loop here.
        if (Left.count() < 0)
            break;
        auto Packet = Next(int(Left.count()));
        if (!Packet)
            break;
        Packets.push_back(std::move(*Packet));
    }
    return Packets;
}

std::vector<TReceivedPacket> TSacnReceiver::Drain(int QuietMs) {
    std::vector<TReceivedPacket> Packets;
    // Each Next may wait up to QuietMs, so Drain ends only after a full QuietMs with nothing
    // arriving, or at DrainLimit packets.
    while (Packets.size() < DrainLimit) {
        auto Packet = Next(QuietMs);
        if (!Packet)
            break;
        Packets.push_back(std::move(*Packet));
    }
    return Packets;
}
