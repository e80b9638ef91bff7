#pragma once
// A label whose plain text changes often (a sequence number, a chase step).
// It keeps the pixels the window draws beneath it and a picture of each text
// it has shown over them, so a new text costs one picture drawn: a plain label
// makes every widget under it paint again (a group box frame, a tab page) and
// lays its text out anew on every paint, which costs far more than the text.
// It looks exactly like a plain label. The kept pixels and pictures are
// dropped whenever what they show may have changed (style, palette, font,
// size, place, enabled or active state); the widgets beneath it must not
// change their look otherwise.

#include <QHash>
#include <QLabel>
#include <QPixmap>

class TBackdropLabel : public QLabel {
    Q_OBJECT
public:
    // At most MaxPictures texts keep a picture (each a few kilobytes); past
    // that the pictures start again. With none, the text is laid out and
    // drawn on every paint, over the kept pixels.
    TBackdropLabel(const QString& Text, QWidget* Parent, int MaxPictures);
    // Whether the pixels beneath are kept, and how many texts have pictures (tests).
    bool HasBackdrop() const { return !fBackdrop.isNull(); }
    int PictureCount() const { return int(fPictures.size()); }

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void Forget();
    void TakeBackdrop();
    // A text drawn over the pixels beneath, where it stands in the label.
    struct TPicture {
        QPoint At;
        QPixmap Pixels;
    };
    TPicture Picture(const QString& Text);
    QPixmap fBackdrop;
    QHash<QString, TPicture> fPictures;
    int fMaxPictures;
    bool fTaking = false;
    bool fTakeQueued = false;
};
