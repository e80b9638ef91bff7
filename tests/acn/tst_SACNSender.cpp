// The packet builder: the wire bytes it builds from the values passed in.

#include "acn/SACNSender.h"

#include <QtTest>

namespace {

QByteArray Bytes(std::initializer_list<uint8_t> List) {
    QByteArray Result;
    for (uint8_t B : List)
        Result.append(char(B));
    return Result;
}

QByteArray ToBytes(const std::vector<uint8_t>& Data) {
    return QByteArray(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size()));
}

// Reports the first differing byte rather than two 638-byte dumps.
void CompareBytes(const QByteArray& Actual, const QByteArray& Expected) {
    QCOMPARE(Actual.size(), Expected.size());
    for (qsizetype i = 0; i < Actual.size(); ++i)
        if (Actual[i] != Expected[i])
            QFAIL(qPrintable(QStringLiteral("byte %1 is 0x%2, expected 0x%3")
                                 .arg(i)
                                 .arg(uint8_t(Actual[i]), 2, 16, QLatin1Char('0'))
                                 .arg(uint8_t(Expected[i]), 2, 16, QLatin1Char('0'))));
}

} // namespace

class TSACNSenderTest : public QObject {
    Q_OBJECT
private slots:
    void freshPacket();
    void encodings_data();
    void encodings();
    void levelsAtTheirOffsets();
    void startCodeAlwaysFirst_data();
    void startCodeAlwaysFirst();
    void cidInUuidOrder();
    void sourceName_data();
    void sourceName();
    void streamTerminatedOption();
};

void TSACNSenderTest::freshPacket() {
    // The whole datagram of a freshly created sender, field by field.
    const QByteArray Golden = Bytes({0x00, 0x10}) + // preamble size
                              Bytes({0x00, 0x00}) + // post-amble size
                              QByteArray("ASC-E1.17") + QByteArray(3, 0) +
                              Bytes({0x72, 0x6E}) +             // root flags and length
                              Bytes({0x00, 0x00, 0x00, 0x04}) + // root vector
                              QByteArray(16, 0) +               // CID
                              Bytes({0x72, 0x58}) +             // framing flags and length
                              Bytes({0x00, 0x00, 0x00, 0x02}) + // framing vector
                              QByteArray("Quillomar ACN Test Sender") + QByteArray(39, 0) +
                              Bytes({0x64}) +                   // priority 100
                              Bytes({0x00, 0x00}) +             // reserved
                              Bytes({0x00}) +                   // sequence number
                              Bytes({0x00}) +                   // options
                              Bytes({0x00, 0x01}) +             // universe 1
                              Bytes({0x72, 0x0B}) +             // DMP flags and length
                              Bytes({0x02, 0xA1}) +             // vector, address type
                              Bytes({0x00, 0x00, 0x00, 0x01}) + // first address, increment
                              Bytes({0x02, 0x01}) +             // property count
                              QByteArray(513, 0);               // start code and slots
    QCOMPARE(Golden.size(), 638);

    const TSACNSender Sender;
    const TDMXArray Dark{};
    std::vector<uint8_t> First = Sender.Data(1, 0, Dark);
    CompareBytes(ToBytes(First), Golden);

    const TSACNPacket Packet = Sender.MakeSACNPacket(1, 0, Dark);
    CompareBytes(QByteArray(reinterpret_cast<const char*>(&Packet), sizeof(Packet)), Golden);

    // Each read is the caller's own copy: scribbling on one changes nothing.
    std::fill(First.begin(), First.end(), uint8_t(0xEE));
    CompareBytes(ToBytes(Sender.Data(1, 0, Dark)), Golden);
}

