#pragma once
// The one UDP endpoint through which every datagram leaves. Host and Port read
// back exactly what was last set; Active opens a socket on an ephemeral port,
// bound to the chosen interface's address (any address for the system
// default), with multicast leaving through that interface. Multicast loopback
// stays on so a receiver on this machine sees multicast frames.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class TUDPClient {
public:
    TUDPClient();
    virtual ~TUDPClient();
    TUDPClient(const TUDPClient&) = delete;
    TUDPClient& operator=(const TUDPClient&) = delete;

    std::string Host() const;
    void SetHost(const std::string& Value);
    // Whether Host is a multicast address (224.0.0.0/4).
    bool HostIsMulticast() const;
    uint16_t Port() const;
    void SetPort(uint16_t Value);
    // The IPv4 address (host order) of the interface datagrams leave through;
    // 0 leaves the choice to the system. Takes effect when the socket opens.
    uint32_t Interface() const;
    void SetInterface(uint32_t Address);

    bool Active() const;
    // Opens or closes the socket. Returns false, with the system's error text
    // in LastError(), when the socket cannot be opened.
    bool SetActive(bool Value);

    // Sends one datagram to the current host and port. The host must be dotted
    // IPv4 text; no name is looked up. Returns false and sets *Error (and
    // LastError()) to the system's error text when the datagram cannot be sent.
    virtual bool SendBuffer(const uint8_t* Data, std::size_t Size, std::string* Error = nullptr);

    std::string LastError() const;

    // The start of a send failure's text when the system knows no route to
    // the host (no default route, or the wrong network), and when the
    // interface the socket was tied to is gone (an adapter unplugged). The
    // system's own words and the destination follow.
    static constexpr const char* NoRoute = "No route to the network";
    static constexpr const char* InterfaceGone = "The network interface is gone";
    // A send on a socket that is not open (its last open failed).
    static constexpr const char* NotOpen = "The UDP socket is not open";

    // Re-targeting and sending must never overlap: the transmission thread holds
    // this across "set the group host, then send", the window thread across a
    // re-target. Every operation above also takes it.
    std::unique_lock<std::recursive_mutex> Lock() {
        return std::unique_lock<std::recursive_mutex>(fLock);
    }

private:
    mutable std::recursive_mutex fLock;
    std::string fHost;
    uint16_t fPort = 0;
    uint32_t fInterface = 0;
    std::intptr_t fSocket = -1;
    std::string fLastError;
};
