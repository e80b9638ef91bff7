// STUB: to be written.
#include "app/MainForm.h"

void TfmMain::slRedChange(QObject* Sender) {}
void TfmMain::slGreenChange(QObject* Sender) {}
void TfmMain::slBlueChange(QObject* Sender) {}
void TfmMain::edRedChange(QObject* Sender) {}
void TfmMain::edGreenChange(QObject* Sender) {}
void TfmMain::edBlueChange(QObject* Sender) {}
void TfmMain::btToggleRedClick(QObject* Sender) {}
void TfmMain::btToggleGreenClick(QObject* Sender) {}
void TfmMain::btToggleBlueClick(QObject* Sender) {}
void TfmMain::slIntensityChange(QObject* Sender) {}
void TfmMain::edIntensityChange(QObject* Sender) {}
void TfmMain::btToggleIntensityClick(QObject* Sender) {}
