// The command line of the real program: help, version and unknown options
// are answered before any window, and before the platform is asked for a
// display. Every run here has no display at all, so a program that reached
// its application object would abort instead of answering.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each row runs the built program as a child process with no display, then checks its exit code,
// both output streams and the settings folder it must not create.
class TCommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void answeredWithoutWindow_data();
    void answeredWithoutWindow();
};

void TCommandLineTest::answeredWithoutWindow_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<int>("ExitCode");
    QTest::addColumn<QString>("Out"); // standard output, exactly; or "~text": contains text
    QTest::addColumn<QString>("Err"); // standard error, the same way

    // Compared whole, so the version line must be the only standard output, newline included.
    const QString Version = QStringLiteral("Lumora 2.4.0.0\n");
    // The leading "~" makes this a "contains" check, so the rest of the help text may differ.
    const QString Usage = QStringLiteral("~Usage: lumora [options] [-debug]\n");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << Version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << Version << QString();
    QTest::newRow("version beside the debug switch")
        << QStringList{"-debug", "--version"} << 0 << Version << QString();
    QTest::newRow("version after a platform option")
        << QStringList{"-platform", "offscreen", "--version"} << 0 << Version << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << Usage << QString();
    QTest::newRow("help names the debug switch")
        << QStringList{"-h"} << 0 << QStringLiteral("~Any argument that contains \"-debug\"")
        << QString();
    // Unknown options exit with code 2 and report on standard error: the message, one blank line,
    // then the usage line.
    QTest::newRow("unknown long option")
        << QStringList{"--bogus"} << 2 << QString()
        << QStringLiteral("~lumora: Unknown option 'bogus'.\n\nUsage: lumora [options] [-debug]\n");
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << 2 << QString() << QStringLiteral("~Unknown option 'x'.");
    // Same argument as the row above; this row checks only that the usage line follows the error
    // on standard error.
    QTest::newRow("usage after the error") << QStringList{"-x"} << 2 << QString() << Usage;
    QTest::newRow("debug switch in capitals is no switch")
        << QStringList{"-DEBUG"} << 2 << QString() << QStringLiteral("~Unknown option 'DEBUG'.");
    QTest::newRow("unknown beside the debug switch")
        << QStringList{"-debug", "--bogus"} << 2 << QString()
        << QStringLiteral("~Unknown option 'bogus'.");
}

void TCommandLineTest::answeredWithoutWindow() {
    QFETCH(QStringList, Arguments);
    QFETCH(int, ExitCode);
    QFETCH(QString, Out);
    QFETCH(QString, Err);

    // Given to the program as XDG_CONFIG_HOME, so any settings folder it made would appear here
    // and fail the final check. The folder is removed when Config goes out of scope.
    QTemporaryDir Config;
    QVERIFY(Config.isValid());
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, so an offscreen setting in the test's own environment cannot hand
    // the program a platform.
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        Environment.remove(QString::fromLatin1(Name));
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Config.path());
    QProcess Program;
    Program.setProcessEnvironment(Environment);
    Program.start(QStringLiteral(LUMORA_PROGRAM), Arguments);
    // Fails if the program does not finish within 10 s, for example when it hangs waiting on a
    // display.
    QVERIFY(Program.waitForFinished(10000));
    const QString Stdout = QString::fromLocal8Bit(Program.readAllStandardOutput());
    const QString Stderr = QString::fromLocal8Bit(Program.readAllStandardError());
    // NormalExit rules out a crash or abort, which is what a program that reached its application
    // object would produce here.
    QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Program.exitCode(), ExitCode);

    // Example: Expected "~Unknown option 'x'." passes when Actual contains "Unknown option 'x'.".
    // An empty Expected, from QString(), requires the stream to be exactly empty.
    const auto Check = [](const QString& Actual, const QString& Expected) {
        if (Expected.startsWith(QLatin1Char('~')))
            return Actual.contains(Expected.mid(1));
        return Actual == Expected;
    };
    // On failure the message shows the actual output.
    QVERIFY2(Check(Stdout, Out), qPrintable(Stdout));
    QVERIFY2(Check(Stderr, Err), qPrintable(Stderr));
    // FormCreate would have made the settings folder.
    QCOMPARE(QDir(Config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TCommandLineTest)
#include "tst_CommandLine.moc"
