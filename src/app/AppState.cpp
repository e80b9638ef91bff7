#include "app/MainForm.h"
#include "platform/LogFile.h"
#include "platform/ThreadTimer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QShowEvent>

TfmMain* fmMain = nullptr;
TfmUniverseData* fmUniverseData = nullptr;
TFormPos* MainFormPos = nullptr;
TFormPos* UniverseDataFormPos = nullptr;
bool DebugMode = false;
TSendFrame* SendFrameThread = nullptr;

TfmMain::TfmMain(QWidget* Parent) : QWidget(Parent) {
    fmMain = this;
    CreateControls();
    FormCreate();
}

TfmMain::~TfmMain() {
    FormDestroy();
    if (fmMain == this)
        fmMain = nullptr;
}

namespace {
const QEvent::Type FrameSentEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

void TfmMain::QueueFrameSentNotice(uint8_t SequenceNumber, const std::string& Error) {
    bool Wake;
    {
        std::lock_guard<std::mutex> Guard(fNoticeLock);
        Wake = fNotices.empty();
        fNotices.emplace_back(SequenceNumber, Error);
    }
    // One wake-up serves every notice queued before the window thread drains them.
    if (Wake)
        QCoreApplication::postEvent(this, new QEvent(FrameSentEvent));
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

bool TfmMain::event(QEvent* Event) {
    if (Event->type() == FrameSentEvent) {
        DeliverFrameSentNotices();
        return true;
    }
    return QWidget::event(Event);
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
