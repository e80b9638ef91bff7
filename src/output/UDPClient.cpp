/*
 * Wraps one IPv4 UDP socket and the destination it sends to; the public calls take the object's
 * lock, so one thread can re-aim it while another sends. Setters only record host, port, interface
 * and mode; the socket is made by SetActive or Reopen and bound to the chosen interface. Each send
 * resolves its address first: in multicast the universe number picks the group per datagram, in
 * unicast the host text is parsed once per call. A failed send leaves the socket open, keeps its
 * text in fLastError and returns false.
 */
#include "output/UDPClient.h"

#include "output/OutputRules.h"

#include <system_error>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Marks a closed socket; fSocket holds either platform's handle, and only a socket that opened is
// ever stored in it (OpenLocked).
constexpr std::intptr_t NoSocket = -1;

#ifdef _WIN32
using TNativeSocket = SOCKET;

int LastSocketError() {
    return WSAGetLastError();
}
void CloseNative(std::intptr_t S) {
    closesocket(TNativeSocket(S));
}

// Winsock must be started once per process before the first socket.
bool StartSockets(std::string* Error) {
    // The static initializer runs once per process, even with concurrent callers, and its result
    // is kept: a failed startup fails every later open with the same text.
    static const int Result = [] {
        WSADATA Data;
        return WSAStartup(MAKEWORD(2, 2), &Data);
    }();
    if (Result != 0 && Error)
        *Error = std::system_category().message(Result);
    return Result == 0;
}
#else
using TNativeSocket = int;

int LastSocketError() {
    return errno;
}
void CloseNative(std::intptr_t S) {
    ::close(int(S));
}
bool StartSockets(std::string* /*Error*/) {
    return true;
}
#endif

std::string SystemText(int Code) {
    return std::system_category().message(Code);
}

// Whether Host is dotted IPv4 text of a multicast address (224.0.0.0/4).
bool IsMulticastAddress(const std::string& Host) {
    in_addr Address{};
    return ::inet_pton(AF_INET, Host.c_str(), &Address) == 1 &&
           (ntohl(Address.s_addr) >> 28) == 0xE;
}

} // namespace

TUDPClient::TUDPClient() = default;

TUDPClient::~TUDPClient() {
    TLock Guard(fLock);
    CloseLocked();
}

std::string TUDPClient::HostLocked() const {
    // In multicast, once a send has set a group, the host reported is that group; otherwise it is
    // the stored host text.
    return fMulticast && fGroup >= 0 ? MulticastHost(fGroup) : fHost;
}

TUDPClient::TEndpoint TUDPClient::EndpointLocked() const {
    const std::string Host = HostLocked();
    return {fMulticast, Host, fPort, fInterface, fSocket != NoSocket, IsMulticastAddress(Host)};
}

bool TUDPClient::AimLocked(const std::string& Host) {
    // Only dotted IPv4 text is taken: no name is ever looked up.
    in_addr Address{};
    // fTo is kept in host byte order; a failed parse leaves it 0 and fToValid false, so
    // SendDatagram refuses with the invalid host text.
    fToValid = ::inet_pton(AF_INET, Host.c_str(), &Address) == 1;
    fTo = fToValid ? ntohl(Address.s_addr) : 0;
    return fToValid;
}

TUDPClient::TEndpoint TUDPClient::Endpoint() const {
    TLock Guard(fLock);
    return EndpointLocked();
}

std::string TUDPClient::Host() const {
    TLock Guard(fLock);
    return HostLocked();
}

void TUDPClient::SetHost(const std::string& Value) {
    TLock Guard(fLock);
    fHost = Value;
    // Forgetting the group makes HostLocked report the new text until a multicast send sets a
    // group again.
    fGroup = -1;
}

bool TUDPClient::HostIsMulticast() const {
    TLock Guard(fLock);
    return IsMulticastAddress(HostLocked());
}

uint16_t TUDPClient::Port() const {
    TLock Guard(fLock);
    return fPort;
}

