/*
 * Small stateless helpers for the output side: they clamp a universe range to data universes,
 * build and recognise multicast group text, format dotted hosts, and compare edited values with
 * the endpoint's. They share no state, so any order of calls works.
 */
#include "output/OutputRules.h"

#include "acn/SACNSender.h"

#include <algorithm>

TUniverseSpan SentUniverses(int32_t Start, int32_t End) {
    // Clamping alone can leave Last < First: Start 70000, End 80000 gives 70000..63999, which
    // counts as none.
    return {std::max<int64_t>(Start, FirstDataUniverse), std::min<int64_t>(End, LastDataUniverse)};
}

std::string MulticastHost(int32_t Universe) {
    return "239.255." + std::to_string(Universe / 256) + "." + std::to_string(Universe % 256);
}

bool IsMulticastHost(const std::string& Host) {
    // Only the first octet decides: 224..239.
    const std::size_t Dot = Host.find('.');
    // Refused here: an empty first octet, no dot at all, or more than three digits before the
    // first dot.
    if (Dot == 0 || Dot == std::string::npos || Dot > 3)
        return false;
    int First = 0;
    for (std::size_t i = 0; i < Dot; ++i) {
        if (Host[i] < '0' || Host[i] > '9')
            return false;
        First = First * 10 + (Host[i] - '0');
    }
    return First >= 224 && First <= 239;
}

std::string DottedHost(int32_t d1, int32_t d2, int32_t d3, int32_t d4) {
    return std::to_string(d1) + "." + std::to_string(d2) + "." + std::to_string(d3) + "." +
           std::to_string(d4);
}

bool RetargetNeeded(const std::string& EndpointHost, uint16_t EndpointPort, const std::string& Host,
                    int32_t Port) {
    // The endpoint keeps the low 16 bits of the port.
    return EndpointPort != uint16_t(Port & 0xFFFF) || EndpointHost != Host;
}

bool IpSetEnabled(int32_t PortEdit, uint16_t EndpointPort, const std::string& DigitsText,
                  const std::string& EndpointHost, bool UnicastChecked) {
    // In multicast the host edits are ignored, so only a different port enables Set.
    return PortEdit != int32_t(EndpointPort) || (UnicastChecked && DigitsText != EndpointHost);
}
