#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "rules/PatternRules.h"
#include "ui/MainForm.h"

#include <QLabel>
#include <QTimer>

void TfmMain::FillChaserLevels() {
    // A step left by another mode or range is brought to one this mode reaches,
    // so that the label names what is lit.
    Channel = ReachableChaseStep(ChaseGrouping, Channel, StartChannel, EndChannel);
    laChaseChannel->setText(QString::fromStdString(ChaseChannelCaption(Channel)));
    FillSlots(ChaserLevels, 0);
    SetChannels(ChaserLevels, ChaseStepChannels(ChaseGrouping, Channel, StartChannel, EndChannel),
                uint8_t(slChaseIntensity->Position()));
}

void TfmMain::UpdateChaser(TOutputEngine::TPace Pace) {
    // Setting an interval restarts a pending tick: only a new delay may do that.
    const int Interval = slChaseDelay->Position() * ChaseDelayUnitMs;
    if (ChaseTimer->interval() != Interval)
        ChaseTimer->setInterval(Interval);
    FillChaserLevels();
    WriteLevels(ChaserPage, {}, Pace);
}

void TfmMain::UpdateChaseActions() {
    const bool Paused = ChaserStatus == csPaused;
    actChaseRun->SetEnabled(Paused);
    actChasePause->SetEnabled(!Paused);
    actChaseStepFwd->SetEnabled(Paused);
    actChaseStepBack->SetEnabled(Paused);
    actChaseReset->SetEnabled(true);
}

void TfmMain::actChaseRunExecute(QObject* /*Sender*/) {
    // The run goes on from the current step when the mode reaches it, else
    // from the block that holds it or the first step (FillChaserLevels).
    UpdateChaser();
    ChaseTimer->start();
    ChaserStatus = csRunning;
    const bool Focused = btChaseStart->hasFocus();
    UpdateChaseActions();
    // Disabling the focused button would pass the focus on to "Reset": the
    // next Space pauses instead.
    if (Focused)
        btChasePause->setFocus(Qt::OtherFocusReason);
}

void TfmMain::actChasePauseExecute(QObject* /*Sender*/) {
    ChaseTimer->stop();
    ChaserStatus = csPaused;
    const bool Focused = btChasePause->hasFocus();
    UpdateChaseActions();
    // And the next Space runs again.
    if (Focused)
        btChaseStart->setFocus(Qt::OtherFocusReason);
}

void TfmMain::actChaseResetExecute(QObject* /*Sender*/) {
    Channel = ResetStep(ChaseGrouping, StartChannel);
    UpdateChaser();
    // The next tick comes one full delay after the reset.
    if (ChaseTimer->isActive()) {
        ChaseTimer->stop();
        ChaseTimer->start();
    }
}

void TfmMain::actChaseStepFwdExecute(QObject* Sender) {
    // The timer keeps ticking while another page is shown: the chase stands still.
    if (!PageShown(ChaserPage))
        return;
    Channel = NextChaseStep(ChaseGrouping, Channel, StartChannel, EndChannel);
    // The chase's own steps go at the delay the operator set, even above
    // the standard's 44 frames a second.
    UpdateChaser(Sender == ChaseTimer ? TOutputEngine::TPace::AsSet
                                      : TOutputEngine::TPace::Limited);
}

void TfmMain::actChaseStepBackExecute(QObject* /*Sender*/) {
    Channel = PreviousChaseStep(ChaseGrouping, Channel, StartChannel, EndChannel);
    UpdateChaser();
}

void TfmMain::edChaseGroupingChange(QObject* /*Sender*/) {
    const int Index = edChaseGrouping->ItemIndex();
    ChaseGrouping = uint8_t(Index < 0 ? 0 : Index);
    // The new mode starts from a step of its own (FillChaserLevels shows no other).
    UpdateChaser();
}

void TfmMain::slChaseIntensityChange(QObject* /*Sender*/) {
    MovePair(fAdjustingChaseIntensity,
             [this] { edChaseIntensity->SetValue(slChaseIntensity->Position()); });
    if (PageShown(ChaserPage))
        UpdateChaser();
}

void TfmMain::edChaseIntensityChange(QObject* /*Sender*/) {
    MovePair(fAdjustingChaseIntensity,
             [this] { slChaseIntensity->SetPosition(edChaseIntensity->Value()); });
}

void TfmMain::slChaseDelayChange(QObject* /*Sender*/) {
    MovePair(fAdjustingChaseRate,
             [this] { edChaseDelay->SetValue(slChaseDelay->Position() * ChaseDelayUnitMs); });
}

void TfmMain::edChaseDelayChange(QObject* /*Sender*/) {
    MovePair(fAdjustingChaseRate, [this] {
        slChaseDelay->SetPosition(edChaseDelay->Value() / ChaseDelayUnitMs);
        // A typed delay between two steps shows the step the chase runs at.
        edChaseDelay->SetValue(slChaseDelay->Position() * ChaseDelayUnitMs);
    });
}
