/*
 * Shows the engine's frame log as a timing plot beside summary figures. TfmTiming::Refresh reads
 * the log from the engine and fills the Min/Mean/p99/Max labels from IntervalSpread over the last
 * FrameLogWindow. It then passes the log, the same Now and the set delay to
 * TTimingPlot::SetFrames, which chooses the scale top and schedules a repaint; paintEvent draws
 * only from what SetFrames stored. The window is placed by setVisible before it maps, refreshes
 * itself on a non-spontaneous show, and unchecks the main form's Timing action when closed.
 */
#include "ui/TimingWindow.h"
#include "output/OutputEngine.h"
#include "platform/Actions.h"
#include "ui/Fonts.h"
#include "ui/MainForm.h"
#include "ui/Placement.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// A Base lightness below 128 counts as dark; Base is the colour the plot area is filled with.
bool Dark(const QPalette& Palette) {
    return Palette.color(QPalette::Base).lightness() < 128;
}

// The smallest of 1, 2, 5 times a power of ten at or above Value.
double NiceCeil(double Value) {
    // Power is the power of ten at or below Value: 37 gives Power 10, and the steps 10 and 20 fall
    // short, so the result is 50. Value must be above 0 for log10; SetFrames never passes less
    // than 1. The 1e-9 slack keeps a value a rounding error above 50 at 50 instead of 100.
    const double Power = std::pow(10.0, std::floor(std::log10(Value)));
    for (double Step : {1.0, 2.0, 5.0})
        if (Step * Power >= Value * (1 - 1e-9))
            return Step * Power;
    // Reached when Value is above 5 × Power: 70 gives 100.
    return 10 * Power;
}

QString MsText(double Ms) {
    // Two decimals, so 0.5 reads "0.50 ms".
    return QStringLiteral("%1 ms").arg(Ms, 0, 'f', 2);
}

QString Swatch(const QColor& Color, const QString& Mark, const QString& Words) {
    return QStringLiteral("<span style=\"color:%1\">%2</span> %3").arg(Color.name(), Mark, Words);
}

} // namespace

// Frames per second to one decimal and datagrams per second to none; the p99 part is added only
// when the figures carry one.
QString FiguresText(const TOutputFigures& Figures) {
    QString Text = QStringLiteral("%1 frames/s \u00B7 %2 datagrams/s")
                       .arg(Figures.FramesPerSecond, 0, 'f', 1)
                       .arg(Figures.DatagramsPerSecond, 0, 'f', 0);
    if (Figures.P99Deviation)
        Text += QStringLiteral(" \u00B7 p99 \u00B1%1 ms").arg(*Figures.P99Deviation, 0, 'f', 2);
    return Text;
}

// ---- plot ---------------------------------------------------------------------------

TTimingPlot::TTimingPlot(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("Plot"));
    // paintEvent fills its whole rect first, so Qt need not erase behind the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Repeats take the palette's text colour. Changes and keep-alives take a lighter or darker shade,
// chosen by Dark. The return after the switch covers a value outside the three causes.
QColor TTimingPlot::CauseColor(TFrameCause Cause, const QPalette& Palette) {
    const bool OnDark = Dark(Palette);
    switch (Cause) {
    case TFrameCause::Change:
        return OnDark ? QColor(0x6F, 0xA8, 0xFF) : QColor(0x1E, 0x5F, 0xC8);
    case TFrameCause::Repeat:
        return Palette.color(QPalette::Text);
    case TFrameCause::KeepAlive:
        return OnDark ? QColor(0xFF, 0xA0, 0x40) : QColor(0xB8, 0x5A, 0x00);
    }
    return Palette.color(QPalette::Text);
}

QColor TTimingPlot::DelayColor(const QPalette& Palette) {
    return Dark(Palette) ? QColor(0x5F, 0xD3, 0x5F) : QColor(0x1F, 0x8A, 0x1F);
}

void TTimingPlot::SetFrames(TFrameLog Log, TClock::time_point Now,
                            std::optional<double> SetDelayMs) {
    fLog = std::move(Log);
    fNow = Now;
    fDelay = SetDelayMs;
    // Starting at 1 ms keeps the scale top at least 1 ms and NiceCeil's input positive.
    double Highest = 1;
    // Scans every interval in the log, including any before the window that paintEvent draws.
    for (std::size_t i = 1; i < fLog.size(); ++i)
        Highest = std::max(
            Highest,
            std::chrono::duration<double, std::milli>(fLog[i].At - fLog[i - 1].At).count());
    // With a set delay, the top reaches at least 1.5 times it, so the line sits no higher than two
    // thirds up. A 25 ms delay with 10 ms intervals gives 37.5, and NiceCeil makes that 50.
    if (fDelay)
        Highest = std::max(Highest, *fDelay * 1.5);
    fTop = NiceCeil(Highest);
    update();
}

