#include "app/Lifecycle.h"
#include "app/MainForm.h"
#include "output/OutputRules.h"
#include "output/SendFrame.h"
#include "output/UDPClient.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/LogFile.h"
#include "platform/ThreadTimer.h"
#include "platform/VersionInfo.h"
#include "ui/UniverseData.h"

#include <QDir>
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

bool OverlapsAnyScreen(const QRect& Frame, const QList<QRect>& Screens) {
    for (const QRect& Screen : Screens)
        if (Screen.intersects(Frame))
            return true;
    return false;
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
    if (QString Error; !LoadSettings(&Error))
        QMessageBox::warning(this, QStringLiteral("Lumora"), Error);
    edChaseGrouping->SetItemIndex(ChaseGrouping);

    IPHost =
        QString::fromStdString(DottedHost(IPHostDigit1, IPHostDigit2, IPHostDigit3, IPHostDigit4));
    UDPClient->SetPort(uint16_t(IPPort));
    UDPClient->SetHost(IPHost.toStdString());
    // A failed open is not told here: the window's show tries again through
    // ApplyOutput, which tells the operator once.
    UDPClient->SetActive(true);

    move(MainFormPos->Left, MainFormPos->Top);
    QList<QRect> Screens;
    for (const QScreen* Screen : QGuiApplication::screens())
        Screens << Screen->geometry();
    if (!OverlapsAnyScreen(frameGeometry(), Screens)) {
        const QScreen* Primary = QGuiApplication::primaryScreen();
        move(Primary ? Primary->geometry().topLeft() : QPoint(0, 0));
    }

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
    if (UniverseDataFormPos->Open) {
        actUniverseData->SetChecked(true);
        fmUniverseData->show();
    }
    UpdateWindows();
}

void TfmMain::FormClose() {
    ChaseTimer->stop();
    // Stops the thread and waits for its end: no frame goes out after this.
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