void TUDPClient::SetPort(uint16_t Value) {
    TLock Guard(fLock);
    fPort = Value;
}

uint32_t TUDPClient::Interface() const {
    TLock Guard(fLock);
    return fInterface;
}

void TUDPClient::SetInterface(uint32_t Address) {
    TLock Guard(fLock);
    fInterface = Address;
}

void TUDPClient::SetMulticast(bool Multicast, const std::string& UnicastHost) {
    TLock Guard(fLock);
    // Only leaving multicast takes UnicastHost; entering or staying in a mode keeps the stored
    // host.
    if (fMulticast && !Multicast) {
        fHost = UnicastHost;
        fGroup = -1;
    }
    fMulticast = Multicast;
}

bool TUDPClient::Active() const {
    TLock Guard(fLock);
    return fSocket != NoSocket;
}

bool TUDPClient::SetActive(bool Value) {
    TLock Guard(fLock);
    if (!Value) {
        CloseLocked();
        return true;
    }
    return OpenLocked();
}

bool TUDPClient::Reopen(const std::string& Host, uint16_t Port, uint32_t Interface) {
    TLock Guard(fLock);
    // Closed first because OpenLocked returns at once while a socket is open; without this the old
    // socket, bound to the old interface, would stay.
    CloseLocked();
    fHost = Host;
    fGroup = -1;
    fPort = Port;
    fInterface = Interface;
    return OpenLocked();
}

void TUDPClient::CloseLocked() {
    if (fSocket != NoSocket)
        CloseNative(fSocket);
    fSocket = NoSocket;
}

bool TUDPClient::OpenLocked() {
    if (fSocket != NoSocket)
        return true;
    // A Winsock startup failure lands in fLastError.
    if (!StartSockets(&fLastError))
        return false;

    const TNativeSocket S = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
#ifdef _WIN32
    const bool Opened = S != INVALID_SOCKET;
#else
    const bool Opened = S >= 0;
#endif
    if (!Opened) {
        fLastError = SystemText(LastSocketError());
        return false;
    }
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    // Bound to the chosen interface's address, unicast leaves with it as its
    // source; multicast is sent through that interface explicitly, as the
    // default route would otherwise pick the interface.
    Local.sin_addr.s_addr = htonl(fInterface != 0 ? fInterface : INADDR_ANY);
    Local.sin_port = 0;
    in_addr MulticastInterface{};
    // Applied only when an interface is chosen; with 0 the system picks the outgoing interface.
    MulticastInterface.s_addr = htonl(fInterface);
    // Multicast loopback on, so a receiver on this machine sees the frames.
#ifdef _WIN32
    const DWORD Loop = 1;
#else
    const unsigned char Loop = 1; // BSDs take only a byte; Linux takes either
#endif
    // Any failing step closes the new socket, so fSocket stays NoSocket and nothing half set up is
    // kept.
    if (::bind(S, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)) != 0 ||
        ::setsockopt(S, IPPROTO_IP, IP_MULTICAST_LOOP, reinterpret_cast<const char*>(&Loop),
                     sizeof(Loop)) != 0 ||
        (fInterface != 0 && ::setsockopt(S, IPPROTO_IP, IP_MULTICAST_IF,
                                         reinterpret_cast<const char*>(&MulticastInterface),
                                         sizeof(MulticastInterface)) != 0)) {
        fLastError = SystemText(LastSocketError());
        CloseNative(std::intptr_t(S));
        return false;
    }
    fSocket = std::intptr_t(S);
    return true;
}

bool TUDPClient::SendBuffer(const uint8_t* Data, std::size_t Size, std::string* Error) {
    TLock Guard(fLock);
    // In multicast this aims at the group last sent to, or at the stored host before any multicast
    // send.
    AimLocked(HostLocked());
    return SendDatagram(Data, Size, Error);
}

