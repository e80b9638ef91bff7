#include "platform/Actions.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "rules/PatternRules.h"
#include "ui/MainForm.h"

namespace {

// The fader number a shared handler's control carries, or 0 for any other.
template <class TControl> int FaderOf(QObject* Sender) {
    const auto* Control = qobject_cast<TControl*>(Sender);
    const int k = Control ? Control->Tag() : 0;
    return k >= 1 && k <= FaderCount ? k : 0;
}

} // namespace

// A fader edit moved from elsewhere (the fader start put back by "Defaults")
// keeps its level in the page only: the shown page's levels stay on the wire.
void TfmMain::WriteFaderLevel(int k, int Level) {
    const int32_t i = FaderChannel(FaderStart, k);
    WriteLevels(FadersPage, [&](TDMXArray& Levels) {
        if (IsSlot(i))
            Levels[std::size_t(i)] = uint8_t(Level);
    });
}

// The whole page at one level, written before the faders in view follow: a
// frame between never carries half the page old. The write is the button's
// own, since the channels out of view change even when no fader in view moves.
void TfmMain::SetAllFaders(int Level) {
    WriteLevels(FadersPage, [&](TDMXArray& Levels) { FillSlots(Levels, uint8_t(Level)); });
    for (TVSlider* Slider : slFader)
        Slider->SetPosition(Level);
}

void TfmMain::edFaderChange(QObject* Sender) {
    const int k = FaderOf<TSpinEdit>(Sender);
    if (k == 0)
        return;
    MovePair(fAdjustingFader, [&] {
        const int v = edFader[k - 1]->Value();
        slFader[k - 1]->SetPosition(v);
        WriteFaderLevel(k, v);
    });
}

void TfmMain::slFaderChange(QObject* Sender) {
    const int k = FaderOf<TVSlider>(Sender);
    if (k == 0)
        return;
    MovePair(fAdjustingFader, [&] {
        const int v = slFader[k - 1]->Position();
        edFader[k - 1]->SetValue(v);
        WriteFaderLevel(k, v);
    });
}

void TfmMain::btToggleClick(QObject* Sender) {
    const int k = FaderOf<TButton>(Sender);
    if (k == 0)
        return;
    edFader[k - 1]->SetValue(ToggledLevel(edFader[k - 1]->Value()));
}

void TfmMain::edFaderStartChange(QObject* /*Sender*/) {
    FaderStart = edFaderStart->Value();
    UpdateFaderLabels();
    UpdateFaderEdits();
}

void TfmMain::UpdateFaderEdits() {
    for (int k = 1; k <= FaderCount; ++k) {
        const int32_t i = FaderChannel(FaderStart, k);
        if (IsSlot(i))
            edFader[k - 1]->SetValue(FaderLevels[std::size_t(i)]);
    }
}

void TfmMain::btAllFadersOnClick(QObject* /*Sender*/) {
    SetAllFaders(LevelRange.Max);
}

void TfmMain::btAllFadersOffClick(QObject* /*Sender*/) {
    SetAllFaders(LevelRange.Min);
}
