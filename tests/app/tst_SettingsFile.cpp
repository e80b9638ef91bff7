// The settings file as the main window reads and writes it.
#include "Isolation.h"
#include "MessageBoxAnswer.h"
#include "SacnReceiver.h"
#include "TempSettings.h"
#include "app/MainForm.h"
#include "output/SendFrame.h"
#include "output/UDPClient.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "ui/UniverseData.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// Each test builds a TfmMain against a temporary settings folder, then compares the window's
// stored numbers or the file's bytes.
class TSettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTrip();
    void firstRun();
    void closeRewritesUnchangedSettings();
    void missingEntries_data();
    void missingEntries();
    void outOfRangeClamped_data();
    void outOfRangeClamped();
    void defaultsButton_data();
    void defaultsButton();
    void badXmlKeptAndStartUpGoesOn();
    void failedSaveKeepsOldFile();
};

// Returns empty when the file cannot be opened. firstRun rejects that outcome explicitly.
static QByteArray Golden() {
    QFile File(QStringLiteral(LUMORA_APP_TEST_DIR "/FirstRunSettings.xml"));
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// A missing file reads as empty, which the comparisons then fail on.
static QByteArray ReadFile(const QString& Name) {
    QFile File(Name);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// The numbers the file stores besides the window geometry, in this order:
// chase intensity, chase delay, grouping, fader start, the four host digits,
// port, universe start and end, channel start and end, frame delay, start
// code, priority, display format.
using TNumbers = QList<int>;
// Indices follow the order above. For example, index 8 is the port 5568 and indices 11 and 12 are
// channels 1 to 512.
static const TNumbers Defaults{127, 20, 0, 1, 239, 255, 0, 1, 5568, 1, 1, 1, 512, 100, 0, 100, 0};

// Must keep the same order as Defaults, SetNumbers and NumbersFile. StartUniverse and EndUniverse
// are globals, not window members.
static TNumbers StoredNumbers(const TfmMain& Main) {
    return {Main.slChaseIntensity->Position(),
            Main.slChaseDelay->Position(),
            Main.ChaseGrouping,
            Main.FaderStart,
            Main.IPHostDigit1,
            Main.IPHostDigit2,
            Main.IPHostDigit3,
            Main.IPHostDigit4,
            Main.IPPort,
            StartUniverse,
            EndUniverse,
            Main.StartChannel,
            Main.EndChannel,
            Main.FrameRepeatDelay,
            Main.SACNSender->StartCode(),
            Main.SACNSender->Priority(),
            int(Main.DisplayFormat)};
}

// Expects exactly 17 entries. Index 2 is narrowed to uint8_t, as are indices 14 and 15.
static void SetNumbers(TfmMain& Main, const TNumbers& N) {
    Main.slChaseIntensity->SetPosition(N[0]);
    Main.slChaseDelay->SetPosition(N[1]);
    Main.ChaseGrouping = uint8_t(N[2]);
    Main.FaderStart = N[3];
    Main.IPHostDigit1 = N[4];
    Main.IPHostDigit2 = N[5];
    Main.IPHostDigit3 = N[6];
    Main.IPHostDigit4 = N[7];
    Main.IPPort = N[8];
    StartUniverse = N[9];
    EndUniverse = N[10];
    Main.StartChannel = N[11];
    Main.EndChannel = N[12];
    Main.FrameRepeatDelay = N[13];
    // The lock is held to the end of the function, across both sender setters.
    const auto Lock = Main.SACNSender->LockLevels();
    Main.SACNSender->SetStartCode(uint8_t(N[14]));
    Main.SACNSender->SetPriority(uint8_t(N[15]));
    Main.DisplayFormat = TDisplayFormat(N[16]);
}

// A settings file holding N, in multicast so that no unicast host is targeted.
static QByteArray NumbersFile(const TNumbers& N) {
    QString Text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Settings>"
        "<Chaser><Intensity>%1</Intensity><Delay>%2</Delay><Grouping>%3</Grouping></Chaser>"
        "<Faders><Start>%4</Start></Faders>"
        "<General><IP Multicast=\"-1\" HostDigit1=\"%5\" HostDigit2=\"%6\" HostDigit3=\"%7\" "
        "HostDigit4=\"%8\" "
        "Port=\"%9\"/><Universe Start=\"%10\" End=\"%11\"/><Channel Start=\"%12\" End=\"%13\"/>"
        "<FrameRepeat Enabled=\"0\" "
        "Delay=\"%14\"/><StartCode>%15</StartCode><Priority>%16</Priority>"
        "<DisplayFormat>%17</DisplayFormat></General></Settings>");
    // Each arg() fills the lowest-numbered placeholder left, so the loop fills %1 to %17 in order,
    // and %10 to %17 are never read as %1 followed by a digit.
    for (int Value : N)
        Text = Text.arg(Value);
    return Text.toUtf8();
}

void TSettingsFileTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TSettingsFileTest::roundTrip() {
    TTempSettings Temp;
    TfmMain Main;
    // Values differ from the defaults and from the overwrite at the next SetNumbers, so every
    // field must really come back from the file.
    const TNumbers Stored{200, 55,  17, 480, 127,  0,   0,   9, 6000,
                          100, 111, 7,  300, 1500, 221, 150, 2};
    SetNumbers(Main, Stored);
    UseMulticast = false;
    Main.FrameRepeatEnabled = true;
    *MainFormPos = TFormPos{-5, 37, 0, false};
    *UniverseDataFormPos = TFormPos{11, 22, 333, true};
    QString Error;
    QVERIFY2(Main.SaveSettings(&Error), qPrintable(Error));

    SetNumbers(Main, TNumbers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1});
    UseMulticast = true;
    Main.FrameRepeatEnabled = false;
    *MainFormPos = TFormPos{};
    *UniverseDataFormPos = TFormPos{};
    QVERIFY(Main.LoadSettings());

    QCOMPARE(StoredNumbers(Main), Stored);
    QCOMPARE(bool(UseMulticast), false);
    QCOMPARE(Main.FrameRepeatEnabled, true);
    QCOMPARE(MainFormPos->Top, -5);
    QCOMPARE(MainFormPos->Left, 37);
    QCOMPARE(UniverseDataFormPos->Top, 11);
    QCOMPARE(UniverseDataFormPos->Left, 22);
    QCOMPARE(UniverseDataFormPos->Height, 333);
    QCOMPARE(UniverseDataFormPos->Open, true);
}

