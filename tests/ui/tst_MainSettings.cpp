// The settings file as the main window reads and writes it.
#include "Isolation.h"
#include "MessageBoxAnswer.h"
#include "SacnReceiver.h"
#include "TempSettings.h"
#include "output/OutputEngine.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "settings/SettingsFile.h"
#include "ui/MainForm.h"
#include "ui/UniverseData.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

// Qt Test runs each private slot below as one test, in declaration order; a slot ending in _data
// fills a table with QTest::newRow, and the slot of the same name without the suffix runs once per
// row, reading the columns with QFETCH. Every test that builds a TfmMain first creates a
// TTempSettings, and the file written with its WriteSettings is the one the window reads when it
// is constructed.
class TMainSettingsTest : public QObject {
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
    void defaultsSentAtOnce();
    void outputRunningStored_data();
    void outputRunningStored();
    void badXmlKeptAndStartUpGoesOn();
    void failedSaveKeepsOldFile();
    void storedRanges_data();
    void storedRanges();
    void storedRangesOnTheWire();
    void eachInstallationItsOwnCID();
    void cidKeptAcrossRunsAndDefaults();
    void storedCID_data();
    void storedCID();
    void sourceNameAndInterface_data();
    void sourceNameAndInterface();
    void defaultsResetNameAndInterfaceKeepCID();
    void limits_data();
    void limits();
    void unreadableFileSetAside_data();
    void unreadableFileSetAside();
    void takenBadNames();
    void fileThatCannotBeSetAsideIsNotOverwritten();
    void saveWhenTheFolderWentAway();
    void linkedSettingsFile_data();
    void linkedSettingsFile();
};

