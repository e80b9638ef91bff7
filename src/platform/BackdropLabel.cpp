#include "platform/BackdropLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
#include <QTimer>

TBackdropLabel::TBackdropLabel(const QString& Text, QWidget* Parent, int MaxTexts)
    : QLabel(Text, Parent), fMaxTexts(MaxTexts) {
    setTextFormat(Qt::PlainText);
}

void TBackdropLabel::Place(int X, int Y, int W, int H) {
    // A widget of fixed size tells no one when its size hint changes.
    setFixedSize(W, H);
    move(X, Y);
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
    fTexts.clear();
    fLineHeight.reset();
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
    if (fBackdrop.isNull()) {
        if (!fTakeQueued && isVisible()) {
            // Taken outside any paint: a window cannot draw itself while it paints.
            fTakeQueued = true;
            QTimer::singleShot(0, this, &TBackdropLabel::TakeBackdrop);
        }
        QLabel::paintEvent(Event);
        return;
    }
    // The kept layout stands for what a plain, enabled, one-line, left-aligned
    // label without margins draws (elsewhere a fractional scale places glyphs
    // otherwise); anything else is drawn by the label itself over the kept
    // pixels.
    const QString& Shown = text();
    const bool Plain =
        isEnabled() && frameWidth() == 0 && indent() <= 0 && margin() == 0 && !wordWrap() &&
        QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignLeft &&
        textFormat() == Qt::PlainText &&
        !(textInteractionFlags() &
          (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)) &&
        !Shown.isRightToLeft() && !Shown.contains(u'&') && !Shown.contains(u'\t') &&
        !Shown.contains(u'\n');
    QPainter Painter(this);
    Painter.drawPixmap(0, 0, fBackdrop);
    if (!Plain) {
        Painter.end();
        QLabel::paintEvent(Event);
        return;
    }
    // Where a plain label's one line goes: at the left of its contents and
    // aligned in their height as the painter aligns a text in a rectangle,
    // by the line's ascent and descent.
    const QRectF Contents = contentsRect();
    if (!fLineHeight) {
        const QFontMetricsF Metrics(font(), this);
        fLineHeight = Metrics.ascent() + Metrics.descent();
    }
    qreal Y = Contents.y();
    if (alignment() & Qt::AlignBottom)
        Y += Contents.height() - *fLineHeight;
    else if (alignment() & Qt::AlignVCenter)
        Y += (Contents.height() - *fLineHeight) / 2;
    Painter.setFont(font());
    Painter.setPen(palette().color(foregroundRole()));
    Painter.drawStaticText(QPointF(Contents.x(), Y), Kept(Shown));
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

const QStaticText& TBackdropLabel::Kept(const QString& Text) {
    if (const auto Found = fTexts.constFind(Text); Found != fTexts.cend())
        return *Found;
    if (fTexts.size() >= fMaxTexts)
        fTexts.clear();
    QStaticText Made(Text);
    Made.setTextFormat(Qt::PlainText);
    QTextOption Option;
    Option.setWrapMode(QTextOption::NoWrap);
    Option.setTextDirection(layoutDirection());
    Made.setTextOption(Option);
    Made.prepare(QTransform(), font());
    return *fTexts.insert(Text, Made);
}
