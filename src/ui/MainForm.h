#pragma once
// The main window and the application state it owns.

#include "acn/SACNSender.h"
#include "output/OutputEngine.h"
#include "rules/ControlRanges.h"
#include "rules/RangeCoupling.h"

#include <QString>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QDomDocument;
class QGroupBox;
class QLabel;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class TAction;
class TButton;
class TDropDownList;
class TLogFile;
class TRadioButton;
class TRadioGroup;
class TSendIndicator;
class TSpinEdit;
class TToolButton;
class TVSlider;
class TfmTiming;
class TfmUniverseData;

enum TChaserStatus : uint8_t { csPaused = 0, csRunning = 1 };
// The pages of PageControl, in their order.
enum TPage : int { RGBPage = 0, ChaserPage = 1, FadersPage = 2 };
enum TDisplayFormat : uint8_t { dfDecimal = 0, dfHex = 1, dfPercent = 2 };

// Where a window was.
class TFormPos {
public:
    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Height = 0;
    bool Open = false;
    // Kept for the timing window only, whose width the operator sets.
    int32_t Width = 0;
};

class TfmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* Parent = nullptr);
    ~TfmMain() override;

    // ---- application state --------------------------------------------------
    // Read by the channel data window, the tests and the benchmarks; written
    // by this window's own methods.
    QString SettingsFileName; // the settings folder + "Settings.xml"
    int32_t Channel = 0;      // the chaser's current step
    TChaserStatus ChaserStatus = csPaused;
    TDMXArray RGBLevels{};
    TDMXArray ChaserLevels{};
    TDMXArray FaderLevels{};
    int32_t StartChannel = 0;
    int32_t EndChannel = 0;
    uint8_t ChaseGrouping = 0;
    bool FrameRepeatEnabled = false;
    int32_t FrameRepeatDelay = 0;
    TDisplayFormat DisplayFormat = dfDecimal;
    int32_t FaderStart = 0;
    // The unicast host's octets as set, and the same as text (SetHostDigits).
    std::array<int32_t, 4> IPHostDigits{};
    QString IPHost;
    int32_t IPPort = 0;
    // The network interface chosen by name ("" is the system default), as
    // stored; InterfaceAddress is the IPv4 address (host order) output leaves
    // from, 0 for the system default or while the chosen one is missing.
    QString NetworkInterface;
    uint32_t InterfaceAddress = 0;
    // The operator's "Start"/"Stop": while false nothing at all is sent. Kept
    // in the settings; "Defaults" leaves it as it is.
    bool OutputRunning = true;
    // The universe range as set, and the choice of multicast.
    int32_t StartUniverse = 0;
    int32_t EndUniverse = 0;
    bool UseMulticast = true;
    // Everything that goes out goes through it; made and ended by this window.
    std::unique_ptr<TOutputEngine> Engine;

    // ---- output (MainOutput.cpp) ----------------------------------------------
    void UpdateFrame();
    void ApplySettings();
    // Reopen: the endpoint is opened anew even when it points where it should.
    void ApplyOutput(bool Reopen = false);
    // Output starts or stops as OutputRunning says; the controls follow.
    void ApplyOutputRunning();
    // Shows a frame that went out (its first universe's sequence number) or
    // its failure.
    void FrameSentNotice(uint8_t SequenceNumber, const QString& SendError);
    // While output runs, the output's counters are read this often and a new
    // frame shown: ten a second is as fast as a changing number can be read.
    static constexpr std::chrono::milliseconds NoticeInterval{100};
    // Reads the counters and shows what changed since the last look.
    void PollOutput();
    // The status bar's figures and the timing window follow the frame log
    // this often while output runs: a rate read over 2 s changes no faster.
    static constexpr std::chrono::milliseconds FigureInterval{500};
    // Shows the figures and refreshes the timing window when shown.
    void ShowFigures();

    // ---- settings (MainSettings.cpp) -----------------------------------------------
    void LoadDefaults();
    // Returns false, with the reason in *Error, when the file is there but
    // cannot be read, goes beyond the reading bounds, or is not XML; nothing
    // has been read then, and the file has been set aside. Also false when
    // the file is a link to nothing, which is left as it is.
    bool LoadSettings(QString* Error = nullptr);
    // The values of a parsed settings document into the state, brought into range.
    void ReadSettingsDocument(const QDomDocument& Document);
    // Returns false, with the reason in *Error, when the file could not be written.
    bool SaveSettings(QString* Error = nullptr);
    // The bytes SaveSettings writes.
    QByteArray SettingsBytes() const;

    // ---- controls (MainLayout.cpp) -------------------------------------------------
    TToolButton* btViewChannels = nullptr;
    TToolButton* btFrameRepeat = nullptr;
    TToolButton* btAbout = nullptr;
    // "Timing": the timing window, F4.
    TToolButton* btTiming = nullptr;
    // "Stop" / "Start": all output, F6.
    TToolButton* btOutput = nullptr;
    // Under the pages: what output does, frames going out, send failures.
    TSendIndicator* laSending = nullptr;
    // Beside it, while output runs: frames and datagrams a second over the
    // last 2 s and the p99 deviation from the set delay over 10 s.
    QLabel* laFigures = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* tsRGB = nullptr;
    QWidget* tsChaser = nullptr;
    QWidget* tsFaders = nullptr;

    TAction* actChaseRun = nullptr;
    TAction* actChaseReset = nullptr;
    TAction* actChasePause = nullptr;
    TAction* actChaseStepFwd = nullptr;
    TAction* actChaseStepBack = nullptr;
    TAction* actUniverseData = nullptr;
    TAction* actTiming = nullptr;
    TAction* actAbout = nullptr;
    TAction* actActive = nullptr;
    TAction* actNetwork = nullptr;
    TAction* actOutput = nullptr;

    // "RGB / Single"
    TRadioGroup* gbDisplayFormat = nullptr;
    TButton* btLoadDefaults = nullptr;
    TSpinEdit* edRed = nullptr;
    TSpinEdit* edGreen = nullptr;
    TSpinEdit* edBlue = nullptr;
    TVSlider* slRed = nullptr;
    TVSlider* slGreen = nullptr;
    TVSlider* slBlue = nullptr;
    TButton* btToggleRed = nullptr;
    TButton* btToggleGreen = nullptr;
    TButton* btToggleBlue = nullptr;
    TSpinEdit* edIntensity = nullptr;
    TVSlider* slIntensity = nullptr;
    TButton* btToggleIntensity = nullptr;
    TSpinEdit* edStartUniverse = nullptr;
    TSpinEdit* edEndUniverse = nullptr;
    TSpinEdit* edStartChannel = nullptr;
    TSpinEdit* edEndChannel = nullptr;
    TSpinEdit* edFrameDelay = nullptr;
    TSpinEdit* edStartCode = nullptr;
    TSpinEdit* edPriority = nullptr;
    QLabel* laSeqNo = nullptr;
    TRadioButton* cbMulticast = nullptr;
    TRadioButton* cbUnicast = nullptr;
    TSpinEdit* edIPDigit1 = nullptr;
    TSpinEdit* edIPDigit2 = nullptr;
    TSpinEdit* edIPDigit3 = nullptr;
    TSpinEdit* edIPDigit4 = nullptr;
    TSpinEdit* edIPPort = nullptr;
    TButton* edIPSet = nullptr;

    // "Chaser"
    TSpinEdit* edChaseIntensity = nullptr;
    TSpinEdit* edChaseDelay = nullptr;
    TVSlider* slChaseIntensity = nullptr;
    TVSlider* slChaseDelay = nullptr;
    TButton* btChaseStart = nullptr;
    TButton* btChaseStop = nullptr;
    TButton* btChasePause = nullptr;
    TButton* btChaseStep = nullptr;
    TButton* btChaseBack = nullptr;
    TDropDownList* edChaseGrouping = nullptr;
    QLabel* laChaseChannel = nullptr;

    // "Faders": edFader[k - 1] is edFader<k>, and so on; each carries tag k.
    TSpinEdit* edFaderStart = nullptr;
    TButton* btAllFadersOn = nullptr;
    TButton* btAllFadersOff = nullptr;
    std::array<TSpinEdit*, FaderCount> edFader{};
    std::array<TVSlider*, FaderCount> slFader{};
    std::array<TButton*, FaderCount> btToggle{};

    // Non-visual components.
    std::unique_ptr<TLogFile> DebugLogFile;
    QTimer* ChaseTimer = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    friend class TMainFormAccess; // the tests' way in (tests/support)

    // ---- application state --------------------------------------------------
    QString fSettingsPath; // the settings folder, with a trailing separator
    // Set while one control of a pair moves the other (MovePair).
    bool fAdjustingChaseRate = false;
    bool fAdjustingChaseIntensity = false;
    bool fAdjustingRed = false;
    bool fAdjustingGreen = false;
    bool fAdjustingBlue = false;
    bool fAdjustingIntensity = false;
    bool fAdjustingFader = false;
    // The program itself fills the controls: their change handlers apply nothing.
    bool fLoading = false;

    // ---- output (MainOutput.cpp) ----------------------------------------------
    void UpdateActiveCaption();
    void ApplyFrameRepeat();
    void actActiveExecute(QObject* Sender);
    void actOutputExecute(QObject* Sender);
    // After a send failure: the chosen interface is looked up again by name
    // and the endpoint opened anew, without a word to the operator (an
    // adapter re-plugged comes back with another index, often another
    // address), at most once every ReopenInterval. True when output is tied
    // to the chosen interface and it is gone: the endpoint is left as it is
    // and the interface watched for.
    bool ReopenOutput(bool NewFailure);
    static constexpr std::chrono::milliseconds ReopenInterval{1000};
    std::chrono::steady_clock::time_point fReopenedAt{};
    // While the chosen interface is missing, it is looked for twice a second;
    // once there, output goes through it.
    QTimer* fInterfaceWatch = nullptr;
    void WatchInterface();
    void InterfaceWatchTick();
    // Opens the endpoint anew where the state now points and lets the
    // transmission thread follow; SendNow asks for a frame at once.
    void ReopenNow(bool Quiet, bool SendNow);
    // The endpoint as the state says, opened anew when it points elsewhere
    // (or Force): nothing when it was left as it is, else the reason it could
    // not be opened (empty when it opened). Quiet keeps it out of the log.
    std::optional<QString> RetargetOutput(bool Force, bool Quiet);
    // The send indicator follows output, the range, frame repeat and the mode.
    void ShowSendState();
    // The failure of the last notice shown, empty after a whole frame: the
    // log tells each failure and recovery once.
    QString fLastFailure;
    void cbMulticastClick(QObject* Sender);
    void cbUnicastClick(QObject* Sender);
    void IpChanged(QObject* Sender);
    void edIPSetClick(QObject* Sender);

    // ---- range and frame edits (RangeEdits.cpp) ----------------------------------
    void SettingChanged(QObject* Sender);
    void edStartUniverseChange(QObject* Sender);
    void edEndUniverseChange(QObject* Sender);
    void edStartChannelChange(QObject* Sender);
    void edEndChannelChange(QObject* Sender);
    void RangeEdited(TSpinEdit* StartEdit, TSpinEdit* EndEdit, TRange (*Rule)(TRange));

    // ---- level buffers (LevelBuffers.cpp) ------------------------------------------
    void UpdateWindows();
    void UpdateFaderLabels();
    void PageControlChange(QObject* Sender);

    // ---- RGB / Single (pages/RGBPage.cpp) ------------------------------------------
    void slRedChange(QObject* Sender);
    void slGreenChange(QObject* Sender);
    void slBlueChange(QObject* Sender);
    void edRedChange(QObject* Sender);
    void edGreenChange(QObject* Sender);
    void edBlueChange(QObject* Sender);
    void btToggleRedClick(QObject* Sender);
    void btToggleGreenClick(QObject* Sender);
    void btToggleBlueClick(QObject* Sender);
    void slIntensityChange(QObject* Sender);
    void edIntensityChange(QObject* Sender);
    void btToggleIntensityClick(QObject* Sender);

    // ---- chaser (pages/Chaser.cpp) -------------------------------------------------
    // Pace: AsSet for the chase timer's own steps.
    void UpdateChaser(TOutputEngine::TPace Pace = TOutputEngine::TPace::Limited);
    // The current step's levels into ChaserLevels and its label, nothing sent.
    void FillChaserLevels();
    void UpdateChaseActions();
    void actChaseRunExecute(QObject* Sender);
    void actChasePauseExecute(QObject* Sender);
    void actChaseResetExecute(QObject* Sender);
    void actChaseStepFwdExecute(QObject* Sender);
    void actChaseStepBackExecute(QObject* Sender);
    void edChaseGroupingChange(QObject* Sender);
    void slChaseIntensityChange(QObject* Sender);
    void edChaseIntensityChange(QObject* Sender);
    void slChaseDelayChange(QObject* Sender);
    void edChaseDelayChange(QObject* Sender);

    // ---- faders (pages/Faders.cpp) -------------------------------------------------
    void edFaderChange(QObject* Sender);
    void slFaderChange(QObject* Sender);
    void btToggleClick(QObject* Sender);
    void edFaderStartChange(QObject* Sender);
    void btAllFadersOnClick(QObject* Sender);
    void btAllFadersOffClick(QObject* Sender);
    void UpdateFaderEdits();

    // ---- settings (MainSettings.cpp) -----------------------------------------------
    // Set when the file could be neither read nor set aside at start-up: the
    // close then leaves it as it is rather than write over it.
    bool fKeepSettingsFile = false;
    // Where the settings file's link points when that was not there at
    // start-up: the close saves nothing rather than make the target over
    // settings it never read.
    QString fMissingLinkTarget;
    QString MissingLinkText() const;
    void SettingsToControls();
    void btLoadDefaultsClick(QObject* Sender);

    // ---- the other windows (UniverseData.cpp, About.cpp, NetworkDialog.cpp) ----
    void actUniverseDataExecute(QObject* Sender);
    // The timing window (TimingWindow.cpp).
    void actTimingExecute(QObject* Sender);
    void actAboutExecute(QObject* Sender);
    // The "Network" dialog.
    void actNetworkExecute(QObject* Sender);

    // ---- life cycle (MainLifecycle.cpp) --------------------------------------------
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void ParseCommandLine();
    // The chosen interface was not there at start-up (its watch runs): told
    // once the window is shown.
    void TellInterfaceMissing();

    // ---- controls (MainLayout.cpp) -------------------------------------------------
    // The frame repeat button's picture and hint, and the send indicator,
    // follow whether frame repeat runs.
    void ShowFrameRepeatState();
    QWidget* pnToolBar = nullptr;
    QToolBar* tbMain = nullptr;
    // Under the pages: the send indicator.
    QStatusBar* sbMain = nullptr;
    TToolButton* btNetwork = nullptr;
    // "RGB / Single"
    QGroupBox* gbRGB = nullptr;
    QGroupBox* gbSingle = nullptr;
    QGroupBox* gbUniverse = nullptr;
    QGroupBox* gbChannel = nullptr;
    QGroupBox* gbFrame = nullptr;
    QGroupBox* gbIPHost = nullptr;
    QLabel* laIPDot1 = nullptr;
    QLabel* laIPDot2 = nullptr;
    QLabel* laIPDot3 = nullptr;

    // ---- shared steps of the handlers -----------------------------------------
    void CreateControls();
    std::array<TSpinEdit*, 4> HostDigitEdits() const;
    std::array<int32_t, 4> EditedHostDigits() const;
    // "a.b.c.d", as the endpoint holds a host.
    static std::string HostText(const std::array<int32_t, 4>& Digits);
    void SetHostDigits(const std::array<int32_t, 4>& Digits);
    // The digit edits show the operator's host for unicast, else the group of
    // universe 1, disabled.
    void ShowHostDigits(bool Multicast);
    void ShowStartCode(uint8_t StartCode);

    // Levels reach the wire one way: Write edits the page's buffer, and while
    // the page is shown the buffer goes to the transmitted levels, both under
    // the sender's lock (so Write touches no widget); then the windows follow
    // and a frame is requested. An empty Write sends the buffer as it is (the
    // chaser fills its buffer first: the buffers belong to the window thread,
    // the lock guards the transmitted levels).
    // Pace: a chase step keeps the rate the operator set; other changes keep
    // to the standard's.
    void WriteLevels(TPage Page, const std::function<void(TDMXArray&)>& Write = {},
                     TOutputEngine::TPace Pace = TOutputEngine::TPace::Limited);
    TDMXArray& PageLevels(TPage Page);
    bool PageShown(TPage Page) const;
    // The page handlers' shared steps.
    void ColourSliderChange(TVSlider* Slider, TSpinEdit* Edit, bool& Adjusting, int32_t Offset);
    void ColourEditChange(TVSlider* Slider, TSpinEdit* Edit, bool& Adjusting);
    void WriteFaderLevel(int k, int Level);
    void SetAllFaders(int Level);
    // A level's slider and edit move each other: Move runs unless the pair is
    // already moving, so neither echoes the other.
    template <class TMove> static void MovePair(bool& Moving, TMove&& Move) {
        if (Moving)
            return;
        Moving = true;
        Move();
        Moving = false;
    }

    // ---- the output's counters (MainForm.cpp) ---------------------------------
    QTimer* fCounterPoll = nullptr;
    // Looks at the counters since output started.
    uint64_t fPolls = 0;
    // What the last look at the counters found: a change of either count is a
    // new frame.
    uint64_t fSeenFrames = 0;
    uint64_t fSeenFailedFrames = 0;
    // A failure followed by a whole frame within one look: the failure is
    // shown first, the newest frame at the next look.
    bool fNewestOwed = false;
    bool fShown = false;
    bool fClosed = false;
    bool fDestroyed = false;
};

// Module-level state of the main window.
extern TfmMain* fmMain;
extern TfmUniverseData* fmUniverseData;
extern TfmTiming* fmTiming;
extern TFormPos* MainFormPos;
extern TFormPos* UniverseDataFormPos;
extern TFormPos* TimingFormPos;
extern bool DebugMode;
