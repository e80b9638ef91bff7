#pragma once
// The E1.31 data packet, field for field, and the builder that fills it from
// the source's header values. It sends nothing and knows nothing of sockets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// Component identifier of the source (16 bytes).
struct TACNCID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint16_t D4 = 0;
    uint8_t D5[6] = {};
};

// Index 0 is the start-code position, indexes 1..512 are DMX slots 1..512.
using TDMXArray = std::array<uint8_t, 513>;
// Copies slots 1..512; index 0 of To stays.
void CopySlots(const TDMXArray& From, TDMXArray& To);

// A 16- or 32-bit field held in network byte order, so the record's bytes are
// the datagram's bytes.
struct TNet16 {
    uint8_t Bytes[2];
    void Set(uint16_t v) {
        Bytes[0] = uint8_t(v >> 8);
        Bytes[1] = uint8_t(v);
    }
};
struct TNet32 {
    uint8_t Bytes[4];
    void Set(uint32_t v) {
        Bytes[0] = uint8_t(v >> 24);
        Bytes[1] = uint8_t(v >> 16);
        Bytes[2] = uint8_t(v >> 8);
        Bytes[3] = uint8_t(v);
    }
};

// The E1.31 data packet with a start code and all 512 slots, field for field.
struct TSACNPacket {
    // Root layer
    TNet16 PreambleSize;
    TNet16 PostambleSize;
    uint8_t Identifier[12];
    TNet16 RLPFlags;
    TNet32 Vector;
    uint8_t CID[16];
    // Framing layer
    TNet16 FLFlags;
    TNet32 FLVector;
    uint8_t UTFSourceName[64];
    uint8_t Priority;
    TNet16 Reserved;
    uint8_t SequenceNumber;
    uint8_t Options;
    TNet16 Universe;
    // DMP layer
    TNet16 DMPFlags;
    uint8_t DMPVector;
    uint8_t DMPAddrType;
    TNet16 DMPFirstPropAddr;
    TNet16 AddressIncrement;
    TNet16 DMXLength;
    TDMXArray DMX;
};

constexpr std::size_t SACNPacketSize = 638;

// Data universes are 1..63999; 0 and 64000 up are reserved.
constexpr int32_t FirstDataUniverse = 1;
constexpr int32_t LastDataUniverse = 63999;
// The port E1.31 assigns to sACN.
constexpr int32_t SACNPort = 5568;

// Options of the framing layer: bit 6 tells receivers that the stream ends
// with this packet, so they release its universe at once.
constexpr uint8_t SACNOptionStreamTerminated = 0x40;

// The source name the packets carry until the operator names the source.
constexpr const char* DefaultSourceName = "Quillomar ACN Test Sender";
// The longest name the 64-byte field holds with its terminating zero.
constexpr std::size_t MaxSourceNameBytes = 63;
// Value (UTF-8) cut to MaxSourceNameBytes bytes, never inside a character.
std::string CutSourceName(const std::string& Value);

// Byte offsets of the fields in the datagram. The record must match them
// exactly: receivers parse by offset, so any padding would corrupt every packet.
namespace SACNOffset {
constexpr std::size_t PreambleSize = 0;
constexpr std::size_t PostambleSize = 2;
constexpr std::size_t Identifier = 4;
constexpr std::size_t RLPFlags = 16;
constexpr std::size_t Vector = 18;
constexpr std::size_t CID = 22;
constexpr std::size_t FLFlags = 38;
constexpr std::size_t FLVector = 40;
constexpr std::size_t UTFSourceName = 44;
constexpr std::size_t Priority = 108;
constexpr std::size_t Reserved = 109;
constexpr std::size_t SequenceNumber = 111;
constexpr std::size_t Options = 112;
constexpr std::size_t Universe = 113;
constexpr std::size_t DMPFlags = 115;
constexpr std::size_t DMPVector = 117;
constexpr std::size_t DMPAddrType = 118;
constexpr std::size_t DMPFirstPropAddr = 119;
constexpr std::size_t AddressIncrement = 121;
constexpr std::size_t DMXLength = 123;
constexpr std::size_t DMX = 125;
} // namespace SACNOffset

