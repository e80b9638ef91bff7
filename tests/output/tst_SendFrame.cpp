// The transmission thread, observed from a loopback receiver and from its
// frame-sent notices.

#include "output/SendFrame.h"

#include "acn/SACNSender.h"
#include "output/OutputState.h"
#include "output/RepeatTimer.h"
#include "output/UDPClient.h"

#include "Isolation.h"
#include "SacnReceiver.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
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
    bool SendDatagram(const uint8_t* Data, std::size_t Size, std::string* Error) override {
        {
            std::unique_lock<std::mutex> Lock(fMutex);
            fSendTimes.push_back(std::chrono::steady_clock::now());
            if (!fEntered) {
                fEntered = true;
                fChanged.notify_all();
                // Bounded, so a broken test cannot hang the run.
                fChanged.wait_for(Lock, std::chrono::milliseconds(WaitMs),
                                  [&] { return fReleased; });
            }
        }
        return TUDPClient::SendDatagram(Data, Size, Error);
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
    // When each datagram was handed over, the first one before its hold.
    std::vector<std::chrono::steady_clock::time_point> SendTimes() {
        std::lock_guard<std::mutex> Guard(fMutex);
        return fSendTimes;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<std::chrono::steady_clock::time_point> fSendTimes;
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
    bool SendDatagram(const uint8_t* Data, std::size_t Size, std::string* Error) override {
        const uint16_t Universe =
            uint16_t(Data[SACNOffset::Universe] << 8 | Data[SACNOffset::Universe + 1]);
        {
            std::lock_guard<std::mutex> Guard(fMutex);
            if (fRefused.count(Universe)) {
                *Error = "refused " + std::to_string(Universe);
                return false;
            }
        }
        return TUDPClient::SendDatagram(Data, Size, Error);
    }

private:
    std::mutex fMutex;
    std::set<uint16_t> fRefused;
};

// Frame repeat on, so slow that it never ticks within a test: the thread
// sends only the frames asked for, so a test sees exactly those and no
// keep-alive.
TRepeatTimer* OnlyRequested() {
    static TRepeatTimer Timer(3600 * 1000);
    Timer.Start();
    return &Timer;
}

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

class TSendFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void unicastRangeInOrder();
    void multicastGroups();
    void sequenceWraps();
    void frameRange_data();
    void frameRange();
    void contract_data();
    void contract();
    void loneRequestAtOnce();
    void keepAlive_data();
    void keepAlive();
    void keepAliveFollowsRepeat();
    void repeatTicksOnDeadlines();
    void repeatChangeWakesThread();
    void wakeBeforeWaitIsKept();
    void unicastToGroupRefused_data();
    void unicastToGroupRefused();
    void idleSpell();
    void levelsWrittenBetweenFrames();
    void sendFailureSurvived_data();
    void sendFailureSurvived();
    void restOfFrameAfterFailure();
    void streamsEnd_data();
    void streamsEnd();
    void stoppedSendsNothing();
    void startRightAfterStop();
    void joinedUniversesAtOnce_data();
    void joinedUniversesAtOnce();

private:
    std::unique_ptr<TSacnReceiver> fReceiver;
};

void TSendFrameTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TSendFrameTest::init() {
    FrameRequested = false;
    SetRange(1, 1);
    UDPClient = nullptr;
    fReceiver = std::make_unique<TSacnReceiver>();
    QVERIFY(fReceiver->Port() != 0);
}

void TSendFrameTest::unicastRangeInOrder() {
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    SetRange(5, 7);
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());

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

void TSendFrameTest::multicastGroups() {
    QVERIFY(fReceiver->JoinGroup("239.255.0.255"));
    QVERIFY(fReceiver->JoinGroup("239.255.1.0"));
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    Client.SetMulticast(true, "");
    SetRange(255, 256);
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());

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

void TSendFrameTest::sequenceWraps() {
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());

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

