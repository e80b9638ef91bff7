/*
 * Lays out a row of sunken label panels, each fixed to its given width, with a stretch after them.
 * fTexts keeps each text as written, including any yellow prefix, index for index with fPanels.
 * SetPanelText strips that prefix before display and sets the panel's palette. The readers return
 * an empty text, false or 0 for an index out of range.
 */
#include "platform/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

TStatusBar::TStatusBar(QWidget* Parent, const QString& Name, const QList<int>& Widths)
    : QWidget(Parent) {
    setObjectName(Name);
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(2);
    // Each width adds one panel and one empty text, so both lists always have the same length.
    for (int Width : Widths) {
        auto* Panel = new QLabel(this);
        Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Panel->setTextFormat(Qt::PlainText);
        Panel->setFixedWidth(Width);
        Panel->setAutoFillBackground(false);
        Layout->addWidget(Panel);
        fPanels.append(Panel);
        fTexts.append(QString());
    }
    // The stretch keeps the panels packed at the left, at their fixed widths.
    Layout->addStretch(1);
}

QString TStatusBar::PanelText(int Index) const {
    return Index >= 0 && Index < fTexts.size() ? fTexts[Index] : QString();
}

void TStatusBar::SetPanelText(int Index, const QString& Text) {
    // Called on every level change and frame notice: an unchanged text costs
    // nothing (a new text, a palette and a repaint otherwise).
    if (Index < 0 || Index >= fPanels.size() || fTexts[Index] == Text)
        return;
    fTexts[Index] = Text;
    QLabel* Panel = fPanels[Index];
    // For example, the prefix followed by Busy shows Busy on yellow, while PanelText still returns
    // the full string.
    const bool Yellow = Text.startsWith(YellowPanelPrefix);
    Panel->setText(Yellow ? Text.mid(YellowPanelPrefix.size()) : Text);
    if (Yellow) {
        QPalette Palette = Panel->palette();
        Palette.setColor(QPalette::Window, Qt::yellow);
        // Dark text on yellow, whatever the theme's text colour.
        Palette.setColor(QPalette::WindowText, Qt::black);
        Panel->setPalette(Palette);
    } else {
        // An empty palette brings back the inherited colours. With background filling turned off,
        // no yellow is painted.
        Panel->setPalette(QPalette());
    }
    Panel->setAutoFillBackground(Yellow);
}

QString TStatusBar::PanelShownText(int Index) const {
    return Index >= 0 && Index < fPanels.size() ? fPanels[Index]->text() : QString();
}

bool TStatusBar::PanelHighlighted(int Index) const {
    if (Index < 0 || Index >= fPanels.size())
        return false;
    const QLabel* Panel = fPanels[Index];
    // A panel counts as highlighted only when it both fills its background and that background is
    // yellow.
    return Panel->autoFillBackground() &&
           Panel->palette().color(QPalette::Window) == QColor(Qt::yellow);
}

int TStatusBar::PanelWidth(int Index) const {
    // The maximum width equals the fixed width set in the constructor.
    return Index >= 0 && Index < fPanels.size() ? fPanels[Index]->maximumWidth() : 0;
}