void TSACNSenderTest::encodings_data() {
    QTest::addColumn<int>("universe");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<int>("startCode");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("slot1");
    QTest::addColumn<int>("slot512");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("universe 256") << 256 << 0 << 0 << 100 << 0 << 0 << int(SACNOffset::Universe)
                                  << Bytes({0x01, 0x00});
    QTest::newRow("universe 63999")
        << 63999 << 0 << 0 << 100 << 0 << 0 << int(SACNOffset::Universe) << Bytes({0xF9, 0xFF});
    QTest::newRow("sequence 255") << 1 << 255 << 0 << 100 << 0 << 0
                                  << int(SACNOffset::SequenceNumber) << Bytes({0xFF});
    QTest::newRow("start code 0xDD")
        << 1 << 0 << 0xDD << 100 << 0 << 0 << int(SACNOffset::DMX) << Bytes({0xDD});
    QTest::newRow("priority 200") << 1 << 0 << 0 << 200 << 0 << 0 << int(SACNOffset::Priority)
                                  << Bytes({0xC8});
    QTest::newRow("slot 1 and slot 512")
        << 1 << 0 << 0 << 100 << 255 << 1 << 125
        << Bytes({0x00, 0xFF}) + QByteArray(510, 0) + Bytes({0x01});
}

void TSACNSenderTest::encodings() {
    QFETCH(int, universe);
    QFETCH(int, sequence);
    QFETCH(int, startCode);
    QFETCH(int, priority);
    QFETCH(int, slot1);
    QFETCH(int, slot512);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);

    TSACNSender Sender;
    Sender.SetStartCode(uint8_t(startCode));
    Sender.SetPriority(uint8_t(priority));
    TDMXArray Levels{};
    Levels[1] = uint8_t(slot1);
    Levels[512] = uint8_t(slot512);

    const std::vector<uint8_t> Data = Sender.Data(uint16_t(universe), uint8_t(sequence), Levels);
    QCOMPARE(Data.size(), SACNPacketSize);
    CompareBytes(ToBytes(Data).mid(offset, expected.size()), expected);
    // The builder keeps no count of its own: the same arguments build the
    // same bytes again.
    CompareBytes(ToBytes(Sender.Data(uint16_t(universe), uint8_t(sequence), Levels)),
                 ToBytes(Data));
}

// Every slot lands at its own offset, none shifted or left out.
void TSACNSenderTest::levelsAtTheirOffsets() {
    TDMXArray Levels{};
    for (std::size_t Slot = 1; Slot <= 512; ++Slot)
        Levels[Slot] = uint8_t(Slot * 7 + Slot / 256);
    const std::vector<uint8_t> Data = TSACNSender().Data(1, 0, Levels);
    for (std::size_t Slot = 1; Slot <= 512; ++Slot)
        if (Data[SACNOffset::DMX + Slot] != Levels[Slot])
            QFAIL(qPrintable(QStringLiteral("slot %1 is %2, expected %3")
                                 .arg(Slot)
                                 .arg(Data[SACNOffset::DMX + Slot])
                                 .arg(Levels[Slot])));
}

void TSACNSenderTest::startCodeAlwaysFirst_data() {
    QTest::addColumn<int>("startCode");
    QTest::addColumn<int>("levelsZero"); // what the caller's Levels[0] holds
    QTest::newRow("null start code over a stale 0xDD") << 0x00 << 0xDD;
    QTest::newRow("0xDD over zero") << 0xDD << 0x00;
    QTest::newRow("0x17 over a stale 0xDD") << 0x17 << 0xDD;
    QTest::newRow("0xFF over 0xFF") << 0xFF << 0xFF;
}

// Receivers act on the start code: whatever the caller's levels hold at
// index 0, the source's start code goes first.
void TSACNSenderTest::startCodeAlwaysFirst() {
    QFETCH(int, startCode);
    QFETCH(int, levelsZero);
    TSACNSender Sender;
    Sender.SetStartCode(uint8_t(startCode));
    TDMXArray Levels{};
    Levels[0] = uint8_t(levelsZero);
    Levels[1] = 0x42;
    QCOMPARE(Sender.Data(1, 0, Levels)[SACNOffset::DMX], uint8_t(startCode));
    QCOMPARE(Sender.MakeSACNPacket(1, 0, Levels).DMX[0], uint8_t(startCode));
    QCOMPARE(Sender.Data(1, 0, Levels)[SACNOffset::DMX + 1], uint8_t(0x42));
}

