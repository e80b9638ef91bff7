#include "ui/MainForm.h"
#include "rules/PatternRules.h"
#include "platform/Actions.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"

#include <QTabWidget>

namespace {

constexpr int FaderCount = 12;
constexpr int FadersPage = 2;

// The page's levels are the transmitted ones only while it is shown; a fader
// edit moved from elsewhere (the fader start put back by "Defaults") leaves
// the shown page's levels on the wire.
bool FadersShown(const TfmMain& F) {
    return F.PageControl && F.PageControl->currentIndex() == FadersPage;
}

// The fader number a shared handler's control carries, or 0 for any other.
template <class TControl> int FaderOf(QObject* Sender) {
    const auto* Control = qobject_cast<TControl*>(Sender);
    const int k = Control ? Control->Tag() : 0;
    return k >= 1 && k <= FaderCount ? k : 0;
}

void WriteFaderLevel(TfmMain& F, int k, int Level) {
    const int32_t i = FaderChannel(F.FaderStart, k);
    if (!IsSlot(i))
        return;
    F.FaderLevels[std::size_t(i)] = uint8_t(Level);
    if (FadersShown(F)) {
        auto Lock = F.SACNSender->LockLevels();
        F.SACNSender->fLevels[std::size_t(i)] = uint8_t(Level);
    }
}

// The whole page at one level. The 12 faders in view follow; the refresh and
// the frame are the button's own, since the channels out of view change even
// when no fader in view moves.
void SetAllFaders(TfmMain& F, int Level) {
    FillSlots(F.FaderLevels, uint8_t(Level));
    if (FadersShown(F)) {
        auto Lock = F.SACNSender->LockLevels();
        FillSlots(F.SACNSender->fLevels, uint8_t(Level));
    }
    for (TVSlider* Slider : F.slFader)
        Slider->SetPosition(Level);
    F.UpdateWindows();
    F.UpdateFrame();
}

} // namespace

void TfmMain::edFaderChange(QObject* Sender) {
    if (AdjustingFaderSlider)
        return;
    const int k = FaderOf<TSpinEdit>(Sender);
    if (k == 0)
        return;
    AdjustingFaderEdit = true;
    const int v = edFader[k - 1]->Value();
    slFader[k - 1]->SetPosition(v);
    WriteFaderLevel(*this, k, v);
    UpdateWindows();
    UpdateFrame();
    AdjustingFaderEdit = false;
}

void TfmMain::slFaderChange(QObject* Sender) {
    if (AdjustingFaderEdit)
        return;
    const int k = FaderOf<TVSlider>(Sender);
    if (k == 0)
        return;
    AdjustingFaderSlider = true;
    const int v = slFader[k - 1]->Position();
    edFader[k - 1]->SetValue(v);
    WriteFaderLevel(*this, k, v);
    UpdateWindows();
    UpdateFrame();
    AdjustingFaderSlider = false;
}

void TfmMain::btToggleClick(QObject* Sender) {
    const int k = FaderOf<TButton>(Sender);
    if (k == 0)
        return;
    edFader[k - 1]->SetValue(ToggledLevel(edFader[k - 1]->Value()));
    UpdateWindows();
    UpdateFrame();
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
    SetAllFaders(*this, 255);
}

void TfmMain::btAllFadersOffClick(QObject* /*Sender*/) {
    SetAllFaders(*this, 0);
}
