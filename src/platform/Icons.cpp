#include "platform/Icons.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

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
    return {"", QStyle::SP_CustomBase, u'?', Qt::black};
}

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

} // namespace

QIcon RoleIcon(TIconRole Role) {
    const TRoleIcon Entry = RoleEntry(Role);
    QIcon Icon = QIcon::fromTheme(QString::fromLatin1(Entry.ThemeName));
    if (!Icon.isNull())
        return Icon;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::style()) {
        Icon = QApplication::style()->standardIcon(Entry.Standard);
        if (!Icon.isNull() && !Icon.availableSizes().isEmpty())
            return Icon;
        if (!Icon.isNull() && !Icon.pixmap(16, 16).isNull())
            return Icon;
    }
    return DrawnIcon(Entry);
}
