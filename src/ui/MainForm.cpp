#include "ui/MainForm.h"
#include "platform/LogFile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QShowEvent>
#include <QTimer>

#include <functional>

TfmMain* fmMain = nullptr;
TfmUniverseData* fmUniverseData = nullptr;
TFormPos* MainFormPos = nullptr;
TFormPos* UniverseDataFormPos = nullptr;
bool DebugMode = false;
TSendFrame* SendFrameThread = nullptr;

namespace {

// Lives on the window thread and asks for the pending notice whenever it gets
// an event. It never looks inside the event: the event was made on the
// transmission thread and handed over by Qt's queue, whose ordering the
// thread sanitizer cannot see, while the notices themselves travel under our
// own lock.
class TNoticeWaker : public QObject {
public:
    TNoticeWaker(QObject* Parent, std::function<void()> OnWake)
        : QObject(Parent), fOnWake(std::move(OnWake)) {}

protected:
    bool event(QEvent* /*Event*/) override {
        fOnWake();
        return true;
    }

private:
    std::function<void()> fOnWake;
};

} // namespace

TfmMain::TfmMain(QWidget* Parent) : QWidget(Parent) {
    fmMain = this;
    fNoticeWaker = new TNoticeWaker(this, [this] { ShowFrameSentNoticeSoon(); });
    fNoticeTimer = new QTimer(this);
    fNoticeTimer->setSingleShot(true);
    fNoticeTimer->setTimerType(Qt::PreciseTimer);
    connect(fNoticeTimer, &QTimer::timeout, this, &TfmMain::DeliverFrameSentNotices);
    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain() {
    FormDestroy();
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::QueueFrameSentNotice(uint8_t SequenceNumber, const std::string& Error) {
    bool Wake = false;
    {
        TLock Guard(fNoticeLock);
        fNewestNotice = TNotice{SequenceNumber, Error};
        if (!Error.empty() && !fFirstFailedNotice)
            fFirstFailedNotice = fNewestNotice;
        Wake = !fNoticeWakeArranged;
        fNoticeWakeArranged = true;
    }
    // One wake-up serves every notice until the window thread has shown one.
    if (Wake)
        QCoreApplication::postEvent(fNoticeWaker, new QEvent(QEvent::User));
}

// On the window thread: at once when the last notice shown is old enough,
// otherwise when it will be.
void TfmMain::ShowFrameSentNoticeSoon() {
    const auto Since = std::chrono::steady_clock::now() - fNoticeShownAt;
    if (Since >= NoticeInterval) {
        DeliverFrameSentNotices();
    } else if (!fNoticeTimer->isActive()) {
        const auto Rest = std::chrono::ceil<std::chrono::milliseconds>(NoticeInterval - Since);
        fNoticeTimer->start(Rest);
    }
}

void TfmMain::DeliverFrameSentNotices() {
    std::optional<TNotice> Shown;
    {
        TLock Guard(fNoticeLock);
        if (fFirstFailedNotice && fNewestNotice && fNewestNotice->Error.empty()) {
            // A frame failed since the last notice shown and a whole frame
            // followed: the failure first, the newest at the next turn.
            Shown = std::move(fFirstFailedNotice);
        } else {
            Shown = std::move(fNewestNotice);
            fNewestNotice.reset();
        }
        fFirstFailedNotice.reset();
        // After a notice shown, the timer looks for the next one, so a steady
        // flow of frames wakes this thread once an interval and never posts;
        // a look that finds none leaves the next notice to post again.
        fNoticeWakeArranged = Shown.has_value();
    }
    if (!Shown)
        return;
    fNoticeShownAt = std::chrono::steady_clock::now();
    FrameSentNotice(Shown->Sequence, QString::fromStdString(Shown->Error));
    fNoticeTimer->start(NoticeInterval);
}

void TfmMain::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TfmMain::closeEvent(QCloseEvent* Event) {
    if (!fClosed) {
        fClosed = true;
        FormClose();
    }
    Event->accept();
}
