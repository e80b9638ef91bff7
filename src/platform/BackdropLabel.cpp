#include "platform/BackdropLabel.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTimer>

TBackdropLabel::TBackdropLabel(const QString& Text, QWidget* Parent, int MaxPictures)
    : QLabel(Text, Parent), fMaxPictures(MaxPictures) {
    setTextFormat(Qt::PlainText);
}

bool TBackdropLabel::event(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::ParentChange:
    case QEvent::ScreenChangeInternal:
        Forget();
        break;
    default:
        break;
    }
    return QLabel::event(Event);
}

void TBackdropLabel::Forget() {
    fPictures.clear();
    if (fBackdrop.isNull())
        return;
    fBackdrop = QPixmap();
    // Until the pixels are taken again, the widgets beneath paint themselves.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void TBackdropLabel::paintEvent(QPaintEvent* Event) {
    // While the window is drawn for the backdrop, the label leaves its place empty.
    if (fTaking)
        return;
    if (!fBackdrop.isNull()) {
        {
            QPainter Painter(this);
            Painter.drawPixmap(0, 0, fBackdrop);
            if (fMaxPictures > 0) {
                const TPicture Shown = Picture(text());
                if (!Shown.Pixels.isNull())
                    Painter.drawPixmap(Shown.At, Shown.Pixels);
                return;
            }
        }
        // Without pictures the label draws its text over the kept pixels.
        QLabel::paintEvent(Event);
        return;
    }
    if (!fTakeQueued && isVisible()) {
        // Taken outside any paint: a window cannot draw itself while it paints.
        fTakeQueued = true;
        QTimer::singleShot(0, this, &TBackdropLabel::TakeBackdrop);
    }
    QLabel::paintEvent(Event);
}

void TBackdropLabel::TakeBackdrop() {
    fTakeQueued = false;
    // Only a label on the screen has its real surroundings drawn beneath it
    // (a hidden page draws nothing).
    if (!fBackdrop.isNull() || !isVisible())
        return;
    QWidget* Window = window();
    fTaking = true;
    const QPixmap Pixels = Window->grab(QRect(mapTo(Window, QPoint(0, 0)), size()));
    fTaking = false;
    if (Pixels.isNull() || Pixels.deviceIndependentSize().toSize() != size())
        return;
    // What is on the screen stays right: the next new text paints from here.
    fBackdrop = Pixels;
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

TBackdropLabel::TPicture TBackdropLabel::Picture(const QString& Text) {
    if (const auto Found = fPictures.constFind(Text); Found != fPictures.cend())
        return *Found;
    if (fPictures.size() >= fMaxPictures)
        fPictures.clear();
    // What a plain-text label draws: its text in its contents, aligned.
    const int Flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) |
                      (layoutDirection() == Qt::LeftToRight ? Qt::TextForceLeftToRight
                                                            : Qt::TextForceRightToLeft);
    QRect Contents = contentsRect();
    Contents.adjust(margin(), margin(), -margin(), -margin());
    // Only where the text is, with room for its anti-aliased edges.
    const QRect Area = style()
                           ->itemTextRect(fontMetrics(), Contents, Flags, isEnabled(), Text)
                           .adjusted(-2, 0, 2, 0) &
                       rect();
    TPicture Made;
    Made.At = Area.topLeft();
    if (Area.isEmpty())
        return Made;
    // Opaque, as the window's own surface is, so the text is drawn the same way.
    const qreal Ratio = fBackdrop.devicePixelRatio();
    QImage Image((QSizeF(Area.size()) * Ratio).toSize(), QImage::Format_RGB32);
    Image.setDevicePixelRatio(Ratio);
    {
        QPainter Painter(&Image);
        Painter.translate(-Area.topLeft());
        Painter.drawPixmap(0, 0, fBackdrop);
        Painter.setFont(font());
        style()->drawItemText(&Painter, Contents, Flags, palette(), isEnabled(), Text,
                              foregroundRole());
    }
    Made.Pixels = QPixmap::fromImage(Image);
    fPictures.insert(Text, Made);
    return Made;
}