static_assert(sizeof(TSACNPacket) == SACNPacketSize, "TSACNPacket must have no padding");
static_assert(alignof(TSACNPacket) == 1, "TSACNPacket must be byte-aligned");
static_assert(std::is_standard_layout_v<TSACNPacket> && std::is_trivially_copyable_v<TSACNPacket>,
              "TSACNPacket's bytes are the datagram's bytes");
static_assert(offsetof(TSACNPacket, PreambleSize) == SACNOffset::PreambleSize);
static_assert(offsetof(TSACNPacket, PostambleSize) == SACNOffset::PostambleSize);
static_assert(offsetof(TSACNPacket, Identifier) == SACNOffset::Identifier);
static_assert(offsetof(TSACNPacket, RLPFlags) == SACNOffset::RLPFlags);
static_assert(offsetof(TSACNPacket, Vector) == SACNOffset::Vector);
static_assert(offsetof(TSACNPacket, CID) == SACNOffset::CID);
static_assert(offsetof(TSACNPacket, FLFlags) == SACNOffset::FLFlags);
static_assert(offsetof(TSACNPacket, FLVector) == SACNOffset::FLVector);
static_assert(offsetof(TSACNPacket, UTFSourceName) == SACNOffset::UTFSourceName);
static_assert(offsetof(TSACNPacket, Priority) == SACNOffset::Priority);
static_assert(offsetof(TSACNPacket, Reserved) == SACNOffset::Reserved);
static_assert(offsetof(TSACNPacket, SequenceNumber) == SACNOffset::SequenceNumber);
static_assert(offsetof(TSACNPacket, Options) == SACNOffset::Options);
static_assert(offsetof(TSACNPacket, Universe) == SACNOffset::Universe);
static_assert(offsetof(TSACNPacket, DMPFlags) == SACNOffset::DMPFlags);
static_assert(offsetof(TSACNPacket, DMPVector) == SACNOffset::DMPVector);
static_assert(offsetof(TSACNPacket, DMPAddrType) == SACNOffset::DMPAddrType);
static_assert(offsetof(TSACNPacket, DMPFirstPropAddr) == SACNOffset::DMPFirstPropAddr);
static_assert(offsetof(TSACNPacket, AddressIncrement) == SACNOffset::AddressIncrement);
static_assert(offsetof(TSACNPacket, DMXLength) == SACNOffset::DMXLength);
static_assert(offsetof(TSACNPacket, DMX) == SACNOffset::DMX);
static_assert(SACNOffset::DMX + sizeof(TDMXArray) == SACNPacketSize);

// The source's header values and the builder of its E1.31 data packets. A
// plain value with no lock and no levels of its own: the output engine keeps
// one under its lock and passes each universe's levels and sequence number
// in, so one builder serves every stream.
class TSACNSender {
public:
    // The source's identity, the same in every packet.
    const TACNCID& CID() const { return fCID; }
    void SetCID(const TACNCID& Value) { fCID = Value; }
    // The name (UTF-8) goes into the 64-byte source name field with a
    // terminating zero: a longer name is cut by CutSourceName when set.
    const std::string& Name() const { return fName; }
    void SetName(const std::string& Value) { fName = CutSourceName(Value); }
    uint8_t StartCode() const { return fStartCode; }
    void SetStartCode(uint8_t Value) { fStartCode = Value; }
    uint8_t Priority() const { return fPriority; }
    void SetPriority(uint8_t Value) { fPriority = Value; }

    // The data packet of one universe: Levels[1..512] are its slots (Levels[0]
    // is ignored: the start code goes there). Options is the framing layer's
    // options byte (SACNOptionStreamTerminated).
    TSACNPacket MakeSACNPacket(uint16_t Universe, uint8_t Sequence, const TDMXArray& Levels,
                               uint8_t Options = 0) const;
    // Builds the same packet into P, every byte of it, in place.
    void Build(TSACNPacket& P, uint16_t Universe, uint8_t Sequence, const TDMXArray& Levels,
               uint8_t Options = 0) const;
    // The same packet's 638 bytes, a copy of the caller's own.
    std::vector<uint8_t> Data(uint16_t Universe, uint8_t Sequence, const TDMXArray& Levels,
                              uint8_t Options = 0) const;

private:
    TACNCID fCID{};
    std::string fName = DefaultSourceName;
    uint8_t fPriority = 100;
    uint8_t fStartCode = 0;
};
