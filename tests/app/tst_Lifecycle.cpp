// Start-up and shutdown of the main window. The test program runs with an
// extra argument that carries the debug switch inside it.
#include "Isolation.h"
#include "SacnReceiver.h"
#include "TempSettings.h"
#include "app/Signals.h"
#include "output/OutputEngine.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/LogFile.h"
#include "platform/SpinEdit.h"
#include "rules/CommandLine.h"
#include "ui/MainForm.h"
#include "ui/Placement.h"
#include "ui/UniverseData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <vector>

// Most functions build a real TfmMain against a temporary settings folder. main() supplies the
// debug switch and, on the offscreen platform, a single wide screen.
class TLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void debugSwitch_data();
    void debugSwitch();
    void debugLogFromCommandLine();
    void placement_data();
    void placement();
    void channelWindowRestored();
    void channelWindowHeightCut();
    void channelWindowFirstBeside();
    void fitOnScreen_data();
    void fitOnScreen();
    void frameRepeatFromShowUntilClose();
    void streamKeptAlive_data();
    void streamKeptAlive();
    void quitSignalClosesAndSaves_data();
    void quitSignalClosesAndSaves();
};

void TLifecycleTest::initTestCase() {
    // Runs once, before every test function, as a guard over the whole case.
    REQUIRE_ISOLATED_NETWORK();
}

void TLifecycleTest::debugSwitch_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<bool>("Debug");
    // The first element is the program path. The last row shows that it is never searched.
    // Matching is by substring and is case-sensitive, so "x--debugging" counts and "-DEBUG" does
    // not.
    QTest::newRow("no arguments") << QStringList{"lumora"} << false;
    QTest::newRow("only argument") << QStringList{"lumora", "-debug"} << true;
    QTest::newRow("before others") << QStringList{"lumora", "-debug", "a", "b"} << true;
    QTest::newRow("between others") << QStringList{"lumora", "a", "-debug", "b"} << true;
    QTest::newRow("after others") << QStringList{"lumora", "a", "b", "-debug"} << true;
    QTest::newRow("inside an argument") << QStringList{"lumora", "x--debugging"} << true;
    QTest::newRow("capitals") << QStringList{"lumora", "-DEBUG"} << false;
    QTest::newRow("mixed case") << QStringList{"lumora", "-Debug"} << false;
    QTest::newRow("without dash") << QStringList{"lumora", "debug"} << false;
    QTest::newRow("in the program's name only") << QStringList{"/opt/x-debug/lumora", "a"} << false;
}

void TLifecycleTest::debugSwitch() {
    QFETCH(QStringList, Arguments);
    QFETCH(bool, Debug);
    QCOMPARE(HasDebugSwitch(Arguments), Debug);
}

// The switch on this program's command line reaches the debug log, which then
// records Qt's messages and the program's own life in the settings folder.
void TLifecycleTest::debugLogFromCommandLine() {
    // Declared first, so it is destroyed after the window and outlives the window's close and
    // save.
    TTempSettings Temp;
    TSacnReceiver Receiver;
    const QString LogName = Temp.SettingsFolder() + QStringLiteral("debug.log");
    {
        TfmMain Main;
        // Set because main() appends "--with-debug-log", which contains "-debug".
        QVERIFY(DebugMode);
        QVERIFY(Main.DebugLogFile->Active());
        QCOMPARE(Main.DebugLogFile->FileName(), LogName);
        qWarning("probe of the debug log");
        Main.show();
        Main.cbUnicast->SetSelected(true);
        Main.edIPDigit1->SetValue(127);
        Main.edIPDigit2->SetValue(0);
        Main.edIPDigit3->SetValue(0);
        Main.edIPDigit4->SetValue(1);
        Main.edIPPort->SetValue(Receiver.Port());
        Main.edIPSet->click();
        QVERIFY(Receiver.Next(2000).has_value());
        // Stops output. The last packet drained within 200 ms must be a termination packet.
        Main.actOutput->Execute();
        QCOMPARE(Receiver.Drain(200).back().Terminated(), true);
        Main.close();
    }
    QFile Log(LogName);
    QVERIFY(Log.open(QIODevice::ReadOnly));
    const QByteArray Text = Log.readAll();
    // Each message must appear in the log. On failure the message names the missing text.
    for (const char* Told :
         {"probe of the debug log", "starting", "No settings file", "Output opened",
          "Output stopped", "Streams ended", "Settings written"})
        QVERIFY2(Text.contains(Told), Told);
}