// Reads the file a first run is expected to write; if it cannot be opened the result is empty, so
// the tests that compare against it fail at their comparison.
static QByteArray Golden() {
    QFile File(QStringLiteral(LUMORA_UI_TEST_DIR "/FirstRunSettings.xml"));
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// The CID the golden file holds.
static const QByteArray GoldenCID("5f0c2a8e-3b7d-4e91-a6c4-0d8b1f27e953");

// The golden file as written by a run whose CID is Cid.
static QByteArray GoldenWithCID(const TACNCID& Cid) {
    // Golden holds one fixed CID while every fresh run makes its own, so each occurrence of the
    // GoldenCID text is replaced by this run's CID in text form; if GoldenCID were absent the
    // replace would change nothing.
    QByteArray Expected = Golden();
    Expected.replace(GoldenCID, CIDText(Cid).toLatin1());
    return Expected;
}

// A missing or unopenable file reads as an empty array; tests use this to check that a set-aside
// copy holds exactly the old bytes.
static QByteArray ReadFile(const QString& Name) {
    QFile File(Name);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// The numbers the file stores besides the window geometry, in this order:
// chase intensity, chase delay, grouping, fader start, the four host digits,
// port, universe start and end, channel start and end, frame delay, start
// code, priority, display format.
using TNumbers = QList<int>;
static const TNumbers Defaults{127, 20, 0, 1, 239, 255, 0, 1, 5568, 1, 1, 1, 512, 100, 0, 100, 0};

// Reads the same seventeen values in the same order, the two sliders through their positions and
// start code and priority from the output engine, so one QCOMPARE against a TNumbers checks every
// stored number and reports the first index that differs.
static TNumbers StoredNumbers(const TfmMain& Main) {
    return {Main.slChaseIntensity->Position(),
            Main.slChaseDelay->Position(),
            Main.ChaseGrouping,
            Main.FaderStart,
            Main.IPHostDigits[0],
            Main.IPHostDigits[1],
            Main.IPHostDigits[2],
            Main.IPHostDigits[3],
            Main.IPPort,
            Main.StartUniverse,
            Main.EndUniverse,
            Main.StartChannel,
            Main.EndChannel,
            Main.FrameRepeatDelay,
            Main.Engine->StartCode(),
            Main.Engine->Priority(),
            int(Main.DisplayFormat)};
}

// The inverse of StoredNumbers, writing the fields directly rather than through the edit controls;
// grouping, start code and priority are narrowed to uint8_t, so the lists passed here keep those
// three within 0 to 255.
static void SetNumbers(TfmMain& Main, const TNumbers& N) {
    Main.slChaseIntensity->SetPosition(N[0]);
    Main.slChaseDelay->SetPosition(N[1]);
    Main.ChaseGrouping = uint8_t(N[2]);
    Main.FaderStart = N[3];
    Main.IPHostDigits[0] = N[4];
    Main.IPHostDigits[1] = N[5];
    Main.IPHostDigits[2] = N[6];
    Main.IPHostDigits[3] = N[7];
    Main.IPPort = N[8];
    Main.StartUniverse = N[9];
    Main.EndUniverse = N[10];
    Main.StartChannel = N[11];
    Main.EndChannel = N[12];
    Main.FrameRepeatDelay = N[13];
    Main.Engine->SetStartCode(uint8_t(N[14]));
    Main.Engine->SetPriority(uint8_t(N[15]));
    Main.DisplayFormat = TDisplayFormat(N[16]);
}

// A settings file holding N, in multicast so that no unicast host is targeted.
static QByteArray NumbersFile(const TNumbers& N) {
    // Booleans are stored as -1 for true and 0 for false, as Running="-1" loading as running shows
    // below; Multicast="-1" sends to the group, so the four host digits name no unicast
    // destination.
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
    // Each arg call fills the lowest-numbered marker still present, and Qt reads %10 to %17 as
    // two-digit markers, so seventeen calls put N[0] into %1 through N[16] into %17.
    for (int Value : N)
        Text = Text.arg(Value);
    return Text.toUtf8();
}

void TMainSettingsTest::initTestCase() {
    // Runs once before all tests; several tests send real packets to receivers on this host, and
    // the whole run first passes through this check.
    REQUIRE_ISOLATED_NETWORK();
}

// Saves one set of values, overwrites every one of them in memory, then loads: getting the saved
// values back proves each is both written and read.
void TMainSettingsTest::roundTrip() {
    TTempSettings Temp;
    TfmMain Main;
    const TNumbers Stored{200, 55,  17, 480, 127,  0,   0,   9, 6000,
                          100, 111, 7,  300, 1500, 221, 150, 2};
    SetNumbers(Main, Stored);
    // Unicast and frame repeat are the opposites of their defaults for the same reason.
    Main.UseMulticast = false;
    Main.FrameRepeatEnabled = true;
    *MainFormPos = TFormPos{-5, 37, 0, false};
    *UniverseDataFormPos = TFormPos{11, 22, 333, true};
    *TimingFormPos = TFormPos{44, 55, 266, true, 610};
    QString Error;
    // SaveSettings reports success by its result and puts the reason for a failure into Error,
    // which QVERIFY2 prints.
    QVERIFY2(Main.SaveSettings(&Error), qPrintable(Error));

    // Each value differs from the saved one, so a field the load skips keeps a wrong value and the
    // comparison fails.
    SetNumbers(Main, TNumbers{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1});
    Main.UseMulticast = true;
    Main.FrameRepeatEnabled = false;
    *MainFormPos = TFormPos{};
    *UniverseDataFormPos = TFormPos{};
    *TimingFormPos = TFormPos{};
    QVERIFY(Main.LoadSettings());

    QCOMPARE(StoredNumbers(Main), Stored);
    QCOMPARE(Main.UseMulticast, false);
    QCOMPARE(Main.FrameRepeatEnabled, true);
    // A negative top survives the round trip; for the main window only Top and Left are checked,
    // and the timing window's fifth TFormPos value comes back as Width, its third as Height.
    QCOMPARE(MainFormPos->Top, -5);
    QCOMPARE(MainFormPos->Left, 37);
    QCOMPARE(UniverseDataFormPos->Top, 11);
    QCOMPARE(UniverseDataFormPos->Left, 22);
    QCOMPARE(UniverseDataFormPos->Height, 333);
    QCOMPARE(UniverseDataFormPos->Open, true);
    QCOMPARE(TimingFormPos->Top, 44);
    QCOMPARE(TimingFormPos->Left, 55);
    QCOMPARE(TimingFormPos->Width, 610);
    QCOMPARE(TimingFormPos->Height, 266);
    QCOMPARE(TimingFormPos->Open, true);
}

// The folders appear at start-up; the file, byte for byte, at the first close.
void TMainSettingsTest::firstRun() {
    // Temp's settings folder does not exist yet; constructing the window creates it and its parent
    // but writes no file, and every number and the position take their defaults.
    TTempSettings Temp;
    QVERIFY(!QDir(Temp.SettingsFolder()).exists());
    TfmMain Main;
    QVERIFY(QDir(Temp.Root() + QStringLiteral("/Quillomar")).exists());
    QVERIFY(QDir(Temp.SettingsFolder()).exists());
    QCOMPARE(Main.SettingsFileName, Temp.SettingsFile());
    QVERIFY(!QFile::exists(Temp.SettingsFile()));
    QCOMPARE(Main.pos(), QPoint(0, 0));
    QCOMPARE(StoredNumbers(Main), Defaults);

    // The first run makes the source's CID: a random UUID, version 4.
    const QUuid Cid = QUuid::fromString(CIDText(Main.Engine->CID()));
    // QUuid::Random is version 4 and DCE is the RFC 4122 variant, so the CID is a standard random
    // UUID.
    QCOMPARE(Cid.version(), QUuid::Random);
    QCOMPARE(Cid.variant(), QUuid::DCE);

    Main.show();
    QVERIFY(!fmUniverseData->isVisible());
    Main.close();
    // Closing the window is what writes the file; the expected bytes are the golden file with this
    // run's CID in place of GoldenCID.
    const QByteArray Expected = GoldenWithCID(Main.Engine->CID());
    // Proves the replacement took place, so a mismatch below is about the layout and not about a
    // CID the golden text lacked.
    QVERIFY(Expected.contains(Cid.toString(QUuid::WithoutBraces).toLatin1()));
    QCOMPARE(Temp.ReadSettings(), Expected);
}

// Nothing changed: the close still writes, in the program's own layout.
void TMainSettingsTest::closeRewritesUnchangedSettings() {
    TTempSettings Temp;
    // Starts from the golden file with CR LF turned into LF, plus a comment and an unknown
    // element; after a close with nothing changed the file equals the golden bytes again, so the
    // save rebuilds the whole layout instead of keeping what it read.
    QByteArray HandEdited = Golden();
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

void TMainSettingsTest::missingEntries_data() {
    QTest::addColumn<QByteArray>("Content");
    QTest::addColumn<TNumbers>("Expected");
    TNumbers ChaserEmpty = Defaults;
    // An empty Chaser element gives grouping 2 while a missing one leaves the default 0; every
    // other number keeps its default in both rows.
    ChaserEmpty[2] = 2;
    QTest::newRow("Chaser empty") << QByteArray("<Settings><Chaser/></Settings>") << ChaserEmpty;
    QTest::newRow("Chaser missing") << QByteArray("<Settings><Faders/></Settings>") << Defaults;
    TNumbers Host = Defaults;
    Host[4] = 127;
    Host[5] = 1;
    Host[7] = 1;
    // Port text that is not a number falls back to 5568 and the absent HostDigit3 keeps its
    // default 0, while the given digits are taken: host 127.1.0.1.
    QTest::newRow("Port text, HostDigit3 missing")
        << QByteArray("<Settings><General><IP Multicast=\"-1\" HostDigit1=\"127\" HostDigit2=\"1\" "
                      "HostDigit4=\"1\" Port=\"fast\"/></General></Settings>")
        << Host;
    TNumbers Renamed = Defaults;
    Renamed[3] = 40;
    Renamed[15] = 7;
    // A document element with another name is still read, and of the two Priority elements the
    // first, 7, is loaded.
    QTest::newRow("document element renamed")
        << QByteArray("<Config><Faders><Start>40</Start></Faders><General><Priority>7</Priority>"
                      "<Priority>9</Priority></General></Config>")
        << Renamed;
}

void TMainSettingsTest::missingEntries() {
    QFETCH(QByteArray, Content);
    QFETCH(TNumbers, Expected);
    TTempSettings Temp;
    Temp.WriteSettings(Content);
    TfmMain Main;
    QCOMPARE(StoredNumbers(Main), Expected);
    // The grouping list must show the same index as the loaded grouping, so the control is set
    // from the file too.
    QCOMPARE(Main.edChaseGrouping->ItemIndex(), Expected[2]);
}

void TMainSettingsTest::outOfRangeClamped_data() {
    QTest::addColumn<TNumbers>("Stored");
    QTest::addColumn<TNumbers>("Expected");
    // Each value above its top is cut to it: intensity 300 to 255, delay 999 to 200, grouping 40
    // to 18, fader start 600 to 501, digits to 255, port 70000 to 65535, universes to 63999,
    // channels to 512, frame delay 5000 to 2000, start code 255, priority 200, display format 7 to
    // 2.
    QTest::newRow("above") << TNumbers{300,   999,   40,  600, 256,  300, 1000, 999, 70000,
                                       64000, 70000, 600, 513, 5000, 300, 250,  7}
                           << TNumbers{255,   200,   18,  501, 255,  255, 255, 255, 65535,
                                       63999, 63999, 512, 512, 2000, 255, 200, 2};
    // Values below the bottom rise to it: delay 0 becomes 2, fader start 0 becomes 1, port -1
    // becomes 1, universes and channels become 1, frame delay 1 becomes 30, and the rest become 0.
    QTest::newRow("below") << TNumbers{-5, 0,  -1, 0,  -1, -1, -1, -1, -1,
                                       0,  -3, 0,  -1, 1,  -1, -1, -1}
                           << TNumbers{0, 2, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 30, 0, 0, 0};
    // Port 0 is no destination: the lowest port is 1.
    QTest::newRow("ranges out of order: End follows Start")
        << TNumbers{9, 3, 1, 12, 10, 0, 0, 1, 0, 900, 3, 40, 2, 30, 0, 200, 1}
        << TNumbers{9, 3, 1, 12, 10, 0, 0, 1, 1, 900, 900, 40, 40, 30, 0, 200, 1};
}

// Only the constructor reads the file here; the out-of-order row shows an end below its start
// raised to the start, universe end 3 to 900 and channel end 2 to 40, with its other values
// unchanged.
void TMainSettingsTest::outOfRangeClamped() {
    QFETCH(TNumbers, Stored);
    QFETCH(TNumbers, Expected);
    TTempSettings Temp;
    Temp.WriteSettings(NumbersFile(Stored));
    TfmMain Main;
    QCOMPARE(StoredNumbers(Main), Expected);
}

// What the operator sees of the output settings.
static QStringList OutputControls(const TfmMain& Main) {
    // Lists in a fixed order the caption of actActive, the output mode, each host digit with
    // whether its editor is enabled, the port and range editors and the frame repeat flag, so
    // whole screens compare as one string list.
    QStringList Shown{Main.actActive->Caption(), Main.cbMulticast->Checked()
                                                     ? QStringLiteral("multicast")
                                                     : QStringLiteral("unicast")};
    // The enabled state is part of each entry because multicast turns the digit editors off, as
    // the reset list's "239 off" entries expect.
    for (const TSpinEdit* Digit :
         {Main.edIPDigit1, Main.edIPDigit2, Main.edIPDigit3, Main.edIPDigit4})
        Shown << QStringLiteral("%1 %2").arg(Digit->Value()).arg(Digit->isEnabled() ? "on" : "off");
    for (const TSpinEdit* Edit : {Main.edIPPort, Main.edStartUniverse, Main.edEndUniverse,
                                  Main.edStartChannel, Main.edEndChannel})
        Shown << QString::number(Edit->Value());
    Shown << (Main.FrameRepeatEnabled ? QStringLiteral("repeat") : QStringLiteral("no repeat"));
    return Shown;
}

void TMainSettingsTest::defaultsButton_data() {
    QTest::addColumn<QMessageBox::StandardButton>("Answer");
    QTest::newRow("Yes") << QMessageBox::Yes;
    QTest::newRow("No") << QMessageBox::No;
}

// Clicks Defaults and answers Yes or No; Yes must reset the output controls, No must leave them as
// they were, and neither writes the file before the close.
void TMainSettingsTest::defaultsButton() {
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
    // After show the output is open, so the action offers "Close"; after a Yes it offers "Open".
    QCOMPARE(Before.first(), QStringLiteral("Close"));

    // Answering answers the message box the click raises with Answer and records its text, buttons
    // and icon.
    TMessageBoxAnswer Answering(Answer);
    Main.btLoadDefaults->click();
    // The question names what goes, the network choices among it.
    QCOMPARE(Answering.Texts.size(), 1);
    for (const char* Named : {"universe and channel ranges", "frame repeat", "network interface",
                              "source name", "Proceed?"})
        QVERIFY2(Answering.Texts[0].contains(QLatin1String(Named)), Named);
    QCOMPARE(Answering.Buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(Answering.Icon, QMessageBox::Warning);

    const QStringList Reset{
        QStringLiteral("Open"),    QStringLiteral("multicast"), QStringLiteral("239 off"),
        QStringLiteral("255 off"), QStringLiteral("0 off"),     QStringLiteral("1 off"),
        QStringLiteral("5568"),    QStringLiteral("1"),         QStringLiteral("1"),
        QStringLiteral("1"),       QStringLiteral("512"),       QStringLiteral("no repeat")};
    // Yes must give exactly the reset list, No the list taken before the click.
    QCOMPARE(OutputControls(Main), Answer == QMessageBox::Yes ? Reset : Before);
    // The file waits for the close.
    QCOMPARE(Temp.ReadSettings(), Content);
}

// The reset start code and priority reach receivers with "Defaults" itself,
// not with the next level change.
void TMainSettingsTest::defaultsSentAtOnce() {
    TTempSettings Temp;
    // "Defaults" sends to the group of universe 1 on the default port.
    TSacnReceiver Receiver(5568);
    // The receiver joins the multicast group the default host digits name, on the default port.
    QVERIFY(Receiver.JoinGroup("239.255.0.1"));
    // Only start code and priority are stored, so the rest of the output runs on defaults from
    // start-up on.
    Temp.WriteSettings("<Settings><General><StartCode>204</StartCode><Priority>150</Priority>"
                       "</General></Settings>");
    TfmMain Main;
    Main.show();
    QCOMPARE(int(Main.Engine->StartCode()), 204);
    // Drain discards what start-up sent, so the next packet is one the Defaults click caused; it
    // must carry start code 0 and priority 100, the values of Defaults[14] and [15].
    Receiver.Drain(100);

    TMessageBoxAnswer Answering(QMessageBox::Yes);
    Main.btLoadDefaults->click();
    const auto Packet = Receiver.Next(1000);
    QVERIFY(Packet.has_value());
    QCOMPARE(int(Packet->StartCode()), 0);
    QCOMPARE(int(Packet->Priority()), 100);
}

void TMainSettingsTest::outputRunningStored_data() {
    // Without the element output runs, as the first row expects.
    QTest::addColumn<QByteArray>("Output"); // the element, or none
    QTest::addColumn<bool>("Running");
    QTest::newRow("earlier version: none") << QByteArray() << true;
    QTest::newRow("running") << QByteArray("<Output Running=\"-1\"/>") << true;
    QTest::newRow("stopped") << QByteArray("<Output Running=\"0\"/>") << false;
}

// Output starts as it was left: running output sends the window's levels as
// soon as it is up, without a change; stopped output sends nothing, frame
// repeat or not, until started. The close stores the state.
void TMainSettingsTest::outputRunningStored() {
    QFETCH(QByteArray, Output);
    QFETCH(bool, Running);
    TTempSettings Temp;
    TSacnReceiver Receiver;
    // Frame repeat is on only in the stopped row: there it shows that stopped output stays silent
    // even with repeat, and in the running row the packet must come from start-up itself, not from
    // a repeat.
    Temp.WriteSettings(QStringLiteral("<Settings><General><IP Multicast=\"0\" HostDigit1=\"127\" "
                                      "HostDigit2=\"0\" HostDigit3=\"0\" HostDigit4=\"1\" "
                                      "Port=\"%1\"/><FrameRepeat Enabled=\"%2\" Delay=\"50\"/>%3"
                                      "</General></Settings>")
                           .arg(Receiver.Port())
                           .arg(Running ? 0 : -1)
                           .arg(QString::fromLatin1(Output))
                           .toUtf8());
    {
        TfmMain Main;
        QCOMPARE(Main.OutputRunning, Running);
        Main.show();
        if (Running) {
            QVERIFY(Receiver.Next(1000).has_value());
        } else {
            // No packet may arrive within 1200 ms; starting must then send one, and the second
            // Execute stops output again before the common toggle.
            QVERIFY(Receiver.Receive(1, 1200).empty());
            QCOMPARE(Main.actOutput->Caption(), QStringLiteral("Start"));
            Main.actOutput->Execute();
            QVERIFY(Receiver.Next(1000).has_value());
            Main.actOutput->Execute();
        }
        // One more toggle: a window that started running ends stopped, one that started stopped
        // ends running, so the saved element is the opposite of the loaded state and cannot be a
        // leftover.
        Main.actOutput->Execute();
        Main.close();
    }
    QVERIFY(Temp.ReadSettings().contains(Running ? QByteArray("<Output Running=\"0\"/>")
                                                 : QByteArray("<Output Running=\"-1\"/>")));
}

void TMainSettingsTest::badXmlKeptAndStartUpGoesOn() {
    TTempSettings Temp;
    const QByteArray Content(
        "<?xml version=\"1.0\"?>\r\n<Settings>\r\n  <Faders><Start>40</Start>\r\n</Settings>\r\n");
    Temp.WriteSettings(Content);
    const QString BadName = Temp.SettingsFile() + QStringLiteral(".bad");
    TMessageBoxAnswer Answering(QMessageBox::Ok);
    TfmMain Main;
    QCOMPARE(Answering.Texts.size(), 1);
    QVERIFY2(Answering.Texts[0].contains(QStringLiteral("(line 4, column ")),
             qPrintable(Answering.Texts[0]));
    // The message names the .bad copy in the platform's separators.
    QVERIFY(Answering.Texts[0].contains(QDir::toNativeSeparators(BadName)));
    QCOMPARE(StoredNumbers(Main), Defaults);
    // Output still starts, on defaults, despite the unreadable file.
    QVERIFY(Main.Engine->Endpoint().Active);
    // The unreadable content is kept byte for byte under the .bad name.
    QCOMPARE(ReadFile(BadName), Content);

    Main.show();
    Main.close();
    // The close writes a new file that parses, and the set-aside copy stays as it was.
    QDomDocument Saved;
    QVERIFY(Saved.setContent(Temp.ReadSettings()));
    QCOMPARE(ReadFile(BadName), Content);
}

#ifdef Q_OS_LINUX
// A file size limit makes every write fail, as a full disk would.
class TFileSizeLimit {
public:
    // Saves the current limit and ignores SIGXFSZ: a write past RLIMIT_FSIZE raises that signal,
    // whose default action ends the process, and with it ignored the write fails with EFBIG
    // instead. Only the soft limit changes.
    explicit TFileSizeLimit(rlim_t Limit) {
        getrlimit(RLIMIT_FSIZE, &fOld);
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit New = fOld;
        New.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &New);
    }
    // Restores the limit and the handler, so the limit holds only while the object lives.
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }

private:
    // The limit in force before, put back by the destructor.
    rlimit fOld{};
    // The SIGXFSZ handler std::signal returned, put back by the destructor.
    void (*fOldHandler)(int);
};
#endif

void TMainSettingsTest::failedSaveKeepsOldFile() {
#ifndef Q_OS_LINUX
    QSKIP("needs a file size limit");
#else
    TTempSettings Temp;
    // A valid existing file that must survive the failed save.
    const QByteArray Old = Golden();
    Temp.WriteSettings(Old);
    TfmMain Main;
    Main.show();
    // A changed value, so a save that got through would alter the file.
    Main.FaderStart = 40;
    {
        // While Limit lives no file may grow past 16 bytes; both the direct save and the close run
        // under it.
        const TFileSizeLimit Limit(16);
        QString Error;
        QVERIFY(!Main.SaveSettings(&Error));
        QVERIFY2(Error.contains(QDir::toNativeSeparators(Temp.SettingsFile())), qPrintable(Error));

        TMessageBoxAnswer Answering(QMessageBox::Ok);
        Main.close();
        // The close shows exactly the text SaveSettings returned, as a critical message.
        QCOMPARE(Answering.Texts, QStringList{Error});
        QCOMPARE(Answering.Icon, QMessageBox::Critical);
    }
    // The old file is unchanged and the folder holds only Settings.xml, so the failed save leaves
    // no partial or temporary file beside it.
    QCOMPARE(Temp.ReadSettings(), Old);
    QCOMPARE(QDir(Temp.SettingsFolder()).entryList(QDir::Files),
             QStringList{QStringLiteral("Settings.xml")});
#endif
}

// ---- stored ranges -----------------------------------------------------------------

using TRanges = QList<int>; // start universe, end universe, start channel, end channel

static QByteArray RangesFile(const TRanges& R, uint16_t Port = 5568) {
    return QStringLiteral("<Settings><General><IP Multicast=\"0\" HostDigit1=\"127\" "
                          "HostDigit2=\"0\" HostDigit3=\"0\" HostDigit4=\"1\" Port=\"%1\"/>"
                          "<Universe Start=\"%2\" End=\"%3\"/><Channel Start=\"%4\" End=\"%5\"/>"
                          "</General></Settings>")
        .arg(Port)
        .arg(R[0])
        .arg(R[1])
        .arg(R[2])
        .arg(R[3])
        .toUtf8();
}

// Rows give stored ranges and what must load: an end below its start becomes the start, a universe
// range is cut to twelve universes from its start, universes lie in 1 to 63999 and channels in 1
// to 512.
void TMainSettingsTest::storedRanges_data() {
    QTest::addColumn<TRanges>("Stored");
    QTest::addColumn<TRanges>("Loaded");
    QTest::newRow("sane") << TRanges{5, 16, 10, 20} << TRanges{5, 16, 10, 20};
    QTest::newRow("one universe") << TRanges{7, 7, 512, 512} << TRanges{7, 7, 512, 512};
    // 1 to 63999 keeps its start and ends at 12, the twelfth universe; 5 to 17 ends at 16 the same
    // way.
    QTest::newRow("every universe") << TRanges{1, 63999, 1, 512} << TRanges{1, 12, 1, 512};
    QTest::newRow("13 universes") << TRanges{5, 17, 1, 512} << TRanges{5, 16, 1, 512};
    QTest::newRow("universes reversed") << TRanges{10, 5, 1, 512} << TRanges{10, 10, 1, 512};
    QTest::newRow("channels reversed") << TRanges{1, 1, 300, 12} << TRanges{1, 1, 300, 300};
    QTest::newRow("top universes")
        << TRanges{63995, 63999, 1, 512} << TRanges{63995, 63999, 1, 512};
    QTest::newRow("beyond the top")
        << TRanges{63990, 70000, 1, 512} << TRanges{63990, 63999, 1, 512};
    // Start 64000 drops to 63999 and end 1 then follows it up; channel start 600 drops to 512 and
    // end 0 follows it to 512.
    QTest::newRow("start beyond the top")
        << TRanges{64000, 1, 600, 0} << TRanges{63999, 63999, 512, 512};
    // Start -4 rises to 1 and end 30 is cut to 12; channel start -1 and end -9 both become 1.
    QTest::newRow("below the bottom") << TRanges{-4, 30, -1, -9} << TRanges{1, 12, 1, 1};
}

// Loaded sane, and saved back as loaded.
void TMainSettingsTest::storedRanges() {
    // Checks the loaded fields, then the editors after show, then the attributes the close saved,
    // all against the same Loaded list.
    QFETCH(TRanges, Stored);
    QFETCH(TRanges, Loaded);
    TTempSettings Temp;
    Temp.WriteSettings(RangesFile(Stored));
    {
        TfmMain Main;
        QCOMPARE(
            (TRanges{Main.StartUniverse, Main.EndUniverse, Main.StartChannel, Main.EndChannel}),
            Loaded);
        Main.show();
        QCOMPARE((TRanges{Main.edStartUniverse->Value(), Main.edEndUniverse->Value(),
                          Main.edStartChannel->Value(), Main.edEndChannel->Value()}),
                 Loaded);
        Main.close();
    }
    QDomDocument Saved;
    QVERIFY(Saved.setContent(Temp.ReadSettings()));
    // A missing element gives a null QDomElement whose attributes read empty and convert to 0, a
    // value no Loaded list holds, so it fails the comparison.
    const QDomElement General = Saved.documentElement().firstChildElement("General");
    const QDomElement Universe = General.firstChildElement("Universe");
    const QDomElement Channel = General.firstChildElement("Channel");
    QCOMPARE((TRanges{Universe.attribute("Start").toInt(), Universe.attribute("End").toInt(),
                      Channel.attribute("Start").toInt(), Channel.attribute("End").toInt()}),
             Loaded);
}

// A stored 1..63999 sends one frame of 12 universes, every packet under the
// stored CID.
void TMainSettingsTest::storedRangesOnTheWire() {
    TTempSettings Temp;
    TSacnReceiver Receiver;
    QByteArray Content = RangesFile({1, 63999, 1, 512}, Receiver.Port());
    const QString Stored = QStringLiteral("0e6d1f3a-9c2b-4d85-b7a1-33f0c9d2e4b6");
    // The CID element goes last inside Settings, after General, where saved files keep it.
    Content.replace("</Settings>", "<CID>" + Stored.toLatin1() + "</CID></Settings>");
    Temp.WriteSettings(Content);
    TfmMain Main;
    Main.show();
    QCOMPARE(CIDText(Main.Engine->CID()), Stored);
    // UpdateFrame sends one frame; the stored range is cut to universes 1 to 12, so twelve packets
    // are expected.
    Main.UpdateFrame();
    const std::vector<TReceivedPacket> Packets = Receiver.Receive(12, 2000);
    // Whatever arrives in the next 300 ms is collected too, so an extra packet or universe shows
    // up in the set.
    const std::vector<TReceivedPacket> Later = Receiver.Drain(300);
    std::set<int> Universes;
    // toRfc4122 gives the UUID's sixteen bytes in RFC 4122 order, the form compared with each
    // packet.
    const QByteArray Expected = QUuid::fromString(Stored).toRfc4122();
    for (const auto* List : {&Packets, &Later})
        for (const TReceivedPacket& Packet : *List) {
            QCOMPARE(Packet.Bytes.size(), std::size_t(638));
            Universes.insert(Packet.Universe());
            // Sixteen bytes from offset 22 are taken as the CID and compared in hex, so a mismatch
            // prints readably.
            const QByteArray Cid(reinterpret_cast<const char*>(Packet.Bytes.data()) + 22, 16);
            QCOMPARE(Cid.toHex(), Expected.toHex());
        }
    std::set<int> Twelve;
    for (int u = 1; u <= 12; ++u)
        Twelve.insert(u);
    QCOMPARE(Universes, Twelve);
    // All twelve must be among the first packets collected, not only in the drain.
    QVERIFY(Packets.size() == 12);
}

// ---- the source name and the network interface ----------------------------------

void TMainSettingsTest::sourceNameAndInterface_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Interface");
    QTest::addColumn<QString>("ReadName");
    QTest::addColumn<QString>("ReadInterface");
    QTest::newRow("plain") << QStringLiteral("Rig A") << QStringLiteral("eth1")
                           << QStringLiteral("Rig A") << QStringLiteral("eth1");
    // The name holds XML markup characters and non-ASCII letters, which the file must escape and
    // encode and read back unchanged.
    QTest::newRow("markup and non-ASCII")
        << QStringLiteral("<Bühne> & \"Saal\" \u6F14") << QStringLiteral("enp0s31f6")
        << QStringLiteral("<Bühne> & \"Saal\" \u6F14") << QStringLiteral("enp0s31f6");
    QTest::newRow("system default")
        << QStringLiteral("x") << QString() << QStringLiteral("x") << QString();
    // 21 characters of 3 bytes fill the 63 bytes; the 22nd goes.
    QTest::newRow("long name cut on a character")
        << QString(22, QChar(0x20AC)) << QStringLiteral("wlan0") << QString(21, QChar(0x20AC))
        << QStringLiteral("wlan0");
}

// Saves, spoils both values in memory, loads and checks the read values; a second save must give
// the same bytes, so reading and writing agree.
void TMainSettingsTest::sourceNameAndInterface() {
    QFETCH(QString, Name);
    QFETCH(QString, Interface);
    QFETCH(QString, ReadName);
    QFETCH(QString, ReadInterface);
    TTempSettings Temp;
    TfmMain Main;
    Main.Engine->SetSourceName(Name.toStdString());
    Main.NetworkInterface = Interface;
    QString Error;
    QVERIFY2(Main.SaveSettings(&Error), qPrintable(Error));
    const QByteArray Saved = Temp.ReadSettings();

    Main.Engine->SetSourceName("other");
    Main.NetworkInterface = QStringLiteral("other0");
    QVERIFY(Main.LoadSettings());
    QCOMPARE(QString::fromStdString(Main.Engine->SourceName()), ReadName);
    QCOMPARE(Main.NetworkInterface, ReadInterface);
    // Written again, the file is the same.
    QVERIFY2(Main.SaveSettings(&Error), qPrintable(Error));
    QCOMPARE(Temp.ReadSettings(), Saved);

    // A file of an earlier version, without either element: the default name
    // and the system's default interface.
    QByteArray Old = Saved;
    // Cuts from the SourceName line to two bytes before </General>; the next check proves both
    // elements are gone, which also needs them to be the last ones in General.
    const qsizetype From = Old.indexOf("    <SourceName>");
    const qsizetype To = Old.indexOf("</General>");
    QVERIFY(From > 0 && To > From);
    Old.remove(From, To - From - 2);
    QVERIFY(!Old.contains("Interface") && !Old.contains("SourceName"));
    Temp.WriteSettings(Old);
    // LoadDefaults runs first, so the check shows what a file without the elements yields after a
    // reset, not the "other" values set above.
    Main.LoadDefaults();
    QVERIFY(Main.LoadSettings());
    QCOMPARE(QString::fromStdString(Main.Engine->SourceName()),
             QStringLiteral("Quillomar ACN Test Sender"));
    QCOMPARE(Main.NetworkInterface, QString());
}

void TMainSettingsTest::defaultsResetNameAndInterfaceKeepCID() {
    TTempSettings Temp;
    const QString Cid = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3");
    // The loopback interface is there on every machine, so start-up tells nothing.
    Temp.WriteSettings(QStringLiteral("<Settings><General><SourceName>Rig B</SourceName>"
                                      "<Interface>lo</Interface></General><CID>%1</CID></Settings>")
                           .arg(Cid)
                           .toUtf8());
    TfmMain Main;
    Main.show();
    QCOMPARE(QString::fromStdString(Main.Engine->SourceName()), QStringLiteral("Rig B"));
    QCOMPARE(Main.NetworkInterface, QStringLiteral("lo"));
    QCOMPARE(Main.InterfaceAddress, uint32_t(0x7F000001));
    TMessageBoxAnswer Answering(QMessageBox::Yes);
    // Yes to Defaults clears the name, interface and address in the window and in the engine's
    // endpoint, but keeps the stored CID.
    Main.btLoadDefaults->click();
    QCOMPARE(Answering.Texts.size(), 1);
    QCOMPARE(QString::fromStdString(Main.Engine->SourceName()),
             QStringLiteral("Quillomar ACN Test Sender"));
    QCOMPARE(Main.NetworkInterface, QString());
    QCOMPARE(Main.InterfaceAddress, uint32_t(0));
    QCOMPARE(Main.Engine->Endpoint().Interface, uint32_t(0));
    QCOMPARE(CIDText(Main.Engine->CID()), Cid);
    Main.close();
    // The close saves the interface as <Interface/>, the default name and the same CID; the saved
    // text is printed if a check fails.
    const QByteArray Saved = Temp.ReadSettings();
    QVERIFY2(Saved.contains("<Interface/>") &&
                 Saved.contains("<SourceName>Quillomar ACN Test Sender</SourceName>") &&
                 Saved.contains(Cid.toLatin1()),
             Saved.constData());
}

// ---- the source's CID ----------------------------------------------------------------

void TMainSettingsTest::eachInstallationItsOwnCID() {
    // Each block has its own TTempSettings, so each window starts without a file, as a new
    // installation, and must make a CID of its own; the two texts must differ.
    TACNCID First;
    TACNCID Second;
    {
        TTempSettings Temp;
        TfmMain Main;
        First = Main.Engine->CID();
    }
    {
        TTempSettings Temp;
        TfmMain Main;
        Second = Main.Engine->CID();
    }
    QVERIFY(!IsNilCID(First));
    QVERIFY(!IsNilCID(Second));
    QVERIFY2(CIDText(First) != CIDText(Second), qPrintable(CIDText(First)));
}

// Kept by the file from run to run, and by "Defaults": it is the source's
// identity, not a setting. The packets carry it.
void TMainSettingsTest::cidKeptAcrossRunsAndDefaults() {
    // The first run makes a CID and saves it; two later runs each load it, answer Yes to Defaults
    // and close, and the CID must survive both the load and the reset.
    TTempSettings Temp;
    TACNCID Cid;
    {
        TfmMain Main;
        Cid = Main.Engine->CID();
        Main.show();
        Main.close();
    }
    QVERIFY(Temp.ReadSettings().contains("<CID>" + CIDText(Cid).toLatin1() + "</CID>"));
    for (int Run = 0; Run < 2; ++Run) {
        TfmMain Main;
        QCOMPARE(CIDText(Main.Engine->CID()), CIDText(Cid));
        Main.show();
        {
            TMessageBoxAnswer Answering(QMessageBox::Yes);
            Main.btLoadDefaults->click();
            QCOMPARE(Answering.Texts.size(), 1);
        }
        QCOMPARE(CIDText(Main.Engine->CID()), CIDText(Cid));
        Main.close();
    }
    // After Defaults and a close the file is the first-run file with this CID, so Defaults resets
    // every other stored value to what a first run writes.
    QCOMPARE(Temp.ReadSettings(), GoldenWithCID(Cid));
}

void TMainSettingsTest::storedCID_data() {
    QTest::addColumn<QByteArray>("Element");
    // Element replaces the golden file's CID line; Loaded is the text the window must end up with.
    QTest::addColumn<QString>("Loaded"); // empty: a new one
    QTest::newRow("kept") << QByteArray("<CID>0e6d1f3a-9c2b-4d85-b7a1-33f0c9d2e4b6</CID>")
                          << "0e6d1f3a-9c2b-4d85-b7a1-33f0c9d2e4b6";
    // Braces, capitals, a leading space and a trailing line break are accepted, and the CID is
    // kept in lower case without braces.
    QTest::newRow("braces, capitals, spaces")
        << QByteArray("<CID> {0E6D1F3A-9C2B-4D85-B7A1-33F0C9D2E4B6}\r\n</CID>")
        << "0e6d1f3a-9c2b-4d85-b7a1-33f0c9d2e4b6";
    QTest::newRow("earlier version: none") << QByteArray() << QString();
    QTest::newRow("nil") << QByteArray("<CID>00000000-0000-0000-0000-000000000000</CID>")
                         << QString();
    QTest::newRow("not a UUID") << QByteArray("<CID>mine</CID>") << QString();
    QTest::newRow("empty") << QByteArray("<CID/>") << QString();
}

void TMainSettingsTest::storedCID() {
    QFETCH(QByteArray, Element);
    QFETCH(QString, Loaded);
    TTempSettings Temp;
    QByteArray Content = Golden();
    // The whole golden CID line, indent and CR LF included, is replaced, so the row without an
    // element leaves no CID in the file at all.
    Content.replace("  <CID>" + GoldenCID + "</CID>\r\n", Element);
    // Changed so that the fader start check tells a read file from defaults.
    Content.replace("<Start>1</Start>", "<Start>40</Start>");
    Temp.WriteSettings(Content);
    TfmMain Main;
    // The rest of the file reads as before.
    QCOMPARE(Main.FaderStart, 40);
    const QString Cid = CIDText(Main.Engine->CID());
    if (Loaded.isEmpty()) {
        // A rejected or absent CID is replaced by a new random one, which must not be the golden
        // CID.
        QCOMPARE(QUuid::fromString(Cid).version(), QUuid::Random);
        QVERIFY(Cid != QString::fromLatin1(GoldenCID));
    } else {
        QCOMPARE(Cid, Loaded);
    }
    Main.show();
    Main.close();
    // The CID, loaded or new, is saved as the last element of Settings with the file's indent and
    // CR LF.
    QVERIFY(Temp.ReadSettings().contains("  <CID>" + Cid.toLatin1() + "</CID>\r\n</Settings>"));
}

// ---- files that cannot be read --------------------------------------------------------

static const QByteArray SmallFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  "<Settings><Faders><Start>40</Start></Faders>");

