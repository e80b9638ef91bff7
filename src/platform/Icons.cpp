/*
 * Picks a picture for each action role through a chain of fallbacks, so that RoleIcon always
 * returns a usable icon. The desktop theme's icon by name comes first. Transport roles (play,
 * stop, pause, step) then get coloured shapes drawn at several sizes. Other roles next try the
 * application style's standard picture. The last resort is a small coloured disc with a mark
 * character. RoleEntry supplies the per-role theme name, standard pixmap, mark and colour. ShapeOf
 * decides which roles are drawn as shapes. No state is kept between calls.
 */
#include "platform/Icons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QStyle>

namespace {

// One role's fallbacks, tried in this order by RoleIcon: theme name, style pixmap, then the mark
// drawn on Color.
struct TRoleIcon {
    const char* ThemeName;
    QStyle::StandardPixmap Standard;
    QChar Mark; // drawn when neither the theme nor the style has a picture
    QColor Color;
};

TRoleIcon RoleEntry(TIconRole Role) {
    switch (Role) {
    case TIconRole::Run:
        return {"media-playback-start", QStyle::SP_MediaPlay, u'>', Qt::darkGreen};
    case TIconRole::Reset:
        return {"media-playback-stop", QStyle::SP_MediaStop, u'#', Qt::darkRed};
    case TIconRole::Pause:
        return {"media-playback-pause", QStyle::SP_MediaPause, u'=', Qt::darkYellow};
    case TIconRole::StepForward:
        return {"media-skip-forward", QStyle::SP_MediaSkipForward, u'+', Qt::darkBlue};
    case TIconRole::StepBack:
        return {"media-skip-backward", QStyle::SP_MediaSkipBackward, u'-', Qt::darkBlue};
    case TIconRole::ViewChannels:
        return {"view-list-details", QStyle::SP_FileDialogDetailedView, u'V', Qt::darkCyan};
    case TIconRole::Timing:
        return {"utilities-system-monitor", QStyle::SP_CustomBase, u'T', Qt::darkMagenta};
    case TIconRole::About:
        return {"help-about", QStyle::SP_MessageBoxInformation, u'i', Qt::blue};
    case TIconRole::Open:
        // Frame repeat starts: play, not a folder, which reads as opening a file.
        return {"media-playback-start", QStyle::SP_MediaPlay, u'>', Qt::darkGreen};
    case TIconRole::Close:
        return {"media-playback-stop", QStyle::SP_MediaStop, u'#', Qt::darkRed};
    case TIconRole::Set:
        return {"dialog-ok-apply", QStyle::SP_DialogApplyButton, u'S', Qt::darkGreen};
    case TIconRole::Defaults:
        return {"edit-undo", QStyle::SP_DialogResetButton, u'D', Qt::darkGray};
    case TIconRole::OK:
        return {"dialog-ok", QStyle::SP_DialogOkButton, u'K', Qt::darkGreen};
    }
    // A value outside the listed roles ends here and falls through to a black disc marked '?'.
    return {"", QStyle::SP_CustomBase, u'?', Qt::black};
}

// Draws a single 16x16 icon. The disc spans 0.5 to 15.5, so its antialiased edge stays inside the
// pixmap, and the bold 11-pixel mark is centred on it in white.
QIcon DrawnIcon(const TRoleIcon& Entry) {
    QPixmap Pixmap(16, 16);
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Entry.Color);
    Painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    Painter.setPen(Qt::white);
    QFont Font = Painter.font();
    Font.setPixelSize(11);
    Font.setBold(true);
    Painter.setFont(Font);
    Painter.drawText(Pixmap.rect(), Qt::AlignCenter, QString(Entry.Mark));
    Painter.end();
    return QIcon(Pixmap);
}

// The transport pictures (play, stop, pause, step) as coloured shapes: the
// style's own are dark glyphs that vanish on a dark palette, while these mid
// tones read on light and dark alike. Drawn at each size a scaled screen asks.
enum class TShape { None, Play, Stop, Pause, StepForward, StepBack };

