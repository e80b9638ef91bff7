// First version (lead): the order of start-up and shutdown. To be refined by
// the settings/lifecycle work (settings folder per platform, debug log,
// placement over the real screens, signals).
#include "app/MainForm.h"
#include "output/OutputRules.h"
#include "output/SendFrame.h"
#include "output/UDPClient.h"
#include "platform/LogFile.h"
#include "platform/ThreadTimer.h"
#include "platform/VersionInfo.h"
#include "ui/UniverseData.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

void TfmMain::ParseCommandLine() {
    const QStringList Arguments = QCoreApplication::arguments();
    for (int i = 1; i < Arguments.size(); ++i)
        if (Arguments[i].contains(QStringLiteral("-debug")))
            DebugMode = true;
}

void TfmMain::FormCreate() {
    ParseCommandLine();
    fmUniverseData = new TfmUniverseData(this);
    MainFormPos = new TFormPos;
    UniverseDataFormPos = new TFormPos;
    SACNSender = std::make_unique<TSACNSender>();
    UDPClient = new TUDPClient;

    SettingsPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QLatin1Char('/') + TVersionInfo::CompanyName() + QLatin1Char('/') +
                   TVersionInfo::ProductName() + QLatin1Char('/');
    QDir().mkpath(SettingsPath);
    SettingsFileName = SettingsPath + QStringLiteral("Settings.xml");
    DebugLogFile->SetFileName(SettingsPath + QStringLiteral("debug.log"));
    DebugLogFile->SetActive(DebugMode);
    DebugLogFile->SetAutoSave(true);

    LoadDefaults();
    LoadSettings();
    edChaseGrouping->SetItemIndex(ChaseGrouping);

    IPHost = QString::fromStdString(DottedHost(IPHostDigit1, IPHostDigit2, IPHostDigit3, IPHostDigit4));
    UDPClient->SetPort(uint16_t(IPPort));
    UDPClient->SetHost(IPHost.toStdString());
    UDPClient->SetActive(true);

    move(MainFormPos->Left, MainFormPos->Top);

    SendFrameThread = new TSendFrame(*SACNSender, *UDPClient,
                                     [this](uint8_t Seq, const std::string& Error) {
                                         const QString Text = QString::fromStdString(Error);
                                         QMetaObject::invokeMethod(
                                             this, [this, Seq, Text] { FrameSentNotice(Seq, Text); },
                                             Qt::QueuedConnection);
                                     });
    ChaserStatus = csPaused;
}

void TfmMain::FormShow() {
    SettingsToControls();
    ApplyOutput();
    UpdateChaseActions();
    UpdateActiveCaption();
    fmUniverseData->move(UniverseDataFormPos->Left, UniverseDataFormPos->Top);
    fmUniverseData->resize(fmUniverseData->width(), UniverseDataFormPos->Height);
    if (UniverseDataFormPos->Open) {
        actUniverseData->SetChecked(true);
        fmUniverseData->show();
    }
    UpdateWindows();
}

void TfmMain::FormClose() {
    ChaseTimer->stop();
    delete SendFrameThread;
    SendFrameThread = nullptr;
    if (UDPClient)
        UDPClient->SetActive(false);
    MainFormPos->Top = y();
    MainFormPos->Left = x();
    UniverseDataFormPos->Top = fmUniverseData->y();
    UniverseDataFormPos->Left = fmUniverseData->x();
    UniverseDataFormPos->Height = fmUniverseData->frameGeometry().height();
    UniverseDataFormPos->Open = fmUniverseData->isVisible();
    QString Error;
    if (!SaveSettings(&Error))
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