// A file of exactly Size bytes that holds fader start 40, padded by a comment.
static QByteArray FileOfSize(qint64 Size) {
    // For Size equal to MaxSettingsFileBytes the padding is that size less the bytes of Open and
    // Close, so the result has exactly Size bytes; Size must exceed those two lengths together.
    const QByteArray Open = SmallFile + "<!--";
    const QByteArray Close = "--></Settings>";
    return Open + QByteArray(Size - Open.size() - Close.size(), 'x') + Close;
}

// Fader start 40 beside a chain of elements that reaches Depth levels in all
// (the document element is level 1).
static QByteArray FileOfDepth(int Depth) {
    // Depth 32 adds 31 nested L elements below Settings and Depth 1 adds none; the chain is
    // closed, so only the file's depth can be refused.
    QByteArray Chain;
    for (int Level = 2; Level <= Depth; ++Level)
        Chain += "<L>";
    for (int Level = 2; Level <= Depth; ++Level)
        Chain += "</L>";
    return SmallFile + Chain + "</Settings>";
}

void TMainSettingsTest::limits_data() {
    QTest::addColumn<QByteArray>("Content");
    QTest::addColumn<QString>("Refusal"); // empty: accepted
    QTest::newRow("1 MiB") << FileOfSize(MaxSettingsFileBytes) << QString();
    QTest::newRow("1 MiB and a byte")
        << FileOfSize(MaxSettingsFileBytes + 1) << QStringLiteral("is larger than 1024 KiB");
    QTest::newRow("100 MB") << FileOfSize(100'000'000) << QStringLiteral("is larger than 1024 KiB");
    QTest::newRow("32 levels") << FileOfDepth(MaxSettingsDepth) << QString();
    // 33 levels is refused with the line of the too-deep element; in the next row each x becomes
    // <L>, 900,000 bytes in all, under the size limit, so only the depth check can refuse it.
    QTest::newRow("33 levels") << FileOfDepth(MaxSettingsDepth + 1)
                               << QStringLiteral("nests elements deeper than 32 levels (line 2");
    // 300,000 levels in 900 KB: the DOM alone would take many minutes.
    QTest::newRow("300,000 levels") << SmallFile + QByteArray(300'000, 'x').replace("x", "<L>")
                                    << QStringLiteral("deeper than 32 levels");
}

void TMainSettingsTest::limits() {
    QFETCH(QByteArray, Content);
    QFETCH(QString, Refusal);
    TTempSettings Temp;
    Temp.WriteSettings(Content);
    const QString BadName = Temp.SettingsFile() + QStringLiteral(".bad");
    {
        TMessageBoxAnswer Answering(QMessageBox::Ok);
        TfmMain Main;
        // Accepted: no message, fader start 40 read and no .bad file; refused: one message naming
        // the cause and the .bad copy, and fader start back at its default 1.
        if (Refusal.isEmpty()) {
            QCOMPARE(Answering.Texts, QStringList());
            QCOMPARE(Main.FaderStart, 40);
            QVERIFY(!QFile::exists(BadName));
        } else {
            QCOMPARE(Answering.Texts.size(), 1);
            const QString& Text = Answering.Texts[0];
            QVERIFY2(Text.contains(Refusal), qPrintable(Text));
            QVERIFY2(
                Text.contains(QStringLiteral("The defaults are used. The file is kept as \"%1\".")
                                  .arg(QDir::toNativeSeparators(BadName))),
                qPrintable(Text));
            QCOMPARE(Main.FaderStart, 1);
        }
        Main.show();
        Main.close();
    }
    QDomDocument Saved;
    // Either way the close writes a file that parses, and a refused file's copy holds exactly what
    // was written.
    QVERIFY(Saved.setContent(Temp.ReadSettings()));
    if (!Refusal.isEmpty())
        QVERIFY(ReadFile(BadName) == Content);
}

#ifdef Q_OS_LINUX
// Every descriptor below the limit is in use: the next open fails, even as root.
class TDescriptorLimit {
public:
    // Opening /dev/null returns the lowest free descriptor; after closing it, the soft limit is
    // set to that number, so every descriptor below is in use and the next open fails with EMFILE.
    TDescriptorLimit() {
        getrlimit(RLIMIT_NOFILE, &fOld);
        const int Lowest = ::open("/dev/null", O_RDONLY);
        ::close(Lowest);
        rlimit New = fOld;
        New.rlim_cur = rlim_t(Lowest);
        setrlimit(RLIMIT_NOFILE, &New);
    }
    // Restores the limit saved in the constructor.
    ~TDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &fOld); }

