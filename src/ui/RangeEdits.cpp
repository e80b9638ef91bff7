// The range edits and the frame settings: every change is coupled and applied
// at once, except while the program itself fills the controls.
#include "platform/SpinEdit.h"
#include "rules/RangeCoupling.h"
#include "ui/MainForm.h"

namespace {

// Sets the other edit of a pair only when the rule moves it. Its own change
// handler then runs inside the call, finds the pair consistent and applies.
void Follow(TSpinEdit* StartEdit, TSpinEdit* EndEdit, TRange (*Rule)(TRange)) {
    const TRange Coupled = Rule({StartEdit->Value(), EndEdit->Value()});
    if (Coupled.Start != StartEdit->Value())
        StartEdit->SetValue(Coupled.Start);
    if (Coupled.End != EndEdit->Value())
        EndEdit->SetValue(Coupled.End);
}

} // namespace

void TfmMain::SettingChanged(QObject* /*Sender*/) {
    if (fLoading)
        return;
    ApplySettings();
}

void TfmMain::edStartUniverseChange(QObject* /*Sender*/) {
    if (fLoading)
        return;
    Follow(edStartUniverse, edEndUniverse, CoupleUniverseFromStart);
    ApplySettings();
}

void TfmMain::edEndUniverseChange(QObject* /*Sender*/) {
    if (fLoading)
        return;
    Follow(edStartUniverse, edEndUniverse, CoupleUniverseFromEnd);
    ApplySettings();
}

void TfmMain::edStartChannelChange(QObject* /*Sender*/) {
    if (fLoading)
        return;
    Follow(edStartChannel, edEndChannel, CoupleChannelFromStart);
    ApplySettings();
}

void TfmMain::edEndChannelChange(QObject* /*Sender*/) {
    if (fLoading)
        return;
    Follow(edStartChannel, edEndChannel, CoupleChannelFromEnd);
    ApplySettings();
}
