#pragma once
// The one UDP endpoint through which every datagram leaves. Host and Port read
// back exactly what was last set; Active opens a socket on an ephemeral port,
// bound to the chosen interface's address (any address for the system
// default), with multicast leaving through that interface. Multicast loopback
// stays on so a receiver on this machine sees multicast frames.

#include "acn/ThreadSafety.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TUDPClient {
public:
    TUDPClient();
    virtual ~TUDPClient();
    TUDPClient(const TUDPClient&) = delete;
    TUDPClient& operator=(const TUDPClient&) = delete;

    // Where the endpoint points, read in one step.
    struct TEndpoint {
        bool Multicast = false;
        std::string Host;
        uint16_t Port = 0;
        uint32_t Interface = 0;
        bool Active = false;
        // Whether Host is a multicast address (224.0.0.0/4).
        bool HostIsMulticast = false;
    };
    TEndpoint Endpoint() const EXCLUDES(fLock);

    std::string Host() const EXCLUDES(fLock);
    void SetHost(const std::string& Value) EXCLUDES(fLock);
    bool HostIsMulticast() const EXCLUDES(fLock);
    uint16_t Port() const EXCLUDES(fLock);
    void SetPort(uint16_t Value) EXCLUDES(fLock);
    // The IPv4 address (host order) of the interface datagrams leave through;
    // 0 leaves the choice to the system. Takes effect when the socket opens.
    uint32_t Interface() const EXCLUDES(fLock);
    void SetInterface(uint32_t Address) EXCLUDES(fLock);
    // Multicast sends each universe to its group; unicast to Host. Leaving
    // multicast makes UnicastHost the host in the same step, so no datagram
    // goes by unicast to the group of the last multicast frame.
    void SetMulticast(bool Multicast, const std::string& UnicastHost) EXCLUDES(fLock);

    bool Active() const EXCLUDES(fLock);
    // Opens or closes the socket. Returns false, with the system's error text
    // in LastError(), when the socket cannot be opened.
    bool SetActive(bool Value) EXCLUDES(fLock);
    // Closes the socket, points it at Host, Port and Interface and opens it
    // again, in one step that no send can split; as SetActive(true) returns.
    bool Reopen(const std::string& Host, uint16_t Port, uint32_t Interface) EXCLUDES(fLock);

    // Sends one datagram to the current host and port. The host must be dotted
    // IPv4 text; no name is looked up. Returns false and sets *Error (and
    // LastError()) to the system's error text when the datagram cannot be sent.
    bool SendBuffer(const uint8_t* Data, std::size_t Size, std::string* Error = nullptr)
        EXCLUDES(fLock);
    // Sends one universe's datagram in one step: in multicast to the
    // universe's group (which becomes the host), in unicast to the host.
    // *Where tells where it was aimed. Unicast to a multicast host is refused
    // without a send or an error text: it would reach every receiver of that
    // group with another universe's packet.
    bool SendUniverse(uint16_t Universe, const uint8_t* Data, std::size_t Size, TEndpoint* Where,
                      std::string* Error) EXCLUDES(fLock);
    // One universe's datagram of a frame.
    struct TDatagram {
        uint16_t Universe = 0;
        const uint8_t* Data = nullptr;
        std::size_t Size = 0;
        // Set by SendUniverses: whether it went out.
        bool Sent = false;
    };
    // Sends a frame's datagrams as SendUniverse sends each, in one step that
    // no re-target splits, so the whole frame goes to one destination. Returns
    // how many went out; *Error is the first failure's text.
    std::size_t SendUniverses(TDatagram* Datagrams, std::size_t Count, TEndpoint* Where,
                              std::string* Error) EXCLUDES(fLock);

    std::string LastError() const EXCLUDES(fLock);

    // The start of a send failure's text when the system knows no route to
    // the host (no default route, or the wrong network), and when the
    // interface the socket was tied to is gone (an adapter unplugged). The
    // system's own words and the destination follow.
    static constexpr const char* NoRoute = "No route to the network";
    static constexpr const char* InterfaceGone = "The network interface is gone";
    // A send on a socket that is not open (its last open failed).
    static constexpr const char* NotOpen = "The UDP socket is not open";

protected:
    // Hands one datagram to the socket, to the address the caller aimed at
    // (fTo); tests put themselves in its way.
    virtual bool SendDatagram(const uint8_t* Data, std::size_t Size, std::string* Error)
        REQUIRES(fLock);

private:
    TEndpoint EndpointLocked() const REQUIRES(fLock);
    // The host text: in multicast, the group of the last universe sent.
    std::string HostLocked() const REQUIRES(fLock);
    // Aims fTo at Host's text; false when it is no dotted IPv4 address.
    bool AimLocked(const std::string& Host) REQUIRES(fLock);
    bool OpenLocked() REQUIRES(fLock);
    void CloseLocked() REQUIRES(fLock);
    // Keeps Text as the last error and in *Error; false.
    bool FailLocked(const std::string& Text, std::string* Error) REQUIRES(fLock);

    // Guards every member below: the transmission thread sends while the
    // window thread re-targets.
    mutable TMutex fLock;
    std::string fHost GUARDED_BY(fLock);
    // In multicast, the universe whose group the last datagram went to: its
    // text is made only when asked for, not per datagram.
    int32_t fGroup GUARDED_BY(fLock) = -1;
    // Where SendDatagram sends: an IPv4 address (host order); absent when the
    // host text is no address.
    bool fToValid GUARDED_BY(fLock) = false;
    uint32_t fTo GUARDED_BY(fLock) = 0;
    uint16_t fPort GUARDED_BY(fLock) = 0;
    uint32_t fInterface GUARDED_BY(fLock) = 0;
    bool fMulticast GUARDED_BY(fLock) = false;
    std::intptr_t fSocket GUARDED_BY(fLock) = -1;
    std::string fLastError GUARDED_BY(fLock);
};
