#pragma once
// A label whose plain text changes often (a sequence number, a chase step).
// It keeps the pixels the window draws beneath it and the laid-out form of
// each text it has shown, so a new text costs its glyphs drawn: a plain label
// makes every widget under it paint again (a group box frame, a tab page),
// shapes its text anew on every paint and asks its parent to lay out again on
// every new text, which costs far more than the text. It keeps the size it is
// given. It looks exactly like a plain label. The kept pixels and texts are
// dropped whenever what they show may have changed (style, palette, font,
// size, place, enabled or active state); the widgets beneath it must not
// change their look otherwise.

#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QStaticText>

#include <optional>

class TBackdropLabel : public QLabel {
    Q_OBJECT
public:
    // At most MaxTexts texts keep their layout (a few hundred bytes each);
    // past that they start again.
    TBackdropLabel(const QString& Text, QWidget* Parent, int MaxTexts);
    // Fixed at this size, so a new text never lays out the parent.
    void Place(int X, int Y, int W, int H);
    // Whether the pixels beneath are kept, and how many texts are laid out (tests).
    bool HasBackdrop() const { return !fBackdrop.isNull(); }
    int KeptTexts() const { return int(fTexts.size()); }

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void Forget();
    void TakeBackdrop();
    // A text laid out once.
    const QStaticText& Kept(const QString& Text);
    QPixmap fBackdrop;
    QHash<QString, QStaticText> fTexts;
    std::optional<qreal> fLineHeight; // ascent and descent of the font
    int fMaxTexts;
    bool fTaking = false;
    bool fTakeQueued = false;
};
