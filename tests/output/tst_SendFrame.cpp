// The transmission thread, observed from a loopback receiver and from its
// frame-sent notices.

#include "output/SendFrame.h"

#include "acn/SACNSender.h"
#include "output/OutputState.h"
#include "output/UDPClient.h"

#include "Isolation.h"
#include "SacnReceiver.h"

#include <QtTest>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr int WaitMs = 5000;

struct TNotice {
    uint8_t Sequence;
    std::string Error;
};

// Collects the notices, which arrive on the transmission thread.
class TNoticeLog {
public:
    void Add(uint8_t Sequence, const std::string& Error) {
        std::lock_guard<std::mutex> Guard(fMutex);
        fNotices.push_back({Sequence, Error});
        fChanged.notify_all();
    }
    // Whether at least Count notices arrived within TimeoutMs.
    bool WaitFor(std::size_t Count, int TimeoutMs) {
        std::unique_lock<std::mutex> Lock(fMutex);
        return fChanged.wait_for(Lock, std::chrono::milliseconds(TimeoutMs),
                                 [&] { return fNotices.size() >= Count; });
    }
    std::vector<TNotice> Notices() const {
        std::lock_guard<std::mutex> Guard(fMutex);
        return fNotices;
    }
    TSendFrame::TFrameSent Callback() {
        return [this](uint8_t Sequence, const std::string& Error) { Add(Sequence, Error); };
    }

private:
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<TNotice> fNotices;
};

// Holds the first datagram it is asked to send until the test releases it, so
// the test can act while a frame is in progress. While it holds, the thread
// holds the endpoint's lock: the test touches only the flags and the gate.
class TGatedClient : public TUDPClient {
public:
    bool SendBuffer(const uint8_t* Data, std::size_t Size, std::string* Error) override {
        {
            std::unique_lock<std::mutex> Lock(fMutex);
            if (!fEntered) {
                fEntered = true;
                fChanged.notify_all();
                // Bounded, so a broken test cannot hang the run.
                fChanged.wait_for(Lock, std::chrono::milliseconds(WaitMs),
                                  [&] { return fReleased; });
            }
        }
        return TUDPClient::SendBuffer(Data, Size, Error);
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> Lock(fMutex);
        return fChanged.wait_for(Lock, std::chrono::milliseconds(WaitMs), [&] { return fEntered; });
    }
    void Release() {
        std::lock_guard<std::mutex> Guard(fMutex);
        fReleased = true;
        fChanged.notify_all();
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fEntered = false;
    bool fReleased = false;
};

// Refuses the datagrams of chosen universes, as the system would refuse a
// destination, with a text naming the universe.
class TRefusingClient : public TUDPClient {
public:
    void Refuse(std::set<uint16_t> Universes) {
        std::lock_guard<std::mutex> Guard(fMutex);
        fRefused = std::move(Universes);
    }
    bool SendBuffer(const uint8_t* Data, std::size_t Size, std::string* Error) override {
        const uint16_t Universe =
            uint16_t(Data[SACNOffset::Universe] << 8 | Data[SACNOffset::Universe + 1]);
        {
            std::lock_guard<std::mutex> Guard(fMutex);
            if (fRefused.count(Universe)) {
                *Error = "refused " + std::to_string(Universe);
                return false;
            }
        }
        return TUDPClient::SendBuffer(Data, Size, Error);
    }

private:
    std::mutex fMutex;
    std::set<uint16_t> fRefused;
};

bool Target(TUDPClient& Client, const std::string& Host, uint16_t Port) {
    Client.SetHost(Host);
    Client.SetPort(Port);
    return Client.SetActive(true);
}

void SetRange(int32_t First, int32_t Last) {
    StartUniverse = First;
    EndUniverse = Last;
}

} // namespace

class TestSendFrame : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void unicastRangeInOrder();
    void multicastGroups();
    void sequenceWraps();
    void frameRange_data();
    void frameRange();
    void requestsCoalesce();
    void stopFinishesFrame();
    void idleSpell();
    void levelsWrittenBetweenFrames();
    void sendFailureSurvived_data();
    void sendFailureSurvived();
    void restOfFrameAfterFailure();