void TSendFrameTest::frameRange_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("universes");
    QTest::newRow("end below start") << 7 << 5 << QList<int>{};
    // Whoever sets such a range, universes outside 1..63999 are not sent,
    // and the loop cannot run away.
    QTest::newRow("from 0") << 0 << 2 << QList<int>{1, 2};
    QTest::newRow("past 63999") << 63998 << 64001 << QList<int>{63998, 63999};
    QTest::newRow("at the top of the range type")
        << std::numeric_limits<int32_t>::max() - 1 << std::numeric_limits<int32_t>::max()
        << QList<int>{};
    QTest::newRow("from the bottom of the range type")
        << std::numeric_limits<int32_t>::min() << 1 << QList<int>{1};
}

void TSendFrameTest::frameRange() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, universes);
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    SetRange(first, last);
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());

    FrameRequested = true;
    QList<int> Received;
    for (const TReceivedPacket& Packet : fReceiver->Receive(std::size_t(universes.size()), WaitMs))
        Received << Packet.Universe();
    QCOMPARE(Received, universes);
    const bool Sent = !universes.isEmpty();

    // The next frame shows whether the first one counted: a frame of which no
    // datagram went out is neither reported nor given a sequence number.
    // The universes sent leave the range: each ends with three packets, which
    // take the next three sequence numbers.
    SetRange(5, 5);
    FrameRequested = true;
    std::optional<TReceivedPacket> Packet;
    int Terminations = 0;
    while ((Packet = fReceiver->Next(WaitMs)) && Packet->Terminated())
        ++Terminations;
    QCOMPARE(Terminations, int(TSendFrame::TerminationPackets * universes.size()));
    QVERIFY(Packet.has_value());
    QCOMPARE(int(Packet->Universe()), 5);
    const int Next = Sent ? 1 + TSendFrame::TerminationPackets : 0;
    QCOMPARE(int(Packet->Sequence()), Next);
    QVERIFY(Log.WaitFor(Sent ? 2 : 1, WaitMs));
    QVERIFY(!Log.WaitFor(Sent ? 3 : 2, 50));
    const auto Notices = Log.Notices();
    QCOMPARE(int(Notices.back().Sequence), Next);
    for (const TNotice& Notice : Notices)
        QCOMPARE(Notice.Error, std::string());
    // Nothing more was sent for the first frame.
    QVERIFY(fReceiver->Drain(20).empty());
}

void TSendFrameTest::contract_data() {
    QTest::addColumn<int>("beforeStart"); // requests made before the thread runs
    QTest::addColumn<int>("duringFrame"); // while the first frame is held at its first datagram
    QTest::addColumn<int>("afterFrame");  // at once after the first frame (from its notice)
    QTest::addColumn<bool>("stop");       // stop asked for while the first frame is held
    QTest::addColumn<int>("frames");
    QTest::newRow("lone request") << 1 << 0 << 0 << false << 1;
    QTest::newRow("burst before the first frame") << 3 << 0 << 0 << false << 1;
    QTest::newRow("request during a frame") << 1 << 1 << 0 << false << 2;
    QTest::newRow("burst during a frame") << 1 << 3 << 0 << false << 2;
    QTest::newRow("burst right after a frame") << 1 << 0 << 3 << false << 2;
    QTest::newRow("burst during and after a frame") << 1 << 2 << 2 << false << 2;
    QTest::newRow("stop during a frame") << 1 << 1 << 0 << true << 1;
}