void TTimingPlot::paintEvent(QPaintEvent* /*Event*/) {
    QPainter Painter(this);
    const QPalette& P = palette();
    Painter.fillRect(rect(), P.color(QPalette::Window));
    const QFontMetrics Metrics = fontMetrics();
    const QString TopText = QStringLiteral("%1 ms").arg(fTop);
    // Room at the left is sized to the top label's text plus 8 px.
    const int Left = Metrics.horizontalAdvance(TopText) + 8;
    const int Bottom = Metrics.height() + 4;
    const QRect Area(Left, Metrics.height() / 2 + 2, width() - Left - 10,
                     height() - Bottom - Metrics.height() / 2 - 2);
    // Too small a widget shows only the window fill.
    if (Area.width() < 10 || Area.height() < 10)
        return;
    Painter.fillRect(Area, P.color(QPalette::Base));

    // The scale: 0, half and the top, and the last 30 s up to now.
    Painter.setPen(P.color(QPalette::Mid));
    Painter.drawRect(Area.adjusted(0, 0, -1, -1));
    // Maps 0 ms to the area's bottom pixel and fTop to its top. With a height of 101 and fTop 50,
    // 25 ms lands 50 px above the bottom.
    const auto YOf = [&](double Ms) { return Area.bottom() - Ms / fTop * (Area.height() - 1); };
    const QColor TextColor = P.color(QPalette::WindowText);
    for (double Ms : {0.0, fTop / 2, fTop}) {
        const double Y = YOf(Ms);
        Painter.setPen(P.color(QPalette::Midlight));
        // Only the middle value gets a grid line; the border already marks 0 and the top.
        if (Ms > 0 && Ms < fTop)
            Painter.drawLine(QPointF(Area.left() + 1, Y), QPointF(Area.right() - 1, Y));
        Painter.setPen(TextColor);
        Painter.drawText(QRectF(0, Y - Metrics.height() / 2.0, Left - 4, Metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 ms").arg(Ms));
    }
    const double Seconds = std::chrono::duration<double>(FrameLogWindow).count();
    for (int Back : {30, 20, 10, 0}) {
        // The ticks are fixed at 30, 20, 10 and 0 s back and are placed along FrameLogWindow's
        // length. With a 30 s window, −30 s falls on the left edge and "now" on the right.
        const double X = Area.left() + (Seconds - Back) / Seconds * (Area.width() - 1);
        const QString Label =
            Back == 0 ? QStringLiteral("now") : QStringLiteral("\u2212%1 s").arg(Back);
        const int W = Metrics.horizontalAdvance(Label);
        // Clear of the interval scale's labels at the left.
        const double TextX = std::clamp(X - W / 2.0, double(Area.left()), double(width() - W));
        Painter.drawText(QPointF(TextX, Area.bottom() + 2 + Metrics.ascent()), Label);
    }

    // Dashed, in DelayColor, so it matches the legend's "- -" swatch.
    if (fDelay) {
        QPen Pen(DelayColor(P), 1, Qt::DashLine);
        Painter.setPen(Pen);
        const double Y = YOf(*fDelay);
        Painter.drawLine(QPointF(Area.left() + 1, Y), QPointF(Area.right() - 1, Y));
    }

    // Each frame a dot at its moment and its interval since the frame before:
    // repeats as squares, changes as round dots, keep-alives as triangles, so
    // the causes differ by shape as well as colour.
    std::vector<QPointF> Points[3];
    const auto From = fNow - FrameLogWindow;
    // Starts at 1 because each point's height is the interval from the frame before. A frame older
    // than From is skipped but still serves as the "before" of the first frame inside the window.
    for (std::size_t i = 1; i < fLog.size(); ++i) {
        if (fLog[i].At < From)
            continue;
        const double Back = std::chrono::duration<double>(fNow - fLog[i].At).count();
        const double Ms =
            std::chrono::duration<double, std::milli>(fLog[i].At - fLog[i - 1].At).count();
        const QPointF Point(Area.left() + (Seconds - Back) / Seconds * (Area.width() - 1),
                            YOf(std::min(Ms, fTop)));
        // Sorts points into three lists indexed by the cause's value, which must be below 3.
        Points[std::size_t(fLog[i].Cause)].push_back(Point);
    }
    // Clipped so that marks near the edges stay inside the area's frame.
    Painter.setClipRect(Area);
    const auto& Repeats = Points[std::size_t(TFrameCause::Repeat)];
    Painter.setPen(QPen(CauseColor(TFrameCause::Repeat, P), 3, Qt::SolidLine, Qt::SquareCap));
    // Repeats are drawn first and without antialiasing, so changes and keep-alives paint over
    // them.
    Painter.drawPoints(Repeats.data(), int(Repeats.size()));
    // Antialiasing from here on, for the round dots and the triangles.
    Painter.setRenderHint(QPainter::Antialiasing);
    const auto& Changes = Points[std::size_t(TFrameCause::Change)];
    Painter.setPen(QPen(CauseColor(TFrameCause::Change, P), 5, Qt::SolidLine, Qt::RoundCap));
    Painter.drawPoints(Changes.data(), int(Changes.size()));
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(CauseColor(TFrameCause::KeepAlive, P));
    for (const QPointF& At : Points[std::size_t(TFrameCause::KeepAlive)]) {
        // A triangle pointing up, 8 px wide and 7 px tall, around the frame's point.
        const QPointF Triangle[] = {At + QPointF(0, -4), At + QPointF(4, 3), At + QPointF(-4, 3)};
        Painter.drawPolygon(Triangle, 3);
    }
}

// ---- window -------------------------------------------------------------------------

// A sizeable tool window with a close box only, like the channel data window.
TfmTiming::TfmTiming(QWidget* Owner, const TOutputEngine& Engine)
    : QWidget(Owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fEngine(Engine) {
    setObjectName(QStringLiteral("fmTiming"));
    setWindowTitle(QStringLiteral("Timing"));
    setFont(WindowFont());

    Plot = new TTimingPlot(this);
    Plot->setToolTip(QStringLiteral("The interval before each frame of the last 30 s, measured as "
                                    "the frame was handed to the network"));
    // Each value label shows "-" until the first Refresh, is right-aligned, and its text can be
    // selected for copying.
    const auto MakeValue = [this](const char* Name) {
        auto* Label = new QLabel(QStringLiteral("-"), this);
        Label->setObjectName(QString::fromLatin1(Name));
        Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return Label;
    };
    laMin = MakeValue("laMin");
    laMean = MakeValue("laMean");
    laP99 = MakeValue("laP99");
    laMax = MakeValue("laMax");
    laFrames = MakeValue("laFrames");
    auto* Spread = new QFormLayout;
    Spread->setContentsMargins(0, 0, 0, 0);
    Spread->addRow(QStringLiteral("Min"), laMin);
    Spread->addRow(QStringLiteral("Mean"), laMean);
    Spread->addRow(QStringLiteral("p99"), laP99);
    Spread->addRow(QStringLiteral("Max"), laMax);
    Spread->addRow(QStringLiteral("Frames"), laFrames);

    auto* Legend = new QLabel(this);
    Legend->setObjectName(QStringLiteral("laLegend"));
    Legend->setTextFormat(Qt::RichText);
    const QPalette& P = palette();
    // Built from the same colour functions as the plot, on the palette at construction.
    Legend->setText(
        Swatch(TTimingPlot::CauseColor(TFrameCause::Change, P), QStringLiteral("\u25CF"),
               QStringLiteral("change")) +
        QStringLiteral("<br>") +
        Swatch(TTimingPlot::CauseColor(TFrameCause::Repeat, P), QStringLiteral("\u25A0"),
               QStringLiteral("repeat")) +
        QStringLiteral("<br>") +
        Swatch(TTimingPlot::CauseColor(TFrameCause::KeepAlive, P), QStringLiteral("\u25B2"),
               QStringLiteral("keep-alive")) +
        QStringLiteral("<br>") +
        Swatch(TTimingPlot::DelayColor(P), QStringLiteral("- -"), QStringLiteral("set delay")));

    btCopy = new QPushButton(QStringLiteral("&Copy"), this);
    btCopy->setObjectName(QStringLiteral("btCopy"));
    btCopy->setToolTip(
        QStringLiteral("The frames of the last 30 s as CSV on the clipboard (Ctrl+C)"));
    connect(btCopy, &QPushButton::clicked, this, &TfmTiming::CopyCsv);
    // Ctrl+C, or the platform's copy key, while this window is active.
    auto* CopyKey = new QShortcut(QKeySequence::Copy, this);
    CopyKey->setContext(Qt::WindowShortcut);
    connect(CopyKey, &QShortcut::activated, this, &TfmTiming::CopyCsv);
    // The keyboard closes it as the close box does.
    auto* CloseKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    CloseKey->setContext(Qt::WindowShortcut);
    connect(CloseKey, &QShortcut::activated, this, &QWidget::close);

    auto* Side = new QVBoxLayout;
    auto* Title = new QLabel(QStringLiteral("<b>Intervals, 30 s</b>"), this);
    Side->addWidget(Title);
    Side->addLayout(Spread);
    Side->addSpacing(8);
    Side->addWidget(Legend);
    Side->addStretch(1);
    Side->addWidget(btCopy);
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(6, 6, 6, 6);
    Layout->addWidget(Plot, 1);
    Layout->addLayout(Side);
    btCopy->setFocus();
    resize(640, 260);
    // Goes through the override; hiding skips placement.
    setVisible(false);
}

void TfmTiming::Refresh() {
    const auto Now = TClock::now();
    TFrameLog Log = fEngine.FrameLog();
    // Only intervals since Now minus FrameLogWindow count toward the spread.
    const TFrameIntervals Spread = IntervalSpread(Log, Now - FrameLogWindow);
    // With no interval in the window, every spread label falls back to "-".
    const bool Any = Spread.Count > 0;
    laMin->setText(Any ? MsText(Spread.Min) : QStringLiteral("-"));
    laMean->setText(Any ? MsText(Spread.Mean) : QStringLiteral("-"));
    laP99->setText(Any ? MsText(Spread.P99) : QStringLiteral("-"));
    laMax->setText(Any ? MsText(Spread.Max) : QStringLiteral("-"));
    // Counts the whole log, and must run before the move below empties Log.
    laFrames->setText(QString::number(Log.size()));
    // The same Now goes to the plot, so its "now" matches the spread's window.
    Plot->SetFrames(std::move(Log), Now, fEngine.SetDelayMs());
}

void TfmTiming::CopyCsv() {
    // Reads the log afresh at the click, apart from the last Refresh.
    const std::string Csv = FrameLogCsv(fEngine.FrameLog(), TClock::now());
    QGuiApplication::clipboard()->setText(QString::fromStdString(Csv));
}

void TfmTiming::PlaceUnder(const QWidget* Main) {
    const QMargins Own = FrameMargins(this);
    // The main window's outer rectangle: its position plus its size grown by its frame.
    const QRect MainFrame(Main->pos(), Main->size().grownBy(FrameMargins(Main)));
    constexpr int Gap = 4;
    // Under the main window (the channel data window goes beside it), moved
    // onto the screen where there is no room.
    const QRect Fitted = FitOnScreen(
        QRect(QPoint(MainFrame.left(), MainFrame.bottom() + 1 + Gap), size().grownBy(Own)),
        ScreenAreas());
    // Moves the frame, not the client area, to the fitted corner.
    MoveFrameTo(this, Fitted.topLeft());
}

void TfmTiming::setVisible(bool Visible) {
    // Placed before the native window is mapped, as the channel data window is.
    if (Visible && !isVisible()) {
        // fPlaceUnder serves for one showing only; clearing it makes Placed() true, and later
        // showings just keep the window on a screen.
        if (fPlaceUnder) {
            PlaceUnder(fPlaceUnder);
            fPlaceUnder = nullptr;
        } else {
            KeepOnScreen(this);
        }
    }
    QWidget::setVisible(Visible);
}

void TfmTiming::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // A show from the window system, such as a restore, does not refresh.
    if (!Event->spontaneous())
        Refresh();
}

void TfmTiming::closeEvent(QCloseEvent* Event) {
    QWidget::closeEvent(Event);
    // Unchecks only if the close was accepted and the main form and its action exist, keeping the
    // action in step with the window.
    if (Event->isAccepted() && fmMain && fmMain->actTiming)
        fmMain->actTiming->SetChecked(false);
}

// "Timing": the action has already flipped its checked state.
void TfmMain::actTimingExecute(QObject* /*Sender*/) {
    // Checked shows the window and unchecked hides it; closeEvent keeps the action in step the
    // other way.
    fmTiming->setVisible(actTiming->Checked());
}
