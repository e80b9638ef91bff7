#include "ui/MainForm.h"
#include "rules/PatternRules.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"

namespace {

// Offsets of the colours within a three-channel fixture.
constexpr int32_t RedOffset = 0;
constexpr int32_t GreenOffset = 1;
constexpr int32_t BlueOffset = 2;

// The page's levels go into its buffer and the sender's together.
void WriteRGBLevels(TfmMain& F, const TChannelSet& Lit, int Level) {
    auto Lock = F.SACNSender->LockLevels();
    SetChannels(F.RGBLevels, Lit, uint8_t(Level));
    SetChannels(F.SACNSender->fLevels, Lit, uint8_t(Level));
}

void ColourSliderChange(TfmMain& F, TVSlider* Slider, TSpinEdit* Edit, bool& Adjusting,
                        int32_t Offset) {
    if (!Adjusting) {
        Adjusting = true;
        Edit->SetValue(Slider->Position());
        Adjusting = false;
    }
    // The single level is moving the colour controls: it writes for them.
    if (F.AdjustingIntensity)
        return;
    WriteRGBLevels(F, ColourChannels(Offset, F.StartChannel, F.EndChannel), Slider->Position());
    F.UpdateWindows();
    F.UpdateFrame();
}

void ColourEditChange(TVSlider* Slider, TSpinEdit* Edit, bool& Adjusting) {
    if (Adjusting)
        return;
    Adjusting = true;
    Slider->SetPosition(Edit->Value());
    Adjusting = false;
}

void ToggleEdit(TfmMain& F, TSpinEdit* Edit) {
    Edit->SetValue(ToggledLevel(Edit->Value()));
    F.UpdateWindows();
    F.UpdateFrame();
}

} // namespace

void TfmMain::slRedChange(QObject* /*Sender*/) {
    ColourSliderChange(*this, slRed, edRed, AdjustingRed, RedOffset);
}

void TfmMain::slGreenChange(QObject* /*Sender*/) {
    ColourSliderChange(*this, slGreen, edGreen, AdjustingGreen, GreenOffset);
}

void TfmMain::slBlueChange(QObject* /*Sender*/) {
    ColourSliderChange(*this, slBlue, edBlue, AdjustingBlue, BlueOffset);
}

void TfmMain::edRedChange(QObject* /*Sender*/) {
    ColourEditChange(slRed, edRed, AdjustingRed);
}

void TfmMain::edGreenChange(QObject* /*Sender*/) {
    ColourEditChange(slGreen, edGreen, AdjustingGreen);
}

void TfmMain::edBlueChange(QObject* /*Sender*/) {
    ColourEditChange(slBlue, edBlue, AdjustingBlue);
}

void TfmMain::btToggleRedClick(QObject* /*Sender*/) {
    ToggleEdit(*this, edRed);
}

void TfmMain::btToggleGreenClick(QObject* /*Sender*/) {
    ToggleEdit(*this, edGreen);
}

void TfmMain::btToggleBlueClick(QObject* /*Sender*/) {
    ToggleEdit(*this, edBlue);
}

void TfmMain::slIntensityChange(QObject* /*Sender*/) {
    if (!AdjustingIntensity) {
        AdjustingIntensity = true;
        // The colour controls follow without writing (their sliders see the flag).
        edIntensity->SetValue(slIntensity->Position());
        edRed->SetValue(slIntensity->Position());
        edGreen->SetValue(slIntensity->Position());
        edBlue->SetValue(slIntensity->Position());
        AdjustingIntensity = false;
    }
    WriteRGBLevels(*this, ChannelBlock(StartChannel, EndChannel), slIntensity->Position());
    UpdateWindows();
    UpdateFrame();
}

void TfmMain::edIntensityChange(QObject* /*Sender*/) {
    if (AdjustingIntensity)
        return;
    AdjustingIntensity = true;
    slIntensity->SetPosition(edIntensity->Value());
    edRed->SetValue(slIntensity->Position());
    edGreen->SetValue(slIntensity->Position());
    edBlue->SetValue(slIntensity->Position());
    AdjustingIntensity = false;
}

void TfmMain::btToggleIntensityClick(QObject* /*Sender*/) {
    ToggleEdit(*this, edIntensity);
}