// The CID field carries the UUID's 16 bytes in their network order.
void TSACNSenderTest::cidInUuidOrder() {
    TSACNSender Sender;
    TACNCID Cid;
    Cid.D1 = 0x01234567;
    Cid.D2 = 0x89AB;
    Cid.D3 = 0x4DEF;
    Cid.D4 = 0x8123;
    const uint8_t Node[6] = {0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::copy(std::begin(Node), std::end(Node), Cid.D5);
    Sender.SetCID(Cid);
    CompareBytes(ToBytes(Sender.Data(1, 0, TDMXArray{})).mid(qsizetype(SACNOffset::CID), 16),
                 Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0x4D, 0xEF, 0x81, 0x23, 0x45, 0x67,
                        0x89, 0xAB, 0xCD, 0xEF}));
    QCOMPARE(Sender.CID().D4, uint16_t(0x8123));
}

void TSACNSenderTest::sourceName_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expectedName");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("short") << QByteArray("Rig A") << QByteArray("Rig A");
    QTest::newRow("63 bytes") << QByteArray(63, 'x') << QByteArray(63, 'x');
    QTest::newRow("64 bytes cut") << QByteArray(64, 'y') << QByteArray(63, 'y');
    QTest::newRow("100 bytes cut")
        << QByteArray(37, 'a') + QByteArray(63, 'b') << QByteArray(37, 'a') + QByteArray(26, 'b');
    // A character that the 63-byte cut would split goes whole: receivers would
    // show a broken character otherwise.
    const QByteArray Euro = QStringLiteral("\u20AC").toUtf8();     // 3 bytes
    const QByteArray Clef = QStringLiteral("\U0001D11E").toUtf8(); // 4 bytes
    QTest::newRow("cut inside a 3-byte character")
        << QByteArray(62, 'c') + Euro << QByteArray(62, 'c');
    QTest::newRow("cut after the second byte of a 4-byte character")
        << QByteArray(61, 'd') + Clef << QByteArray(61, 'd');
    QTest::newRow("3-byte character ends on byte 63")
        << QByteArray(60, 'e') + Euro + "f" << QByteArray(60, 'e') + Euro;
    QTest::newRow("21 characters of 3 bytes fill 63") << Euro.repeated(25) << Euro.repeated(21);
    QTest::newRow("2-byte characters from an odd start")
        << "g" + QStringLiteral("\u00E9").toUtf8().repeated(40)
        << "g" + QStringLiteral("\u00E9").toUtf8().repeated(31);
}

void TSACNSenderTest::sourceName() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expectedName);

    TSACNSender Sender;
    // The default name is longer than most: its bytes must not linger behind
    // a shorter one.
    Sender.Data(1, 0, TDMXArray{});
    Sender.SetName(name.toStdString());
    QCOMPARE(QByteArray::fromStdString(Sender.Name()), expectedName);

    const QByteArray Field =
        ToBytes(Sender.Data(1, 0, TDMXArray{})).mid(qsizetype(SACNOffset::UTFSourceName), 64);
    CompareBytes(Field, expectedName + QByteArray(64 - expectedName.size(), 0));
    QCOMPARE(QByteArray::fromStdString(CutSourceName(name.toStdString())), expectedName);
    QCOMPARE(QString::fromUtf8(expectedName).toUtf8(), expectedName); // valid UTF-8
}

void TSACNSenderTest::streamTerminatedOption() {
    TSACNSender Sender;
    TDMXArray Levels;
    Levels.fill(77);
    const QByteArray Plain = ToBytes(Sender.Data(9, 200, Levels));
    const QByteArray Ending = ToBytes(Sender.Data(9, 200, Levels, SACNOptionStreamTerminated));
    QCOMPARE(uint8_t(Plain[qsizetype(SACNOffset::Options)]), uint8_t(0));
    QCOMPARE(uint8_t(Ending[qsizetype(SACNOffset::Options)]), uint8_t(0x40));
    // Nothing else differs: the last packet carries the levels as they stand.
    QByteArray Masked = Ending;
    Masked[qsizetype(SACNOffset::Options)] = 0;
    CompareBytes(Masked, Plain);
}

QTEST_APPLESS_MAIN(TSACNSenderTest)
#include "tst_SACNSender.moc"
