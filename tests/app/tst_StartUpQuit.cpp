// A quit signal while the real program starts ends it promptly, whatever the
// settings file holds: the read is bounded, and a signal taken before the
// event loop runs closes the window as soon as the loop (or a message box's)
// looks at it. The program shows its window and sends: run inside
// scripts/isolated-net.
#include "Isolation.h"
#include "SettingsShapes.h"
#include "TempSettings.h"
#include "settings/SettingsFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

class TStartUpQuitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void quitSignalDuringStartUp_data();
    void quitSignalDuringStartUp();
};

void TStartUpQuitTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TStartUpQuitTest::quitSignalDuringStartUp_data() {
    QTest::addColumn<QByteArray>("Content"); // empty: no settings file
    QTest::addColumn<int>("DelayMs");        // from the start to SIGTERM
    const QByteArray Hostile = SettingsShapes().constFirst().Make(MaxSettingsFileBytes);
    for (const int Delay : {0, 100, 300, 1000}) {
        QTest::addRow("first run, %d ms", Delay) << QByteArray() << Delay;
        QTest::addRow("%s, %d ms", SettingsShapes().constFirst().Name, Delay) << Hostile << Delay;
    }
}

void TStartUpQuitTest::quitSignalDuringStartUp() {
    QFETCH(QByteArray, Content);
    QFETCH(int, DelayMs);
    const TTempSettings Temp; // the program inherits its folder
    if (!Content.isEmpty())
        Temp.WriteSettings(Content);
    QProcess Program;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Program.setProcessEnvironment(Environment);
    Program.start(QStringLiteral(LUMORA_PROGRAM), QStringList());
    QVERIFY(Program.waitForStarted());
    QTest::qWait(DelayMs);
    ::kill(pid_t(Program.processId()), SIGTERM);
    QElapsedTimer Timer;
    Timer.start();
    // Generous for a loaded machine; the read it waits for takes well under
    // half a second.
    QVERIFY2(Program.waitForFinished(5000), "the program still runs 5 s after SIGTERM");
    qInfo("ended %lld ms after SIGTERM, %s", static_cast<long long>(Timer.elapsed()),
          Program.exitStatus() == QProcess::NormalExit ? "closed" : "killed");
    // Killed outright when the signal came before its handler was in place;
    // else it closed its window, which saves.
    if (Program.exitStatus() == QProcess::NormalExit) {
        QCOMPARE(Program.exitCode(), 0);
        QVERIFY(QFile::exists(Temp.SettingsFile()));
        if (!Content.isEmpty()) {
            QFile Aside(Temp.SettingsFile() + QStringLiteral(".bad"));
            QVERIFY(Aside.open(QIODevice::ReadOnly));
            QCOMPARE(Aside.readAll(), Content);
        }
    } else {
        QCOMPARE(Program.exitStatus(), QProcess::CrashExit);
    }
}

QTEST_GUILESS_MAIN(TStartUpQuitTest)
#include "tst_StartUpQuit.moc"
