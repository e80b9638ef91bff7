// STUB: to be written.
#include "app/MainForm.h"

void TfmMain::FormCreate() {}
void TfmMain::FormShow() {}
void TfmMain::FormClose() {}
void TfmMain::FormDestroy() {}
void TfmMain::ParseCommandLine() {}
