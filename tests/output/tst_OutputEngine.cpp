// The output engine, observed from a loopback receiver and through its
// counters.

#include "output/OutputEngine.h"

#include "acn/SACNSender.h"
#include "output/FrameRequest.h"
#include "output/OutputRules.h"
#include "output/UDPClient.h"

#include "Isolation.h"
#include "SacnReceiver.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr int WaitMs = 5000;
// Frame repeat this slow never ticks within a test: with it on, the thread
// sends only the frames asked for and no keep-alive.
constexpr int HourMs = 3600 * 1000;
// The loopback interface's address, host order.
constexpr uint32_t LoopbackInterface = 0x7F000001;

// Reads the counters until Done holds, for TimeoutMs at most: the read that
// satisfied it, or nothing.
std::optional<TOutputCounters> WaitCounters(const TOutputEngine& Engine,
                                            const std::function<bool(const TOutputCounters&)>& Done,
                                            int TimeoutMs = WaitMs) {
    const auto Deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        TOutputCounters Counters = Engine.Counters();
        if (Done(Counters))
            return Counters;
        if (TClock::now() >= Deadline)
            return std::nullopt;
        std::this_thread::sleep_for(1ms);
    }
}

// Until at least Frames frames went out.
std::optional<TOutputCounters> WaitFrames(const TOutputEngine& Engine, uint64_t Frames) {
    return WaitCounters(Engine, [Frames](const TOutputCounters& C) { return C.Frames >= Frames; });
}

// Until at least Frames frames failed.
std::optional<TOutputCounters> WaitFailedFrames(const TOutputEngine& Engine, uint64_t Frames) {
    return WaitCounters(Engine,
                        [Frames](const TOutputCounters& C) { return C.FailedFrames >= Frames; });
}

// Points the engine at Host and Port; whether the endpoint is open.
bool Aim(TOutputEngine& Engine, uint16_t Port, const std::string& Host = "127.0.0.1",
         bool Multicast = false, uint32_t Interface = 0) {
    const std::optional<std::string> Error =
        Engine.SetDestination({Multicast, Host, Port, Interface});
    return !Error || Error->empty();
}

TDMXArray Flat(uint8_t Value) {
    TDMXArray Levels;
    Levels.fill(Value);
    return Levels;
}

// Slot s holds Value(s); index 0 holds the null start code, as what goes out does.
TDMXArray Pattern(const std::function<int(int)>& Value) {
    TDMXArray Levels;
    Levels[0] = 0;
    for (int Slot = 1; Slot <= 512; ++Slot)
        Levels[std::size_t(Slot)] = uint8_t(Value(Slot));
    return Levels;
}

TDMXArray WithStartCode(TDMXArray Levels, uint8_t StartCode) {
    Levels[0] = StartCode;
    return Levels;
}

// What a packet carries, start code first.
TDMXArray Carried(const TReceivedPacket& Packet) {
    TDMXArray Levels{};
    std::copy(Packet.Bytes.begin() + std::ptrdiff_t(SACNOffset::DMX), Packet.Bytes.end(),
              Levels.begin());
    return Levels;
}

QList<int> UniversesOf(const std::vector<TReceivedPacket>& Packets) {
    QList<int> Result;
    for (const TReceivedPacket& P : Packets)
        Result << P.Universe();
    return Result;
}

QList<int> Numbers(const std::vector<uint8_t>& Values) {
    return QList<int>(Values.begin(), Values.end());
}

// Each universe is a stream of its own: its first packet carries 0 (every
// engine here is fresh) and each later one the number after its last,
// whatever the other universes do.
class TStreamBook {
public:
    // Whether Packets, in the order they went out, keep the rule; the first
    // that breaks it is told in *Why.
    bool Follow(const std::vector<TReceivedPacket>& Packets, QString* Why) {
        for (const TReceivedPacket& P : Packets) {
            const uint16_t Universe = P.Universe();
            const auto Last = fLast.find(Universe);
            const int Expected = Last == fLast.end() ? 0 : (Last->second + 1) % 256;
            if (P.Sequence() != Expected) {
                *Why = QStringLiteral("universe %1 carried %2, expected %3")
                           .arg(Universe)
                           .arg(P.Sequence())
                           .arg(Expected);
                return false;
            }
            fLast[Universe] = P.Sequence();
        }
        return true;
    }
    // The number Universe carried last; -1 before its first packet.
    int Last(uint16_t Universe) const {
        const auto It = fLast.find(Universe);
        return It == fLast.end() ? -1 : It->second;
    }

private:
    std::map<uint16_t, int> fLast;
};

#define FOLLOWS(Book, Packets)                                                                     \
    do {                                                                                           \
        QString Why_;                                                                              \
        QVERIFY2((Book).Follow((Packets), &Why_), qPrintable(Why_));                               \
    } while (0)

// Whether each packet carries, start code first, the levels Wanted gives for
// its place, which are also what the engine says its universe carries;
// otherwise the first difference.
QString LevelsMismatch(const std::vector<TReceivedPacket>& Packets, const TOutputEngine& Engine,
                       const std::vector<TDMXArray>& Wanted) {
    if (Packets.size() != Wanted.size())
        return QStringLiteral("%1 packets, expected %2").arg(Packets.size()).arg(Wanted.size());
    for (std::size_t i = 0; i < Packets.size(); ++i) {
        const uint16_t Universe = Packets[i].Universe();
        const TDMXArray Got = Carried(Packets[i]);
        const TDMXArray Said = Engine.Levels(Universe);
        for (std::size_t Slot = 0; Slot < Got.size(); ++Slot)
            if (Got[Slot] != Wanted[i][Slot] || Said[Slot] != Wanted[i][Slot])
                return QStringLiteral("universe %1 slot %2: sent %3, Levels() %4, expected %5")
                    .arg(Universe)
                    .arg(Slot)
                    .arg(Got[Slot])
                    .arg(Said[Slot])
                    .arg(Wanted[i][Slot]);
    }
    return {};
}

