// STUB: to be written.
#include "app/SettingsFile.h"
#include "app/MainForm.h"

void TfmMain::LoadDefaults() {}
void TfmMain::LoadSettings() {}
bool TfmMain::SaveSettings(QString* Error) { return true; }
void TfmMain::SettingsToControls() {}
void TfmMain::btLoadDefaultsClick(QObject* Sender) {}
