#include "output/OutputEngine.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/LogFile.h"
#include "platform/VersionInfo.h"
#include "rules/CommandLine.h"
#include "settings/SettingsFile.h"
#include "ui/MainForm.h"
#include "ui/NetworkDialog.h"
#include "ui/Placement.h"
#include "ui/TimingWindow.h"
#include "ui/UniverseData.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

void TfmMain::ParseCommandLine() {
    if (HasDebugSwitch(QCoreApplication::arguments()))
        DebugMode = true;
}

void TfmMain::FormCreate() {
    ParseCommandLine();
    fmUniverseData = new TfmUniverseData(this);
    MainFormPos = new TFormPos;
    UniverseDataFormPos = new TFormPos;
    TimingFormPos = new TFormPos;
    // Stopped until the window is up: running output sends its first frame
    // then (ApplyOutputRunning), stopped output stays silent from the start.
    Engine = std::make_unique<TOutputEngine>(false);
    Engine->SetOnStreamsEnded(
        [](const std::string& Destination, uint16_t First, uint16_t Last, std::size_t Count) {
            qCInfo(lcLumora, "Streams ended (%s): %zu of universes %u..%u", Destination.c_str(),
                   Count, unsigned(First), unsigned(Last));
        });
    fmTiming = new TfmTiming(this, *Engine);

    fSettingsPath = SettingsFolder();
    // Should this fail, the defaults hold and the save at close reports it.
    QDir().mkpath(fSettingsPath);
    SettingsFileName = fSettingsPath + QStringLiteral("Settings.xml");
    DebugLogFile->SetFileName(fSettingsPath + QStringLiteral("debug.log"));
    DebugLogFile->SetActive(DebugMode);
    DebugLogFile->SetAutoSave(true);

    qCInfo(lcLumora, "%s %s starting; settings file %s",
           qUtf8Printable(TVersionInfo::ProductName()), qUtf8Printable(TVersionInfo::FileVersion()),
           qUtf8Printable(SettingsFileName));
    LoadDefaults();
    // An unreadable file is reported and start-up goes on with the defaults.
    QString LoadError;
    const bool Loaded = LoadSettings(&LoadError);
    if (!Loaded)
        qCWarning(lcLumora, "%s", qUtf8Printable(LoadError));
    else if (!QFileInfo::exists(SettingsFileName))
        qCInfo(lcLumora, "No settings file yet: the first-run values");
    else
        qCInfo(lcLumora, "Settings read");
    // The source's identity: the stored one, else one made on this first run.
    if (IsNilCID(Engine->CID()))
        Engine->SetCID(NewCID());
    edChaseGrouping->SetItemIndex(ChaseGrouping);

    // The stored interface by name; when it is not there, this run uses the
    // system's default and the choice is kept for the next run. The window
    // tells it once shown, without holding output back.
    if (!NetworkInterface.isEmpty()) {
        const std::optional<uint32_t> Address = AddressOfInterface(NetworkInterface);
        InterfaceAddress = Address.value_or(0);
        if (!Address)
            WatchInterface();
    }
    // A failed open is not told here: the window's show tries again through
    // ApplyOutput, which tells the operator once.
    RetargetOutput(true, false);

    move(MainFormPos->Left, MainFormPos->Top);
    KeepOnScreen(this);
    // Only once the window has its place: the box makes the window's native
    // handle, and a window made before it is placed goes where the window
    // manager puts it.
    if (!Loaded)
        QMessageBox::warning(this, QStringLiteral("Lumora"), LoadError);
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
    // Files of earlier versions have no place for it: closed, and its first
    // showing stands under this window.
    if (TimingFormPos->Width > 0 && TimingFormPos->Height > 0) {
        fmTiming->move(TimingFormPos->Left, TimingFormPos->Top);
        fmTiming->resize(TimingFormPos->Width, TimingFormPos->Height);
    } else {
        fmTiming->PlaceUnderOnShow(this);
    }
    if (TimingFormPos->Open) {
        actTiming->SetChecked(true);
        fmTiming->show();
    }
    UpdateWindows();
    // What the window shows goes out now, not only after the first change.
    ApplyOutputRunning();
    if (fInterfaceWatch->isActive())
        TellInterfaceMissing();
}

void TfmMain::TellInterfaceMissing() {
    qCWarning(lcLumora, "Network interface \"%s\" not found; sending through the system default",
              qUtf8Printable(NetworkInterface));
    // Not modal: output goes on through the system default while it shows.
    auto* Box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Lumora"),
        QStringLiteral("The network interface \"%1\" chosen for the output is not there or has "
                       "no IPv4 address.\n\nThe output goes through the system's default "
                       "interface for now; the choice is kept for the next run. \"Network\" on "
                       "the toolbar chooses another.")
            .arg(NetworkInterface),
        QMessageBox::Ok, this);
    Box->setObjectName(QStringLiteral("InterfaceMissingBox"));
    Box->setWindowModality(Qt::NonModal);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->show();
}

void TfmMain::FormClose() {
    ChaseTimer->stop();
    fCounterPoll->stop();
    // Receivers release the universes at once instead of holding the last
    // levels: the output ends every stream, taking no longer than the close
    // can wait, then stops. No frame goes out after this.
    Engine->EndStreamsAndStop(std::chrono::milliseconds(100));
    MainFormPos->Top = y();
    MainFormPos->Left = x();
    UniverseDataFormPos->Top = fmUniverseData->y();
    UniverseDataFormPos->Left = fmUniverseData->x();
    UniverseDataFormPos->Height = fmUniverseData->height();
    UniverseDataFormPos->Open = fmUniverseData->isVisible();
    // A window never shown keeps no place: it goes under this one when it is.
    if (fmTiming->Placed())
        *TimingFormPos = TFormPos{fmTiming->y(), fmTiming->x(), fmTiming->height(),
                                  fmTiming->isVisible(), fmTiming->width()};
    else
        *TimingFormPos = TFormPos{};
    if (QString Error; !SaveSettings(&Error)) {
        qCWarning(lcLumora, "%s", qUtf8Printable(Error));
        QMessageBox::critical(this, QStringLiteral("Lumora"), Error);
    } else {
        qCInfo(lcLumora, "Settings written");
    }
}

void TfmMain::FormDestroy() {
    if (fDestroyed)
        return;
    fDestroyed = true;
    // Without a close (tests), output still runs: it stops here.
    Engine.reset();
    delete MainFormPos;
    MainFormPos = nullptr;
    delete UniverseDataFormPos;
    UniverseDataFormPos = nullptr;
    delete fmUniverseData;
    fmUniverseData = nullptr;
    delete TimingFormPos;
    TimingFormPos = nullptr;
    delete fmTiming;
    fmTiming = nullptr;
}
