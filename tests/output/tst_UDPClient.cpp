// The UDP endpoint: what it reads back, what it delivers, and how it fails.

#include "output/UDPClient.h"

#include "Isolation.h"
#include "SacnReceiver.h"

#include <QtTest>

// Qt test case for TUDPClient; each private slot runs as one test, and each `_data` slot feeds
// rows to the slot of the same name.
class TUDPClientTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void hostAndPortReadBack();
    void deliversOneDatagram();
    void openAndClose();
    void sendFailures_data();
    void sendFailures();
    void hostIsMulticast_data();
    void hostIsMulticast();
};

void TUDPClientTest::initTestCase() {
    // initTestCase runs once before every other slot, so this guard applies to all the socket
    // tests below.
    REQUIRE_ISOLATED_NETWORK();
}

void TUDPClientTest::hostAndPortReadBack() {
    // Texts are kept as set, even ones that are no address: the output
    // settings compare them exactly.
    TUDPClient Client;
    // The leading space and the "01" octet show the setter neither trims nor normalises the text.
    for (const char* Text : {"239.255.0.1", "10.0.0.01", " 127.0.0.1", "not a host", ""}) {
        Client.SetHost(Text);
        QCOMPARE(Client.Host(), std::string(Text));
    }
    // 0 and 65535 are the two ends of the uint16_t range.
    for (uint16_t Port : {uint16_t(0), uint16_t(5568), uint16_t(65535)}) {
        Client.SetPort(Port);
        QCOMPARE(Client.Port(), Port);
    }
}

void TUDPClientTest::deliversOneDatagram() {
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    TUDPClient Client;
    Client.SetHost("127.0.0.1");
    Client.SetPort(Receiver.Port());
    QVERIFY(Client.SetActive(true));

    // The fill wraps modulo 256, e.g. i = 40 gives 283, stored as 27, so a reordered or truncated
    // payload would not compare equal.
    std::vector<uint8_t> Sent(638);
    for (std::size_t i = 0; i < Sent.size(); ++i)
        Sent[i] = uint8_t(i * 7 + 3);
    std::string Error;
    QVERIFY(Client.SendBuffer(Sent.data(), Sent.size(), &Error));
    QCOMPARE(Error, std::string());

    const auto Packet = Receiver.Next(2000);
    QVERIFY(Packet.has_value());
    QCOMPARE(Packet->Bytes, Sent);
    QCOMPARE(Packet->Destination, std::string("127.0.0.1"));
    // A second short wait that finds nothing proves one SendBuffer call yields exactly one
    // datagram.
    QVERIFY(!Receiver.Next(50).has_value());
}

void TUDPClientTest::openAndClose() {
    TSacnReceiver Receiver;
    TUDPClient Client;
    Client.SetHost("127.0.0.1");
    Client.SetPort(Receiver.Port());
    const uint8_t Byte = 0x42;

    QVERIFY(!Client.Active());
    // Sending before SetActive(true) must fail rather than open the socket implicitly.
    QVERIFY(!Client.SendBuffer(&Byte, 1));
    QVERIFY(Client.SetActive(true));
    QVERIFY(Client.Active());
    QVERIFY(Client.SetActive(true)); // already open: stays open
    QVERIFY(Client.SendBuffer(&Byte, 1));
    QVERIFY(Client.SetActive(false));
    QVERIFY(!Client.Active());
    QVERIFY(!Client.SendBuffer(&Byte, 1));
    // A failed send on a closed client also records its reason in LastError.
    QVERIFY(!Client.LastError().empty());
    // Only the datagram sent while open arrived.
    QCOMPARE(Receiver.Drain(50).size(), std::size_t(1));
}

void TUDPClientTest::sendFailures_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // Each row pairs a host and port that SendBuffer must reject; "localhost" fails, so host names
    // are not resolved.
    QTest::newRow("port 0") << "127.0.0.1" << 0;
    QTest::newRow("octet above 255") << "127.0.0.300" << 5568;
    QTest::newRow("three octets") << "127.0.1" << 5568;
    QTest::newRow("name, never looked up") << "localhost" << 5568;
    QTest::newRow("empty") << "" << 5568;
}

void TUDPClientTest::sendFailures() {
    QFETCH(QString, host);
    QFETCH(int, port);
    TUDPClient Client;
    // The socket is opened before the bad target is set, so each failure comes from SendBuffer,
    // not from opening.
    QVERIFY(Client.SetActive(true));
    Client.SetHost(host.toStdString());
    Client.SetPort(uint16_t(port));

    const uint8_t Byte = 0x42;
    std::string Error;
    QVERIFY(!Client.SendBuffer(&Byte, 1, &Error));
    QVERIFY(!Error.empty());
    QCOMPARE(Client.LastError(), Error);

    // A failure leaves the socket open and usable.
    TSacnReceiver Receiver;
    // The same client is re-aimed without reopening, showing the earlier error left no lasting
    // state.
    Client.SetHost("127.0.0.1");
    Client.SetPort(Receiver.Port());
    QVERIFY(Client.SendBuffer(&Byte, 1));
    QVERIFY(Receiver.Next(2000).has_value());
}

void TUDPClientTest::hostIsMulticast_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("multicast");
    QTest::newRow("below the block") << "223.255.255.255" << false;
    QTest::newRow("first") << "224.0.0.0" << true;
    QTest::newRow("a universe's group") << "239.255.0.1" << true;
    QTest::newRow("last") << "239.255.255.255" << true;
    QTest::newRow("above the block") << "240.0.0.0" << false;
    QTest::newRow("loopback") << "127.0.0.1" << false;
    QTest::newRow("not an address") << "239.255.0" << false;
}

void TUDPClientTest::hostIsMulticast() {
    QFETCH(QString, host);
    QFETCH(bool, multicast);
    TUDPClient Client;
    Client.SetHost(host.toStdString());
    QCOMPARE(Client.HostIsMulticast(), multicast);
}

// QTEST_APPLESS_MAIN creates no QApplication.
QTEST_APPLESS_MAIN(TUDPClientTest)
#include "tst_UDPClient.moc"