void TLifecycleTest::placement_data() {
    QTest::addColumn<QPoint>("Saved");
    QTest::addColumn<QPoint>("Placed");
    QTest::newRow("on a screen") << QPoint(10, 20) << QPoint(10, 20);
    // Title bar included: a window partly off is moved wholly on.
    QTest::newRow("partly on a screen") << QPoint(-100, -10) << QPoint(0, 0);
    // Wholly onto the nearest screen: at its right edge (x -1 here).
    QTest::newRow("right of every screen") << QPoint(30000, 0) << QPoint(-1, 0);
    QTest::newRow("above every screen") << QPoint(0, -30000) << QPoint(0, 0);
}

void TLifecycleTest::placement() {
    QFETCH(QPoint, Saved);
    QFETCH(QPoint, Placed);
    TTempSettings Temp;
    Temp.WriteSettings(
        QStringLiteral("<Settings><Windows><Main Top=\"%1\" Left=\"%2\"/></Windows></Settings>")
            .arg(Saved.y())
            .arg(Saved.x())
            .toUtf8());
    TfmMain Main;
    // A negative x in Placed only marks the right-edge case. The exact x depends on the screen and
    // frame width, so the test checks that the window starts within two widths of the right edge,
    // lies wholly on the screen, and keeps the saved y.
    if (Placed.x() < 0) {
        const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(Main.pos().x() > Screen.right() - 2 * Main.width());
        QVERIFY(Screen.contains(QRect(Main.pos(), Main.size())));
        QCOMPARE(Main.pos().y(), Placed.y());
    } else {
        QCOMPARE(Main.pos(), Placed);
    }
}

// Open at the last close: shown again at its place and height, and saved so.
void TLifecycleTest::channelWindowRestored() {
    TTempSettings Temp;
    // Open="-1" stands for true. The same element must reappear byte for byte after close, so top,
    // left and height are written back unchanged.
    const QByteArray Windows("<UniverseData Top=\"30\" Left=\"40\" Height=\"300\" Open=\"-1\"/>");
    Temp.WriteSettings("<Settings><Windows>" + Windows + "</Windows></Settings>");
    TfmMain Main;
    Main.show();
    QVERIFY(fmUniverseData->isVisible());
    QVERIFY(Main.actUniverseData->Checked());
    QCOMPARE(fmUniverseData->pos(), QPoint(40, 30));
    QCOMPARE(fmUniverseData->height(), 300);
    Main.close();
    QVERIFY(Temp.ReadSettings().contains(Windows));
}

// A stored height far beyond any screen is cut to the screen.
void TLifecycleTest::channelWindowHeightCut() {
    TTempSettings Temp;
    // 2147483647 is the largest int, so any fitting has to cut the height rather than trust it.
    Temp.WriteSettings("<Settings><Windows><UniverseData Top=\"30\" Left=\"40\" "
                       "Height=\"2147483647\" Open=\"-1\"/></Windows></Settings>");
    TfmMain Main;
    Main.show();
    QVERIFY(fmUniverseData->isVisible());
    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(fmUniverseData->height() <= Screen.height(),
             qPrintable(QString::number(fmUniverseData->height())));
    QVERIFY(Screen.contains(fmUniverseData->pos()));
}

// Never placed before: beside the main window, not over it, all 32 rows tall.
void TLifecycleTest::channelWindowFirstBeside() {
    TTempSettings Temp;
    TfmMain Main;
    Main.show();
    Main.actUniverseData->Execute();
    QVERIFY(fmUniverseData->isVisible());
    // Frame geometries include the title bars, so even the frames must not overlap.
    QVERIFY(!fmUniverseData->frameGeometry().intersects(Main.frameGeometry()));
    QCOMPARE(fmUniverseData->height(), fmUniverseData->FullHeight());
    const QTableView* Grid = fmUniverseData->grUniverseData;
    // The bottom of row index 31 lies inside the viewport, so all 32 rows show without scrolling.
    QVERIFY(Grid->rowViewportPosition(31) + Grid->rowHeight(31) <= Grid->viewport()->height());
}

