// STUB: to be written.
#include "app/MainForm.h"

void TfmMain::UpdateChaser() {}
void TfmMain::UpdateChaseActions() {}
void TfmMain::actChaseRunExecute(QObject* Sender) {}
void TfmMain::actChasePauseExecute(QObject* Sender) {}
void TfmMain::actChaseResetExecute(QObject* Sender) {}
void TfmMain::actChaseStepFwdExecute(QObject* Sender) {}
void TfmMain::actChaseStepBackExecute(QObject* Sender) {}
void TfmMain::edChaseGroupingChange(QObject* Sender) {}
void TfmMain::slChaseIntensityChange(QObject* Sender) {}
void TfmMain::edChaseIntensityChange(QObject* Sender) {}
void TfmMain::slChaseDelayChange(QObject* Sender) {}
void TfmMain::edChaseDelayChange(QObject* Sender) {}
