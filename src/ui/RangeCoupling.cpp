// STUB: to be written.
#include "ui/RangeCoupling.h"
#include "app/MainForm.h"

void TfmMain::SettingChanged(QObject* Sender) {}
void TfmMain::edStartUniverseChange(QObject* Sender) {}
void TfmMain::edEndUniverseChange(QObject* Sender) {}
void TfmMain::edStartChannelChange(QObject* Sender) {}
void TfmMain::edEndChannelChange(QObject* Sender) {}
