// The repeat timer: its handler runs on its own thread, and Start, Stop and
// SetInterval work from any thread, also from inside a tick.

#include "platform/ThreadTimer.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

// Waits (bounded) until Done() holds.
template <typename F> bool WaitFor(F Done, std::chrono::milliseconds Limit = 5000ms) {
    const auto End = TClock::now() + Limit;
    while (!Done()) {
        if (TClock::now() > End)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

class TThreadTimerTest : public QObject {
    Q_OBJECT
private slots:
    void FirstTickOneIntervalAfterStart();
    void TicksOnItsOwnThread();
    void StopFromInsideTick();
    void RetimeFromInsideTick();
    void StallKeepsDeadlines_data();
    void StallKeepsDeadlines();
    void NoTickAfterStopReturns();
    void OutsideStopWinsOverRestartInTick();
    void DestroyWhileTicking();
    void DestroyFromInsideTick();
};

void TThreadTimerTest::FirstTickOneIntervalAfterStart() {
    std::atomic<int> Ticks{0};
    std::atomic<TClock::rep> FirstTick{0};
    TThreadTimer Timer(
        [&] {
            // The time is stored before the count, so a reader that sees the
            // count also sees the time.
            if (Ticks.load() == 0)
                FirstTick = TClock::now().time_since_epoch().count();
            ++Ticks;
        },
        200);
    QVERIFY(!Timer.Enabled());
    std::this_thread::sleep_for(50ms);
    QCOMPARE(Ticks.load(), 0); // created stopped

    const auto Started = TClock::now();
    Timer.Start();
    QVERIFY(Timer.Enabled());
    QVERIFY(WaitFor([&] { return Ticks.load() >= 1; }));
    // A lower bound only: no tick comes sooner than one interval.
    QVERIFY(TClock::time_point(TClock::duration(FirstTick.load())) - Started >= 200ms);
}

void TThreadTimerTest::TicksOnItsOwnThread() {
    std::atomic<bool> OtherThread{false};
    std::atomic<int> Ticks{0};
    const auto Caller = std::this_thread::get_id();
    TThreadTimer Timer(
        [&] {
            OtherThread = std::this_thread::get_id() != Caller;
            ++Ticks;
        },
        1);
    Timer.Start();
    QVERIFY(WaitFor([&] { return Ticks.load() >= 3; }));
    Timer.Stop();
    QVERIFY(OtherThread.load());
}

void TThreadTimerTest::StopFromInsideTick() {
    std::atomic<int> Ticks{0};
    std::unique_ptr<TThreadTimer> Timer;
    Timer = std::make_unique<TThreadTimer>(
        [&] {
            if (++Ticks == 3)
                Timer->Stop(); // must not wait for itself
        },
        2);
    Timer->Start();
    QVERIFY(WaitFor([&] { return Ticks.load() >= 3; }));
    // 30 intervals more: a timer that kept running would tick again.
    std::this_thread::sleep_for(60ms);
    QCOMPARE(Ticks.load(), 3);
    QVERIFY(!Timer->Enabled());
    Timer->Stop();
}

// The frame handler's pattern: stop, new interval, start, all inside a tick.
// The next tick must wait the new interval and the timer must keep running.
void TThreadTimerTest::RetimeFromInsideTick() {
    std::atomic<int> Ticks{0};
    std::atomic<TClock::rep> Tick1{0}, Tick2{0};
    std::unique_ptr<TThreadTimer> Timer;
    Timer = std::make_unique<TThreadTimer>(
        [&] {
            const int n = ++Ticks;
            const auto Now = TClock::now().time_since_epoch().count();
            if (n == 1) {
                Tick1 = Now;
                Timer->Stop();
                Timer->SetInterval(150);
                Timer->Start();
            } else if (n == 2) {
                Tick2 = Now;
                Timer->SetInterval(2); // without stopping: the phase is kept
            }
        },
        5);
    Timer->Start();
    QVERIFY(WaitFor([&] { return Ticks.load() >= 6; }));
    QVERIFY(Timer->Enabled());
    QCOMPARE(Timer->Interval(), 2);
    Timer->Stop();
    QVERIFY(TClock::duration(Tick2.load() - Tick1.load()) >= 150ms);
}

void TThreadTimerTest::StallKeepsDeadlines_data() {
    QTest::addColumn<int>("stallPeriods10");   // the first tick's stall, in tenths of a period
    QTest::addColumn<int>("fourthTickPeriod"); // the deadline the fourth tick keeps
    // Two deadlines pass during the stall: both still tick, the second soon after.
    QTest::newRow("2.5 periods") << 25 << 4;
    // Three pass: one catch-up tick, the oldest deadline is dropped.
    QTest::newRow("3.5 periods") << 35 << 5;
}

// A stalled tick does not move the later ones: after it come at most one
// catch-up tick, then ticks on the original deadlines again.
void TThreadTimerTest::StallKeepsDeadlines() {
    QFETCH(int, stallPeriods10);
    QFETCH(int, fourthTickPeriod);
    constexpr auto Period = 150ms;
    std::mutex Mutex;
    std::vector<TClock::time_point> Times;
    TThreadTimer Timer(
        [&] {
            std::size_t Count;
            {
                std::lock_guard Guard(Mutex);
                Times.push_back(TClock::now());
                Count = Times.size();
            }
            if (Count == 1)
                std::this_thread::sleep_for(Period * stallPeriods10 / 10);
        },
        int(Period.count()));
    const auto Started = TClock::now();
    Timer.Start();
    QVERIFY(WaitFor([&] {
        std::lock_guard Guard(Mutex);
        return Times.size() >= 4;
    }));
    Timer.Stop();
    std::lock_guard Guard(Mutex);
    // The tick after the stall and its one catch-up come close together...
    QVERIFY(Times[2] - Times[1] < Period / 2);
    // ...and the next keeps its deadline: never early, and not counted from
    // the end of the stall.
    const auto Fourth = Times[3] - Started;
    QVERIFY2(
        Fourth >= Period * fourthTickPeriod,
        qPrintable(QString::number(std::chrono::duration<double, std::milli>(Fourth).count())));
    QVERIFY2(
        Fourth < Period * fourthTickPeriod + Period / 2,
        qPrintable(QString::number(std::chrono::duration<double, std::milli>(Fourth).count())));
}

// Stop from another thread returns only once a tick in progress has ended,
// and nothing ticks afterwards.
void TThreadTimerTest::NoTickAfterStopReturns() {
    std::atomic<int> Ticks{0};
    std::atomic<bool> InTick{false};
    TThreadTimer Timer(
        [&] {
            InTick = true;
            std::this_thread::sleep_for(1ms);
            ++Ticks;
            InTick = false;
        },
        1);
    int StopsDuringTick = 0;
    for (int Round = 0; Round < 40; ++Round) {
        Timer.Start();
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 137 * (Round % 17)));
        if (InTick)
            ++StopsDuringTick;
        Timer.Stop();
        QVERIFY(!InTick.load());
        const int AfterStop = Ticks.load();
        std::this_thread::sleep_for(5ms);
        QCOMPARE(Ticks.load(), AfterStop);
    }
    QVERIFY(Ticks.load() > 0);
    qInfo("%d of 40 stops came during a tick", StopsDuringTick);
}