// What the window thread relies on: every request is answered by a frame that
// begins after it, requests that meet merge into one frame, frames are at
// least a millisecond apart, and a stop lets the frame in progress finish.
void TSendFrameTest::contract() {
    QFETCH(int, beforeStart);
    QFETCH(int, duringFrame);
    QFETCH(int, afterFrame);
    QFETCH(bool, stop);
    QFETCH(int, frames);
    TSACNSender Sender;
    TGatedClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    SetRange(1, 12);
    const auto Callback = [&](uint8_t Sequence, const std::string& Error) {
        // On the transmission thread, as soon as the first frame is out.
        if (Sequence == 0)
            for (int i = 0; i < afterFrame; ++i)
                FrameRequested = true;
        Log.Add(Sequence, Error);
    };

    for (int i = 0; i < beforeStart; ++i)
        FrameRequested = true;
    TSendFrame Thread(Sender, Client, Callback, OnlyRequested());
    QVERIFY(Client.WaitEntered());
    for (int i = 0; i < duringFrame; ++i)
        FrameRequested = true;
    if (stop)
        Thread.RequestStop();
    Client.Release();
    if (stop)
        Thread.StopAndWait();

    QVERIFY(Log.WaitFor(std::size_t(frames), WaitMs));
    QVERIFY(!Log.WaitFor(std::size_t(frames) + 1, 100));
    const auto Packets = fReceiver->Drain(50);
    QCOMPARE(Packets.size(), std::size_t(12 * frames));
    for (int f = 0; f < frames; ++f)
        for (int u = 0; u < 12; ++u) {
            const TReceivedPacket& Packet = Packets[std::size_t(12 * f + u)];
            QCOMPARE(int(Packet.Universe()), u + 1);
            QCOMPARE(int(Packet.Sequence()), f);
        }
    // At most one frame a millisecond, timed where the thread sends.
    const auto Times = Client.SendTimes();
    QCOMPARE(Times.size(), std::size_t(12 * frames));
    for (int f = 1; f < frames; ++f)
        QVERIFY(Times[std::size_t(12 * f)] - Times[std::size_t(12 * f - 1)] >=
                TSendFrame::MergeWindow);
    QCOMPARE(int(Sender.SequenceNumber), frames);
}

void TSendFrameTest::loneRequestAtOnce() {
    // An idle thread sleeps until asked and then sends at once: no poll and no
    // merge wait stands between a lone request and its frame. The median of a
    // few requests keeps one slow wake-up of a busy machine out of it.
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());
    std::vector<double> Ms;
    for (int Round = 0; Round < 9; ++Round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto Requested = std::chrono::steady_clock::now();
        FrameRequested = true;
        const auto Packet = fReceiver->Next(WaitMs);
        QVERIFY(Packet.has_value());
        Ms.push_back(
            std::chrono::duration<double, std::milli>(Packet->Arrival - Requested).count());
    }
    std::sort(Ms.begin(), Ms.end());
    QVERIFY2(Ms[Ms.size() / 2] < 1.0,
             qPrintable(QStringLiteral("median %1 ms").arg(Ms[Ms.size() / 2])));
}

void TSendFrameTest::keepAlive_data() {
    QTest::addColumn<bool>("repeatOn");
    QTest::newRow("frame repeat off") << false;
    QTest::newRow("frame repeat on") << true;
}