bool TUDPClient::SendUniverse(uint16_t Universe, const uint8_t* Data, std::size_t Size,
                              TEndpoint* Where, std::string* Error) {
    TDatagram Datagram{Universe, Data, Size};
    return SendUniverses(&Datagram, 1, Where, Error) == 1;
}

std::size_t TUDPClient::SendUniverses(TDatagram* Datagrams, std::size_t Count, TEndpoint* Where,
                                      std::string* Error) {
    TLock Guard(fLock);
    // Unicast to a group would reach every receiver of that universe with
    // another universe's packet: refused, without a send or an error text.
    const bool Refused = !fMulticast && IsMulticastAddress(fHost);
    // The group's address is the universe's number under 239.255: nothing to
    // parse per datagram. The unicast host is parsed once a frame.
    if (!fMulticast)
        AimLocked(fHost);
    // Counts only datagrams that went out; a refused datagram adds no error text, so Error can
    // stay empty.
    std::size_t Sent = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        TDatagram& D = Datagrams[i];
        if (fMulticast) {
            fGroup = D.Universe;
            fToValid = true;
            fTo = 0xEFFF0000u | D.Universe;
        }
        std::string Failure;
        D.Sent = !Refused && SendDatagram(D.Data, D.Size, &Failure);
        if (D.Sent)
            ++Sent;
        else if (Error && Error->empty())
            *Error = Failure;
    }
    // Read under the same lock as the sends, so Where names the destination of the last datagram
    // and a concurrent re-aim cannot split the two.
    if (Where)
        *Where = EndpointLocked();
    return Sent;
}

bool TUDPClient::SendDatagram(const uint8_t* Data, std::size_t Size, std::string* Error) {
    // Called with fLock held; a closed socket fails with NotOpen and no system call.
    if (fSocket == NoSocket)
        return FailLocked(NotOpen, Error);
    if (!fToValid)
        return FailLocked("Invalid host address \"" + HostLocked() + "\"", Error);
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_port = htons(fPort);
    To.sin_addr.s_addr = htonl(fTo);

    for (;;) {
#ifdef _WIN32
        const int Sent = ::sendto(TNativeSocket(fSocket), reinterpret_cast<const char*>(Data),
                                  int(Size), 0, reinterpret_cast<const sockaddr*>(&To), sizeof(To));
#else
        const ssize_t Sent = ::sendto(int(fSocket), Data, Size, 0,
                                      reinterpret_cast<const sockaddr*>(&To), sizeof(To));
#endif
        if (Sent >= 0)
            return true;
        const int Code = LastSocketError();
#ifndef _WIN32
        // Only on POSIX is a send interrupted by a signal tried again; every other failure returns
        // at once.
        if (Code == EINTR)
            continue;
#endif
#ifdef _WIN32
        const bool Unreachable = Code == WSAENETUNREACH || Code == WSAEHOSTUNREACH;
        const bool Gone = Code == WSAEADDRNOTAVAIL || Code == WSAENETDOWN;
#else
        const bool Unreachable = Code == ENETUNREACH || Code == EHOSTUNREACH;
        const bool Gone = Code == ENODEV || Code == EADDRNOTAVAIL || Code == ENETDOWN;
#endif
        // Built only on failure: a sent datagram allocates nothing here.
        std::string Text;
        // No route and a vanished interface get their own prefix ahead of the system message, and
        // every failure ends with host:port, so the notice says where the datagram was going.
        if (Unreachable)
            (Text += NoRoute) += ": ";
        else if (Gone)
            (Text += InterfaceGone) += ": ";
        Text += SystemText(Code);
        Text += " (";
        Text += HostLocked();
        Text += ':';
        Text += std::to_string(fPort);
        Text += ')';
        return FailLocked(Text, Error);
    }
}

// Always returns false, so a failing path can return its result directly.
bool TUDPClient::FailLocked(const std::string& Text, std::string* Error) {
    fLastError = Text;
    if (Error)
        *Error = Text;
    return false;
}

std::string TUDPClient::LastError() const {
    TLock Guard(fLock);
    return fLastError;
}