// Holds the first datagram after Arm until the test releases it, so the test
// can act while a frame is in progress; as soon as the frame's last datagram
// has gone, it calls AfterFrame on the sending thread. It times every
// datagram. While it holds, the thread holds the endpoint's lock: the test
// touches only the gate.
class TGatedClient : public TUDPClient {
public:
    void Arm(std::size_t FrameSize, std::function<void()> AfterFrame) {
        std::lock_guard<std::mutex> Guard(fMutex);
        fArmed = true;
        fFrameSize = FrameSize;
        fAfterFrame = std::move(AfterFrame);
    }
    bool WaitHeld() {
        std::unique_lock<std::mutex> Lock(fMutex);
        return fChanged.wait_for(Lock, std::chrono::milliseconds(WaitMs), [&] { return fHeld; });
    }
    void Release() {
        std::lock_guard<std::mutex> Guard(fMutex);
        fReleased = true;
        fChanged.notify_all();
    }
    // When each datagram was handed over, the held one before its hold.
    std::vector<TClock::time_point> SendTimes() {
        std::lock_guard<std::mutex> Guard(fMutex);
        return fSendTimes;
    }

protected:
    bool SendDatagram(const uint8_t* Data, std::size_t Size, std::string* Error) override {
        std::function<void()> After;
        {
            std::unique_lock<std::mutex> Lock(fMutex);
            fSendTimes.push_back(TClock::now());
            if (fArmed && fCount == 0) {
                fHeld = true;
                fChanged.notify_all();
                // Bounded, so a broken test cannot hang the run.
                fChanged.wait_for(Lock, std::chrono::milliseconds(WaitMs),
                                  [&] { return fReleased; });
            }
            if (fArmed && ++fCount == fFrameSize)
                After = std::move(fAfterFrame);
        }
        const bool Sent = TUDPClient::SendDatagram(Data, Size, Error);
        if (After)
            After();
        return Sent;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<TClock::time_point> fSendTimes;
    bool fArmed = false;
    std::size_t fFrameSize = 0;
    std::size_t fCount = 0;
    std::function<void()> fAfterFrame;
    bool fHeld = false;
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

protected:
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

} // namespace

class TOutputEngineTest : public QObject {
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
    void changeRate_data();
    void changeRate();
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
    void levelsPerUniverse();
    void sendFailureSurvived_data();
    void sendFailureSurvived();
    void restOfFrameAfterFailure();
    void countersMatchWire();
    void frameIntervals();
    void streamsEnd_data();
    void streamsEnd();
    void sequencesAcrossEndAndJoin();
    void stoppedSendsNothing();
    void startRightAfterStop();
    void joinedUniversesAtOnce_data();
    void joinedUniversesAtOnce();

private:
    std::unique_ptr<TSacnReceiver> fReceiver;
};

void TOutputEngineTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TOutputEngineTest::init() {
    fReceiver = std::make_unique<TSacnReceiver>();
    QVERIFY(fReceiver->Port() != 0);
}

void TOutputEngineTest::unicastRangeInOrder() {
    TOutputEngine Engine;
    Engine.SetUniverses(5, 7);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    TStreamBook Book;
    // Switching frame repeat on sends the first frame.
    Engine.SetFrameRepeat(true, HourMs);
    std::vector<TReceivedPacket> Packets = fReceiver->Receive(3, WaitMs);
    QCOMPARE(UniversesOf(Packets), (QList<int>{5, 6, 7}));
    FOLLOWS(Book, Packets);

    for (int Frame = 1; Frame <= 3; ++Frame) {
        TDMXArray Levels{};
        Levels[1] = uint8_t(10 + Frame);
        Levels[512] = uint8_t(200 - Frame);
        Engine.SetLevels(Levels);
        Packets = fReceiver->Receive(3, WaitMs);
        QCOMPARE(Packets.size(), std::size_t(3));
        FOLLOWS(Book, Packets);
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(Packets[i].Bytes.size(), SACNPacketSize);
            QCOMPARE(int(Packets[i].Universe()), 5 + int(i));
            QCOMPARE(Packets[i].Destination, std::string("127.0.0.1"));
            QCOMPARE(int(Packets[i].Slot(1)), 10 + Frame);
            QCOMPARE(int(Packets[i].Slot(512)), 200 - Frame);
        }
        // The counters tell the frame as the receiver saw it.
        const auto Counted = WaitFrames(Engine, uint64_t(Frame + 1));
        QVERIFY(Counted.has_value());
        QCOMPARE(Counted->Frames, uint64_t(Frame + 1));
        QCOMPARE(int(Counted->FirstUniverse), 5);
        QCOMPARE(Numbers(Counted->Sequences),
                 (QList<int>{Packets[0].Sequence(), Packets[1].Sequence(), Packets[2].Sequence()}));
        QVERIFY(Counted->LastFrameWhole);
        QCOMPARE(Counted->LastError, std::string());
    }
    // Unicast never re-targets the endpoint.
    QCOMPARE(Engine.Endpoint().Host, std::string("127.0.0.1"));
}

void TOutputEngineTest::multicastGroups() {
    QVERIFY(fReceiver->JoinGroup("239.255.0.255"));
    QVERIFY(fReceiver->JoinGroup("239.255.1.0"));
    TOutputEngine Engine;
    Engine.SetUniverses(255, 256);
    QVERIFY(Aim(Engine, fReceiver->Port(), "127.0.0.1", true));
    TStreamBook Book;
    Engine.SetFrameRepeat(true, HourMs);
    for (int Frame = 0; Frame < 2; ++Frame) {
        if (Frame > 0)
            Engine.RequestFrame();
        const auto Packets = fReceiver->Receive(2, WaitMs);
        QCOMPARE(Packets.size(), std::size_t(2));
        QCOMPARE(Packets[0].Destination, std::string("239.255.0.255"));
        QCOMPARE(int(Packets[0].Universe()), 255);
        QCOMPARE(Packets[1].Destination, std::string("239.255.1.0"));
        QCOMPARE(int(Packets[1].Universe()), 256);
        FOLLOWS(Book, Packets);
    }
    QVERIFY(WaitFrames(Engine, 2).has_value());
    // The operator's port is kept, and the same destination again opens
    // nothing anew: the endpoint's host is a group's by now.
    QCOMPARE(Engine.Endpoint().Port, fReceiver->Port());
    QVERIFY(Engine.Endpoint().Multicast);
    QVERIFY(!Engine.SetDestination({true, "127.0.0.1", fReceiver->Port(), 0}).has_value());
}

void TOutputEngineTest::sequenceWraps() {
    TOutputEngine Engine;
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetFrameRepeat(true, HourMs);
    for (int Frame = 0; Frame < 257; ++Frame) {
        if (Frame > 0)
            Engine.RequestFrame();
        const auto Packet = fReceiver->Next(WaitMs);
        QVERIFY2(Packet.has_value(), qPrintable(QStringLiteral("frame %1").arg(Frame)));
        QCOMPARE(int(Packet->Sequence()), Frame % 256);
        const auto Counted = WaitFrames(Engine, uint64_t(Frame + 1));
        QVERIFY(Counted.has_value());
        QCOMPARE(Numbers(Counted->Sequences), QList<int>{Packet->Sequence()});
    }
}

void TOutputEngineTest::frameRange_data() {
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

void TOutputEngineTest::frameRange() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, universes);
    TOutputEngine Engine;
    Engine.SetUniverses(first, last);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    TStreamBook Book;
    Engine.SetFrameRepeat(true, HourMs);
    std::vector<TReceivedPacket> Sent = fReceiver->Receive(std::size_t(universes.size()), WaitMs);
    for (TReceivedPacket& P : fReceiver->Drain(100))
        Sent.push_back(std::move(P));
    QCOMPARE(UniversesOf(Sent), universes);
    FOLLOWS(Book, Sent);
    QCOMPARE(Engine.Universes().Count(), int64_t(universes.size()));
    // A frame of which no datagram went out is not counted.
    QCOMPARE(Engine.Counters().Frames, uint64_t(universes.isEmpty() ? 0 : 1));

    // The universes sent leave the range: each ends with three packets
    // numbered on from its own last. Universe 5 starts its stream, at once as
    // it joins a live range and for the request (the two may merge).
    Engine.SetUniverses(5, 5);
    Engine.RequestFrame();
    const std::size_t Ending = std::size_t(TOutputEngine::TerminationPackets * universes.size());
    std::vector<TReceivedPacket> Next = fReceiver->Receive(Ending + 1, WaitMs);
    for (TReceivedPacket& P : fReceiver->Drain(100))
        Next.push_back(std::move(P));
    QVERIFY2(Next.size() == Ending + 1 || Next.size() == Ending + 2,
             qPrintable(QString::number(Next.size())));
    for (std::size_t i = 0; i < Next.size(); ++i) {
        QCOMPARE(Next[i].Terminated(), i < Ending);
        QCOMPARE(int(Next[i].Universe()),
                 i < Ending ? universes[qsizetype(i) % universes.size()] : 5);
    }
    FOLLOWS(Book, Next);

    // The counters tell what the receiver got, terminations as datagrams only.
    const TOutputCounters Now = Engine.Counters();
    QCOMPARE(Now.Frames, uint64_t((universes.isEmpty() ? 0 : 1) + Next.size() - Ending));
    QCOMPARE(Now.Datagrams, uint64_t(Sent.size() + Next.size()));
    QCOMPARE(Now.FailedFrames, uint64_t(0));
    QCOMPARE(Now.LastError, std::string());
    QCOMPARE(int(Now.FirstUniverse), 5);
    QCOMPARE(Numbers(Now.Sequences), QList<int>{Next.back().Sequence()});
}