private:
    std::unique_ptr<TSacnReceiver> fReceiver;
};

void TestSendFrame::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TestSendFrame::init() {
    FrameRequested = false;
    SetRange(1, 1);
    UseMulticast = false;
    UDPClient = nullptr;
    fReceiver = std::make_unique<TSacnReceiver>();
    QVERIFY(fReceiver->Port() != 0);
}

void TestSendFrame::unicastRangeInOrder() {
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    SetRange(5, 7);
    TSendFrame Thread(Sender, Client, Log.Callback());

    for (int Frame = 0; Frame < 3; ++Frame) {
        {
            const auto Guard = Sender.LockLevels();
            Sender.fLevels[1] = uint8_t(10 + Frame);
            Sender.fLevels[512] = uint8_t(200 - Frame);
        }
        FrameRequested = true;
        const auto Packets = fReceiver->Receive(3, WaitMs);
        QCOMPARE(Packets.size(), std::size_t(3));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(Packets[i].Bytes.size(), SACNPacketSize);
            QCOMPARE(int(Packets[i].Universe()), 5 + i);
            QCOMPARE(int(Packets[i].Sequence()), Frame);
            QCOMPARE(Packets[i].Destination, std::string("127.0.0.1"));
            QCOMPARE(int(Packets[i].Slot(1)), 10 + Frame);
            QCOMPARE(int(Packets[i].Slot(512)), 200 - Frame);
        }
        QVERIFY(Log.WaitFor(std::size_t(Frame + 1), WaitMs));
        const TNotice Notice = Log.Notices()[std::size_t(Frame)];
        QCOMPARE(int(Notice.Sequence), Frame);
        QCOMPARE(Notice.Error, std::string());
    }
    // Unicast never re-targets the endpoint.
    QCOMPARE(Client.Host(), std::string("127.0.0.1"));
}

void TestSendFrame::multicastGroups() {
    QVERIFY(fReceiver->JoinGroup("239.255.0.255"));
    QVERIFY(fReceiver->JoinGroup("239.255.1.0"));
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    UseMulticast = true;
    SetRange(255, 256);
    TSendFrame Thread(Sender, Client, Log.Callback());

    FrameRequested = true;
    const auto Packets = fReceiver->Receive(2, WaitMs);
    QCOMPARE(Packets.size(), std::size_t(2));
    QCOMPARE(Packets[0].Destination, std::string("239.255.0.255"));
    QCOMPARE(int(Packets[0].Universe()), 255);
    QCOMPARE(Packets[1].Destination, std::string("239.255.1.0"));
    QCOMPARE(int(Packets[1].Universe()), 256);
    QCOMPARE(Packets[0].Sequence(), Packets[1].Sequence());
    QVERIFY(Log.WaitFor(1, WaitMs));
    // The operator's port is kept.
    QCOMPARE(Client.Port(), fReceiver->Port());
}

void TestSendFrame::sequenceWraps() {
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TSendFrame Thread(Sender, Client, Log.Callback());

    for (int Frame = 0; Frame < 257; ++Frame) {
        FrameRequested = true;
        const auto Packet = fReceiver->Next(WaitMs);
        QVERIFY2(Packet.has_value(), qPrintable(QStringLiteral("frame %1").arg(Frame)));
        QVERIFY(Log.WaitFor(std::size_t(Frame + 1), WaitMs));
        const TNotice Notice = Log.Notices()[std::size_t(Frame)];
        QCOMPARE(int(Notice.Sequence), Frame % 256);
        QCOMPARE(Packet->Sequence(), Notice.Sequence);
    }
}

void TestSendFrame::frameRange_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("universes");
    QTest::newRow("end below start") << 7 << 5 << QList<int>{};
    // Only a hand-edited settings file reaches these: universes outside
    // 1..63999 are not sent, and the loop cannot run away.
    QTest::newRow("from 0") << 0 << 2 << QList<int>{1, 2};
    QTest::newRow("past 63999") << 63998 << 64001 << QList<int>{63998, 63999};
    QTest::newRow("at the top of the range type")
        << std::numeric_limits<int32_t>::max() - 1 << std::numeric_limits<int32_t>::max()
        << QList<int>{};
    QTest::newRow("from the bottom of the range type")
        << std::numeric_limits<int32_t>::min() << 1 << QList<int>{1};
}