// A Stop from another thread, made while a tick restarts the timer, wins:
// after it returns the timer is stopped for good.
void TThreadTimerTest::OutsideStopWinsOverRestartInTick() {
    std::atomic<int> Ticks{0};
    std::atomic<bool> Entered{false};
    std::atomic<bool> StopComing{false};
    std::unique_ptr<TThreadTimer> Timer;
    Timer = std::make_unique<TThreadTimer>(
        [&] {
            ++Ticks;
            Entered = true;
            WaitFor([&] { return StopComing.load(); }, 2000ms);
            std::this_thread::sleep_for(30ms); // let the Stop take hold first
            Timer->Stop();
            Timer->SetInterval(3);
            Timer->Start();
        },
        2);
    Timer->Start();
    QVERIFY(WaitFor([&] { return Entered.load(); }));
    StopComing = true;
    Timer->Stop();
    const int AfterStop = Ticks.load();
    QVERIFY(!Timer->Enabled());
    std::this_thread::sleep_for(40ms);
    QCOMPARE(Ticks.load(), AfterStop);
}

void TThreadTimerTest::DestroyWhileTicking() {
    auto Ticks = std::make_shared<std::atomic<int>>(0);
    auto InTick = std::make_shared<std::atomic<bool>>(false);
    auto Timer = std::make_unique<TThreadTimer>(
        [Ticks, InTick] {
            *InTick = true;
            std::this_thread::sleep_for(20ms);
            ++*Ticks;
            *InTick = false;
        },
        1);
    Timer->Start();
    QVERIFY(WaitFor([&] { return InTick->load(); }));
    Timer.reset(); // waits for the tick in progress
    QVERIFY(!InTick->load());
    const int AfterDestroy = Ticks->load();
    QCOMPARE(AfterDestroy, 1);
    std::this_thread::sleep_for(30ms);
    QCOMPARE(Ticks->load(), AfterDestroy);
}

// The thread cannot wait for itself: it ends on its own once the tick returns.
void TThreadTimerTest::DestroyFromInsideTick() {
    struct TShared {
        std::atomic<TThreadTimer*> Self{nullptr};
        std::atomic<int> Ticks{0};
    };
    auto Shared = std::make_shared<TShared>();
    Shared->Self = new TThreadTimer(
        [Shared] {
            ++Shared->Ticks;
            delete Shared->Self.exchange(nullptr);
        },
        1);
    Shared->Self.load()->Start();
    QVERIFY(WaitFor([&] { return Shared->Self.load() == nullptr; }));
    std::this_thread::sleep_for(20ms);
    QCOMPARE(Shared->Ticks.load(), 1);
}

QTEST_GUILESS_MAIN(TThreadTimerTest)
#include "tst_ThreadTimer.moc"
