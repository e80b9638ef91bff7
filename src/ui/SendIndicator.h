#pragma once
// The main window's sign that frames go out: a lamp that lights for a moment
// with every frame sent, beside what frame repeat is doing, and the whole
// message of a send failure until the next whole frame.

#include <QLabel>
#include <QTimer>

// A red that reads on the palette's window colour, light or dark.
QColor ReadableRed(const QPalette& Palette);

class TSendIndicator : public QLabel {
    Q_OBJECT
public:
    TSendIndicator(QWidget* Parent, const QString& Name);

    void SetRepeating(bool Repeating);
    // A frame went out; Error is empty when every packet of it was sent.
    void FrameSent(const QString& Error);

    bool LampLit() const { return fLit; }
    QString Failure() const { return fError; }
    // The text as shown, without markup.
    QString ShownText() const;

private:
    void Refresh();
    QTimer fLampTimer;
    bool fRepeating = false;
    bool fLit = false;
    QString fError;
};
