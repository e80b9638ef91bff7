#pragma once
// A status bar of fixed-width panels. A panel text may start with the prefix
// <BODY bgcolor="clYellow">, which paints the panel yellow and is not shown;
// PanelText returns the text as written.

#include <QList>
#include <QWidget>

class QLabel;

inline const QString YellowPanelPrefix = QStringLiteral("<BODY bgcolor=\"clYellow\">");

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    TStatusBar(QWidget* Parent, const QString& Name, const QList<int>& Widths);

    int PanelCount() const { return int(fPanels.size()); }
    QString PanelText(int Index) const;
    void SetPanelText(int Index, const QString& Text);
    // The text as shown (without the markup) and whether it is on yellow.
    QString PanelShownText(int Index) const;
    bool PanelHighlighted(int Index) const;
    int PanelWidth(int Index) const;

private:
    QList<QLabel*> fPanels;
    QList<QString> fTexts;
};