void TestSendFrame::frameRange() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, universes);
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    SetRange(first, last);
    TSendFrame Thread(Sender, Client, Log.Callback());

    FrameRequested = true;
    QVERIFY(Log.WaitFor(1, WaitMs));
    QCOMPARE(int(Log.Notices()[0].Sequence), 0);
    QCOMPARE(Log.Notices()[0].Error, std::string());
    // The frame's datagrams were queued before its notice.
    QList<int> Received;
    for (const TReceivedPacket& Packet : fReceiver->Drain(50))
        Received << Packet.Universe();
    QCOMPARE(Received, universes);

    // Even a frame without packets takes the sequence number forward.
    SetRange(5, 5);
    FrameRequested = true;
    const auto Packet = fReceiver->Next(WaitMs);
    QVERIFY(Packet.has_value());
    QCOMPARE(int(Packet->Universe()), 5);
    QCOMPARE(int(Packet->Sequence()), 1);
}

void TestSendFrame::requestsCoalesce() {
    TSACNSender Sender;
    TGatedClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;

    // A burst before the first poll...
    for (int i = 0; i < 3; ++i)
        FrameRequested = true;
    TSendFrame Thread(Sender, Client, Log.Callback());
    QVERIFY(Client.WaitEntered());
    // ...and a burst while that frame is being sent.
    for (int i = 0; i < 3; ++i)
        FrameRequested = true;
    Client.Release();

    QVERIFY(Log.WaitFor(2, WaitMs));
    QVERIFY(!Log.WaitFor(3, 200));
    const auto Packets = fReceiver->Drain(100);
    QCOMPARE(Packets.size(), std::size_t(2));
    QCOMPARE(int(Packets[0].Sequence()), 0);
    QCOMPARE(int(Packets[1].Sequence()), 1);
}

void TestSendFrame::stopFinishesFrame() {
    TSACNSender Sender;
    TGatedClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    SetRange(1, 12);
    TSendFrame Thread(Sender, Client, Log.Callback());

    FrameRequested = true;
    QVERIFY(Client.WaitEntered());
    // Stop asked for mid-frame, with another frame asked for as well.
    FrameRequested = true;
    Thread.RequestStop();
    Client.Release();
    Thread.StopAndWait();

    const auto Packets = fReceiver->Drain(100);
    QCOMPARE(Packets.size(), std::size_t(12));
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(int(Packets[std::size_t(i)].Universe()), i + 1);
        QCOMPARE(int(Packets[std::size_t(i)].Sequence()), 0);
    }
    const auto Notices = Log.Notices();
    QCOMPARE(Notices.size(), std::size_t(1));
    QCOMPARE(int(Notices[0].Sequence), 0);
    QCOMPARE(int(Sender.SequenceNumber), 1);
}

void TestSendFrame::idleSpell() {
    // Idle for longer than it keeps polling, the thread sleeps until asked: a
    // request still gets its frame, and a stop still ends the thread.
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TSendFrame Thread(Sender, Client, Log.Callback());
    constexpr auto Idle = std::chrono::milliseconds(150);
    for (std::size_t Round = 1; Round <= 3; ++Round) {
        std::this_thread::sleep_for(Idle);
        FrameRequested = true;
        QVERIFY(Log.WaitFor(Round, WaitMs));
        QCOMPARE(fReceiver->Receive(1, WaitMs).size(), std::size_t(1));
    }
    std::this_thread::sleep_for(Idle);
    Thread.StopAndWait();
    QCOMPARE(Log.Notices().size(), std::size_t(3));
    QCOMPARE(int(Sender.SequenceNumber), 3);
}

