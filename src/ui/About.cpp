// STUB: to be written.
#include "app/MainForm.h"

void TfmMain::actAboutExecute(QObject* Sender) {}