void TOutputEngineTest::contract_data() {
    QTest::addColumn<int>("beforeStart"); // requests made while output is stopped
    QTest::addColumn<int>("duringFrame"); // while the first frame is held at its first datagram
    QTest::addColumn<int>("afterFrame");  // on the sending thread, once the first frame is out
    QTest::addColumn<bool>("stop");       // the thread told to stop while the first frame is held
    QTest::addColumn<int>("frames");
    QTest::newRow("lone request") << 1 << 0 << 0 << false << 1;
    QTest::newRow("burst before the first frame") << 3 << 0 << 0 << false << 1;
    QTest::newRow("request during a frame") << 1 << 1 << 0 << false << 2;
    QTest::newRow("burst during a frame") << 1 << 3 << 0 << false << 2;
    QTest::newRow("burst right after a frame") << 1 << 0 << 3 << false << 2;
    QTest::newRow("burst during and after a frame") << 1 << 2 << 2 << false << 2;
    QTest::newRow("stop during a frame") << 1 << 1 << 0 << true << 1;
}

// What the window thread relies on: output that starts sends one frame,
// however many requests were made while it was stopped; every later request
// is answered by a frame that begins after it, requests that meet merge into
// one frame, frames are at least a millisecond apart, and a stop lets the
// frame in progress finish.
void TOutputEngineTest::contract() {
    QFETCH(int, beforeStart);
    QFETCH(int, duringFrame);
    QFETCH(int, afterFrame);
    QFETCH(bool, stop);
    QFETCH(int, frames);
    constexpr int Width = 12;
    auto Owned = std::make_unique<TGatedClient>();
    TGatedClient& Client = *Owned;
    TOutputEngine Engine(false, std::move(Owned));
    Engine.SetUniverses(1, Width);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetFrameRepeat(true, HourMs);
    for (int i = 0; i < beforeStart; ++i)
        Engine.RequestFrame();
    Client.Arm(Width, [&Engine, afterFrame] {
        for (int i = 0; i < afterFrame; ++i)
            Engine.RequestFrame();
    });

    Engine.SetRunning(true);
    QVERIFY(Client.WaitHeld());
    for (int i = 0; i < duringFrame; ++i)
        Engine.RequestFrame();
    std::atomic<bool> Stopping{false};
    std::thread Stopper;
    if (stop) {
        // The stop waits for the thread, which waits at the gate: it is asked
        // for from a thread of its own, well before the gate opens.
        Stopper = std::thread([&] {
            Stopping = true;
            Engine.EndStreamsAndStop(std::chrono::milliseconds(WaitMs));
        });
        while (!Stopping)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);
    }
    Client.Release();
    if (Stopper.joinable())
        Stopper.join();

    QVERIFY(WaitFrames(Engine, uint64_t(frames)).has_value());
    QVERIFY(!WaitCounters(
        Engine, [&](const TOutputCounters& C) { return C.Frames > uint64_t(frames); }, 100));
    const std::vector<TReceivedPacket> Packets = fReceiver->Drain(50);
    TStreamBook Book;
    FOLLOWS(Book, Packets);
    std::vector<TReceivedPacket> Data;
    std::size_t Ended = 0;
    for (const TReceivedPacket& P : Packets) {
        if (P.Terminated())
            ++Ended;
        else
            Data.push_back(P);
    }
    QCOMPARE(Data.size(), std::size_t(Width * frames));
    for (std::size_t i = 0; i < Data.size(); ++i)
        QCOMPARE(int(Data[i].Universe()), 1 + int(i % Width));
    // Only a stop ends the streams, once its frame is out.
    QCOMPARE(Ended, stop ? std::size_t(Width * TOutputEngine::TerminationPackets) : 0);
    for (std::size_t i = 0; i < Packets.size(); ++i)
        QCOMPARE(Packets[i].Terminated(), i >= Data.size());
    const TOutputCounters Now = Engine.Counters();
    QCOMPARE(Now.Frames, uint64_t(frames));
    // The last number each stream sent: its last termination's after a stop.
    const int Ends = stop ? TOutputEngine::TerminationPackets : 0;
    QCOMPARE(Numbers(Now.Sequences), QList<int>(Width, frames - 1 + Ends));

    // At most one frame a millisecond, timed where the thread sends.
    const auto Times = Client.SendTimes();
    QCOMPARE(Times.size(), std::size_t(Width * frames));
    for (int f = 1; f < frames; ++f)
        QVERIFY(Times[std::size_t(Width * f)] - Times[std::size_t(Width * f - 1)] >=
                TOutputEngine::MergeWindow);
}

void TOutputEngineTest::loneRequestAtOnce() {
    // An idle thread sleeps until asked and then sends at once: no poll and no
    // merge wait stands between a lone request and its frame, once the
    // standard's gap since the last change has passed. The median of a few
    // requests keeps one slow wake-up of a busy machine out of it.
    TOutputEngine Engine;
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetFrameRepeat(true, HourMs);
    QVERIFY(fReceiver->Next(WaitMs).has_value());
    std::vector<double> Ms;
    for (int Round = 0; Round < 9; ++Round) {
        std::this_thread::sleep_until(TClock::now() + TOutputEngine::ChangeGap + 5ms);
        const auto Requested = TClock::now();
        Engine.RequestFrame();
        const auto Packet = fReceiver->Next(WaitMs);
        QVERIFY(Packet.has_value());
        Ms.push_back(
            std::chrono::duration<double, std::milli>(Packet->Arrival - Requested).count());
    }
    std::sort(Ms.begin(), Ms.end());
    QVERIFY2(Ms[Ms.size() / 2] < 1.0,
             qPrintable(QStringLiteral("median %1 ms").arg(Ms[Ms.size() / 2])));
}

void TOutputEngineTest::changeRate_data() {
    QTest::addColumn<bool>("asSet");
    QTest::newRow("changes: at most 44 frames a second") << false;
    QTest::newRow("chase steps: as fast as they come") << true;
}