// The folders appear at start-up; the file, byte for byte, at the first close.
void TSettingsFileTest::firstRun() {
    TTempSettings Temp;
    // The folder does not exist until the window is constructed.
    QVERIFY(!QDir(Temp.SettingsFolder()).exists());
    TfmMain Main;
    QVERIFY(QDir(Temp.Root() + QStringLiteral("/Quillomar")).exists());
    QVERIFY(QDir(Temp.SettingsFolder()).exists());
    QCOMPARE(Main.SettingsFileName, Temp.SettingsFile());
    QVERIFY(!QFile::exists(Temp.SettingsFile()));
    // With no file, the main window starts at (0, 0) with every number at its default.
    QCOMPARE(Main.pos(), QPoint(0, 0));
    QCOMPARE(StoredNumbers(Main), Defaults);

    Main.show();
    QVERIFY(!fmUniverseData->isVisible());
    Main.close();
    const QByteArray Expected = Golden();
    QVERIFY(!Expected.isEmpty());
    QCOMPARE(Temp.ReadSettings(), Expected);
}

// Nothing changed: the close still writes, in the program's own layout.
void TSettingsFileTest::closeRewritesUnchangedSettings() {
    TTempSettings Temp;
    QByteArray HandEdited = Golden();
    // Line endings are turned to LF, and a comment and an unknown element are added. The close
    // must still write exactly the golden bytes, dropping both.
    HandEdited.replace("\r\n", "\n");
    HandEdited.replace("<Faders>", "<!-- kept by hand --><Unknown Value=\"1\"/><Faders>");
    Temp.WriteSettings(HandEdited);
    {
        TfmMain Main;
        Main.show();
        Main.close();
    }
    QCOMPARE(Temp.ReadSettings(), Golden());
}

void TSettingsFileTest::missingEntries_data() {
    QTest::addColumn<QByteArray>("Content");
    QTest::addColumn<TNumbers>("Expected");
    // An empty Chaser element gives grouping 2, while a missing one keeps the default 0.
    TNumbers ChaserEmpty = Defaults;
    ChaserEmpty[2] = 2;
    QTest::newRow("Chaser empty") << QByteArray("<Settings><Chaser/></Settings>") << ChaserEmpty;
    QTest::newRow("Chaser missing") << QByteArray("<Settings><Faders/></Settings>") << Defaults;
    TNumbers Host = Defaults;
    Host[4] = 127;
    Host[5] = 1;
    Host[7] = 1;
    // A port of "fast" is not a number, so the default 5568 stays. The missing HostDigit3 keeps
    // its default 0.
    QTest::newRow("Port text, HostDigit3 missing")
        << QByteArray("<Settings><General><IP Multicast=\"-1\" HostDigit1=\"127\" HostDigit2=\"1\" "
                      "HostDigit4=\"1\" Port=\"fast\"/></General></Settings>")
        << Host;
    TNumbers Renamed = Defaults;
    Renamed[3] = 40;
    Renamed[15] = 7;
    // The renamed root is still read. Of the two Priority elements, the first (7) is used.
    QTest::newRow("document element renamed")
        << QByteArray("<Config><Faders><Start>40</Start></Faders><General><Priority>7</Priority>"
                      "<Priority>9</Priority></General></Config>")
        << Renamed;
}

