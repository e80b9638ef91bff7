/*
 * Defines the module-level window globals and the main window's construction, life-cycle events
 * and output-counter polling. The constructor registers the window as fmMain, sets fCounterPoll to
 * fire PollOutput every NoticeInterval, and builds the controls before FormCreate runs. PollOutput
 * compares the engine's counters with the previous look and passes new frames or failures to
 * FrameSentNotice.
 */
#include "ui/MainForm.h"
#include "platform/LogFile.h"
#include "ui/TimingWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

#include <functional>

TfmMain* fmMain = nullptr;
TfmUniverseData* fmUniverseData = nullptr;
TfmTiming* fmTiming = nullptr;
TFormPos* MainFormPos = nullptr;
TFormPos* UniverseDataFormPos = nullptr;
TFormPos* TimingFormPos = nullptr;
bool DebugMode = false;

TfmMain::TfmMain(QWidget* Parent) : QWidget(Parent) {
    fmMain = this;
    fCounterPoll = new QTimer(this);
    fCounterPoll->setInterval(NoticeInterval);
    connect(fCounterPoll, &QTimer::timeout, this, &TfmMain::PollOutput);
    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain() {
    FormDestroy();
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::PollOutput() {
    if (!Engine)
        return;
    // The figures at every FigureInterval of looks: one timer serves both.
    if (++fPolls % (FigureInterval / NoticeInterval) == 0)
        ShowFigures();
    const TOutputCounters Counters = Engine->Counters(false);
    const bool NewFailure = Counters.FailedFrames != fSeenFailedFrames;
    // Nothing is shown when neither count moved and no newer frame is still owed.
    if (!NewFailure && Counters.Frames == fSeenFrames && !fNewestOwed)
        return;
    fSeenFrames = Counters.Frames;
    fSeenFailedFrames = Counters.FailedFrames;
    // The first universe's sequence number, or 0 when there is none.
    const uint8_t Sequence = Counters.Sequences.empty() ? 0 : Counters.Sequences.front();
    const QString LastError = QString::fromStdString(Counters.LastError);
    if (NewFailure && Counters.LastFrameWhole) {
        // A frame failed since the last look and a whole one followed: the
        // failure first, the newest at the next look.
        FrameSentNotice(Sequence, LastError);
        fNewestOwed = true;
        return;
    }
    fNewestOwed = false;
    // After a whole frame, no error text is sent with the notice.
    FrameSentNotice(Sequence, Counters.LastFrameWhole ? QString() : LastError);
}

void TfmMain::ShowFigures() {
    if (!Engine)
        return;
    laFigures->setText(FiguresText(Engine->Figures()));
    if (fmTiming && fmTiming->isVisible())
        fmTiming->Refresh();
}

void TfmMain::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Show events recur, for example on a restore, but FormShow runs only on the first.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TfmMain::closeEvent(QCloseEvent* Event) {
    // FormClose runs on the first close event only, and every close is accepted.
    if (!fClosed) {
        fClosed = true;
        FormClose();
    }
    Event->accept();
}
