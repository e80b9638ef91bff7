#include "platform/SpinEdit.h"
#include "rules/PatternRules.h"
#include "ui/MainForm.h"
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

TDMXArray& TfmMain::PageLevels(TPage Page) {
    switch (Page) {
    case ChaserPage:
        return ChaserLevels;
    case FadersPage:
        return FaderLevels;
    case RGBPage:
        break;
    }
    return RGBLevels;
}

bool TfmMain::PageShown(TPage Page) const {
    return PageControl && PageControl->currentIndex() == Page;
}

void TfmMain::WriteLevels(TPage Page, const std::function<void(TDMXArray&)>& Write,
                          TOutputEngine::TPace Pace) {
    TDMXArray& Levels = PageLevels(Page);
    if (Write)
        Write(Levels);
    // Another page's levels are on the wire: this one only keeps them.
    if (PageShown(Page))
        Engine->SetLevels(Levels, Pace);
    else
        Engine->RequestFrame(Pace);
    UpdateWindows();
}

void TfmMain::PageControlChange(QObject* /*Sender*/) {
    const int Index = PageControl->currentIndex();
    if (Index < RGBPage || Index > FadersPage)
        return;
    // The channel range may have changed on another page: a step that lights
    // outside it is brought back inside. Otherwise the step last computed
    // comes back as it was.
    if (Index == ChaserPage && LightsOutside(ChaserLevels, StartChannel, EndChannel))
        FillChaserLevels();
    WriteLevels(TPage(Index));
}