void TestSendFrame::levelsWrittenBetweenFrames() {
    // Levels change as fast as the window thread can write them, while frames
    // go out: no packet is built from a half-written change, and the frame
    // that answers the last request carries the last change.
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TSendFrame Thread(Sender, Client, Log.Callback());

    // Slot s of change v holds v + s. A fill with one value would compile to
    // an inline memset that the thread sanitizer does not see.
    const auto Expected = [](int Change, int Slot) { return uint8_t(Change + Slot); };
    constexpr int Changes = 200;
    for (int Change = 1; Change <= Changes; ++Change) {
        {
            const auto Guard = Sender.LockLevels();
            for (int Slot = 1; Slot <= 512; ++Slot)
                Sender.fLevels[std::size_t(Slot)] = Expected(Change, Slot);
        }
        FrameRequested = true;
        if (Change % 20 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    std::vector<TReceivedPacket> Packets;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    while (Packets.empty() || Packets.back().Slot(1) != Expected(Changes, 1)) {
        QVERIFY(std::chrono::steady_clock::now() < Deadline);
        auto Packet = fReceiver->Next(WaitMs);
        QVERIFY(Packet.has_value());
        Packets.push_back(std::move(*Packet));
    }
    for (const TReceivedPacket& Packet : Packets) {
        const int Change = Packet.Slot(1) - 1;
        for (int Slot = 2; Slot <= 512; ++Slot)
            QCOMPARE(Packet.Slot(Slot), Expected(Change, Slot));
    }
}

void TestSendFrame::sendFailureSurvived_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("portZero");
    QTest::newRow("port 0") << "127.0.0.1" << true;
    QTest::newRow("invalid host text") << "127.0.0.300" << false;
}

void TestSendFrame::sendFailureSurvived() {
    QFETCH(QString, host);
    QFETCH(bool, portZero);
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, host.toStdString(), portZero ? 0 : fReceiver->Port()));
    TNoticeLog Log;
    SetRange(5, 5);
    TSendFrame Thread(Sender, Client, Log.Callback());

    FrameRequested = true;
    QVERIFY(Log.WaitFor(1, WaitMs));
    QCOMPARE(int(Log.Notices()[0].Sequence), 0);
    QVERIFY(!Log.Notices()[0].Error.empty());

    // The thread lives on: once the endpoint is good again, frames go out
    // whole and the notice carries no error.
    {
        const auto Guard = Client.Lock();
        Client.SetHost("127.0.0.1");
        Client.SetPort(fReceiver->Port());
    }
    FrameRequested = true;
    const auto Packet = fReceiver->Next(WaitMs);
    QVERIFY(Packet.has_value());
    QCOMPARE(int(Packet->Sequence()), 1);
    QVERIFY(Log.WaitFor(2, WaitMs));
    QCOMPARE(int(Log.Notices()[1].Sequence), 1);
    QCOMPARE(Log.Notices()[1].Error, std::string());
}

void TestSendFrame::restOfFrameAfterFailure() {
    TSACNSender Sender;
    TRefusingClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    Client.Refuse({5, 6});
    TNoticeLog Log;
    SetRange(5, 7);
    TSendFrame Thread(Sender, Client, Log.Callback());

    FrameRequested = true;
    QVERIFY(Log.WaitFor(1, WaitMs));
    // The first failure is reported; the universe after it still went out.
    QCOMPARE(Log.Notices()[0].Error, std::string("refused 5"));
    auto Packets = fReceiver->Receive(1, WaitMs);
    QCOMPARE(Packets.size(), std::size_t(1));
    QCOMPARE(int(Packets[0].Universe()), 7);

    Client.Refuse({});
    FrameRequested = true;
    Packets = fReceiver->Receive(3, WaitMs);
    QCOMPARE(Packets.size(), std::size_t(3));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(int(Packets[std::size_t(i)].Universe()), 5 + i);
        QCOMPARE(int(Packets[std::size_t(i)].Sequence()), 1);
    }
    QVERIFY(Log.WaitFor(2, WaitMs));
    QCOMPARE(Log.Notices()[1].Error, std::string());
}

QTEST_APPLESS_MAIN(TestSendFrame)
#include "tst_SendFrame.moc"
