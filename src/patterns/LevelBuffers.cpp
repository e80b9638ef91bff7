// STUB: to be written.
#include "app/MainForm.h"

void TfmMain::UpdateWindows() {}
void TfmMain::UpdateFaderLabels() {}
void TfmMain::PageControlChange(QObject* Sender) {}
