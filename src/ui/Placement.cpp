#include "ui/Placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

qint64 Area(const QRect& R) {
    return R.isEmpty() ? 0 : qint64(R.width()) * R.height();
}

// The gap between two rectangles along both axes (0 where they overlap).
qint64 Distance(const QRect& A, const QRect& B) {
    const qint64 Dx =
        std::max<qint64>({0, qint64(B.left()) - A.right(), qint64(A.left()) - B.right()});
    const qint64 Dy =
        std::max<qint64>({0, qint64(B.top()) - A.bottom(), qint64(A.top()) - B.bottom()});
    return Dx * Dx + Dy * Dy;
}

} // namespace

QRect FitOnScreen(const QRect& Frame, const QList<QRect>& Screens) {
    if (Screens.isEmpty())
        return Frame;
    for (const QRect& Screen : Screens)
        if (Screen.contains(Frame))
            return Frame;
    QRect Nearest = Screens.first();
    qint64 BestOverlap = -1;
    qint64 BestDistance = std::numeric_limits<qint64>::max();
    for (const QRect& Screen : Screens) {
        const qint64 Overlap = Area(Screen.intersected(Frame));
        const qint64 Gap = Distance(Screen, Frame);
        if (Overlap > BestOverlap || (Overlap == BestOverlap && Gap < BestDistance)) {
            Nearest = Screen;
            BestOverlap = Overlap;
            BestDistance = Gap;
        }
    }
    const int W = std::min(Frame.width(), Nearest.width());
    const int H = std::min(Frame.height(), Nearest.height());
    const int X = std::clamp(Frame.x(), Nearest.left(), Nearest.right() + 1 - W);
    const int Y = std::clamp(Frame.y(), Nearest.top(), Nearest.bottom() + 1 - H);
    return QRect(X, Y, W, H);
}

QList<QRect> ScreenAreas() {
    QList<QRect> Areas;
    for (const QScreen* Screen : QGuiApplication::screens())
        Areas << Screen->availableGeometry();
    return Areas;
}

QMargins FrameMargins(const QWidget* Window) {
    const QRect Frame = Window->frameGeometry();
    const QRect Client = Window->geometry();
    if (Window->isVisible() && Frame != Client)
        return QMargins(Client.left() - Frame.left(), Client.top() - Frame.top(),
                        Frame.right() - Client.right(), Frame.bottom() - Client.bottom());
    // Not framed yet: a title bar and thin borders, generously.
    const int Border = 4;
    const int Title = std::max(24, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return QMargins(Border, Title + Border, Border, Border);
}

void MoveFrameTo(QWidget* Window, const QPoint& At) {
    QWindow* Handle = Window->windowHandle();
    // A native window not framed yet would take At for its client area and
    // put the title bar above it; the window manager places the frame itself.
    if (Handle && Window->frameGeometry() == Window->geometry())
        Handle->setFramePosition(At);
    else
        Window->move(At);
}

void KeepOnScreen(QWidget* Window) {
    const QMargins Margins = FrameMargins(Window);
    // pos() is the frame's corner, except for a native window not framed yet,
    // whose client area stands there.
    const bool Unframed = Window->testAttribute(Qt::WA_WState_Created) &&
                          Window->frameGeometry() == Window->geometry();
    const QPoint Corner =
        Unframed ? Window->pos() - QPoint(Margins.left(), Margins.top()) : Window->pos();
    const QRect Frame(Corner, Window->size().grownBy(Margins));
    const QRect Fitted = FitOnScreen(Frame, ScreenAreas());
    if (Fitted.height() != Frame.height())
        Window->resize(
            Window->width(),
            std::max(Window->minimumHeight(), Fitted.height() - Margins.top() - Margins.bottom()));
    if (Fitted.topLeft() != Frame.topLeft())
        MoveFrameTo(Window, Fitted.topLeft());
}
