#pragma once
// Keeping windows on a screen: a restored place may lie on a screen that has
// gone, or at another scale, or be larger than any screen.

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

// Frame (the whole window, title bar included) moved wholly onto the nearest
// of Screens (the one it overlaps most, else the closest), and cut to that
// screen's size where larger. A frame already wholly on a screen stays.
QRect FitOnScreen(const QRect& Frame, const QList<QRect>& Screens);

// The screens' usable areas (without panels).
QList<QRect> ScreenAreas();

// The window's frame around its client area: the real one once the window
// manager has framed it, else the size a title bar and borders usually take.
QMargins FrameMargins(const QWidget* Window);

// Moves the window's frame (title bar included) to At, framed yet or not.
void MoveFrameTo(QWidget* Window, const QPoint& At);

// Moves the window (not yet shown, or shown) so that its frame stands wholly
// on the nearest screen, and cuts its height to fit.
void KeepOnScreen(QWidget* Window);
