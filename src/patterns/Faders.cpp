/*
 * Runs the fader page. Twelve spin edits and twelve vertical sliders, each carrying its fader
 * number in its tag, keep each other in step. Every change writes the level twice under the
 * sender's level lock: into the page's own array and into the sender's levels. The two Adjusting
 * flags stop the edit and slider handlers from re-entering each other when one moves the other.
 * The fader start picks which channel each fader drives, and moving it reloads the edits from the
 * kept levels.
 */
#include "app/MainForm.h"
#include "patterns/PatternRules.h"
#include "platform/Actions.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"

namespace {

constexpr int FaderCount = 12;

// The fader number a shared handler's control carries, or 0 for any other.
template <class TControl> int FaderOf(QObject* Sender) {
    const auto* Control = qobject_cast<TControl*>(Sender);
    // A sender of another control type, or a tag outside 1..12, gives 0, and every handler then
    // ignores it.
    const int k = Control ? Control->Tag() : 0;
    return k >= 1 && k <= FaderCount ? k : 0;
}

void WriteFaderLevel(TfmMain& F, int k, int Level) {
    const int32_t i = FaderChannel(F.FaderStart, k);
    // A channel that IsSlot rejects is not written, so a page start near the universe's end leaves
    // the upper faders without effect.
    if (!IsSlot(i))
        return;
    auto Lock = F.SACNSender->LockLevels();
    F.FaderLevels[std::size_t(i)] = uint8_t(Level);
    F.SACNSender->fLevels[std::size_t(i)] = uint8_t(Level);
}

// The whole page at one level; the sliders that move write their own channel
// again and ask for the frame, so no refresh or frame of its own.
void SetAllFaders(TfmMain& F, int Level) {
    {
        // The lock's scope ends before the sliders move, because each moved slider's handler takes
        // the same lock again in WriteFaderLevel.
        auto Lock = F.SACNSender->LockLevels();
        FillSlots(F.FaderLevels, uint8_t(Level));
        FillSlots(F.SACNSender->fLevels, uint8_t(Level));
    }
    for (TVSlider* Slider : F.slFader)
        Slider->SetPosition(Level);
}

} // namespace

void TfmMain::edFaderChange(QObject* Sender) {
    // Set while slFaderChange moves this edit, so the level is written only once per change.
    if (AdjustingFaderSlider)
        return;
    const int k = FaderOf<TSpinEdit>(Sender);
    if (k == 0)
        return;
    AdjustingFaderEdit = true;
    const int v = edFader[k - 1]->Value();
    // AdjustingFaderEdit is already set, so the slider's own handler returns at once.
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
    // Only reads levels already kept for the new channels; no level is written and no frame is
    // asked for.
    FaderStart = edFaderStart->Value();
    UpdateFaderLabels();
    UpdateFaderEdits();
}

void TfmMain::UpdateFaderEdits() {
    for (int k = 1; k <= FaderCount; ++k) {
        const int32_t i = FaderChannel(FaderStart, k);
        // A fader whose channel is off the slots keeps the value its edit last showed.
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