// With frame repeat off, one change is followed by three repeats of the same
// levels and then a keep-alive every 800..1000 ms, each a frame of its own; a
// receiver never goes a second without a packet. With frame repeat on, the
// thread adds nothing to what is asked for.
void TSendFrameTest::keepAlive() {
    QFETCH(bool, repeatOn);
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    SetRange(3, 4);
    TSendFrame Thread(Sender, Client, Log.Callback(), repeatOn ? OnlyRequested() : nullptr);
    {
        const auto Guard = Sender.LockLevels();
        Sender.fLevels[1] = 77;
        Sender.fLevels[512] = 7;
    }
    FrameRequested = true;
    const auto Start = std::chrono::steady_clock::now();
    const auto End = Start + std::chrono::seconds(repeatOn ? 2 : 4);
    std::vector<TReceivedPacket> Packets;
    while (std::chrono::steady_clock::now() < End)
        if (auto Packet = fReceiver->Next(50))
            Packets.push_back(std::move(*Packet));

    if (repeatOn) {
        QCOMPARE(Packets.size(), std::size_t(2));
        QCOMPARE(Log.Notices().size(), std::size_t(1));
        return;
    }
    QVERIFY(Packets.size() % 2 == 0);
    const std::size_t Frames = Packets.size() / 2;
    // The change, three repeats, and a keep-alive for each of the 3.9 s or so
    // after them.
    QVERIFY2(Frames >= 7 && Frames <= 9, qPrintable(QString::number(Frames)));
    std::vector<double> GapsMs;
    auto Previous = Start;
    for (std::size_t f = 0; f < Frames; ++f) {
        const TReceivedPacket& A = Packets[2 * f];
        const TReceivedPacket& B = Packets[2 * f + 1];
        QCOMPARE(int(A.Universe()), 3);
        QCOMPARE(int(B.Universe()), 4);
        QCOMPARE(int(A.Sequence()), int(f));
        QCOMPARE(int(B.Sequence()), int(f));
        QCOMPARE(int(A.Slot(1)), 77);
        QCOMPARE(int(B.Slot(512)), 7);
        GapsMs.push_back(std::chrono::duration<double, std::milli>(A.Arrival - Previous).count());
        Previous = A.Arrival;
    }
    GapsMs.push_back(std::chrono::duration<double, std::milli>(End - Previous).count());
    // Three repeats soon after the change...
    QVERIFY(Packets[6].Arrival - Start < std::chrono::milliseconds(500));
    // ...then keep-alives: never sooner than 800 ms, never a second's silence
    // (the allowance is for a slow wake-up on a busy machine).
    for (std::size_t g = 4; g + 1 < GapsMs.size(); ++g)
        QVERIFY2(GapsMs[g] >= 800, qPrintable(QString::number(GapsMs[g])));
    const double Largest = *std::max_element(GapsMs.begin(), GapsMs.end());
    QVERIFY2(Largest < 1100, qPrintable(QStringLiteral("largest gap %1 ms").arg(Largest)));
    // The label counts with them.
    QVERIFY(Log.WaitFor(Frames, WaitMs));
    QCOMPARE(int(Log.Notices().back().Sequence), int(Frames) - 1);
}

void TSendFrameTest::keepAliveFollowsRepeat() {
    // When frame repeat is switched off, the keep-alive takes over from the
    // last repeat frame without a second's silence.
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TRepeatTimer Repeat(3600 * 1000);
    Repeat.Start();
    TSendFrame Thread(Sender, Client, Log.Callback(), &Repeat);
    FrameRequested = true;
    const auto First = fReceiver->Next(WaitMs);
    QVERIFY(First.has_value());
    // Switched off while the thread waits for the next frame, as "Close" does.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Repeat.Stop();
    const auto Next = fReceiver->Next(3000);
    QVERIFY(Next.has_value());
    const auto Gap = Next->Arrival - First->Arrival;
    QVERIFY(Gap >= std::chrono::milliseconds(800));
    QVERIFY(Gap < std::chrono::milliseconds(1100));
    QCOMPARE(int(Next->Sequence()), 1);
}

// Frame repeat's ticks go out on their deadlines, never early and without
// drift; a request between two ticks goes out at once and the ticks keep
// their phase.
void TSendFrameTest::repeatTicksOnDeadlines() {
    using namespace std::chrono_literals;
    constexpr auto Period = 60ms;
    // A late wake-up of the sender or of this receiving thread on a busy
    // machine; the deadlines' own rules are tested without threads.
    constexpr auto Slack = 100ms;
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TRepeatTimer Repeat(int(Period.count()));
    TSendFrame Thread(Sender, Client, Log.Callback(), &Repeat);
    const auto Started = std::chrono::steady_clock::now();
    Repeat.Start(Started);
    std::vector<std::chrono::steady_clock::time_point> Arrivals;
    for (int Tick = 1; Tick <= 8; ++Tick) {
        const auto Packet = fReceiver->Next(WaitMs);
        QVERIFY(Packet.has_value());
        Arrivals.push_back(Packet->Arrival);
        const auto Deadline = Started + Tick * Period;
        QVERIFY2(Packet->Arrival >= Deadline, qPrintable(QString::number(Tick)));
        QVERIFY2(Packet->Arrival < Deadline + Slack, qPrintable(QString::number(Tick)));
        QCOMPARE(int(Packet->Sequence()), Tick - 1);
    }
    // Halfway to the ninth tick.
    std::this_thread::sleep_until(Started + 8 * Period + Period / 2);
    const auto Asked = std::chrono::steady_clock::now();
    FrameRequested = true;
    const auto Answer = fReceiver->Next(WaitMs);
    QVERIFY(Answer.has_value());
    QVERIFY(Answer->Arrival - Asked < Slack);
    const auto Ninth = fReceiver->Next(WaitMs);
    QVERIFY(Ninth.has_value());
    QVERIFY(Ninth->Arrival >= Started + 9 * Period);
    QVERIFY(Ninth->Arrival < Started + 9 * Period + Slack);
    Repeat.Stop();
}

