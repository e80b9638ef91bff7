// STUB: to be written.
#include "app/MainForm.h"

void TfmMain::actUniverseDataExecute(QObject* Sender) {}
