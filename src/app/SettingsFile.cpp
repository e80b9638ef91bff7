// STUB: to be written.
#include "app/SettingsFile.h"
#include "app/MainForm.h"
#include "output/OutputRules.h"

void TfmMain::LoadDefaults() {
    StartUniverse = 1;
    EndUniverse = 1;
    StartChannel = 1;
    EndChannel = 512;
    FrameRepeatEnabled = false;
    FrameRepeatDelay = 100;
    SACNSender->SetStartCode(0);
    SACNSender->SetPriority(100);
    DisplayFormat = dfDecimal;
    FaderStart = 1;
    UseMulticast = true;
    IPHostDigit1 = 239;
    IPHostDigit2 = 255;
    IPHostDigit3 = 0;
    IPHostDigit4 = 1;
    IPHost = QString::fromStdString(DottedHost(IPHostDigit1, IPHostDigit2, IPHostDigit3, IPHostDigit4));
    IPPort = 5568;
}
void TfmMain::LoadSettings() {}
bool TfmMain::SaveSettings(QString* Error) { return true; }
void TfmMain::SettingsToControls() {}
void TfmMain::btLoadDefaultsClick(QObject* Sender) {}