private:
    rlimit fOld{};
};
#endif

void TMainSettingsTest::unreadableFileSetAside_data() {
    // Two ways a settings file cannot be read: no descriptor left to open it, or a folder standing
    // at its path.
    QTest::addColumn<bool>("FolderInTheWay");
    QTest::newRow("no descriptor left") << false;
    QTest::newRow("a folder in the way") << true;
}

// A file that cannot be read is moved aside before the close writes.
void TMainSettingsTest::unreadableFileSetAside() {
    QFETCH(bool, FolderInTheWay);
#ifndef Q_OS_LINUX
    QSKIP("needs a descriptor limit");
#else
    TTempSettings Temp;
    const QString BadName = Temp.SettingsFile() + QStringLiteral(".bad");
    const QByteArray Content = Golden();
    QString Error;
    {
        TMessageBoxAnswer Answering(QMessageBox::Ok);
        std::unique_ptr<TfmMain> Main;
        if (FolderInTheWay) {
            // A folder with a subfolder at the settings file's path: start-up reports that it is
            // not a file and moves the whole folder aside under the .bad name.
            QVERIFY(QDir().mkpath(Temp.SettingsFile() + QStringLiteral("/inside")));
            Main = std::make_unique<TfmMain>();
            QCOMPARE(Answering.Texts.size(), 1);
            Error = Answering.Texts[0];
            QVERIFY2(Error.contains(QStringLiteral("could not be read: it is not a file")),
                     qPrintable(Error));
            QVERIFY(QDir(BadName + QStringLiteral("/inside")).exists());
        } else {
            // The window is built before the file exists, so start-up reads nothing; the failure
            // comes from the explicit LoadSettings under the descriptor limit, which still moves
            // the file to .bad.
            Main = std::make_unique<TfmMain>();
            Temp.WriteSettings(Content);
            {
                const TDescriptorLimit Limit;
                QVERIFY(!Main->LoadSettings(&Error));
            }
            QVERIFY2(Error.contains(QStringLiteral("could not be read: ")), qPrintable(Error));
            QCOMPARE(ReadFile(BadName), Content);
        }
        QVERIFY2(Error.contains(QStringLiteral("The file is kept as \"%1\".")
                                    .arg(QDir::toNativeSeparators(BadName))),
                 qPrintable(Error));
        // Either way the settings name is free after the move, and the close writes a new file
        // with no further message.
        QVERIFY(!QFileInfo::exists(Temp.SettingsFile()));
        const qsizetype Told = Answering.Texts.size();
        Main->show();
        Main->close();
        // The close saves without a word.
        QCOMPARE(Answering.Texts.size(), Told);
    }
    QDomDocument Saved;
    QVERIFY(Saved.setContent(Temp.ReadSettings()));
    if (!FolderInTheWay)
        QCOMPARE(ReadFile(BadName), Content);
#endif
}