// A burst of 100 changes within a second: changes go out at most 44 times a
// second and the last frame carries the last change; steps paced as set by
// the operator are not held back.
void TOutputEngineTest::changeRate() {
    QFETCH(bool, asSet);
    TOutputEngine Engine;
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetFrameRepeat(true, HourMs);
    QVERIFY(fReceiver->Next(WaitMs).has_value());
    const auto Pace = asSet ? TOutputEngine::TPace::AsSet : TOutputEngine::TPace::Limited;
    const auto Start = TClock::now();
    for (int Change = 1; Change <= 100; ++Change) {
        Engine.SetLevels(Pattern([&](int) { return uint8_t(Change); }), Pace);
        std::this_thread::sleep_until(Start + Change * 9ms);
    }
    std::vector<TReceivedPacket> Frames;
    while (auto Packet = fReceiver->Next(200))
        Frames.push_back(std::move(*Packet));
    QVERIFY(!Frames.empty());
    QCOMPARE(int(Frames.back().Slot(1)), 100);
    // Read after the burst: the kernel's time stamps tell when each arrived.
    const double Seconds =
        std::chrono::duration<double>(Frames.back().Stamp - Frames.front().Stamp).count();
    const double PerSecond = double(Frames.size() - 1) / Seconds;
    if (asSet) {
        // Every 9 ms step of a 0.9 s burst is a frame of its own, give or
        // take one merged by a slow wake-up.
        QVERIFY2(Frames.size() >= 90, qPrintable(QString::number(Frames.size())));
    } else {
        QVERIFY2(PerSecond <= 44.5, qPrintable(QString::number(PerSecond)));
        // Never held longer than the gap: about 44 a second while changes come.
        QVERIFY2(Frames.size() >= 30, qPrintable(QString::number(Frames.size())));
        for (std::size_t i = 1; i < Frames.size(); ++i)
            QVERIFY(Frames[i].Stamp - Frames[i - 1].Stamp >= TOutputEngine::ChangeGap - 2ms);
    }
}

void TOutputEngineTest::keepAlive_data() {
    QTest::addColumn<bool>("repeatOn");
    QTest::newRow("frame repeat off") << false;
    QTest::newRow("frame repeat on") << true;
}

// With frame repeat off, one change is followed by three repeats of the same
// levels and then a keep-alive every 800..1000 ms, each a frame of its own; a
// receiver never goes a second without a packet. With frame repeat on, the
// thread adds nothing to what is asked for.
void TOutputEngineTest::keepAlive() {
    QFETCH(bool, repeatOn);
    TOutputEngine Engine;
    Engine.SetUniverses(3, 4);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    uint64_t Before = 0;
    if (repeatOn) {
        // Its start sends a frame of its own.
        Engine.SetFrameRepeat(true, HourMs);
        QCOMPARE(fReceiver->Receive(2, WaitMs).size(), std::size_t(2));
        QVERIFY(WaitFrames(Engine, 1).has_value());
        Before = 1;
    }
    TDMXArray Levels{};
    Levels[1] = 77;
    Levels[512] = 7;
    const auto Start = TClock::now();
    Engine.SetLevels(Levels);
    const auto End = Start + (repeatOn ? 2s : 4s);
    std::vector<TReceivedPacket> Packets;
    while (TClock::now() < End)
        if (auto Packet = fReceiver->Next(50))
            Packets.push_back(std::move(*Packet));

    if (repeatOn) {
        QCOMPARE(Packets.size(), std::size_t(2));
        QCOMPARE(Engine.Counters().Frames, Before + 1);
        return;
    }
    TStreamBook Book;
    FOLLOWS(Book, Packets);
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
        QCOMPARE(int(A.Slot(1)), 77);
        QCOMPARE(int(B.Slot(512)), 7);
        GapsMs.push_back(std::chrono::duration<double, std::milli>(A.Arrival - Previous).count());
        Previous = A.Arrival;
    }
    GapsMs.push_back(std::chrono::duration<double, std::milli>(End - Previous).count());
    // Three repeats soon after the change...
    QVERIFY(Packets[6].Arrival - Start < 500ms);
    // ...then keep-alives: never sooner than 800 ms, never much more than a
    // second's silence (the allowance is for a slow wake-up on a busy machine).
    for (std::size_t g = 4; g + 1 < GapsMs.size(); ++g)
        QVERIFY2(GapsMs[g] >= 800, qPrintable(QString::number(GapsMs[g])));
    const double Largest = *std::max_element(GapsMs.begin(), GapsMs.end());
    QVERIFY2(Largest < 1250, qPrintable(QStringLiteral("largest gap %1 ms").arg(Largest)));
    // The counters count them; a keep-alive may have gone out since the last
    // packet read.
    const TOutputCounters Now = Engine.Counters();
    QVERIFY2(Now.Frames == Frames || Now.Frames == Frames + 1,
             qPrintable(QString::number(Now.Frames)));
    const int Newest = int((Now.Frames - 1) % 256);
    QCOMPARE(Numbers(Now.Sequences), (QList<int>{Newest, Newest}));
}

void TOutputEngineTest::keepAliveFollowsRepeat() {
    // When frame repeat is switched off, the keep-alive takes over from the
    // last repeat frame without a second's silence.
    TOutputEngine Engine;
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetFrameRepeat(true, HourMs);
    QVERIFY(Engine.FrameRepeating());
    const auto First = fReceiver->Next(WaitMs);
    QVERIFY(First.has_value());
    // Switched off while the thread waits for the next frame, as "Close" does.
    std::this_thread::sleep_for(300ms);
    Engine.SetFrameRepeat(false, HourMs);
    QVERIFY(!Engine.FrameRepeating());
    const auto Next = fReceiver->Next(3000);
    QVERIFY(Next.has_value());
    const auto Gap = Next->Arrival - First->Arrival;
    QVERIFY(Gap >= 800ms);
    QVERIFY(Gap < 1250ms);
    QCOMPARE(int(Next->Sequence()), 1);
}

// Frame repeat's ticks go out on their deadlines, never early and without
// drift; a request between two ticks goes out at once and the ticks keep
// their phase.
void TOutputEngineTest::repeatTicksOnDeadlines() {
    constexpr auto Period = 60ms;
    // A late wake-up of the sender or of this receiving thread on a busy
    // machine; the deadlines' own rules are tested without threads.
    constexpr auto Slack = 100ms;
    TOutputEngine Engine;
    QVERIFY(Aim(Engine, fReceiver->Port()));
    // The ticks count from the start, which lies between these two moments.
    const auto Before = TClock::now();
    Engine.SetFrameRepeat(true, int(Period.count()));
    const auto After = TClock::now();
    // Switching on sends a frame at once.
    const auto Started = fReceiver->Next(WaitMs);
    QVERIFY(Started.has_value());
    QVERIFY(Started->Arrival - After < Slack);
    QCOMPARE(int(Started->Sequence()), 0);
    for (int Tick = 1; Tick <= 8; ++Tick) {
        const auto Packet = fReceiver->Next(WaitMs);
        QVERIFY(Packet.has_value());
        QVERIFY2(Packet->Arrival >= Before + Tick * Period, qPrintable(QString::number(Tick)));
        QVERIFY2(Packet->Arrival < After + Tick * Period + Slack,
                 qPrintable(QString::number(Tick)));
        QCOMPARE(int(Packet->Sequence()), Tick);
    }
    // Halfway to the ninth tick.
    std::this_thread::sleep_until(After + 8 * Period + Period / 2);
    const auto Asked = TClock::now();
    Engine.RequestFrame();
    const auto Answer = fReceiver->Next(WaitMs);
    QVERIFY(Answer.has_value());
    QVERIFY(Answer->Arrival - Asked < Slack);
    const auto Ninth = fReceiver->Next(WaitMs);
    QVERIFY(Ninth.has_value());
    QVERIFY(Ninth->Arrival >= Before + 9 * Period);
    QVERIFY(Ninth->Arrival < After + 9 * Period + Slack);
    QCOMPARE(int(Ninth->Sequence()), 10);
}

