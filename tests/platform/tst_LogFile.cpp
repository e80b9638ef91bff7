// The debug log: size limit, automatic saving, the message handler it
// installs and gives back, and messages from several threads at once.

#include "platform/LogFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Stands in for whatever handler was installed before the log.
std::atomic<int> OuterMessages{0};
// Counts each message that reaches the handler installed before the log, so a rise in
// OuterMessages shows that a message was passed on or that the earlier handler is back in place.
void OuterHandler(QtMsgType, const QMessageLogContext&, const QString&) {
    ++OuterMessages;
}

// Reads the file as UTF-8 and drops empty pieces, so a trailing newline adds no element; a file
// that cannot be opened yields one marker line, which makes a comparison fail with a readable
// value instead of matching an empty list.
QStringList FileLines(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<cannot open>")};
    return QString::fromUtf8(File.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TLogFileTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void SizeLimit_data();
    void SizeLimit();
    void RecordsMessagesWhileActive();
    void SecondLogTakesOver();
    void ManyThreads();

private:
    // The handler that was installed before init; cleanup puts it back, so each test function
    // starts with OuterHandler and leaves Qt's handler as it found it.
    QtMessageHandler fTestHandler = nullptr;
};

void TLogFileTest::init() {
    OuterMessages = 0;
    fTestHandler = qInstallMessageHandler(OuterHandler);
}

void TLogFileTest::cleanup() {
    qInstallMessageHandler(fTestHandler);
}

void TLogFileTest::SizeLimit_data() {
    QTest::addColumn<int>("Limit");
    QTest::addColumn<int>("Added");
    QTest::newRow("over the limit") << 5 << 8;
    QTest::newRow("under the limit") << 5 << 3;
    QTest::newRow("limit of one") << 1 << 4;
}

void TLogFileTest::SizeLimit() {
    QFETCH(int, Limit);
    QFETCH(int, Added);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString FileName = Dir.filePath(QStringLiteral("debug.log"));
    {
        // An earlier run's log goes with the first entry; later ones append.
        QFile Old(FileName);
        // The expected file holds only the new entries, so this leftover line must be gone once
        // the log writes.
        QVERIFY(Old.open(QIODevice::WriteOnly));
        Old.write("an earlier run\n");
    }
    TLogFile Log(Limit);
    Log.SetFileName(FileName);
    Log.SetAutoSave(true);

    QStringList All;
    for (int i = 1; i <= Added; ++i) {
        All.append(QStringLiteral("entry %1").arg(i));
        Log.Add(All.last());
    }
    // Only the newest Limit entries are kept: 5 and 8 give mid(3), so entries 4 to 8; 5 and 3 give
    // mid(0), so all three; 1 and 4 give only "entry 4".
    const QStringList Newest = All.mid(qMax(0, Added - Limit));
    QCOMPARE(Log.Count(), Newest.size());
    QCOMPARE(Log.Entries(), Newest);
    // With auto-save, the file must hold exactly the kept entries, not every added one.
    QCOMPARE(FileLines(FileName), Newest);
}

void TLogFileTest::RecordsMessagesWhileActive() {
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString FileName = Dir.filePath(QStringLiteral("debug.log"));
    {
        TLogFile Log;
        Log.SetFileName(FileName);
        Log.SetAutoSave(true);
        // The log is not active yet, so this message must not be recorded.
        qDebug("before");
        QCOMPARE(Log.Count(), 0);

        Log.SetActive(true);
        QVERIFY(Log.Active());
        qDebug("first %d", 1);
        qWarning("second");
        QCOMPARE(Log.Count(), 2);
        const QStringList Entries = Log.Entries();
        // Each entry names the message type and ends with the formatted text; on failure the entry
        // itself is printed.
        QVERIFY2(Entries[0].contains(QStringLiteral("Debug")) &&
                     Entries[0].endsWith(QStringLiteral("first 1")),
                 qPrintable(Entries[0]));
        QVERIFY2(Entries[1].contains(QStringLiteral("Warning")) &&
                     Entries[1].endsWith(QStringLiteral("second")),
                 qPrintable(Entries[1]));
        QCOMPARE(FileLines(FileName), Entries);

        Log.SetActive(false);
        qDebug("after");
        QCOMPARE(Log.Count(), 2);

        // The log is activated again so that its destructor has an installed handler to hand back.
        Log.SetActive(true);
        // Destroyed while active: the handler must go with it.
    }
    // The next message must reach OuterHandler, which shows that destroying an active log restored
    // the earlier handler.
    const int Outer = OuterMessages;
    qDebug("after destruction");
    QCOMPARE(OuterMessages, Outer + 1);
}

void TLogFileTest::SecondLogTakesOver() {
    TLogFile First;
    TLogFile Second;
    First.SetActive(true);
    Second.SetActive(true);
    QVERIFY(!First.Active());
    QVERIFY(Second.Active());

    qInfo("to the second");
    QCOMPARE(First.Count(), 0);
    QCOMPARE(Second.Count(), 1);

    // Switching the second off returns to the handler from before both logs.
    Second.SetActive(false);
    const int Outer = OuterMessages;
    qInfo("to nobody");
    QCOMPARE(First.Count(), 0);
    QCOMPARE(Second.Count(), 1);
    // First stays at 0 while OuterMessages rises, so the handler restored is the one from before
    // First, not First.
    QCOMPARE(OuterMessages, Outer + 1);
}

void TLogFileTest::ManyThreads() {
    constexpr int Threads = 4;
    constexpr int PerThread = 200;
    constexpr int Limit = 100;
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    TLogFile Log(Limit);
    Log.SetFileName(Dir.filePath(QStringLiteral("debug.log")));
    Log.SetAutoSave(true);
    Log.SetActive(true);

    std::vector<std::thread> Workers;
    for (int t = 0; t < Threads; ++t)
        Workers.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i)
                qDebug("thread %d message %d", t, i);
        });
    // The log may be read while the threads write.
    for (int i = 0; i < 20; ++i)
        QVERIFY(Log.Count() <= Limit);
    for (std::thread& Worker : Workers)
        Worker.join();
    // Switched off after the join, so no message arrives between here and the checks.
    Log.SetActive(false);

    QCOMPARE(Log.Count(), Limit);
    // Every one of the 800 messages was also passed on to the earlier handler.
    QCOMPARE(OuterMessages.load(), Threads * PerThread);
    const QStringList Entries = Log.Entries();
    for (const QString& Entry : Entries)
        QVERIFY2(Entry.contains(QStringLiteral("Debug: thread ")), qPrintable(Entry));
    QCOMPARE(FileLines(Log.FileName()), Entries);
}

QTEST_GUILESS_MAIN(TLogFileTest)
#include "tst_LogFile.moc"