// An unclosed document, which start-up cannot parse and sets aside.
static const QByteArray Malformed("<Settings><Faders>");

// Earlier files set aside keep their names and contents; the next free name is taken.
void TMainSettingsTest::takenBadNames() {
    TTempSettings Temp;
    Temp.WriteSettings(Malformed);
    const QString BadName = Temp.SettingsFile() + QStringLiteral(".bad");
    // .bad is taken by a folder and .bad.1 by a file holding "earlier", so the next free name is
    // .bad.2.
    QVERIFY(QDir().mkpath(BadName));
    {
        QFile Earlier(BadName + QStringLiteral(".1"));
        QVERIFY(Earlier.open(QIODevice::WriteOnly));
        Earlier.write("earlier");
    }
    TMessageBoxAnswer Answering(QMessageBox::Ok);
    {
        TfmMain Main;
        Main.show();
        Main.close();
    }
    // One message only, the start-up refusal; the close writes without one.
    QCOMPARE(Answering.Texts.size(), 1);
    QVERIFY2(Answering.Texts[0].contains(
                 QStringLiteral("kept as \"%1.2\"").arg(QDir::toNativeSeparators(BadName))),
             qPrintable(Answering.Texts[0]));
    QCOMPARE(ReadFile(BadName + QStringLiteral(".2")), Malformed);
    QCOMPARE(ReadFile(BadName + QStringLiteral(".1")), QByteArray("earlier"));
    // The earlier names are undisturbed: .bad is still a folder and .bad.1 still holds its text.
    QVERIFY(QFileInfo(BadName).isDir());
    QDomDocument Saved;
    QVERIFY(Saved.setContent(Temp.ReadSettings()));
}

