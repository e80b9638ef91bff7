#pragma once
// Small rules of the output side, kept apart from any window.

#include <cstdint>
#include <string>

// The universes a frame carries: those of Start..End that are data universes
// (1..63999), whoever set the range; none when Last < First.
struct TUniverseSpan {
    int64_t First = 1;
    int64_t Last = 0;
    int64_t Count() const { return Last >= First ? Last - First + 1 : 0; }
};
TUniverseSpan SentUniverses(int32_t Start, int32_t End);

// The multicast group of a universe: 239.255.(u div 256).(u mod 256).
std::string MulticastHost(int32_t Universe);

// Whether dotted host text names a multicast group (224.0.0.0 to
// 239.255.255.255); unicast cannot be sent there.
bool IsMulticastHost(const std::string& Host);

// The dotted host text of four octets: decimal, no leading zeros, joined by ".".
std::string DottedHost(int32_t d1, int32_t d2, int32_t d3, int32_t d4);

// Whether the endpoint must be re-targeted: an exact comparison of the texts
// and of the port.
bool RetargetNeeded(const std::string& EndpointHost, uint16_t EndpointPort, const std::string& Host,
                    int32_t Port);

// Whether "Set" is enabled: the port edit differs from the endpoint's port, or,
// in unicast, the digit edits' text differs from the endpoint's host.
bool IpSetEnabled(int32_t PortEdit, uint16_t EndpointPort, const std::string& DigitsText,
                  const std::string& EndpointHost, bool UnicastChecked);
