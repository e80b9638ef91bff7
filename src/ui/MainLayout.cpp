// STUB: to be written.
#include "app/MainForm.h"

void TfmMain::CreateControls() {}
void TfmMain::FrameSentNotice(uint8_t SequenceNumber, const QString& Error) {}
