#include "app/Lifecycle.h"
#include "app/MainForm.h"
#include "app/SettingsFile.h"
#include "output/OutputRules.h"
#include "output/SendFrame.h"
#include "output/UDPClient.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/LogFile.h"
#include "platform/ThreadTimer.h"
#include "platform/VersionInfo.h"
#include "ui/NetworkDialog.h"
#include "ui/Placement.h"
#include "ui/UniverseData.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

bool HasDebugSwitch(const QStringList& Arguments) {
    for (qsizetype i = 1; i < Arguments.size(); ++i)
        if (Arguments[i].contains(QLatin1String("-debug"), Qt::CaseSensitive))
            return true;
    return false;
}

TCommandLine ReadCommandLine(const QStringList& Arguments) {
    QCommandLineParser Parser;
    // One dash or two, as the platform's own options and "-debug" are written.
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Parser.setApplicationDescription(QStringLiteral(
        "Lumora Test Source: puts known DMX512 levels onto an sACN (E1.31) network."));
    const QCommandLineOption Help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption Version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version and end."));
    Parser.addOption(Help);
    Parser.addOption(Version);
    // Listed, never parsed: the switch is any argument that contains "-debug"
    // (HasDebugSwitch), which no option definition can express.
    Parser.addPositionalArgument(
        QStringLiteral("-debug"),
        QStringLiteral("Write the program's log messages to debug.log in the settings folder.\n"
                       "Any argument that contains \"-debug\" does the same."),
        QStringLiteral("[-debug]"));
    // The options Qt's application object takes for itself, so that they are
    // no error here: the command line is read before that object exists, as
    // it needs a display and help, version and errors do not.
    for (const char* Name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
          "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "display",
          "name", "session", "style", "stylesheet"}) {
        QCommandLineOption QtOption(QString::fromLatin1(Name), QString(), QStringLiteral("value"));
        QtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        Parser.addOption(QtOption);
    }
    for (const char* Name : {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"}) {
        QCommandLineOption QtOption(QString::fromLatin1(Name));
        QtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        Parser.addOption(QtOption);
    }

    const QString Program =
        Arguments.isEmpty() ? QStringLiteral("lumora") : QFileInfo(Arguments[0]).fileName();
    QStringList Rest{Program};
    for (qsizetype i = 1; i < Arguments.size(); ++i)
        if (!Arguments[i].contains(QLatin1String("-debug"), Qt::CaseSensitive))
            Rest << Arguments[i];
    // Unknown options still leave the known ones set.
    const bool Parsed = Parser.parse(Rest);

    // Without an application object the parser cannot name the program.
    QString HelpText = Parser.helpText();
    HelpText.replace(0, HelpText.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: ") + Program + QStringLiteral(" [options] [-debug]"));

    TCommandLine Result;
    if (Parser.isSet(Help)) {
        Result.Action = TCommandLine::clHelp;
        Result.Text = HelpText;
    } else if (Parser.isSet(Version)) {
        Result.Action = TCommandLine::clVersion;
        Result.Text = TVersionInfo::ProductName() + QLatin1Char(' ') + TVersionInfo::FileVersion() +
                      QLatin1Char('\n');
    } else if (!Parsed) {
        Result.Action = TCommandLine::clError;
        Result.Text =
            Program + QStringLiteral(": ") + Parser.errorText() + QStringLiteral("\n\n") + HelpText;
    }
    return Result;
}

QString SettingsFolder() {
    QString Root;
#ifdef Q_OS_WIN
    // The roaming application-data folder, as on the desktop the program came from.
    Root = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
#endif
    if (Root.isEmpty())
        Root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    while (Root.endsWith(QLatin1Char('/')))
        Root.chop(1);
    return Root + QLatin1Char('/') + TVersionInfo::CompanyName() + QLatin1Char('/') +
           TVersionInfo::ProductName() + QLatin1Char('/');
}

void TfmMain::ParseCommandLine() {
    if (HasDebugSwitch(QCoreApplication::arguments()))
        DebugMode = true;
}

void TfmMain::FormCreate() {
    ParseCommandLine();
    fmUniverseData = new TfmUniverseData(this);
    MainFormPos = new TFormPos;
    UniverseDataFormPos = new TFormPos;
    SACNSender = std::make_unique<TSACNSender>();
    UDPClient = new TUDPClient;

    SettingsPath = SettingsFolder();
    // Should this fail, the defaults hold and the save at close reports it.
    QDir().mkpath(SettingsPath);
    SettingsFileName = SettingsPath + QStringLiteral("Settings.xml");
    DebugLogFile->SetFileName(SettingsPath + QStringLiteral("debug.log"));
    DebugLogFile->SetActive(DebugMode);
    DebugLogFile->SetAutoSave(true);

    LoadDefaults();
    // An unreadable file is reported and start-up goes on with the defaults.
    QString LoadError;
    const bool Loaded = LoadSettings(&LoadError);
    // The source's identity: the stored one, else one made on this first run.
    if (IsNilCID(SACNSender->CID()))
        SACNSender->SetCID(NewCID());
    edChaseGrouping->SetItemIndex(ChaseGrouping);

    IPHost =
        QString::fromStdString(DottedHost(IPHostDigit1, IPHostDigit2, IPHostDigit3, IPHostDigit4));
    // The stored interface by name; when it is not there, this run uses the
    // system's default and the choice is kept for the next run.
    if (!NetworkInterface.isEmpty()) {
        const std::optional<uint32_t> Address = AddressOfInterface(NetworkInterface);
        InterfaceAddress = Address.value_or(0);
        if (!Address)
            QMessageBox::warning(
                this, QStringLiteral("Lumora"),
                QStringLiteral("The network interface \"%1\" chosen for the output is not there "
                               "or has no IPv4 address.\n\nThe output goes through the system's "
                               "default interface for now; the choice is kept for the next run. "
                               "\"Network\" on the toolbar chooses another.")
                    .arg(NetworkInterface));
    }
    UDPClient->SetInterface(InterfaceAddress);
    UDPClient->SetPort(uint16_t(IPPort));
    UDPClient->SetHost(IPHost.toStdString());
    // A failed open is not told here: the window's show tries again through
    // ApplyOutput, which tells the operator once.
    UDPClient->SetActive(true);

    move(MainFormPos->Left, MainFormPos->Top);
    KeepOnScreen(this);
    // Only once the window has its place: the box makes the window's native
    // handle, and a window made before it is placed goes where the window
    // manager puts it.
    if (!Loaded)
        QMessageBox::warning(this, QStringLiteral("Lumora"), LoadError);

    // While frame repeat runs, the thread sends only what is asked for; else it
    // keeps the stream alive itself. FrameTimer is set before the thread starts
    // and reset only after it has ended, and its Enabled() is safe on any thread.
    SendFrameThread = new TSendFrame(
        *SACNSender, *UDPClient,
        [this](uint8_t Seq, const std::string& Error) { QueueFrameSentNotice(Seq, Error); },
        [this] { return FrameTimer->Enabled(); });
    ChaserStatus = csPaused;
}

void TfmMain::FormShow() {
    SettingsToControls();
    ApplyOutput();
    UpdateChaseActions();
    UpdateActiveCaption();
    fmUniverseData->move(UniverseDataFormPos->Left, UniverseDataFormPos->Top);
    // The height is the window's own (client) height: the frame of a window not
    // yet shown is unknown, and a height taken with it would grow every run.
    fmUniverseData->resize(fmUniverseData->width(), UniverseDataFormPos->Height);
    // Never placed: its first showing stands beside this window, all 32 rows in view.
    if (UniverseDataFormPos->Height <= 0)
        fmUniverseData->PlaceBesideOnShow(this);
    if (UniverseDataFormPos->Open) {
        actUniverseData->SetChecked(true);
        fmUniverseData->show();
    }
    UpdateWindows();
}

void TfmMain::FormClose() {
    ChaseTimer->stop();
    // Receivers release the universes at once instead of holding the last
    // levels: the thread ends every stream, taking no longer than the close
    // can wait, then stops. No frame goes out after this.
    if (SendFrameThread)
        SendFrameThread->EndStreamsAndStop(std::chrono::milliseconds(100));
    delete SendFrameThread;
    SendFrameThread = nullptr;
    UDPClient->SetActive(false);
    MainFormPos->Top = y();
    MainFormPos->Left = x();
    UniverseDataFormPos->Top = fmUniverseData->y();
    UniverseDataFormPos->Left = fmUniverseData->x();
    UniverseDataFormPos->Height = fmUniverseData->height();
    UniverseDataFormPos->Open = fmUniverseData->isVisible();
    if (QString Error; !SaveSettings(&Error))
        QMessageBox::critical(this, QStringLiteral("Lumora"), Error);
}

void TfmMain::FormDestroy() {
    if (fDestroyed)
        return;
    fDestroyed = true;
    // Without a close (tests), the thread and the timer still run: stop them
    // before anything they touch goes away.
    delete SendFrameThread;
    SendFrameThread = nullptr;
    // Stopped first: its tick reads FrameTimer, which reset() writes.
    if (FrameTimer)
        FrameTimer->Stop();
    FrameTimer.reset();
    delete MainFormPos;
    MainFormPos = nullptr;
    delete UniverseDataFormPos;
    UniverseDataFormPos = nullptr;
    delete fmUniverseData;
    fmUniverseData = nullptr;
    delete UDPClient;
    UDPClient = nullptr;
}