// Frame repeat given a shorter interval while the thread sleeps: the thread
// is woken and the new ticks go out, without a request.
void TOutputEngineTest::repeatChangeWakesThread() {
    TOutputEngine Engine;
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetFrameRepeat(true, 20);
    QCOMPARE(fReceiver->Receive(3, WaitMs).size(), std::size_t(3));
    Engine.SetFrameRepeat(true, HourMs);
    fReceiver->Drain(100);
    // Nothing goes out while the next tick is an hour away...
    QVERIFY(!fReceiver->Next(300).has_value());
    // ...until a shorter interval, whose tick has passed, ticks at once.
    const auto Changed = TClock::now();
    Engine.SetFrameRepeat(true, 10);
    const auto Packet = fReceiver->Next(WaitMs);
    QVERIFY(Packet.has_value());
    QVERIFY(Packet->Arrival - Changed < 100ms);
    Engine.SetFrameRepeat(false, 10);
}

// A wake made before the thread waits (a change to frame repeat between its
// reading the next tick and its sleep) ends the next wait at once, and only
// that one.
void TOutputEngineTest::wakeBeforeWaitIsKept() {
    TFrameRequest Request;
    const std::stop_source Stop;
    Request.Wake();
    const auto Before = TClock::now();
    QVERIFY(!Request.WaitForRequest(Stop.get_token(), Before + std::chrono::hours(1)));
    QVERIFY(TClock::now() - Before < 1s);
    const auto Again = TClock::now();
    QVERIFY(!Request.WaitForRequest(Stop.get_token(), Again + 50ms));
    QVERIFY(TClock::now() - Again >= 50ms);
}

void TOutputEngineTest::unicastToGroupRefused_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("universe 1's group") << "239.255.0.1";
    QTest::newRow("low multicast") << "224.0.1.1";
    QTest::newRow("highest multicast") << "239.255.255.255";
}

// In unicast, a multicast host would hand every universe's packet to one
// universe's group: nothing is sent, and the failure says what is needed.
void TOutputEngineTest::unicastToGroupRefused() {
    QFETCH(QString, host);
    const std::string Host = host.toStdString();
    QVERIFY(fReceiver->JoinGroup(Host));
    TOutputEngine Engine;
    Engine.SetUniverses(1, 3);
    QVERIFY(Aim(Engine, fReceiver->Port(), Host));
    Engine.SetFrameRepeat(true, HourMs);

    const auto Refused = WaitFailedFrames(Engine, 1);
    QVERIFY(Refused.has_value());
    QCOMPARE(Refused->LastError, std::string(TOutputEngine::UnicastAddressNeeded));
    QVERIFY(!Refused->LastFrameWhole);
    QCOMPARE(Refused->FailedDatagrams, uint64_t(3));
    QCOMPARE(Refused->Frames, uint64_t(0));
    QCOMPARE(Refused->Datagrams, uint64_t(0));
    QVERIFY(fReceiver->Drain(50).empty());

    // A unicast host again: the frame goes out under the numbers not yet used.
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.RequestFrame();
    const auto Packets = fReceiver->Receive(3, WaitMs);
    QCOMPARE(UniversesOf(Packets), (QList<int>{1, 2, 3}));
    TStreamBook Book;
    FOLLOWS(Book, Packets);
    const auto Sent = WaitFrames(Engine, 1);
    QVERIFY(Sent.has_value());
    QVERIFY(Sent->LastFrameWhole);
    QCOMPARE(Sent->FailedFrames, uint64_t(1));
}

void TOutputEngineTest::idleSpell() {
    // Idle for a long spell, the thread sleeps until asked: a request still
    // gets its frame, and a stop still ends the thread.
    TOutputEngine Engine;
    QVERIFY(Aim(Engine, fReceiver->Port()));
    TStreamBook Book;
    Engine.SetFrameRepeat(true, HourMs);
    QVERIFY(WaitFrames(Engine, 1).has_value());
    constexpr auto Idle = 150ms;
    for (int Round = 1; Round <= 3; ++Round) {
        std::this_thread::sleep_for(Idle);
        Engine.RequestFrame();
        QVERIFY(WaitFrames(Engine, uint64_t(Round + 1)).has_value());
    }
    std::vector<TReceivedPacket> Packets = fReceiver->Receive(4, WaitMs);
    QCOMPARE(Packets.size(), std::size_t(4));
    std::this_thread::sleep_for(Idle);
    const auto Asked = TClock::now();
    Engine.EndStreamsAndStop(1000ms);
    QVERIFY(TClock::now() - Asked < 1500ms);
    const TOutputCounters Now = Engine.Counters();
    QCOMPARE(Now.Frames, uint64_t(4));
    // Frames 0..3, then the stream's three terminations.
    QCOMPARE(Numbers(Now.Sequences), QList<int>{3 + TOutputEngine::TerminationPackets});
    // The stream ended on the way out, and nothing follows.
    const std::vector<TReceivedPacket> Ends = fReceiver->Receive(3, WaitMs);
    QCOMPARE(Ends.size(), std::size_t(3));
    for (const TReceivedPacket& P : Ends)
        QVERIFY(P.Terminated());
    Packets.insert(Packets.end(), Ends.begin(), Ends.end());
    FOLLOWS(Book, Packets);
    Engine.RequestFrame();
    QVERIFY(fReceiver->Drain(100).empty());
}

