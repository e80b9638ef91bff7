// The figures shown of the frames that went out: rates over the last 2 s, the
// p99 deviation from the set delay over the last 10 s, the spread of the
// intervals and the timing window's CSV, each from a frame log made up here.

#include "output/FrameFigures.h"

#include <QtTest>

#include <optional>

namespace {

using TClock = std::chrono::steady_clock;
// Far from the clock's zero, so "Now - 30 s" stays after it.
const TClock::time_point Base = TClock::time_point(std::chrono::hours(1));

TClock::time_point At(double Ms) {
    return Base + std::chrono::duration_cast<TClock::duration>(
                      std::chrono::duration<double, std::milli>(Ms));
}

TFrameLog MakeLog(const QList<double>& Times, uint32_t Datagrams,
                  TFrameCause Cause = TFrameCause::Repeat) {
    TFrameLog Log;
    for (double T : Times)
        Log.push_back({At(T), Cause, Datagrams});
    return Log;
}

// Count frames From, From + Gap, ...
QList<double> Steady(double From, double Gap, int Count) {
    QList<double> Times;
    for (int i = 0; i < Count; ++i)
        Times << From + i * Gap;
    return Times;
}

} // namespace

class TFrameFiguresTest : public QObject {
    Q_OBJECT
private slots:
    void rates_data();
    void rates();
    void deviation_data();
    void deviation();
    void spread_data();
    void spread();
    void csv_data();
    void csv();
};

void TFrameFiguresTest::rates_data() {
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<int>("datagrams");
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("fps");
    QTest::addColumn<double>("dps");
    // 66 intervals over 1980 ms, each ending in a frame of 12 datagrams.
    QTest::newRow("steady 30 ms") << Steady(0, 30, 67) << 12 << 1990.0 << 1000.0 / 30
                                  << 12000.0 / 30;
    QTest::newRow("only the last 2 s")
        << Steady(0, 30, 167) << 12 << 4980.0 << 1000.0 / 30 << 12000.0 / 30;
    QTest::newRow("keep-alive") << QList<double>{0, 900, 1800} << 1 << 2000.0 << 1000.0 / 900
                                << 1000.0 / 900;
    // 34 frames, then a silence of a second: the whole window counts.
    QTest::newRow("stalled") << Steady(0, 30, 34) << 2 << 1990.0 << 17.0 << 34.0;
    QTest::newRow("one frame") << QList<double>{500} << 6 << 1000.0 << 0.5 << 3.0;
    QTest::newRow("none in the window") << QList<double>{0} << 6 << 3000.0 << 0.0 << 0.0;
    QTest::newRow("no frame") << QList<double>{} << 6 << 1000.0 << 0.0 << 0.0;
}

void TFrameFiguresTest::rates() {
    QFETCH(QList<double>, times);
    QFETCH(int, datagrams);
    QFETCH(double, now);
    QFETCH(double, fps);
    QFETCH(double, dps);
    const TOutputFigures F = OutputFigures(MakeLog(times, uint32_t(datagrams)), At(now), {});
    QVERIFY2(qAbs(F.FramesPerSecond - fps) < 1e-6, qPrintable(QString::number(F.FramesPerSecond)));
    QVERIFY2(qAbs(F.DatagramsPerSecond - dps) < 1e-6,
             qPrintable(QString::number(F.DatagramsPerSecond)));
    QVERIFY(!F.P99Deviation);
}

void TFrameFiguresTest::deviation_data() {
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("delay"); // below 0: none set
    QTest::addColumn<double>("p99");   // below 0: none shown
    QTest::addColumn<double>("since"); // when the delay was set
    // Frames from Index on come Ms later: one interval that long.
    const auto Delayed = [](QList<double> Times, qsizetype Index, double Ms) {
        for (qsizetype i = Index; i < Times.size(); ++i)
            Times[i] += Ms;
        return Times;
    };
    const QList<double> OneLong = Delayed(Steady(0, 30, 101), 50, 10);
    const QList<double> TwoLong = Delayed(Delayed(Steady(0, 30, 101), 20, 10), 70, 5);
    // A frame late by 10 ms: the interval before it is long, the one after short.
    QList<double> OneLate = Steady(0, 30, 101);
    OneLate[50] += 10;
    QList<double> OldStall = Steady(0, 30, 101);
    OldStall << Steady(3500, 30, 300);
    // 100 intervals: the p99 is the 99th smallest, so one outlier in a hundred
    // is not shown, a second one is.
    QList<double> KeepAliveThenRepeat{0, 900, 1800};
    KeepAliveThenRepeat << Steady(1810, 30, 100);
    QTest::newRow("on time") << Steady(0, 30, 101) << 3000.0 << 30.0 << 0.0 << 0.0;
    QTest::newRow("one long interval") << OneLong << 3100.0 << 30.0 << 0.0 << 0.0;
    QTest::newRow("two long intervals") << TwoLong << 3100.0 << 30.0 << 5.0 << 0.0;
    QTest::newRow("one late frame") << OneLate << 3100.0 << 30.0 << 10.0 << 0.0;
    QTest::newRow("early and late alike") << Steady(0, 25, 101) << 2600.0 << 30.0 << 5.0 << 0.0;
    // The 500 ms gap lies more than 10 s back.
    QTest::newRow("older than 10 s") << OldStall << 14000.0 << 30.0 << 0.0 << 0.0;
    // The keep-alives before frame repeat started at 1805 ms are left out.
    QTest::newRow("since the delay") << KeepAliveThenRepeat << 4800.0 << 30.0 << 0.0 << 1805.0;
    QTest::newRow("before the delay") << KeepAliveThenRepeat << 4800.0 << 30.0 << 870.0 << 0.0;
    QTest::newRow("no set delay") << TwoLong << 3000.0 << -1.0 << -1.0 << 0.0;
    QTest::newRow("one frame") << QList<double>{100} << 200.0 << 30.0 << -1.0 << 0.0;
}