void TLifecycleTest::fitOnScreen_data() {
    QTest::addColumn<QRect>("Frame");
    QTest::addColumn<QRect>("Fitted");
    // Screens: 1280 x 800 at the left, 1920 x 1080 to its right.
    QTest::newRow("wholly on") << QRect(10, 20, 600, 300) << QRect(10, 20, 600, 300);
    QTest::newRow("on the second") << QRect(1500, 50, 600, 300) << QRect(1500, 50, 600, 300);
    QTest::newRow("title bar above") << QRect(10, -15, 600, 300) << QRect(10, 0, 600, 300);
    // Example: y 700 plus height 400 passes the 800-pixel screen's bottom, so y becomes 800 - 400
    // = 400.
    QTest::newRow("half off the bottom") << QRect(100, 700, 600, 400) << QRect(100, 400, 600, 400);
    // x 1200 to 1800 puts 80 px on the first screen and 520 on the second, so the frame moves to
    // the second screen's left edge, 1280.
    QTest::newRow("across both, more on the right")
        << QRect(1200, 10, 600, 300) << QRect(1280, 10, 600, 300);
    // The height is cut to the screen's 800, and y moves to 0 to fit.
    QTest::newRow("taller than the screen") << QRect(50, 100, 620, 32767) << QRect(50, 0, 620, 800);
    QTest::newRow("on no screen, nearest left")
        << QRect(-5000, 100, 600, 300) << QRect(0, 100, 600, 300);
    // The nearest screen is the second one (1280 to 3200, 0 to 1080), so x = 3200 - 600 = 2600 and
    // y = 1080 - 300 = 780.
    QTest::newRow("on no screen, nearest right")
        << QRect(9000, 2000, 600, 300) << QRect(2600, 780, 600, 300);
    QTest::newRow("no screens") << QRect(-5000, 100, 600, 300) << QRect(-5000, 100, 600, 300);
}