void TOutputEngineTest::levelsWrittenBetweenFrames() {
    // Levels change as fast as the window thread can write them, while frames
    // go out: no packet is built from a half-written change, and the frame
    // that answers the last change carries it.
    TOutputEngine Engine;
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetFrameRepeat(true, HourMs);
    QVERIFY(fReceiver->Next(WaitMs).has_value());

    // Slot s of change v holds v + s.
    const auto Expected = [](int Change, int Slot) { return uint8_t(Change + Slot); };
    constexpr int Changes = 200;
    for (int Change = 1; Change <= Changes; ++Change) {
        Engine.SetLevels(Pattern([&](int Slot) { return Expected(Change, Slot); }));
        if (Change % 20 == 0)
            std::this_thread::sleep_for(2ms);
    }

    std::vector<TReceivedPacket> Packets;
    const auto Deadline = TClock::now() + std::chrono::milliseconds(WaitMs);
    while (Packets.empty() || Packets.back().Slot(1) != Expected(Changes, 1)) {
        QVERIFY(TClock::now() < Deadline);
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

// Levels set for one universe go out on that universe only, until levels are
// set for all again; what the engine reads back is what goes out.
void TOutputEngineTest::levelsPerUniverse() {
    TOutputEngine Engine;
    Engine.SetUniverses(1, 3);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetFrameRepeat(true, HourMs);
    QCOMPARE(fReceiver->Receive(3, WaitMs).size(), std::size_t(3));
    const TDMXArray All = Pattern([](int Slot) { return Slot * 3; });
    const TDMXArray Own = Pattern([](int Slot) { return 255 - Slot; });
    const TDMXArray Later = Pattern([](int Slot) { return Slot ^ 0x5A; });

    Engine.SetLevels(All);
    QString Why = LevelsMismatch(fReceiver->Receive(3, WaitMs), Engine, {All, All, All});
    QVERIFY2(Why.isEmpty(), qPrintable(Why));
    QVERIFY(Engine.Levels() == All);

    // Index 0 is the start code's place: what is given there is ignored.
    Engine.SetUniverseLevels(2, WithStartCode(Own, 0x77));
    Why = LevelsMismatch(fReceiver->Receive(3, WaitMs), Engine, {All, Own, All});
    QVERIFY2(Why.isEmpty(), qPrintable(Why));
    QVERIFY(Engine.Levels() == All);

    // Streams that end carry their own levels as they stand; a universe keeps
    // its own while it is out of the range.
    Engine.SetUniverses(1, 1);
    Why = LevelsMismatch(fReceiver->Receive(6, WaitMs), Engine, {Own, All, Own, All, Own, All});
    QVERIFY2(Why.isEmpty(), qPrintable(Why));
    Engine.SetUniverses(1, 3);
    Why = LevelsMismatch(fReceiver->Receive(3, WaitMs), Engine, {All, Own, All});
    QVERIFY2(Why.isEmpty(), qPrintable(Why));

    Engine.SetStartCode(0xDD);
    Why = LevelsMismatch(
        fReceiver->Receive(3, WaitMs), Engine,
        {WithStartCode(All, 0xDD), WithStartCode(Own, 0xDD), WithStartCode(All, 0xDD)});
    QVERIFY2(Why.isEmpty(), qPrintable(Why));

    // Levels for all again: the universe's own are gone.
    Engine.SetLevels(Later);
    const TDMXArray Now = WithStartCode(Later, 0xDD);
    Why = LevelsMismatch(fReceiver->Receive(3, WaitMs), Engine, {Now, Now, Now});
    QVERIFY2(Why.isEmpty(), qPrintable(Why));
    QVERIFY(Engine.Levels() == Now);
    QVERIFY(fReceiver->Drain(50).empty());
}

void TOutputEngineTest::sendFailureSurvived_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("portZero");
    QTest::newRow("port 0") << "127.0.0.1" << true;
    QTest::newRow("invalid host text") << "127.0.0.300" << false;
}

void TOutputEngineTest::sendFailureSurvived() {
    QFETCH(QString, host);
    QFETCH(bool, portZero);
    TOutputEngine Engine;
    Engine.SetUniverses(5, 5);
    QVERIFY(Aim(Engine, portZero ? 0 : fReceiver->Port(), host.toStdString()));
    Engine.SetFrameRepeat(true, HourMs);

    const auto Failed = WaitFailedFrames(Engine, 1);
    QVERIFY(Failed.has_value());
    QVERIFY(!Failed->LastError.empty());
    QVERIFY(!Failed->LastFrameWhole);
    QCOMPARE(Failed->Frames, uint64_t(0));
    QCOMPARE(Failed->FailedDatagrams, uint64_t(1));
    QCOMPARE(int(Failed->FirstUniverse), 5);

    // The thread lives on: once the endpoint is good again, frames go out
    // whole. The failed datagram reached no one, so its number goes to this one.
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.RequestFrame();
    const auto Packet = fReceiver->Next(WaitMs);
    QVERIFY(Packet.has_value());
    QCOMPARE(int(Packet->Sequence()), 0);
    const auto Sent = WaitFrames(Engine, 1);
    QVERIFY(Sent.has_value());
    QVERIFY(Sent->LastFrameWhole);
    QCOMPARE(Numbers(Sent->Sequences), QList<int>{0});
    QCOMPARE(Sent->FailedFrames, uint64_t(1));
}

void TOutputEngineTest::restOfFrameAfterFailure() {
    auto Owned = std::make_unique<TRefusingClient>();
    TRefusingClient& Client = *Owned;
    Client.Refuse({5, 6});
    TOutputEngine Engine(true, std::move(Owned));
    Engine.SetUniverses(5, 7);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    TStreamBook Book;
    Engine.SetFrameRepeat(true, HourMs);

    // The first failure is told; the universe after it still went out, so the
    // frame counts as sent, and as failed.
    const auto Failed = WaitFailedFrames(Engine, 1);
    QVERIFY(Failed.has_value());
    QCOMPARE(Failed->LastError, std::string("refused 5"));
    QVERIFY(!Failed->LastFrameWhole);
    QCOMPARE(Failed->FailedDatagrams, uint64_t(2));
    QCOMPARE(Failed->Frames, uint64_t(1));
    QCOMPARE(Failed->Datagrams, uint64_t(1));
    // A stream's last number is the last it sent: 5 and 6 sent none yet
    // (255 before 0), 7 sent 0.
    QCOMPARE(Numbers(Failed->Sequences), (QList<int>{255, 255, 0}));
    std::vector<TReceivedPacket> Packets = fReceiver->Receive(1, WaitMs);
    QCOMPARE(UniversesOf(Packets), QList<int>{7});
    FOLLOWS(Book, Packets);
    QVERIFY(fReceiver->Drain(50).empty());

    // The refused universes use their numbers now; universe 7 goes on from its own.
    Client.Refuse({});
    Engine.RequestFrame();
    Packets = fReceiver->Receive(3, WaitMs);
    QCOMPARE(UniversesOf(Packets), (QList<int>{5, 6, 7}));
    FOLLOWS(Book, Packets);
    const auto Whole = WaitFrames(Engine, 2);
    QVERIFY(Whole.has_value());
    QVERIFY(Whole->LastFrameWhole);
    QCOMPARE(Whole->LastError, std::string("refused 5"));
    QCOMPARE(Whole->FailedFrames, uint64_t(1));
    QCOMPARE(Whole->FailedDatagrams, uint64_t(2));
    QCOMPARE(Whole->Datagrams, uint64_t(4));
    QCOMPARE(Numbers(Whole->Sequences),
             (QList<int>{Packets[0].Sequence(), Packets[1].Sequence(), Packets[2].Sequence()}));
}

// The counters tell what the receiver got: every frame and every datagram,
// terminations counted as datagrams only, and the newest frame's numbers.
void TOutputEngineTest::countersMatchWire() {
    TOutputEngine Engine;
    const TOutputCounters Fresh = Engine.Counters();
    QCOMPARE(Fresh.Frames, uint64_t(0));
    QCOMPARE(Fresh.Datagrams, uint64_t(0));
    QCOMPARE(Fresh.FailedFrames, uint64_t(0));
    QCOMPARE(Fresh.FailedDatagrams, uint64_t(0));
    QCOMPARE(Fresh.LastError, std::string());
    QVERIFY(Fresh.LastFrameWhole);
    QVERIFY(Fresh.Sequences.empty());
    QCOMPARE(Fresh.Intervals.Count, std::size_t(0));

    Engine.SetUniverses(1, 3);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    constexpr int Requested = 6;
    Engine.SetFrameRepeat(true, HourMs);
    for (int Frame = 1; Frame <= Requested; ++Frame) {
        if (Frame > 1)
            Engine.RequestFrame();
        QVERIFY(WaitFrames(Engine, uint64_t(Frame)).has_value());
    }
    Engine.SetUniverses(1, 2);
    Engine.RequestFrame();
    QVERIFY(WaitFrames(Engine, Requested + 1).has_value());
    std::vector<TReceivedPacket> Wire = fReceiver->Receive(
        std::size_t(3 * Requested + TOutputEngine::TerminationPackets + 2), WaitMs);
    for (TReceivedPacket& P : fReceiver->Drain(100))
        Wire.push_back(std::move(P));

    // Every frame carries universe 1 once.
    const auto FramesOnWire = std::count_if(Wire.begin(), Wire.end(), [](const auto& P) {
        return !P.Terminated() && P.Universe() == 1;
    });
    QCOMPARE(FramesOnWire, std::ptrdiff_t(Requested + 1));
    const TOutputCounters Now = Engine.Counters();
    QCOMPARE(Now.Frames, uint64_t(FramesOnWire));
    QCOMPARE(Now.Datagrams, uint64_t(Wire.size()));
    QCOMPARE(Now.FailedFrames, uint64_t(0));
    QCOMPARE(Now.FailedDatagrams, uint64_t(0));
    QVERIFY(Now.LastFrameWhole);
    // The newest frame as the receiver saw it.
    QVERIFY(Wire.size() >= 2);
    const TReceivedPacket& A = Wire[Wire.size() - 2];
    const TReceivedPacket& B = Wire.back();
    QVERIFY(!A.Terminated() && !B.Terminated());
    QCOMPARE(int(Now.FirstUniverse), int(A.Universe()));
    QCOMPARE(Numbers(Now.Sequences), (QList<int>{A.Sequence(), B.Sequence()}));
}

// The intervals between frames, while frame repeat sets the pace.
void TOutputEngineTest::frameIntervals() {
    constexpr int PeriodMs = 20;
    TOutputEngine Engine;
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetFrameRepeat(true, PeriodMs);
    std::this_thread::sleep_for(500ms);
    const TOutputCounters Now = Engine.Counters();
    Engine.SetFrameRepeat(false, PeriodMs);

    const TFrameIntervals& I = Now.Intervals;
    const QString Spread = QStringLiteral("%1 intervals: min %2, mean %3, p99 %4, max %5 ms")
                               .arg(I.Count)
                               .arg(I.Min)
                               .arg(I.Mean)
                               .arg(I.P99)
                               .arg(I.Max);
    // Every frame of the spell is in the window: one interval between each two.
    QCOMPARE(uint64_t(I.Count), Now.Frames - 1);
    QVERIFY2(I.Count >= 10, qPrintable(Spread));
    // The ticks keep their deadlines; a busy machine may drop a few.
    QVERIFY2(I.Mean >= PeriodMs * 0.75 && I.Mean <= PeriodMs * 1.5, qPrintable(Spread));
    QVERIFY2(I.Min >= 1.0, qPrintable(Spread));
    QVERIFY2(I.Min <= I.Mean && I.Mean <= I.P99 && I.P99 <= I.Max, qPrintable(Spread));
}

namespace {
// How a stream ends.
enum TEnding { ShrinkRange, MoveRange, NewPort, NewInterface, ToMulticast, Stop, OutputOff };
} // namespace

void TOutputEngineTest::streamsEnd_data() {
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
    QTest::newRow("interface changes")
        << int(NewInterface) << true << QList<int>{1, 2, 3, 4} << QList<int>{1, 2, 3, 4};
    QTest::newRow("unicast to multicast")
        << int(ToMulticast) << false << QList<int>{1, 2, 3, 4} << QList<int>{1, 2, 3, 4};
    QTest::newRow("stop") << int(Stop) << false << QList<int>{1, 2, 3, 4} << QList<int>{};
    QTest::newRow("output off, keep-alive")
        << int(OutputOff) << false << QList<int>{1, 2, 3, 4} << QList<int>{};
    QTest::newRow("output off, frame repeat")
        << int(OutputOff) << true << QList<int>{1, 2, 3, 4} << QList<int>{};
}

void TOutputEngineTest::streamsEnd() {
    QFETCH(int, ending);
    QFETCH(bool, repeat);
    QFETCH(QList<int>, ended);
    QFETCH(QList<int>, going);
    TDMXArray Levels = Flat(0x5A);
    std::fill(Levels.begin() + 7, Levels.begin() + 10, uint8_t(0xC3));
    TSacnReceiver Other;
    if (ending == ToMulticast)
        for (int U : going)
            QVERIFY(fReceiver->JoinGroup(MulticastHost(U)));
    TOutputEngine Engine;
    Engine.SetUniverses(1, 4);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    TStreamBook Book;

    // Two frames, so the numbers have moved on; without frame repeat, the
    // keep-alive's first repeats follow them.
    std::vector<TReceivedPacket> Before;
    if (repeat)
        Engine.SetFrameRepeat(true, HourMs);
    else
        Engine.RequestFrame();
    for (TReceivedPacket& P : fReceiver->Receive(4, WaitMs))
        Before.push_back(std::move(P));
    QVERIFY(WaitFrames(Engine, 1).has_value());
    Engine.SetLevels(Levels);
    for (TReceivedPacket& P : fReceiver->Receive(4, WaitMs))
        Before.push_back(std::move(P));
    QCOMPARE(Before.size(), std::size_t(8));
    for (TReceivedPacket& P : fReceiver->Drain(200))
        Before.push_back(std::move(P));
    FOLLOWS(Book, Before);
    const TDMXArray Sent = WithStartCode(Levels, 0);

    const auto Changed = TClock::now();
    switch (TEnding(ending)) {
    case ShrinkRange:
        Engine.SetUniverses(1, 2);
        break;
    case MoveRange:
        Engine.SetUniverses(3, 6);
        break;
    case NewPort:
        QVERIFY(Aim(Engine, Other.Port()));
        break;
    case NewInterface:
        QVERIFY(Aim(Engine, fReceiver->Port(), "127.0.0.1", false, LoopbackInterface));
        break;
    case ToMulticast:
        QVERIFY(Aim(Engine, fReceiver->Port(), "127.0.0.1", true));
        break;
    case Stop:
        Engine.EndStreamsAndStop(100ms);
        break;
    case OutputOff:
        Engine.SetRunning(false);
        break;
    }

    // The terminations come at once, before any frame: three rounds, each one
    // packet per ended universe to where it went, with the last levels and
    // the universe's next numbers.
    const std::vector<TReceivedPacket> Ends =
        fReceiver->Receive(std::size_t(3 * ended.size()), WaitMs);
    QCOMPARE(Ends.size(), std::size_t(3 * ended.size()));
    QVERIFY(Ends.back().Arrival - Changed < 250ms);
    for (std::size_t i = 0; i < Ends.size(); ++i) {
        const TReceivedPacket& P = Ends[i];
        QVERIFY2(P.Terminated(), qPrintable(QStringLiteral("packet %1").arg(i)));
        QCOMPARE(P.Destination, std::string("127.0.0.1"));
        QCOMPARE(int(P.Universe()), ended[qsizetype(i) % ended.size()]);
        QVERIFY(Carried(P) == Sent);
    }
    FOLLOWS(Book, Ends);

    // Frames go on where the range and the endpoint now point, keep-alive or
    // repeat alike, and nothing more of an ended stream follows. A universe
    // that goes on, here or elsewhere, goes on from its own last number.
    TSacnReceiver& Now = ending == NewPort ? Other : *fReceiver;
    std::vector<TReceivedPacket> After;
    const bool Silent = ending == Stop || ending == OutputOff;
    for (int Frame = 0; Frame < (repeat ? 3 : 2) && !Silent; ++Frame) {
        if (repeat)
            Engine.RequestFrame();
        for (TReceivedPacket& P : Now.Receive(std::size_t(going.size()), 1500))
            After.push_back(std::move(P));
    }
    QCOMPARE(After.size(), std::size_t((repeat ? 3 : 2) * going.size()));
    std::set<int> Universes;
    for (const TReceivedPacket& P : After) {
        QVERIFY(!P.Terminated());
        QCOMPARE(P.Destination,
                 ending == ToMulticast ? MulticastHost(P.Universe()) : std::string("127.0.0.1"));
        Universes.insert(P.Universe());
    }
    QCOMPARE(Universes, std::set<int>(going.begin(), going.end()));
    FOLLOWS(Book, After);
    if (ending == NewPort || Silent)
        QVERIFY(fReceiver->Receive(1, 300).empty());
}

// Each universe's numbers go on by one per packet of its own, through the
// terminations that end it and the frames that bring it back, however the
// other universes' numbers stand.
void TOutputEngineTest::sequencesAcrossEndAndJoin() {
    TOutputEngine Engine;
    Engine.SetUniverses(1, 2);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    TStreamBook Book;
    // Universes 1..2 go on alone for three frames, then 3..4 join, so the
    // streams' numbers differ.
    Engine.SetFrameRepeat(true, HourMs);
    for (int Frame = 0; Frame < 3; ++Frame) {
        if (Frame > 0)
            Engine.RequestFrame();
        const auto Packets = fReceiver->Receive(2, WaitMs);
        QCOMPARE(UniversesOf(Packets), (QList<int>{1, 2}));
        FOLLOWS(Book, Packets);
    }
    Engine.SetUniverses(1, 4);
    auto Packets = fReceiver->Receive(4, WaitMs);
    QCOMPARE(UniversesOf(Packets), (QList<int>{1, 2, 3, 4}));
    FOLLOWS(Book, Packets);
    QVERIFY(Book.Last(1) != Book.Last(3));

    // 1..4 becomes 1..2: 3 and 4 end, three packets each numbered on from
    // their own last, while 1 and 2 go on without a jump.
    Engine.SetUniverses(1, 2);
    Packets = fReceiver->Receive(6, WaitMs);
    QCOMPARE(UniversesOf(Packets), (QList<int>{3, 4, 3, 4, 3, 4}));
    for (const TReceivedPacket& P : Packets)
        QVERIFY(P.Terminated());
    FOLLOWS(Book, Packets);
    Engine.RequestFrame();
    Packets = fReceiver->Receive(2, WaitMs);
    QCOMPARE(UniversesOf(Packets), (QList<int>{1, 2}));
    FOLLOWS(Book, Packets);

    // Back in the range, 3 and 4 go on from after their terminations.
    Engine.SetUniverses(1, 4);
    Packets = fReceiver->Receive(4, WaitMs);
    QCOMPARE(UniversesOf(Packets), (QList<int>{1, 2, 3, 4}));
    for (const TReceivedPacket& P : Packets)
        QVERIFY(!P.Terminated());
    FOLLOWS(Book, Packets);
    QVERIFY(fReceiver->Drain(50).empty());

    const auto Counted = WaitFrames(Engine, 6);
    QVERIFY(Counted.has_value());
    QCOMPARE(Counted->Frames, uint64_t(6));
    QCOMPARE(int(Counted->FirstUniverse), 1);
    QCOMPARE(Numbers(Counted->Sequences),
             (QList<int>{Book.Last(1), Book.Last(2), Book.Last(3), Book.Last(4)}));
}

// Stopped output sends nothing however it is asked: no requested frame, no
// repeat tick, no keep-alive. Starting again sends the levels as they stand
// then, at once, and each universe's numbers go on from where they stopped.
void TOutputEngineTest::stoppedSendsNothing() {
    TOutputEngine Engine;
    Engine.SetUniverses(1, 2);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    TStreamBook Book;
    // Ticks often enough to show in the silence, seldom enough that the
    // frame output starts with comes well before the first.
    constexpr int PeriodMs = 500;
    Engine.SetFrameRepeat(true, PeriodMs);
    std::vector<TReceivedPacket> Packets = fReceiver->Receive(2, WaitMs);
    QCOMPARE(Packets.size(), std::size_t(2));
    Engine.SetRunning(false);
    QVERIFY(!Engine.Running());
    QVERIFY(!Engine.FrameRepeating());
    // Whatever frames were under way, then the terminations, then silence.
    for (TReceivedPacket& P : fReceiver->Drain(200))
        Packets.push_back(std::move(P));
    QVERIFY(Packets.back().Terminated());
    FOLLOWS(Book, Packets);
    const uint64_t Frames = Engine.Counters().Frames;

    for (int Change = 0; Change < 5; ++Change) {
        Engine.SetLevels(Flat(uint8_t(Change)));
        Engine.RequestFrame();
        std::this_thread::sleep_for(40ms);
    }
    Engine.SetUniverses(1, 2);
    QVERIFY(fReceiver->Receive(1, 3 * PeriodMs).empty());
    QCOMPARE(Engine.Counters().Frames, Frames);

    // The request this makes is dropped meanwhile: the start alone sends.
    Engine.SetLevels(Flat(0x99));
    std::this_thread::sleep_for(100ms);
    const auto Started = TClock::now();
    Engine.SetRunning(true);
    QVERIFY(Engine.FrameRepeating());
    const auto Again = fReceiver->Receive(2, WaitMs);
    QCOMPARE(Again.size(), std::size_t(2));
    QVERIFY(Again[0].Arrival - Started < std::chrono::milliseconds(PeriodMs / 2));
    for (const TReceivedPacket& P : Again) {
        QVERIFY(!P.Terminated());
        QCOMPARE(int(P.Slot(1)), 0x99);
    }
    FOLLOWS(Book, Again);
}

// Start soon after Stop, while the thread is still ending the streams (its
// telling of them made slow here): output runs again at once, though frame
// repeat is off and the request may have been taken as the stopped thread's.
void TOutputEngineTest::startRightAfterStop() {
    TOutputEngine Engine;
    Engine.SetUniverses(1, 3);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    Engine.SetOnStreamsEnded([](const std::string&, uint16_t, uint16_t, std::size_t) {
        std::this_thread::sleep_for(30ms);
    });
    TStreamBook Book;
    for (int Round = 0; Round < 4; ++Round) {
        Engine.RequestFrame();
        std::vector<TReceivedPacket> Packets = fReceiver->Receive(3, WaitMs);
        QCOMPARE(Packets.size(), std::size_t(3));
        Engine.SetRunning(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(Round * 5));
        Engine.SetRunning(true);
        Engine.RequestFrame();
        for (TReceivedPacket& P : fReceiver->Drain(300))
            Packets.push_back(std::move(P));
        QVERIFY2(!Packets.back().Terminated(), qPrintable(QStringLiteral("round %1").arg(Round)));
        FOLLOWS(Book, Packets);
    }
}

void TOutputEngineTest::joinedUniversesAtOnce_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("end raised") << 3 << 6;
    QTest::newRow("start lowered") << 1 << 4;
}