void TFrameFiguresTest::deviation() {
    QFETCH(QList<double>, times);
    QFETCH(double, now);
    QFETCH(double, delay);
    QFETCH(double, p99);
    QFETCH(double, since);
    const TOutputFigures F = OutputFigures(
        MakeLog(times, 1), At(now), delay < 0 ? std::nullopt : std::optional(delay), At(since));
    QCOMPARE(F.P99Deviation.has_value(), p99 >= 0);
    if (p99 >= 0)
        QVERIFY2(qAbs(*F.P99Deviation - p99) < 1e-3, qPrintable(QString::number(*F.P99Deviation)));
}

void TFrameFiguresTest::spread_data() {
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<double>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("p99");
    QTest::addColumn<double>("max");
    QTest::newRow("three") << QList<double>{0, 10, 30, 60} << 0.0 << 3 << 10.0 << 20.0 << 30.0
                           << 30.0;
    QTest::newRow("from the second")
        << QList<double>{0, 10, 30, 60} << 5.0 << 2 << 20.0 << 25.0 << 30.0 << 30.0;
    QTest::newRow("one frame") << QList<double>{0} << 0.0 << 0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TFrameFiguresTest::spread() {
    QFETCH(QList<double>, times);
    QFETCH(double, from);
    QFETCH(int, count);
    QFETCH(double, min);
    QFETCH(double, mean);
    QFETCH(double, p99);
    QFETCH(double, max);
    const TFrameIntervals S = IntervalSpread(MakeLog(times, 1), At(from));
    QCOMPARE(int(S.Count), count);
    QVERIFY(qAbs(S.Min - min) < 1e-6);
    QVERIFY(qAbs(S.Mean - mean) < 1e-6);
    QVERIFY(qAbs(S.P99 - p99) < 1e-6);
    QVERIFY(qAbs(S.Max - max) < 1e-6);
}

void TFrameFiguresTest::csv_data() {
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<double>("now");
    QTest::addColumn<int>("firstRow"); // index of the first frame copied
    QTest::newRow("all") << QList<double>{0, 25, 50, 75, 975} << 1000.0 << 0;
    // Only the last 30 s; the first row's interval is from the frame before.
    QTest::newRow("last 30 s") << QList<double>{0, 900, 1800, 30900, 31000} << 31000.0 << 2;
}

void TFrameFiguresTest::csv() {
    QFETCH(QList<double>, times);
    QFETCH(double, now);
    QFETCH(int, firstRow);
    const TFrameCause Causes[] = {TFrameCause::Change, TFrameCause::Repeat, TFrameCause::KeepAlive};
    TFrameLog Log;
    for (qsizetype i = 0; i < times.size(); ++i)
        Log.push_back({At(times[i]), Causes[i % 3], uint32_t(10 + i)});
    const QStringList Lines =
        QString::fromStdString(FrameLogCsv(Log, At(now))).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(Lines.value(0), QStringLiteral("time_s,interval_ms,cause,datagrams"));
    QCOMPARE(Lines.size() - 1, times.size() - firstRow);
    for (qsizetype Row = 1; Row < Lines.size(); ++Row) {
        const qsizetype i = firstRow + Row - 1;
        const QStringList Fields = Lines[Row].split(u',');
        QCOMPARE(Fields.size(), 4);
        QCOMPARE(Fields[0].toDouble(), (times[i] - times[firstRow]) / 1000.0);
        if (i == 0)
            QCOMPARE(Fields[1], QString());
        else
            QCOMPARE(Fields[1].toDouble(), times[i] - times[i - 1]);
        QCOMPARE(Fields[2], QString::fromLatin1(CauseName(Causes[i % 3])));
        QCOMPARE(Fields[3].toInt(), 10 + i);
    }
}

QTEST_APPLESS_MAIN(TFrameFiguresTest)
#include "tst_FrameFigures.moc"
