#include "ui/MainForm.h"
#include "rules/PatternRules.h"
#include "platform/SpinEdit.h"
#include "ui/UniverseData.h"

#include <QTabWidget>

void TfmMain::UpdateWindows() {
    UpdateFaderLabels();
    if (fmUniverseData && fmUniverseData->isVisible())
        fmUniverseData->UpdateGrid();
}

void TfmMain::UpdateFaderLabels() {
    // Called on every level change: only a moved fader start relabels. The
    // captions change together, so the first tells whether the start moved.
    if (edFader[0] && edFader[0]->Caption() == QString::number(FaderChannel(FaderStart, 1)))
        return;
    for (int k = 1; k <= int(edFader.size()); ++k) {
        const QString Caption = QString::number(FaderChannel(FaderStart, k));
        if (edFader[k - 1] && edFader[k - 1]->Caption() != Caption)
            edFader[k - 1]->SetCaption(Caption);
    }
}

void TfmMain::PageControlChange(QObject* /*Sender*/) {
    const TDMXArray* Page = nullptr;
    switch (PageControl->currentIndex()) {
    case 0:
        Page = &RGBLevels;
        break;
    case 1:
        // The channel range may have changed on another page: a step that
        // lights outside it is brought back inside. Otherwise the step last
        // computed comes back as it was.
        if (LightsOutside(ChaserLevels, StartChannel, EndChannel))
            FillChaserLevels();
        Page = &ChaserLevels;
        break;
    case 2:
        Page = &FaderLevels;
        break;
    default:
        break;
    }
    if (Page) {
        auto Lock = SACNSender->LockLevels();
        CopySlots(*Page, SACNSender->fLevels);
    }
    UpdateWindows();
    UpdateFrame();
}
