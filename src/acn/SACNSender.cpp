#include "acn/SACNSender.h"

#include <algorithm>
#include <cstring>

namespace {

// ACN packet identifier: nine characters padded with zeros to 12 bytes.
constexpr char ACNIdentifier[12] = "ASC-E1.17";

// Each flags-and-length field holds the flags 0x7 in its top four bits and, in
// the low twelve bits, the length of its layer counted from the field itself to
// the end of the packet. The packet always carries all 512 slots, so the three
// lengths are constants.
constexpr uint16_t FlagsAndLength(std::size_t FieldOffset) {
    return uint16_t(0x7000 | (SACNPacketSize - FieldOffset));
}
static_assert(FlagsAndLength(SACNOffset::RLPFlags) == 0x726E);
static_assert(FlagsAndLength(SACNOffset::FLFlags) == 0x7258);
static_assert(FlagsAndLength(SACNOffset::DMPFlags) == 0x720B);

constexpr uint32_t RootVectorData = 0x00000004;
constexpr uint32_t FramingVectorData = 0x00000002;
constexpr uint8_t DMPSetProperty = 0x02;
// Relative addresses, one-byte data, increment 1.
constexpr uint8_t DMPAddressAndDataType = 0xA1;
// The property count includes the start code: 1 + 512 slots.
constexpr uint16_t DMXPropertyCount = uint16_t(sizeof(TDMXArray));
static_assert(DMXPropertyCount == 0x0201);

constexpr std::size_t MaxNameBytes = sizeof(TSACNPacket{}.UTFSourceName) - 1;
static_assert(MaxNameBytes == MaxSourceNameBytes);

} // namespace

void CopySlots(const TDMXArray& From, TDMXArray& To) {
    std::copy(From.begin() + 1, From.end(), To.begin() + 1);
}

std::string CutSourceName(const std::string& Value) {
    if (Value.size() <= MaxSourceNameBytes)
        return Value;
    // Back from the cut over continuation bytes (10xxxxxx) to the first byte
    // of the character the cut would split, so receivers never show half of it.
    std::size_t Length = MaxSourceNameBytes;
    while (Length > 0 && (uint8_t(Value[Length]) & 0xC0) == 0x80)
        --Length;
    return Value.substr(0, Length);
}

std::vector<uint8_t> TSACNSender::Data(uint16_t Universe, uint8_t Sequence, const TDMXArray& Levels,
                                       uint8_t Options) const {
    const TSACNPacket Packet = MakeSACNPacket(Universe, Sequence, Levels, Options);
    const auto* Bytes = reinterpret_cast<const uint8_t*>(&Packet);
    return std::vector<uint8_t>(Bytes, Bytes + sizeof(Packet));
}

TSACNPacket TSACNSender::MakeSACNPacket(uint16_t Universe, uint8_t Sequence,
                                        const TDMXArray& Levels, uint8_t Options) const {
    TSACNPacket P;
    Build(P, Universe, Sequence, Levels, Options);
    return P;
}

void TSACNSender::Build(TSACNPacket& P, uint16_t Universe, uint8_t Sequence,
                        const TDMXArray& Levels, uint8_t Options) const {
    // Root layer
    P.PreambleSize.Set(0x0010);
    P.PostambleSize.Set(0x0000);
    std::memcpy(P.Identifier, ACNIdentifier, sizeof(P.Identifier));
    P.Vector.Set(RootVectorData);
    P.RLPFlags.Set(FlagsAndLength(SACNOffset::RLPFlags));
    // Framing layer
    P.FLFlags.Set(FlagsAndLength(SACNOffset::FLFlags));
    // The CID goes out in UUID network order.
    TNet32 D1;
    D1.Set(fCID.D1);
    TNet16 D2, D3, D4;
    D2.Set(fCID.D2);
    D3.Set(fCID.D3);
    D4.Set(fCID.D4);
    std::memcpy(P.CID, D1.Bytes, 4);
    std::memcpy(P.CID + 4, D2.Bytes, 2);
    std::memcpy(P.CID + 6, D3.Bytes, 2);
    std::memcpy(P.CID + 8, D4.Bytes, 2);
    std::memcpy(P.CID + 10, fCID.D5, sizeof(fCID.D5));
    P.FLVector.Set(FramingVectorData);
    // Cleared first, so a name shorter than the field ends with zeros;
    // SetName keeps the name short enough for its terminating zero.
    std::memset(P.UTFSourceName, 0, sizeof(P.UTFSourceName));
    std::memcpy(P.UTFSourceName, fName.data(), std::min(fName.size(), MaxNameBytes));
    P.Priority = fPriority;
    P.Reserved.Set(0);
    P.SequenceNumber = Sequence;
    P.Options = Options;
    P.Universe.Set(Universe);
    // DMP layer
    P.DMPFlags.Set(FlagsAndLength(SACNOffset::DMPFlags));
    P.DMPVector = DMPSetProperty;
    P.DMPAddrType = DMPAddressAndDataType;
    P.DMPFirstPropAddr.Set(0x0000);
    P.AddressIncrement.Set(0x0001);
    P.DMXLength.Set(DMXPropertyCount);
    P.DMX = Levels;
    P.DMX[0] = fStartCode;
}