// Frame repeat switched on, or given a shorter interval, while the thread
// sleeps: the thread is woken and the new ticks go out, without a request.
void TSendFrameTest::repeatChangeWakesThread() {
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TRepeatTimer Repeat(3600 * 1000);
    TSendFrame Thread(Sender, Client, Log.Callback(), &Repeat);
    Repeat.SetInterval(20);
    Repeat.Start();
    QCOMPARE(fReceiver->Receive(3, WaitMs).size(), std::size_t(3));
    Repeat.SetInterval(3600 * 1000);
    fReceiver->Drain(100);
    // Nothing goes out while the next tick is an hour away...
    QVERIFY(!fReceiver->Next(300).has_value());
    // ...until a shorter interval, whose tick has passed, ticks at once.
    const auto Changed = std::chrono::steady_clock::now();
    Repeat.SetInterval(10);
    const auto Packet = fReceiver->Next(WaitMs);
    QVERIFY(Packet.has_value());
    QVERIFY(Packet->Arrival - Changed < std::chrono::milliseconds(100));
    Repeat.Stop();
}

// A wake made before the thread waits (a change to frame repeat between its
// reading the next tick and its sleep) ends the next wait at once, and only
// that one.
void TSendFrameTest::wakeBeforeWaitIsKept() {
    using TClock = std::chrono::steady_clock;
    const std::stop_source Stop;
    FrameRequested.Wake();
    const auto Before = TClock::now();
    QVERIFY(!FrameRequested.WaitForRequest(Stop.get_token(), Before + std::chrono::hours(1)));
    QVERIFY(TClock::now() - Before < std::chrono::seconds(1));
    const auto Again = TClock::now();
    QVERIFY(
        !FrameRequested.WaitForRequest(Stop.get_token(), Again + std::chrono::milliseconds(50)));
    QVERIFY(TClock::now() - Again >= std::chrono::milliseconds(50));
}

void TSendFrameTest::unicastToGroupRefused_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("universe 1's group") << "239.255.0.1";
    QTest::newRow("low multicast") << "224.0.1.1";
    QTest::newRow("highest multicast") << "239.255.255.255";
}

// In unicast, a multicast host would hand every universe's packet to one
// universe's group: nothing is sent, and the notice says what is needed.
void TSendFrameTest::unicastToGroupRefused() {
    QFETCH(QString, host);
    const std::string Host = host.toStdString();
    QVERIFY(fReceiver->JoinGroup(Host));
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, Host, fReceiver->Port()));
    TNoticeLog Log;
    SetRange(1, 3);
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());

    FrameRequested = true;
    QVERIFY(Log.WaitFor(1, WaitMs));
    QCOMPARE(Log.Notices()[0].Error, std::string(TSendFrame::UnicastAddressNeeded));
    QVERIFY(fReceiver->Drain(50).empty());
    QCOMPARE(int(Sender.SequenceNumber), 0);

    // A unicast host again: the frame goes out under the number not yet used.
    Client.SetHost("127.0.0.1");
    FrameRequested = true;
    const auto Packets = fReceiver->Receive(3, WaitMs);
    QCOMPARE(Packets.size(), std::size_t(3));
    QCOMPARE(int(Packets[0].Sequence()), 0);
    QVERIFY(Log.WaitFor(2, WaitMs));
    QCOMPARE(Log.Notices()[1].Error, std::string());
}

void TSendFrameTest::idleSpell() {
    // Idle for a long spell, the thread sleeps until asked: a request still
    // gets its frame, and a stop still ends the thread.
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());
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

