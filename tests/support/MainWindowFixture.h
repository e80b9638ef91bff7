#pragma once
// A main window over a temporary settings folder (shown unless asked not to),
// with the moves the window tests make on it the way the operator would.

#include "ChannelText.h"
#include "TempSettings.h"
#include "output/OutputEngine.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "ui/MainForm.h"

#include <QComboBox>
#include <QTabWidget>

#include <memory>

// Unicast to 127.0.0.Host:Port, set the way the operator would.
inline void SendToLoopback(TfmMain& Form, uint16_t Port, int Host = 1) {
    Form.cbUnicast->SetSelected(true);
    Form.edIPDigit1->SetValue(127);
    Form.edIPDigit2->SetValue(0);
    Form.edIPDigit3->SetValue(0);
    Form.edIPDigit4->SetValue(Host);
    Form.edIPPort->SetValue(Port);
    Form.edIPSet->click();
}

class TMainWindowFixture {
public:
    enum TShow { Shown, Hidden };

    // Hidden: FormShow does not run, the controls keep the values they were
    // created with.
    explicit TMainWindowFixture(TShow Show = Shown) : fSettings(std::make_unique<TTempSettings>()) {
        fForm = std::make_unique<TfmMain>();
        if (Show == Shown)
            fForm->show(); // FormShow: the state into the controls, then ApplyOutput
    }
    ~TMainWindowFixture() {
        fForm.reset();
        fSettings.reset();
    }
    TMainWindowFixture(const TMainWindowFixture&) = delete;
    TMainWindowFixture& operator=(const TMainWindowFixture&) = delete;

    TfmMain* operator->() const { return fForm.get(); }
    TfmMain& Form() const { return *fForm; }

    // Ends the window early; the settings folder stays until the fixture goes.
    void DestroyForm() { fForm.reset(); }

    // What the next packet carries (index 0 is the start code).
    TDMXArray SentLevels() const { return fForm->Engine->Levels(); }
    QString SentText() const { return ChannelsText(LitChannels(SentLevels())); }

    // Stops output, so a page is tested without anything going out; the
    // frames it asks for are still counted.
    void HoldFrames() {
        fForm->Engine->SetRunning(false);
        fRequestsSeen = fForm->Engine->Counters().Requests;
    }
    // Whether a frame was asked for since the last look.
    bool TakeFrameRequest() {
        const uint64_t Requests = fForm->Engine->Counters().Requests;
        const bool Asked = Requests != fRequestsSeen;
        fRequestsSeen = Requests;
        return Asked;
    }

    void ShowPage(TPage Page) { fForm->PageControl->setCurrentIndex(Page); }

    // The channel range, set the way the operator would; the end first, so
    // the range coupling never moves the other edit.
    void SetRange(int Start, int End) {
        fForm->edEndChannel->SetValue(512);
        fForm->edStartChannel->SetValue(Start);
        fForm->edEndChannel->SetValue(End);
    }

    // Unicast to 127.0.0.Host:Port, set the way the operator would.
    void SendTo(uint16_t Port, int Host = 1) { SendToLoopback(*fForm, Port, Host); }

    // The operator picks a grouping mode from the list.
    void ChooseGrouping(int Index) {
        QComboBox* Combo = fForm->edChaseGrouping->Combo();
        Combo->setCurrentIndex(Index);
        emit Combo->activated(Index);
    }

private:
    std::unique_ptr<TTempSettings> fSettings;
    std::unique_ptr<TfmMain> fForm;
    uint64_t fRequestsSeen = 0;
};
