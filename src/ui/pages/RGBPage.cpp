/*
 * Pairs each colour slider with its spin edit, and the single intensity slider with its own edit.
 * MovePair and a per-pair Adjusting flag keep each pair in step without looping. Colour sliders
 * write only their colour's channels of the RGB page. The intensity slider sets all three colour
 * edits while fAdjustingIntensity is raised, so the colour sliders skip their own writes. It then
 * writes the whole channel block at once.
 */
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "rules/PatternRules.h"
#include "ui/MainForm.h"

namespace {

// Offsets of the colours within a three-channel fixture.
constexpr int32_t RedOffset = 0;
constexpr int32_t GreenOffset = 1;
constexpr int32_t BlueOffset = 2;

void ToggleEdit(TSpinEdit* Edit) {
    Edit->SetValue(ToggledLevel(Edit->Value()));
}

} // namespace

// Mirrors the slider into its edit. While intensity drives the colours, it returns before writing,
// because slIntensityChange writes the whole block once afterwards.
void TfmMain::ColourSliderChange(TVSlider* Slider, TSpinEdit* Edit, bool& Adjusting,
                                 int32_t Offset) {
    MovePair(Adjusting, [&] { Edit->SetValue(Slider->Position()); });
    // The single level is moving the colour controls: it writes for them.
    if (fAdjustingIntensity)
        return;
    // Offset picks this colour's channels out of StartChannel..EndChannel, so red, green and blue
    // each touch only their own channels.
    const TChannelSet Lit = ColourChannels(Offset, StartChannel, EndChannel);
    const auto Level = uint8_t(Slider->Position());
    WriteLevels(RGBPage, [&](TDMXArray& Levels) { SetChannels(Levels, Lit, Level); });
}

void TfmMain::ColourEditChange(TVSlider* Slider, TSpinEdit* Edit, bool& Adjusting) {
    MovePair(Adjusting, [&] { Slider->SetPosition(Edit->Value()); });
}

void TfmMain::slRedChange(QObject* /*Sender*/) {
    ColourSliderChange(slRed, edRed, fAdjustingRed, RedOffset);
}

void TfmMain::slGreenChange(QObject* /*Sender*/) {
    ColourSliderChange(slGreen, edGreen, fAdjustingGreen, GreenOffset);
}

void TfmMain::slBlueChange(QObject* /*Sender*/) {
    ColourSliderChange(slBlue, edBlue, fAdjustingBlue, BlueOffset);
}

void TfmMain::edRedChange(QObject* /*Sender*/) {
    ColourEditChange(slRed, edRed, fAdjustingRed);
}

void TfmMain::edGreenChange(QObject* /*Sender*/) {
    ColourEditChange(slGreen, edGreen, fAdjustingGreen);
}

void TfmMain::edBlueChange(QObject* /*Sender*/) {
    ColourEditChange(slBlue, edBlue, fAdjustingBlue);
}

void TfmMain::btToggleRedClick(QObject* /*Sender*/) {
    ToggleEdit(edRed);
}

void TfmMain::btToggleGreenClick(QObject* /*Sender*/) {
    ToggleEdit(edGreen);
}

void TfmMain::btToggleBlueClick(QObject* /*Sender*/) {
    ToggleEdit(edBlue);
}

// The level is read before MovePair so that the edits and the block write all use the same value.
void TfmMain::slIntensityChange(QObject* /*Sender*/) {
    const int Level = slIntensity->Position();
    // The colour controls follow without writing (their sliders see the flag).
    MovePair(fAdjustingIntensity, [&] {
        edIntensity->SetValue(Level);
        for (TSpinEdit* Colour : {edRed, edGreen, edBlue})
            Colour->SetValue(Level);
    });
    // All channels in the range, every colour, are written at one level in a single WriteLevels.
    const TChannelSet Lit = ChannelBlock(StartChannel, EndChannel);
    WriteLevels(RGBPage, [&](TDMXArray& Levels) { SetChannels(Levels, Lit, uint8_t(Level)); });
}

// The colours take the slider's position rather than the edit's value. This keeps them equal to
// the level the slider settled on.
void TfmMain::edIntensityChange(QObject* /*Sender*/) {
    MovePair(fAdjustingIntensity, [this] {
        slIntensity->SetPosition(edIntensity->Value());
        for (TSpinEdit* Colour : {edRed, edGreen, edBlue})
            Colour->SetValue(slIntensity->Position());
    });
}

void TfmMain::btToggleIntensityClick(QObject* /*Sender*/) {
    ToggleEdit(edIntensity);
}