void TSendFrameTest::levelsWrittenBetweenFrames() {
    // Levels change as fast as the window thread can write them, while frames
    // go out: no packet is built from a half-written change, and the frame
    // that answers the last request carries the last change.
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TNoticeLog Log;
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());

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

void TSendFrameTest::sendFailureSurvived_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("portZero");
    QTest::newRow("port 0") << "127.0.0.1" << true;
    QTest::newRow("invalid host text") << "127.0.0.300" << false;
}

void TSendFrameTest::sendFailureSurvived() {
    QFETCH(QString, host);
    QFETCH(bool, portZero);
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, host.toStdString(), portZero ? 0 : fReceiver->Port()));
    TNoticeLog Log;
    SetRange(5, 5);
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());

    FrameRequested = true;
    QVERIFY(Log.WaitFor(1, WaitMs));
    QCOMPARE(int(Log.Notices()[0].Sequence), 0);
    QVERIFY(!Log.Notices()[0].Error.empty());

    // The thread lives on: once the endpoint is good again, frames go out
    // whole and the notice carries no error.
    QVERIFY(Client.Reopen("127.0.0.1", fReceiver->Port(), 0));
    // The failed frame sent nothing, so its number goes to this one.
    FrameRequested = true;
    const auto Packet = fReceiver->Next(WaitMs);
    QVERIFY(Packet.has_value());
    QCOMPARE(int(Packet->Sequence()), 0);
    QVERIFY(Log.WaitFor(2, WaitMs));
    QCOMPARE(int(Log.Notices()[1].Sequence), 0);
    QCOMPARE(Log.Notices()[1].Error, std::string());
}

