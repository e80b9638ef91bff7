// The range edits and the frame settings: every change is coupled and applied
// at once, except while the program itself fills the controls.
#include "platform/SpinEdit.h"
#include "rules/RangeCoupling.h"
#include "ui/MainForm.h"

// Sets the other edit of a pair only when the rule moves it. Its own change
// handler then runs inside the call, finds the pair consistent and applies.
void TfmMain::RangeEdited(TSpinEdit* StartEdit, TSpinEdit* EndEdit, TRange (*Rule)(TRange)) {
    if (fLoading)
        return;
    const TRange Coupled = Rule({StartEdit->Value(), EndEdit->Value()});
    if (Coupled.Start != StartEdit->Value())
        StartEdit->SetValue(Coupled.Start);
    if (Coupled.End != EndEdit->Value())
        EndEdit->SetValue(Coupled.End);
    ApplySettings();
}

void TfmMain::SettingChanged(QObject* /*Sender*/) {
    if (fLoading)
        return;
    ApplySettings();
}

void TfmMain::edStartUniverseChange(QObject* /*Sender*/) {
    RangeEdited(edStartUniverse, edEndUniverse, CoupleUniverseFromStart);
}

void TfmMain::edEndUniverseChange(QObject* /*Sender*/) {
    RangeEdited(edStartUniverse, edEndUniverse, CoupleUniverseFromEnd);
}

void TfmMain::edStartChannelChange(QObject* /*Sender*/) {
    RangeEdited(edStartChannel, edEndChannel, CoupleChannelFromStart);
}

void TfmMain::edEndChannelChange(QObject* /*Sender*/) {
    RangeEdited(edStartChannel, edEndChannel, CoupleChannelFromEnd);
}
