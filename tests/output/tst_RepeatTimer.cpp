// Frame repeat's timer: its deadlines, taken at chosen moments.

#include "output/RepeatTimer.h"

#include <QtTest>

using TTime = TRepeatTimer::TTime;

class TRepeatTimerTest : public QObject {
    Q_OBJECT
private slots:
    void TicksKeepDeadlines_data();
    void TicksKeepDeadlines();
    void NewIntervalKeepsPhase_data();
    void NewIntervalKeepsPhase();
    void StartStopAndChanges();
};

namespace {

// Moments in milliseconds after the start, as the timer's time.
const TTime Zero = TRepeatTimer::TClock::now();
TTime At(double Ms) {
    return Zero + std::chrono::duration_cast<TRepeatTimer::TClock::duration>(
                      std::chrono::duration<double, std::milli>(Ms));
}
double Ms(std::optional<TTime> Time) {
    return Time ? std::chrono::duration<double, std::milli>(*Time - Zero).count() : -1;
}

} // namespace

void TRepeatTimerTest::TicksKeepDeadlines_data() {
    // Every 100 ms from 0: TakeTick at each moment of Takes, what each
    // answered, and the next deadline after the last.
    QTest::addColumn<QList<double>>("takes");
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<double>("next");
    QTest::newRow("on time") << QList<double>{100, 200, 300} << QList<bool>{true, true, true}
                             << 400.0;
    QTest::newRow("early is no tick")
        << QList<double>{99, 100} << QList<bool>{false, true} << 200.0;
    QTest::newRow("late, next deadline not passed")
        << QList<double>{150, 200} << QList<bool>{true, true} << 300.0;
    // The deadline at 200 passed too: one catch-up halfway to 300.
    QTest::newRow("two deadlines passed")
        << QList<double>{250, 275, 300} << QList<bool>{true, true, true} << 400.0;
    // 200 and 300 passed: 300 gets the catch-up, 200 is dropped.
    QTest::newRow("three deadlines passed")
        << QList<double>{350, 360, 375, 400} << QList<bool>{true, false, true, true} << 500.0;
    // The catch-up taken after 300 passed: it stands for 300's tick.
    QTest::newRow("late catch-up")
        << QList<double>{250, 320, 321} << QList<bool>{true, true, false} << 400.0;
    // A long stall gives one catch-up, not a burst.
    QTest::newRow("long stall") << QList<double>{1000, 1000, 1050, 1100}
                                << QList<bool>{true, false, true, true} << 1200.0;
}

void TRepeatTimerTest::TicksKeepDeadlines() {
    QFETCH(QList<double>, takes);
    QFETCH(QList<bool>, ticked);
    QFETCH(double, next);
    TRepeatTimer Timer(100, [] {});
    QVERIFY(!Timer.NextTick());
    Timer.Start(At(0));
    QCOMPARE(Ms(Timer.NextTick()), 100.0);
    QList<bool> Answers;
    for (double Take : takes)
        Answers.append(Timer.TakeTick(At(Take)));
    QCOMPARE(Answers, ticked);
    QCOMPARE(Ms(Timer.NextTick()), next);
}

void TRepeatTimerTest::NewIntervalKeepsPhase_data() {
    // Every 100 ms from 0, the tick at 100 taken; then a new interval at a moment.
    QTest::addColumn<int>("interval");
    QTest::addColumn<double>("at");
    QTest::addColumn<double>("next");
    QTest::newRow("longer") << 200 << 150.0 << 300.0;
    QTest::newRow("shorter, its tick still to come") << 50 << 120.0 << 150.0;
    // Its tick would have passed: at once, and the phase counts from now.
    QTest::newRow("shorter, its tick passed") << 20 << 170.0 << 170.0;
    QTest::newRow("below 1 ms") << 0 << 100.5 << 101.0;
}

void TRepeatTimerTest::NewIntervalKeepsPhase() {
    QFETCH(int, interval);
    QFETCH(double, at);
    QFETCH(double, next);
    TRepeatTimer Timer(100, [] {});
    Timer.Start(At(0));
    QVERIFY(Timer.TakeTick(At(100)));
    Timer.SetInterval(interval, At(at));
    QCOMPARE(Timer.Interval(), std::max(1, interval));
    QCOMPARE(Ms(Timer.NextTick()), next);
}

// Stopped, it has no deadline and no tick; a start counts one interval from
// the start, a second start changes nothing; every change, and only a change,
// is told (that wakes the transmission thread).
void TRepeatTimerTest::StartStopAndChanges() {
    int Changes = 0;
    TRepeatTimer Timer(100, [&] { ++Changes; });
    QVERIFY(!Timer.Enabled());
    QVERIFY(!Timer.TakeTick(At(1000)));
    Timer.Start(At(0));
    Timer.Start(At(50));
    QVERIFY(Timer.Enabled());
    QCOMPARE(Ms(Timer.NextTick()), 100.0);
    QCOMPARE(Changes, 1);
    Timer.SetInterval(100, At(60));
    QCOMPARE(Changes, 1);
    Timer.SetInterval(50, At(60));
    QCOMPARE(Changes, 2);
    Timer.Stop();
    Timer.Stop();
    QCOMPARE(Changes, 3);
    QVERIFY(!Timer.NextTick());
    QVERIFY(!Timer.TakeTick(At(1000)));
    Timer.SetEnabled(true, At(2000));
    QCOMPARE(Ms(Timer.NextTick()), 2050.0);
    QCOMPARE(Changes, 4);
}

QTEST_GUILESS_MAIN(TRepeatTimerTest)
#include "tst_RepeatTimer.moc"