void TSendFrameTest::restOfFrameAfterFailure() {
    TSACNSender Sender;
    TRefusingClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    Client.Refuse({5, 6});
    TNoticeLog Log;
    SetRange(5, 7);
    TSendFrame Thread(Sender, Client, Log.Callback(), OnlyRequested());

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

// How a stream ends. The change is made the way the window makes it: the
// shared state and the endpoint first, then TargetChanged (or the stop).
enum TEnding { ShrinkRange, MoveRange, NewPort, NewHost, Stop, OutputOff };

void TSendFrameTest::streamsEnd_data() {
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("repeat"); // frame repeat on, else the keep-alive runs
    QTest::addColumn<QList<int>>("ended");
    QTest::addColumn<QList<int>>("going"); // the universes sent after the change
    QTest::newRow("range shrinks, keep-alive")
        << int(ShrinkRange) << false << QList<int>{3, 4} << QList<int>{1, 2};
    QTest::newRow("range shrinks, frame repeat")
        << int(ShrinkRange) << true << QList<int>{3, 4} << QList<int>{1, 2};
    QTest::newRow("range moves") << int(MoveRange) << false << QList<int>{1, 2}
                                 << QList<int>{3, 4, 5, 6};
    QTest::newRow("port changes") << int(NewPort) << false << QList<int>{1, 2, 3, 4}
                                  << QList<int>{1, 2, 3, 4};
    QTest::newRow("host changes") << int(NewHost) << true << QList<int>{1, 2, 3, 4}
                                  << QList<int>{1, 2, 3, 4};
    QTest::newRow("stop") << int(Stop) << false << QList<int>{1, 2, 3, 4} << QList<int>{};
    QTest::newRow("output off, keep-alive")
        << int(OutputOff) << false << QList<int>{1, 2, 3, 4} << QList<int>{};
    QTest::newRow("output off, frame repeat")
        << int(OutputOff) << true << QList<int>{1, 2, 3, 4} << QList<int>{};
}

void TSendFrameTest::streamsEnd() {
    QFETCH(int, ending);
    QFETCH(bool, repeat);
    QFETCH(QList<int>, ended);
    QFETCH(QList<int>, going);
    TSACNSender Sender;
    Sender.SetBlockOfSlots(0x5A, 1, 512);
    Sender.SetBlockOfSlots(0xC3, 7, 9);
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TSacnReceiver Other;
    SetRange(1, 4);
    TSendFrame Thread(Sender, Client, {}, repeat ? OnlyRequested() : nullptr);

    // Two frames, so the sequence numbers have moved on; without frame
    // repeat, the keep-alive's first repeats follow them.
    std::vector<TReceivedPacket> Before;
    for (int Frame = 0; Frame < 2; ++Frame) {
        FrameRequested = true;
        for (TReceivedPacket& P : fReceiver->Receive(4, WaitMs))
            Before.push_back(std::move(P));
    }
    QCOMPARE(Before.size(), std::size_t(8));
    for (TReceivedPacket& P : fReceiver->Drain(60))
        Before.push_back(std::move(P));
    const TSACNPacket Levels = Sender.MakeSACNPacket();

    switch (TEnding(ending)) {
    case ShrinkRange:
        SetRange(1, 2);
        break;
    case MoveRange:
        SetRange(3, 6);
        break;
    case NewPort:
    case NewHost:
        QVERIFY(Client.Reopen(ending == NewPort ? "127.0.0.1" : "127.0.0.2",
                              ending == NewPort ? Other.Port() : fReceiver->Port(), 0));
        break;
    case Stop:
    case OutputOff:
        break;
    }
    const auto Changed = std::chrono::steady_clock::now();
    if (ending == Stop)
        Thread.EndStreamsAndStop(std::chrono::milliseconds(100));
    else if (ending == OutputOff)
        Thread.SetRunning(false);
    else
        Thread.TargetChanged();

    // The terminations come at once, before any frame: three rounds, each one
    // packet per ended universe to where it went, with the last levels and
    // the next sequence numbers.
    const std::vector<TReceivedPacket> Ends =
        fReceiver->Receive(std::size_t(3 * ended.size()), WaitMs);
    QCOMPARE(Ends.size(), std::size_t(3 * ended.size()));
    QVERIFY(Ends.back().Arrival - Changed < std::chrono::milliseconds(100));
    const int First = Before.back().Sequence() + 1;
    for (std::size_t i = 0; i < Ends.size(); ++i) {
        const TReceivedPacket& P = Ends[i];
        QVERIFY2(P.Terminated(), qPrintable(QStringLiteral("packet %1").arg(i)));
        QCOMPARE(P.Destination, std::string("127.0.0.1"));
        QCOMPARE(int(P.Universe()), ended[qsizetype(i % std::size_t(ended.size()))]);
        QCOMPARE(int(P.Sequence()), First + int(i / std::size_t(ended.size())));
        QVERIFY(std::equal(P.Bytes.begin() + SACNOffset::DMX, P.Bytes.end(), Levels.DMX.begin()));
    }

    // Frames go on where the range and the endpoint now point, keep-alive or
    // repeat alike, and nothing more of an ended stream follows.
    TSacnReceiver& Now = ending == NewPort ? Other : *fReceiver;
    std::vector<TReceivedPacket> After;
    const bool Silent = ending == Stop || ending == OutputOff;
    for (int Frame = 0; Frame < (repeat ? 3 : 2) && !Silent; ++Frame) {
        if (repeat)
            FrameRequested = true;
        for (TReceivedPacket& P : Now.Receive(std::size_t(going.size()), 1000))
            After.push_back(std::move(P));
    }
    std::set<int> Sent;
    for (const TReceivedPacket& P : After) {
        QVERIFY(!P.Terminated());
        if (ending == NewHost)
            QCOMPARE(P.Destination, std::string("127.0.0.2"));
        Sent.insert(P.Universe());
    }
    QCOMPARE(Sent, std::set<int>(going.begin(), going.end()));
    if (!After.empty())
        QCOMPARE(int(After.front().Sequence()), First + 3);
    if (ending == NewPort || Silent)
        QVERIFY(fReceiver->Receive(1, 300).empty());
}

// Stopped output sends nothing however it is asked: no requested frame, no
// repeat tick, no keep-alive. Starting again sends the levels as they stand
// then, at once, and the sequence goes on from where it stopped.
void TSendFrameTest::stoppedSendsNothing() {
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    TRepeatTimer Repeat(30);
    Repeat.Start();
    SetRange(1, 2);
    TSendFrame Thread(Sender, Client, {}, &Repeat);
    QCOMPARE(fReceiver->Receive(2, WaitMs).size(), std::size_t(2));
    Thread.SetRunning(false);
    QVERIFY(!Thread.Running());
    // Whatever frames were under way, then the terminations, then silence.
    const std::vector<TReceivedPacket> Ending = fReceiver->Drain(200);
    QVERIFY(!Ending.empty());
    QVERIFY(Ending.back().Terminated());
    const uint8_t Last = Ending.back().Sequence();

    for (int Change = 0; Change < 5; ++Change) {
        Sender.SetBlockOfSlots(uint8_t(Change), 1, 512);
        FrameRequested = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    Thread.TargetChanged();
    QVERIFY(fReceiver->Receive(1, 1200).empty());

    Sender.SetBlockOfSlots(0x99, 1, 512);
    const auto Started = std::chrono::steady_clock::now();
    Thread.SetRunning(true);
    FrameRequested = true;
    const auto Again = fReceiver->Receive(2, WaitMs);
    QCOMPARE(Again.size(), std::size_t(2));
    QVERIFY(Again[0].Arrival - Started < std::chrono::milliseconds(100));
    for (const TReceivedPacket& P : Again) {
        QVERIFY(!P.Terminated());
        QCOMPARE(int(P.Slot(1)), 0x99);
        QCOMPARE(int(P.Sequence()), uint8_t(Last + 1));
    }
}

// Start soon after Stop, while the thread is still ending the streams (its
// telling of them made slow here): output runs again at once, though frame
// repeat is off and the request may have been taken as the stopped thread's.
void TSendFrameTest::startRightAfterStop() {
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    SetRange(1, 3);
    TSendFrame Thread(Sender, Client, {});
    Thread.SetOnStreamsEnded([](const std::string&, uint16_t, uint16_t, std::size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    });
    for (int Round = 0; Round < 4; ++Round) {
        FrameRequested = true;
        QVERIFY(!fReceiver->Receive(3, WaitMs).empty());
        Thread.SetRunning(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(Round * 5));
        Thread.SetRunning(true);
        FrameRequested = true;
        bool Data = false;
        for (const TReceivedPacket& P : fReceiver->Drain(300))
            Data = !P.Terminated();
        QVERIFY2(Data, qPrintable(QStringLiteral("round %1").arg(Round)));
    }
}

void TSendFrameTest::joinedUniversesAtOnce_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("end raised") << 3 << 6;
    QTest::newRow("start lowered") << 1 << 4;
}

// Universes joining the range start their streams at once, with the three
// repeats a change gets, instead of at the next keep-alive.
void TSendFrameTest::joinedUniversesAtOnce() {
    QFETCH(int, first);
    QFETCH(int, last);
    TSACNSender Sender;
    TUDPClient Client;
    QVERIFY(Target(Client, "127.0.0.1", fReceiver->Port()));
    SetRange(3, 4);
    TSendFrame Thread(Sender, Client, {});
    FrameRequested = true;
    // The change and its three repeats, then only the keep-alive is due.
    QCOMPARE(fReceiver->Receive(8, WaitMs).size(), std::size_t(8));
    QVERIFY(fReceiver->Receive(1, 150).empty());

    const auto Joined = std::chrono::steady_clock::now();
    SetRange(first, last);
    Thread.TargetChanged();
    const std::size_t Width = std::size_t(last - first + 1);
    const auto Packets = fReceiver->Receive(4 * Width, 700);
    QCOMPARE(Packets.size(), 4 * Width);
    QVERIFY(Packets.front().Arrival - Joined < std::chrono::milliseconds(100));
    for (std::size_t i = 0; i < Packets.size(); ++i)
        QCOMPARE(int(Packets[i].Universe()), first + int(i % Width));
}

QTEST_APPLESS_MAIN(TSendFrameTest)
#include "tst_SendFrame.moc"
