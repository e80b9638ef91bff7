#include "app/MainForm.h"
#include "platform/LogFile.h"
#include "platform/ThreadTimer.h"

#include <QCloseEvent>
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
