// The engine's frame log and the figures made from it, against what a
// loopback receiver measures itself: the system's arrival stamps of the
// datagrams, never the engine's word.

#include "output/FrameFigures.h"
#include "output/OutputEngine.h"

#include "Isolation.h"
#include "SacnReceiver.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the receiver saw of each frame: the arrival of its first universe's
// datagram, and the datagrams of the frame.
struct TSeenFrame {
    std::chrono::nanoseconds Stamp;
    int Datagrams = 0;
};

// The data frames among Packets (terminations left out), in arrival order.
std::vector<TSeenFrame> Frames(const std::vector<TReceivedPacket>& Packets, uint16_t First) {
    std::vector<TSeenFrame> Seen;
    for (const TReceivedPacket& P : Packets) {
        if (P.Terminated())
            continue;
        if (P.Universe() == First)
            Seen.push_back({P.Stamp, 0});
        if (!Seen.empty())
            ++Seen.back().Datagrams;
    }
    return Seen;
}

double Ms(std::chrono::nanoseconds D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

std::unique_ptr<TOutputEngine> EngineTo(const TSacnReceiver& Receiver, int Universes) {
    auto Engine = std::make_unique<TOutputEngine>(true);
    TDestination To;
    To.Multicast = false;
    To.Host = "127.0.0.1";
    To.Port = Receiver.Port();
    const auto Opened = Engine->SetDestination(To);
    if (Opened && !Opened->empty())
        return nullptr;
    Engine->SetUniverses(1, Universes);
    return Engine;
}

} // namespace

class TFrameLogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void figuresAgreeWithReceiver();
    void causesAndMoments();
};

void TFrameLogTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

// 12 universes repeating every 30 ms for 3 s: the rates within 1 % and the
// p99 deviation from 30 ms within 0.5 ms of the receiver's own, and the log
// holds every frame the receiver saw with its datagrams.
void TFrameLogTest::figuresAgreeWithReceiver() {
    constexpr int Universes = 12;
    constexpr int DelayMs = 30;
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    auto Engine = EngineTo(Receiver, Universes);
    QVERIFY(Engine);
    Engine->SetFrameRepeat(true, DelayMs);
    std::vector<TReceivedPacket> Packets = Receiver.Receive(1000000, 3000);
    const TOutputFigures Figures = Engine->Figures();
    QCOMPARE(Engine->SetDelayMs(), std::optional<double>(DelayMs));

    const std::vector<TSeenFrame> Seen = Frames(Packets, 1);
    QVERIFY2(Seen.size() > 80, qPrintable(QString::number(Seen.size())));
    QVERIFY(Seen.front().Stamp.count() != 0);
    // The receiver's rates over its last 2 s: intervals over the time they span.
    const auto Last = Seen.back().Stamp;
    const auto First = std::find_if(Seen.begin(), Seen.end(), [Last](const TSeenFrame& F) {
        return F.Stamp >= Last - std::chrono::nanoseconds(RateWindow);
    });
    const double Span = Ms(Last - First->Stamp);
    int Datagrams = 0;
    for (auto It = std::next(First); It != Seen.end(); ++It)
        Datagrams += It->Datagrams;
    const double Fps = 1000.0 * double(std::distance(First, Seen.end()) - 1) / Span;
    const double Dps = 1000.0 * Datagrams / Span;
    std::vector<double> Deviations;
    for (std::size_t i = 1; i < Seen.size(); ++i)
        Deviations.push_back(std::abs(Ms(Seen[i].Stamp - Seen[i - 1].Stamp) - DelayMs));
    const double ReceiverP99 = P99(Deviations);

    const QString Report = QStringLiteral("engine %1 fps %2 dps p99 %3 ms; receiver %4 fps %5 dps "
                                          "p99 %6 ms")
                               .arg(Figures.FramesPerSecond)
                               .arg(Figures.DatagramsPerSecond)
                               .arg(Figures.P99Deviation.value_or(-1))
                               .arg(Fps)
                               .arg(Dps)
                               .arg(ReceiverP99);
    qInfo("%s", qPrintable(Report));
    QVERIFY2(std::abs(Figures.FramesPerSecond / Fps - 1) < 0.01, qPrintable(Report));
    QVERIFY2(std::abs(Figures.DatagramsPerSecond / Dps - 1) < 0.01, qPrintable(Report));
    QVERIFY2(std::abs(Dps / Fps - Universes) < 0.01, qPrintable(Report));
    QVERIFY2(Figures.P99Deviation && std::abs(*Figures.P99Deviation - ReceiverP99) < 0.5,
             qPrintable(Report));

    // Once stopped, the log and the receiver hold the same frames.
    Engine->SetRunning(false);
    const std::vector<TReceivedPacket> Rest = Receiver.Drain(300);
    Packets.insert(Packets.end(), Rest.begin(), Rest.end());
    const std::vector<TSeenFrame> Whole = Frames(Packets, 1);
    const TFrameLog Log = Engine->FrameLog();
    QCOMPARE(Log.size(), Whole.size());
    for (std::size_t i = 0; i < Log.size(); ++i)
        QCOMPARE(int(Log[i].Datagrams), Whole[i].Datagrams);
    QCOMPARE(Log.front().Cause, TFrameCause::Change);
    QVERIFY(std::all_of(Log.begin() + 1, Log.end(),
                        [](const TFrameRecord& R) { return R.Cause == TFrameCause::Repeat; }));
}

// Frame repeat off: a change, its three repeats 25 ms apart, then the
// keep-alive 900 ms later, each logged with its cause at the moment the
// receiver saw it (every interval within 0.5 ms).
void TFrameLogTest::causesAndMoments() {
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    auto Engine = EngineTo(Receiver, 2);
    QVERIFY(Engine);
    TDMXArray Levels{};
    Levels[1] = 255;
    Engine->SetLevels(Levels);
    const std::vector<TSeenFrame> Seen = Frames(Receiver.Receive(10, 3000), 1);
    QCOMPARE(Seen.size(), std::size_t(5));
    const TFrameLog Log = Engine->FrameLog();
    QCOMPARE(Log.size(), Seen.size());
    const TFrameCause Causes[] = {TFrameCause::Change, TFrameCause::Repeat, TFrameCause::Repeat,
                                  TFrameCause::Repeat, TFrameCause::KeepAlive};
    for (std::size_t i = 0; i < Log.size(); ++i) {
        QCOMPARE(Log[i].Cause, Causes[i]);
        QCOMPARE(Log[i].Datagrams, 2u);
        QCOMPARE(Seen[i].Datagrams, 2);
        if (i == 0)
            continue;
        const double Logged = Ms(Log[i].At - Log[i - 1].At);
        const double Received = Ms(Seen[i].Stamp - Seen[i - 1].Stamp);
        QVERIFY2(std::abs(Logged - Received) < 0.5,
                 qPrintable(QStringLiteral("frame %1: logged %2 ms, received %3 ms")
                                .arg(i)
                                .arg(Logged)
                                .arg(Received)));
    }
}

QTEST_GUILESS_MAIN(TFrameLogTest)
#include "tst_FrameLog.moc"
