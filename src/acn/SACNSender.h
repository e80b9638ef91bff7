#pragma once
// The model of one sACN source: the levels of one DMX512 universe plus the
// header values every packet carries, and the builder of the E1.31 data packet.
// It sends nothing and knows nothing of sockets.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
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

// A 16- or 32-bit field held in network byte order, so the record's bytes are
// the datagram's bytes.
struct TNet16 {
    uint8_t b[2];
    void Set(uint16_t v) {
        b[0] = uint8_t(v >> 8);
        b[1] = uint8_t(v);
    }
    uint16_t Get() const { return uint16_t(b[0] << 8 | b[1]); }
};
struct TNet32 {
    uint8_t b[4];
    void Set(uint32_t v) {
        b[0] = uint8_t(v >> 24);
        b[1] = uint8_t(v >> 16);
        b[2] = uint8_t(v >> 8);
        b[3] = uint8_t(v);
    }
    uint32_t Get() const { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }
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

class TSACNSender {
public:
    TSACNSender();
    virtual ~TSACNSender();
    TSACNSender(const TSACNSender&) = delete;
    TSACNSender& operator=(const TSACNSender&) = delete;

    TACNCID CID() const { return fCID; }
    std::string Name() const;
    void SetName(const std::string& Value);
    uint8_t StartCode() const;
    void SetStartCode(uint8_t Value);
    uint16_t Universe() const;
    void SetUniverse(uint16_t Value);
    uint8_t Priority() const;
    void SetPriority(uint8_t Value);

    // Builds a packet and returns a fresh 638-byte copy of its bytes.
    std::vector<uint8_t> Data();
    TSACNPacket MakeSACNPacket();

    void SetAllSlots(uint8_t Value);
    void SetBlockOfSlots(uint8_t Value, int32_t FirstChannel, int32_t LastChannel);

    // The window thread writes fLevels[1..512], the start code and the
    // priority while the transmission thread builds packets: writers hold this
    // lock while they write, and every build holds it, so no packet is built
    // from a half-written change. Slot 0 is written by each build, so readers
    // of fLevels[0] take the lock as well.
    std::unique_lock<std::mutex> LockLevels() { return std::unique_lock<std::mutex>(fLock); }

    TDMXArray fLevels{};
    // Written only by the transmission thread.
    std::atomic<uint8_t> SequenceNumber{0};

private:
    TSACNPacket MakeSACNPacketLocked();

    mutable std::mutex fLock;
    TACNCID fCID{};
    uint8_t fPriority = 100;
    uint8_t fStartCode = 0;
    std::atomic<uint16_t> fUniverse{1};
    std::string fName = "Quillomar ACN Test Sender";
};
