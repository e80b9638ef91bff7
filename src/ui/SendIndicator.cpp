#include "ui/SendIndicator.h"

#include <QTextDocument>

namespace {

// Long enough to see at a glance; frame repeat (at most 2000 ms apart) keeps
// it lit only when frames come faster than this.
constexpr int LampMs = 400;

const QString Lamp = QStringLiteral("\u25CF");

} // namespace

QColor ReadableRed(const QPalette& Palette) {
    return Palette.color(QPalette::Window).lightness() < 128 ? QColor(0xFF, 0x70, 0x70)
                                                             : QColor(0xB0, 0x00, 0x00);
}

TSendIndicator::TSendIndicator(QWidget* Parent, const QString& Name) : QLabel(Parent) {
    setObjectName(Name);
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Selectable, so a failure's message can be copied into a report.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    fLampTimer.setSingleShot(true);
    fLampTimer.setInterval(LampMs);
    connect(&fLampTimer, &QTimer::timeout, this, [this] {
        fLit = false;
        Refresh();
    });
    Refresh();
}

void TSendIndicator::SetRepeating(bool Repeating) {
    fRepeating = Repeating;
    Refresh();
}

void TSendIndicator::FrameSent(const QString& Error) {
    // Lit for the lamp's time from the latest frame: while frames come, the
    // timer never fires.
    fLampTimer.start();
    // A steady flow of whole frames changes nothing shown.
    if (fLit && Error == fError)
        return;
    fError = Error;
    fLit = true;
    Refresh();
}

QString TSendIndicator::ShownText() const {
    QTextDocument Document;
    Document.setHtml(text());
    return Document.toPlainText();
}

void TSendIndicator::Refresh() {
    QString Color;
    QString Words;
    if (!fError.isEmpty()) {
        Color = ReadableRed(palette()).name();
        Words = QStringLiteral("<span style=\"color:%1\">Send failed: %2</span>")
                    .arg(Color, fError.toHtmlEscaped());
    } else {
        Color = fLit ? QStringLiteral("#2EB82E") : palette().color(QPalette::Mid).name();
        Words = fRepeating ? QStringLiteral("Frame repeat on: sending")
                           : QStringLiteral("Frame repeat off: sending on change");
    }
    setText(QStringLiteral("<span style=\"color:%1\">%2</span> %3").arg(Color, Lamp, Words));
    setToolTip(fError.isEmpty() ? QString() : QStringLiteral("Send failed: ") + fError);
}