TShape ShapeOf(TIconRole Role) {
    switch (Role) {
    case TIconRole::Run:
    case TIconRole::Open:
        return TShape::Play;
    case TIconRole::Reset:
    case TIconRole::Close:
        return TShape::Stop;
    case TIconRole::Pause:
        return TShape::Pause;
    case TIconRole::StepForward:
        return TShape::StepForward;
    case TIconRole::StepBack:
        return TShape::StepBack;
    default:
        return TShape::None;
    }
}

// Draws in a 16-unit space scaled to Size. At Size 32 the scale is 2, so the play triangle from x
// 3 to 14 covers pixels 6 to 28.
QPixmap ShapePixmap(TShape Shape, int Size) {
    QPixmap Pixmap(Size, Size);
    Pixmap.fill(Qt::transparent);
    QPainter Painter(&Pixmap);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.scale(Size / 16.0, Size / 16.0);
    Painter.setPen(Qt::NoPen);
    // The base is a vertical edge from y 2.5 to 13.5 with the tip at mid-height y 8. Forward puts
    // the tip at Right, otherwise at Left.
    const auto Triangle = [&Painter](qreal Left, qreal Right, bool Forward) {
        const qreal Tip = Forward ? Right : Left;
        const qreal Base = Forward ? Left : Right;
        Painter.drawPolygon(QPolygonF({QPointF(Base, 2.5), QPointF(Tip, 8), QPointF(Base, 13.5)}));
    };
    switch (Shape) {
    case TShape::Play:
        Painter.setBrush(QColor(0x2E, 0xB8, 0x2E));
        Triangle(3, 14, true);
        break;
    case TShape::Stop:
        Painter.setBrush(QColor(0xD8, 0x3A, 0x3A));
        Painter.drawRoundedRect(QRectF(3, 3, 10, 10), 1.5, 1.5);
        break;
    case TShape::Pause:
        Painter.setBrush(QColor(0xF2, 0xB4, 0x00));
        Painter.drawRect(QRectF(3.5, 3, 3.5, 10));
        Painter.drawRect(QRectF(9, 3, 3.5, 10));
        break;
    case TShape::StepForward:
        Painter.setBrush(QColor(0x3A, 0x8B, 0xE0));
        // Triangle from 2.5 to 11, then a bar from 11 to 13.5 that it touches. StepBack mirrors
        // this layout.
        Triangle(2.5, 11, true);
        Painter.drawRect(QRectF(11, 2.5, 2.5, 11));
        break;
    case TShape::StepBack:
        Painter.setBrush(QColor(0x3A, 0x8B, 0xE0));
        Painter.drawRect(QRectF(2.5, 2.5, 2.5, 11));
        Triangle(5, 13.5, false);
        break;
    case TShape::None:
        break;
    }
    return Pixmap;
}

} // namespace

QIcon RoleIcon(TIconRole Role) {
    const TRoleIcon Entry = RoleEntry(Role);
    QIcon Icon = QIcon::fromTheme(QString::fromLatin1(Entry.ThemeName));
    if (!Icon.isNull())
        return Icon;
    // Transport roles never reach the style. The four sizes let QIcon pick the closest pixmap for
    // the requested size and screen scale.
    if (const TShape Shape = ShapeOf(Role); Shape != TShape::None) {
        for (int Size : {16, 24, 32, 48})
            Icon.addPixmap(ShapePixmap(Shape, Size));
        return Icon;
    }
    // The style is only asked when a QApplication exists. In a core-only application this step is
    // skipped and the drawn disc is used.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::style()) {
        Icon = QApplication::style()->standardIcon(Entry.Standard);
        if (!Icon.isNull() && !Icon.availableSizes().isEmpty())
            return Icon;
        // An icon that lists no fixed sizes is still accepted if it can render at 16x16.
        if (!Icon.isNull() && !Icon.pixmap(16, 16).isNull())
            return Icon;
    }
    return DrawnIcon(Entry);
}