// Every name to set it aside is taken: the operator's file stays, the close
// does not write over it and says where the settings were not saved.
void TMainSettingsTest::fileThatCannotBeSetAsideIsNotOverwritten() {
    TTempSettings Temp;
    Temp.WriteSettings(Malformed);
    const QString BadName = Temp.SettingsFile() + QStringLiteral(".bad");
    QVERIFY(QDir().mkpath(BadName));
    // Folders take .bad and .bad.1 to .bad.99, a hundred names, so the move finds none free.
    for (int Number = 1; Number < 100; ++Number)
        QVERIFY(QDir().mkpath(BadName + QStringLiteral(".%1").arg(Number)));
    TMessageBoxAnswer Answering(QMessageBox::Ok);
    {
        TfmMain Main;
        QCOMPARE(Answering.Texts.size(), 1);
        QVERIFY2(Answering.Texts[0].contains(QStringLiteral("could not be set aside")),
                 qPrintable(Answering.Texts[0]));
        Main.show();
        // A change a save would write, so the unchanged file afterwards proves the close did not
        // overwrite it.
        Main.FaderStart = 40;
        Main.close();
    }
    // The second, critical message names the settings file the close did not save to.
    QCOMPARE(Answering.Texts.size(), 2);
    QVERIFY2(
        Answering.Texts[1].startsWith(QStringLiteral("The settings could not be saved to \"%1\"")
                                          .arg(QDir::toNativeSeparators(Temp.SettingsFile()))),
        qPrintable(Answering.Texts[1]));
    QCOMPARE(Answering.Icon, QMessageBox::Critical);
    QCOMPARE(Temp.ReadSettings(), Malformed);
}