// Universes joining the range start their streams at once, with the three
// repeats a change gets, instead of at the next keep-alive.
void TOutputEngineTest::joinedUniversesAtOnce() {
    QFETCH(int, first);
    QFETCH(int, last);
    TOutputEngine Engine;
    Engine.SetUniverses(3, 4);
    QVERIFY(Aim(Engine, fReceiver->Port()));
    TStreamBook Book;
    Engine.RequestFrame();
    // The change and its three repeats, then only the keep-alive is due.
    const auto Before = fReceiver->Receive(8, WaitMs);
    QCOMPARE(Before.size(), std::size_t(8));
    FOLLOWS(Book, Before);
    QVERIFY(fReceiver->Receive(1, 150).empty());

    const auto Joined = TClock::now();
    Engine.SetUniverses(first, last);
    const std::size_t Width = std::size_t(last - first + 1);
    const auto Packets = fReceiver->Receive(4 * Width, 700);
    QCOMPARE(Packets.size(), 4 * Width);
    QVERIFY(Packets.front().Arrival - Joined < 100ms);
    for (std::size_t i = 0; i < Packets.size(); ++i)
        QCOMPARE(int(Packets[i].Universe()), first + int(i % Width));
    // The joined streams start at 0, 3 and 4 go on.
    FOLLOWS(Book, Packets);
}

QTEST_APPLESS_MAIN(TOutputEngineTest)
#include "tst_OutputEngine.moc"