void TSettingsFileTest::missingEntries() {
    QFETCH(QByteArray, Content);
    QFETCH(TNumbers, Expected);
    TTempSettings Temp;
    Temp.WriteSettings(Content);
    TfmMain Main;
    QCOMPARE(StoredNumbers(Main), Expected);
    // The grouping combo box must show the same index as the stored grouping.
    QCOMPARE(Main.edChaseGrouping->ItemIndex(), Expected[2]);
}

void TSettingsFileTest::outOfRangeClamped_data() {
    QTest::addColumn<TNumbers>("Stored");
    QTest::addColumn<TNumbers>("Expected");
    // Examples: intensity 300 to 255, chase delay 999 to 200, port 70000 to 65535, universe 64000
    // to 63999, frame delay 5000 to 2000, priority 250 to 200, display format 7 to 2.
    QTest::newRow("above") << TNumbers{300,   999,   40,  600, 256,  300, 1000, 999, 70000,
                                       64000, 70000, 600, 513, 5000, 300, 250,  7}
                           << TNumbers{255,   200,   18,  501, 255,  255, 255, 255, 65535,
                                       63999, 63999, 512, 512, 2000, 255, 200, 2};
    // Examples: chase delay 0 to 2, fader start 0 to 1, universes 0 and -3 to 1, frame delay 1 to
    // 30.
    QTest::newRow("below") << TNumbers{-5, 0,  -1, 0,  -1, -1, -1, -1, -1,
                                       0,  -3, 0,  -1, 1,  -1, -1, -1}
                           << TNumbers{0, 2, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 30, 0, 0, 0};
    // A start universe of 900 above an end of 3 is kept as stored, not swapped; channels 40 to 2
    // likewise.
    QTest::newRow("universe range kept in its order")
        << TNumbers{9, 3, 1, 12, 10, 0, 0, 1, 0, 900, 3, 40, 2, 30, 0, 200, 1}
        << TNumbers{9, 3, 1, 12, 10, 0, 0, 1, 0, 900, 3, 40, 2, 30, 0, 200, 1};
}

void TSettingsFileTest::outOfRangeClamped() {
    QFETCH(TNumbers, Stored);
    QFETCH(TNumbers, Expected);
    TTempSettings Temp;
    Temp.WriteSettings(NumbersFile(Stored));
    TfmMain Main;
    QCOMPARE(StoredNumbers(Main), Expected);
}

// What the operator sees of the output settings.
static QStringList OutputControls(const TfmMain& Main) {
    // Lists the action caption, the mode, each host digit with its enabled state, five edit values
    // and the repeat flag.
    QStringList Shown{Main.actActive->Caption(), Main.cbMulticast->Checked()
                                                     ? QStringLiteral("multicast")
                                                     : QStringLiteral("unicast")};
    for (const TSpinEdit* Digit :
         {Main.edIPDigit1, Main.edIPDigit2, Main.edIPDigit3, Main.edIPDigit4})
        Shown << QStringLiteral("%1 %2").arg(Digit->Value()).arg(Digit->isEnabled() ? "on" : "off");
    for (const TSpinEdit* Edit : {Main.edIPPort, Main.edStartUniverse, Main.edEndUniverse,
                                  Main.edStartChannel, Main.edEndChannel})
        Shown << QString::number(Edit->Value());
    Shown << (Main.FrameRepeatEnabled ? QStringLiteral("repeat") : QStringLiteral("no repeat"));
    return Shown;
}

void TSettingsFileTest::defaultsButton_data() {
    QTest::addColumn<QMessageBox::StandardButton>("Answer");
    QTest::newRow("Yes") << QMessageBox::Yes;
    QTest::newRow("No") << QMessageBox::No;
}

