/*
 * Drives a rich-text label that shows what output is doing. SetState stores whether output runs,
 * the universe count, the repeat setting and the unicast host, and FrameSent stores each frame's
 * outcome. Both end in Refresh, which rebuilds the whole text and tooltip from those fields, so
 * the fields are the only state. A single-shot timer, restarted by every FrameSent, darkens the
 * lamp once frames stop for LampMs. A failure stays shown until a frame reports no error or output
 * stops.
 */
#include "ui/SendIndicator.h"

#include "output/OutputEngine.h"

#include <QTextDocument>

namespace {

// Long enough to see at a glance; frame repeat (at most 2000 ms apart) keeps
// it lit only when frames come faster than this.
constexpr int LampMs = 400;

// The lamp mark, which Refresh colours with a span placed around it.
const QString Lamp = QStringLiteral("\u25CF");

// Matching a prefix means text after the error constant does not change which remedy
// DescribeFailure picks.
bool StartsWith(const QString& Text, const char* Prefix) {
    return Text.startsWith(QString::fromLatin1(Prefix));
}

} // namespace

// A window lightness below 128 (of 0 to 255) counts as a dark theme and gets the lighter red; any
// other gets the darker one.
QColor ReadableRed(const QPalette& Palette) {
    return Palette.color(QPalette::Window).lightness() < 128 ? QColor(0xFF, 0x70, 0x70)
                                                             : QColor(0xB0, 0x00, 0x00);
}

TSendIndicator::TSendIndicator(QWidget* Parent, const QString& Name) : QLabel(Parent) {
    setObjectName(Name);
    // Rich text, so that Refresh can colour the lamp and the failure words with spans.
    setTextFormat(Qt::RichText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Selectable, so a failure's message can be copied into a report.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Single-shot: the timeout fires once, LampMs after the latest start, and the lambda then
    // darkens the lamp and redraws.
    fLampTimer.setSingleShot(true);
    fLampTimer.setInterval(LampMs);
    connect(&fLampTimer, &QTimer::timeout, this, [this] {
        fLit = false;
        Refresh();
    });
    // Draws the field defaults at once: running, 0 universes, no error, lamp dark.
    Refresh();
}

void TSendIndicator::SetState(bool Running, int Universes, bool Repeating, int DelayMs,
                              const QString& UnicastHost) {
    // The same values again return early, so a repeated call costs no rebuild.
    if (Running == fRunning && Universes == fUniverses && Repeating == fRepeating &&
        DelayMs == fDelayMs && UnicastHost == fUnicastHost)
        return;
    // Nothing is sent while stopped, so no frame would clear a failure.
    if (!Running) {
        fError.clear();
        fLit = false;
        // Stopping the timer keeps a pending timeout from redrawing after output has stopped.
        fLampTimer.stop();
    }
    fRunning = Running;
    fUniverses = Universes;
    fRepeating = Repeating;
    fDelayMs = DelayMs;
    fUnicastHost = UnicastHost;
    Refresh();
}

void TSendIndicator::FrameSent(const QString& Error) {
    // Lit for the lamp's time from the latest frame: while frames come, the
    // timer never fires.
    fLampTimer.start();
    // A steady flow of whole frames changes nothing shown.
    if (fLit && Error == fError)
        return;
    // Reached for a new error, or for the first frame after the lamp went dark. An empty Error
    // clears a failure shown before, so a failure followed by a whole frame returns to "Sending N
    // universes".
    fError = Error;
    fLit = true;
    Refresh();
}

// Parses the label's HTML into a throwaway document to drop the spans, leaving the lamp mark, a
// space and the words.
QString TSendIndicator::ShownText() const {
    QTextDocument Document;
    Document.setHtml(text());
    return Document.toPlainText();
}

// Tests the known prefixes in order. Anything else falls through to the raw error after "Send
// failed: ", so an unknown message is still shown whole.
TSendIndicator::TFailureText TSendIndicator::DescribeFailure(const QString& Error) {
    if (StartsWith(Error, TOutputEngine::UnicastAddressNeeded))
        return {QStringLiteral("Send failed: unicast needs one host's address"),
                QStringLiteral("Set the address of one host under \"IP Host / Port\", or choose "
                               "Multicast.")};
    if (StartsWith(Error, TUDPClient::NoRoute))
        return {QStringLiteral("Send failed: no route to the network; \"Network\" (Alt+N) chooses "
                               "the interface"),
                QStringLiteral("The system knows no way to that network (no default route, or "
                               "the wrong network). \"Network\" on the toolbar (Alt+N) chooses "
                               "the interface to send on.")};
    if (StartsWith(Error, TUDPClient::InterfaceGone))
        return {QStringLiteral("Send failed: the network interface is gone"),
                QStringLiteral("Output comes back by itself when the interface returns; "
                               "\"Network\" on the toolbar (Alt+N) chooses another.")};
    return {QStringLiteral("Send failed: ") + Error,
            QStringLiteral("Check the network connection; \"Network\" on the toolbar (Alt+N) "
                           "chooses the interface to send on.")};
}

// Chooses one of three states in priority order: stopped, then a failure, then sending. Color sets
// the lamp in each, and the failure's words take the same red.
void TSendIndicator::Refresh() {
    QString Color;
    QString Words;
    QString Hint;
    if (!fRunning) {
        Color = palette().color(QPalette::Mid).name();
        Words = QStringLiteral("Stopped");
        Hint = QStringLiteral("Output is stopped: nothing is sent. \"Start\" (F6) sends the "
                              "current levels again.");
    } else if (!fError.isEmpty()) {
        const TFailureText Failure = DescribeFailure(fError);
        Color = ReadableRed(palette()).name();
        Words = QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(Color, Failure.Short.toHtmlEscaped());
        // Unlike the short words, the tooltip carries the full raw error, with the remedy after a
        // blank line.
        Hint = QStringLiteral("Send failed: ") + fError + QStringLiteral("\n\n") + Failure.Remedy;
    } else {
        // Green only until the lamp timer runs out after the last frame; otherwise the palette's
        // Mid, as when stopped.
        Color = fLit ? QStringLiteral("#2EB82E") : palette().color(QPalette::Mid).name();
        // Singular only for exactly 1; a count of 0 reads "Sending 0 universes".
        Words = fUniverses == 1 ? QStringLiteral("Sending 1 universe")
                                : QStringLiteral("Sending %1 universes").arg(fUniverses);
        Hint = fRepeating ? QStringLiteral("Frame repeat on: every universe's frame goes out "
                                           "every %1 ms.")
                                .arg(fDelayMs)
                          : QStringLiteral("Frame repeat off: a frame goes out on every change, "
                                           "then three more and one every 900 ms, so receivers "
                                           "keep the source.");
        if (!fUnicastHost.isEmpty())
            Hint += QStringLiteral("\nUnicast to %1: UDP cannot tell whether a receiver is "
                                   "there, so its getting the frames is not confirmed.")
                        .arg(fUnicastHost);
    }
    // Rebuilt whole on every call. Only a failure's words come from outside, and they are
    // HTML-escaped above.
    setText(QStringLiteral("<span style=\"color:%1\">%2</span> %3").arg(Color, Lamp, Words));
    setToolTip(Hint);
}