void TLifecycleTest::fitOnScreen() {
    QFETCH(QRect, Frame);
    QFETCH(QRect, Fitted);
    // The screen list is chosen by data tag. With no screens, FitOnScreen must return the frame
    // unchanged.
    const QList<QRect> Screens =
        QString::fromLatin1(QTest::currentDataTag()) == "no screens"
            ? QList<QRect>{}
            : QList<QRect>{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    QCOMPARE(FitOnScreen(Frame, Screens), Fitted);
}

void TLifecycleTest::frameRepeatFromShowUntilClose() {
    TTempSettings Temp;
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    // Frame repeat is on with a 30 ms delay, unicast to the receiver on 127.0.0.1.
    Temp.WriteSettings(
        QStringLiteral("<Settings><General><IP Multicast=\"0\" HostDigit1=\"127\" HostDigit2=\"0\" "
                       "HostDigit3=\"0\" HostDigit4=\"1\" Port=\"%1\"/>"
                       "<FrameRepeat Enabled=\"-1\" Delay=\"30\"/></General></Settings>")
            .arg(Receiver.Port())
            .toUtf8());
    TfmMain Main;
    // Nothing may arrive within 150 ms before show(), because frame repeat starts at show.
    QVERIFY2(Receiver.Receive(1, 150).empty(), "a frame before the window was shown");

    Main.show();
    const auto Frames = Receiver.Receive(4, 5000);
    QCOMPARE(Frames.size(), std::size_t(4));
    for (const TReceivedPacket& Frame : Frames)
        QCOMPARE(Frame.Bytes.size(), std::size_t(638));

    Main.close();
    // Frames sent before the stop may still wait in the socket; the stream's
    // three terminations are the last of it, and nothing more goes out.
    const uint64_t Sent = Main.Engine->Counters().Datagrams;
    const std::vector<TReceivedPacket> Rest = Receiver.Receive(1000, 300);
    // Example: with 5 packets left and 3 termination packets, indices 2 to 4 must be terminated
    // and 0 and 1 must not.
    QVERIFY(Rest.size() >= std::size_t(TOutputEngine::TerminationPackets));
    for (std::size_t i = 0; i < Rest.size(); ++i)
        QCOMPARE(Rest[i].Terminated(),
                 i >= Rest.size() - std::size_t(TOutputEngine::TerminationPackets));
    // The datagram counter, read right after close, must not have grown while the receiver waited.
    QCOMPARE(Main.Engine->Counters().Datagrams, Sent);
}

void TLifecycleTest::streamKeptAlive_data() {
    QTest::addColumn<bool>("Repeat");
    QTest::newRow("frame repeat off") << false;
    QTest::newRow("frame repeat on, 2000 ms") << true;
}

// The running program never leaves a receiver a second without a packet while
// frame repeat is off; with frame repeat on, only the repeat's own frames go.
void TLifecycleTest::streamKeptAlive() {
    QFETCH(bool, Repeat);
    TTempSettings Temp;
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    Temp.WriteSettings(
        QStringLiteral("<Settings><General><IP Multicast=\"0\" HostDigit1=\"127\" HostDigit2=\"0\" "
                       "HostDigit3=\"0\" HostDigit4=\"1\" Port=\"%1\"/>"
                       "<FrameRepeat Enabled=\"%2\" Delay=\"2000\"/></General></Settings>")
            .arg(Receiver.Port())
            .arg(Repeat ? -1 : 0)
            .toUtf8());
    TfmMain Main;
    Main.show(); // starts frame repeat, with a frame at once, when it is on
    // With repeat off, show() sends nothing, so one frame is sent by hand to give the receiver a
    // first packet.
    if (!Repeat)
        Main.UpdateFrame();
    const auto First = Receiver.Next(2000);
    QVERIFY(First.has_value());
    // The window is measured from the first packet's arrival, and Next polls in 50 ms steps until
    // 4 s have passed.
    const auto End = First->Arrival + std::chrono::seconds(4);
    std::vector<TReceivedPacket> Packets{*First};
    while (std::chrono::steady_clock::now() < End)
        if (auto Packet = Receiver.Next(50))
            Packets.push_back(std::move(*Packet));
    Main.close();

    double LargestMs = 0;
    for (std::size_t i = 1; i < Packets.size(); ++i) {
        LargestMs = std::max(LargestMs, std::chrono::duration<double, std::milli>(
                                            Packets[i].Arrival - Packets[i - 1].Arrival)
                                            .count());
        // The sequence byte rises by one per packet, and the uint8_t cast lets 255 wrap to 0. So
        // no packet was lost or reordered.
        QCOMPARE(Packets[i].Sequence(), uint8_t(Packets[i - 1].Sequence() + 1));
    }
    if (Repeat) {
        // A frame at the start and one every 2000 ms: the repeat's own gaps.
        QVERIFY2(Packets.size() <= 3, qPrintable(QString::number(Packets.size())));
        QVERIFY(LargestMs >= 1900);
    } else {
        // Without repeat, the gaps must stay under 1100 ms, about the one-second keep-alive plus
        // slack.
        QVERIFY2(LargestMs < 1100, qPrintable(QStringLiteral("largest gap %1 ms").arg(LargestMs)));
    }
}

void TLifecycleTest::quitSignalClosesAndSaves_data() {
    QTest::addColumn<int>("Signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TLifecycleTest::quitSignalClosesAndSaves() {
    QFETCH(int, Signal);
    TTempSettings Temp;
    TQuitSignals QuitSignals;
    TfmMain Main;
    Main.show();
    QuitSignals.SetWindow(&Main);
    // The file is absent before the signal, so its presence afterwards proves the close saved.
    QVERIFY(!QFile::exists(Temp.SettingsFile()));
    std::raise(Signal);
    // QTRY_VERIFY keeps the event loop running until the window hides or the default timeout
    // passes.
    QTRY_VERIFY(!Main.isVisible());
    QCOMPARE(QuitSignals.Received(), Signal);
    QVERIFY(QFile::exists(Temp.SettingsFile()));
}

int main(int argc, char* argv[]) {
    // The argument list is extended before QApplication sees it. Count excludes the null
    // terminator appended at the end.
    std::vector<char*> Arguments(argv, argv + argc);
    // Writable char arrays, because QApplication takes char**. They and Platform must outlive
    // Application, so they live in main.
    char Switch[] = "--with-debug-log";
    Arguments.push_back(Switch);
    int Count = argc + 1;
    // One screen of 1920 x 1080 on Qt's offscreen platform, room beside the
    // main window for the channel data window.
    QTemporaryFile Screens;
    QByteArray Platform;
    char PlatformOption[] = "-platform";
    // Added only when the test already runs offscreen and the temporary file opens; otherwise the
    // platform's own screens are used.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && Screens.open()) {
        Screens.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920,
                          "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        Screens.flush();
        Platform = "offscreen:configfile=" + Screens.fileName().toLocal8Bit();
        Arguments.push_back(PlatformOption);
        Arguments.push_back(Platform.data());
        Count += 2;
    }
    Arguments.push_back(nullptr);
    QApplication Application(Count, Arguments.data());
    TLifecycleTest Test;
    // qExec gets the original argc and argv, so the appended arguments are never read as test
    // options.
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_Lifecycle.moc"
