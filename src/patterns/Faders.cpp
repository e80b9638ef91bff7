// STUB: to be written.
#include "app/MainForm.h"

void TfmMain::edFaderChange(QObject* Sender) {}
void TfmMain::slFaderChange(QObject* Sender) {}
void TfmMain::btToggleClick(QObject* Sender) {}
void TfmMain::edFaderStartChange(QObject* Sender) {}
void TfmMain::btAllFadersOnClick(QObject* Sender) {}
void TfmMain::btAllFadersOffClick(QObject* Sender) {}
void TfmMain::UpdateFaderEdits() {}