void TMainSettingsTest::saveWhenTheFolderWentAway() {
    TTempSettings Temp;
    TfmMain Main;
    // The folder made at start-up is removed; SaveSettings must make it again and write a file
    // starting with the XML declaration.
    QVERIFY(QDir(Temp.SettingsFolder()).removeRecursively());
    // Made again, as start-up would.
    QString Error;
    QVERIFY2(Main.SaveSettings(&Error), qPrintable(Error));
    QVERIFY(Temp.ReadSettings().startsWith("<?xml"));

    // A file where the folder should be: there is no settings file, and the
    // message does not claim one was left as it was.
    QVERIFY(QDir(Temp.SettingsFolder()).removeRecursively());
    {
        // An empty file now stands where the settings folder goes, so the folder cannot be made
        // and the save fails with a message saying no settings file is there.
        QFile InTheWay(Temp.Root() + QStringLiteral("/Quillomar/Lumora"));
        QVERIFY(InTheWay.open(QIODevice::WriteOnly));
    }
    QVERIFY(!Main.SaveSettings(&Error));
    QVERIFY2(Error.contains(QStringLiteral("There is no settings file there now.")),
             qPrintable(Error));
    QVERIFY2(!Error.contains(QStringLiteral("left as it was")), qPrintable(Error));
}

