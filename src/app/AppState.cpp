#include "app/MainForm.h"
#include "platform/LogFile.h"
#include "platform/ThreadTimer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QShowEvent>

#include <functional>

TfmMain* fmMain = nullptr;
TfmUniverseData* fmUniverseData = nullptr;
TFormPos* MainFormPos = nullptr;
TFormPos* UniverseDataFormPos = nullptr;
bool DebugMode = false;
TSendFrame* SendFrameThread = nullptr;

namespace {

// Lives on the window thread and drains the notices whenever it gets an event.
// It never looks inside the event: the event was made on the transmission
// thread and handed over by Qt's queue, whose ordering the thread sanitizer
// cannot see, while the notices themselves travel under our own lock.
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
    fNoticeWaker = new TNoticeWaker(this, [this] { DeliverFrameSentNotices(); });
    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain() {
    FormDestroy();
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::QueueFrameSentNotice(uint8_t SequenceNumber, const std::string& Error) {
    bool Wake;
    {
        std::lock_guard<std::mutex> Guard(fNoticeLock);
        Wake = fNotices.empty();
        fNotices.emplace_back(SequenceNumber, Error);
    }
    // One wake-up serves every notice queued before the window thread drains them.
    if (Wake)
        QCoreApplication::postEvent(fNoticeWaker, new QEvent(QEvent::User));
}

void TfmMain::DeliverFrameSentNotices() {
    std::vector<std::pair<uint8_t, std::string>> Notices;
    {
        std::lock_guard<std::mutex> Guard(fNoticeLock);
        Notices.swap(fNotices);
    }
    // In the order of the frames.
    for (const auto& [Sequence, Error] : Notices)
        FrameSentNotice(Sequence, QString::fromStdString(Error));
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
