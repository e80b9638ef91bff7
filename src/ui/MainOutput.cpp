// STUB: to be written.
#include "app/MainForm.h"

void TfmMain::UpdateFrame() {}
void TfmMain::ApplySettings() {}
void TfmMain::ApplyOutput() {}
void TfmMain::UpdateActiveCaption() {}
void TfmMain::FrameTimerTimer() {}
void TfmMain::actActiveExecute(QObject* Sender) {}
void TfmMain::cbMulticastClick(QObject* Sender) {}
void TfmMain::cbUnicastClick(QObject* Sender) {}
void TfmMain::IpChanged(QObject* Sender) {}
void TfmMain::edIPSetClick(QObject* Sender) {}