void TMainSettingsTest::linkedSettingsFile_data() {
    QTest::addColumn<bool>("TargetThere");
    QTest::newRow("link to a file") << true;
    QTest::newRow("link to nothing") << false;
}

// A settings file linked from elsewhere is read and saved through its link;
// a link to nothing is told at start-up and at close, and left as it is.
void TMainSettingsTest::linkedSettingsFile() {
    QFETCH(bool, TargetThere);
    TTempSettings Temp;
    QVERIFY(QDir().mkpath(Temp.SettingsFolder()));
    // The link target lies outside the settings folder; only the first row creates it, holding the
    // defaults with fader start 40 in multicast.
    const QString Target = Temp.Root() + QStringLiteral("/share/Settings.xml");
    if (TargetThere) {
        QVERIFY(QDir().mkpath(Temp.Root() + QStringLiteral("/share")));
        QFile File(Target);
        QVERIFY(File.open(QIODevice::WriteOnly));
        TNumbers Stored = Defaults;
        Stored[3] = 40; // fader start
        File.write(NumbersFile(Stored));
    }
    // Settings.xml becomes a symbolic link to Target, which in the second row does not exist.
    QVERIFY(QFile::link(Target, Temp.SettingsFile()));
    // The explanation both messages must carry in the dangling-link row.
    const QString Told = QStringLiteral("it is a link to \"%1\", which is not there.")
                             .arg(QDir::toNativeSeparators(Target));
    TMessageBoxAnswer Answering(QMessageBox::Ok);
    {
        TfmMain Main;
        if (TargetThere) {
            QCOMPARE(Answering.Texts, QStringList());
            QCOMPARE(Main.FaderStart, 40);
        } else {
            QCOMPARE(Answering.Texts.size(), 1);
            QVERIFY2(Answering.Texts[0].startsWith(
                         QStringLiteral("The settings file \"%1\" could not be read: ")
                             .arg(QDir::toNativeSeparators(Temp.SettingsFile())) +
                         Told),
                     qPrintable(Answering.Texts[0]));
            QCOMPARE(StoredNumbers(Main), Defaults);
        }
        Main.show();
        // Differs from the loaded value, so the target's content shows whether the close wrote
        // through the link.
        Main.FaderStart = 41;
        Main.close();
    }
    // In both rows the save leaves the link a link rather than replacing it with a plain file.
    QVERIFY(QFileInfo(Temp.SettingsFile()).isSymLink());
    if (TargetThere) {
        QCOMPARE(Answering.Texts, QStringList());
        QVERIFY(ReadFile(Target).contains("<Start>41</Start>"));
    } else {
        QCOMPARE(Answering.Texts.size(), 2);
        QVERIFY2(Answering.Texts[1].startsWith(
                     QStringLiteral("The settings could not be saved to \"%1\": ")
                         .arg(QDir::toNativeSeparators(Temp.SettingsFile())) +
                     Told),
                 qPrintable(Answering.Texts[1]));
        QCOMPARE(Answering.Icon, QMessageBox::Critical);
        // The dangling link's target is not created.
        QVERIFY(!QFileInfo::exists(Target));
        // QDir::System is needed because a broken link is listed only with it; the folder holds
        // the link and nothing else.
        QCOMPARE(QDir(Temp.SettingsFolder()).entryList(QDir::Files | QDir::System),
                 QStringList{QStringLiteral("Settings.xml")});
    }
}

// Supplies main: it creates the application object the windows need and runs the test slots in
// declaration order.
QTEST_MAIN(TMainSettingsTest)
#include "tst_MainSettings.moc"