void TSettingsFileTest::defaultsButton() {
    QFETCH(QMessageBox::StandardButton, Answer);
    TTempSettings Temp;
    TSacnReceiver Receiver;
    const QByteArray Content =
        QStringLiteral("<Settings><General><IP Multicast=\"0\" HostDigit1=\"127\" "
                       "HostDigit2=\"0\" HostDigit3=\"0\" HostDigit4=\"1\" Port=\"%1\"/>"
                       "<Universe Start=\"5\" End=\"8\"/><Channel Start=\"10\" End=\"20\"/>"
                       "<FrameRepeat Enabled=\"-1\" Delay=\"500\"/></General></Settings>")
            .arg(Receiver.Port())
            .toUtf8();
    Temp.WriteSettings(Content);
    TfmMain Main;
    Main.show();
    const QStringList Before = OutputControls(Main);
    // The caption reads "Close" here, before the defaults dialog is answered.
    QCOMPARE(Before.first(), QStringLiteral("Close"));

    // While alive, it answers each message box with Answer and records its texts, buttons and
    // icon.
    TMessageBoxAnswer Answering(Answer);
    Main.btLoadDefaults->click();
    QCOMPARE(Answering.Texts, QStringList{QStringLiteral(
                                  "This will reset all settings to their defaults.  Proceed?")});
    QCOMPARE(Answering.Buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(Answering.Icon, QMessageBox::Warning);

    const QStringList Reset{
        QStringLiteral("Open"),    QStringLiteral("multicast"), QStringLiteral("239 off"),
        QStringLiteral("255 off"), QStringLiteral("0 off"),     QStringLiteral("1 off"),
        QStringLiteral("5568"),    QStringLiteral("1"),         QStringLiteral("1"),
        QStringLiteral("1"),       QStringLiteral("512"),       QStringLiteral("no repeat")};
    // Yes must reset every shown control to the Reset list. No must leave everything as it was.
    QCOMPARE(OutputControls(Main), Answer == QMessageBox::Yes ? Reset : Before);
    // The file waits for the close.
    QCOMPARE(Temp.ReadSettings(), Content);
}

void TSettingsFileTest::badXmlKeptAndStartUpGoesOn() {
    TTempSettings Temp;
    const QByteArray Content(
        "<?xml version=\"1.0\"?>\r\n<Settings>\r\n  <Faders><Start>40</Start>\r\n</Settings>\r\n");
    Temp.WriteSettings(Content);
    // The unreadable file is kept under this name.
    const QString BadName = Temp.SettingsFile() + QStringLiteral(".bad");
    TMessageBoxAnswer Answering(QMessageBox::Ok);
    TfmMain Main;
    QCOMPARE(Answering.Texts.size(), 1);
    QVERIFY2(Answering.Texts[0].contains(QStringLiteral("(line 4, column ")),
             qPrintable(Answering.Texts[0]));
    QVERIFY(Answering.Texts[0].contains(QDir::toNativeSeparators(BadName)));
    QCOMPARE(StoredNumbers(Main), Defaults);
    // Start-up went on despite the error: the UDP client is active and the send thread exists.
    QVERIFY(UDPClient->Active());
    QVERIFY(SendFrameThread != nullptr);
    QCOMPARE(ReadFile(BadName), Content);

    Main.show();
    Main.close();
    QDomDocument Saved;
    // After close the new file is well-formed, and the .bad copy is still unchanged.
    QVERIFY(Saved.setContent(Temp.ReadSettings()));
    QCOMPARE(ReadFile(BadName), Content);
}

#ifdef Q_OS_LINUX
// A file size limit makes every write fail, as a full disk would.
class TFileSizeLimit {
public:
    // Saves the old limit and SIGXFSZ handler. Ignoring SIGXFSZ makes an oversize write fail
    // instead of ending the process.
    explicit TFileSizeLimit(rlim_t Limit) {
        getrlimit(RLIMIT_FSIZE, &fOld);
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit New = fOld;
        New.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &New);
    }
    // Restores the limit before the handler, undoing the constructor's steps.
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }

private:
    rlimit fOld{};
    void (*fOldHandler)(int);
};
#endif

void TSettingsFileTest::failedSaveKeepsOldFile() {
#ifndef Q_OS_LINUX
    QSKIP("needs a file size limit");
#else
    TTempSettings Temp;
    const QByteArray Old = Golden();
    Temp.WriteSettings(Old);
    TfmMain Main;
    Main.show();
    Main.FaderStart = 40;
    {
        // 16 bytes is far below the file's size, so the save fails. The error must name the file's
        // path.
        const TFileSizeLimit Limit(16);
        QString Error;
        QVERIFY(!Main.SaveSettings(&Error));
        QVERIFY2(Error.contains(QDir::toNativeSeparators(Temp.SettingsFile())), qPrintable(Error));

        TMessageBoxAnswer Answering(QMessageBox::Ok);
        // The close saves again, fails the same way, and shows that error once with a critical
        // icon.
        Main.close();
        QCOMPARE(Answering.Texts, QStringList{Error});
        QCOMPARE(Answering.Icon, QMessageBox::Critical);
    }
    // The old file keeps its bytes, and Settings.xml is the only file left in the folder.
    QCOMPARE(Temp.ReadSettings(), Old);
    QCOMPARE(QDir(Temp.SettingsFolder()).entryList(QDir::Files),
             QStringList{QStringLiteral("Settings.xml")});
#endif
}

QTEST_MAIN(TSettingsFileTest)
#include "tst_SettingsFile.moc"
