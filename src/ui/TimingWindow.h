#pragma once
// The timing window: the intervals between the frames of the last 30 s as a
// plot, the set delay as a line, with their spread beside it and "Copy" for
// the CSV. It shows what the engine logged as each frame was handed to the
// network, refreshed by the main window while output runs.

#include "output/FrameFigures.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QPushButton;
class TOutputEngine;

// The status bar's figures: "33.3 frames/s · 400 datagrams/s · p99 ±0.21 ms"
// (no p99 without a set delay).
QString FiguresText(const TOutputFigures& Figures);

// Qt has no plot widget without Qt Charts: the dots and lines are painted here.
class TTimingPlot : public QWidget {
    Q_OBJECT
public:
    explicit TTimingPlot(QWidget* Parent);
    // The frames to show (FrameLogWindow up to Now) and the delay line.
    void SetFrames(TFrameLog Log, std::chrono::steady_clock::time_point Now,
                   std::optional<double> SetDelayMs);
    // The top of the interval scale, in ms.
    double ScaleTop() const { return fTop; }
    QSize sizeHint() const override { return {480, 220}; }
    QSize minimumSizeHint() const override { return {240, 120}; }

    // The colours of the causes and of the delay line on Palette.
    static QColor CauseColor(TFrameCause Cause, const QPalette& Palette);
    static QColor DelayColor(const QPalette& Palette);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TFrameLog fLog;
    std::chrono::steady_clock::time_point fNow{};
    std::optional<double> fDelay;
    double fTop = 50;
};

class TfmTiming : public QWidget {
    Q_OBJECT
public:
    TfmTiming(QWidget* Owner, const TOutputEngine& Engine);

    // Reads the frame log and shows it; the main window calls it while
    // output runs, about twice a second, and it runs itself when shown.
    void Refresh();
    // The CSV of the last 30 s onto the clipboard.
    void CopyCsv();
    // Places a window never placed before under Main.
    void PlaceUnderOnShow(const QWidget* Main) { fPlaceUnder = Main; }
    // Whether the window has a place: shown, or given one from the settings.
    bool Placed() const { return !fPlaceUnder; }

    TTimingPlot* Plot = nullptr;
    QLabel* laMin = nullptr;
    QLabel* laMean = nullptr;
    QLabel* laP99 = nullptr;
    QLabel* laMax = nullptr;
    QLabel* laFrames = nullptr;
    QPushButton* btCopy = nullptr;

    void setVisible(bool Visible) override;

protected:
    void showEvent(QShowEvent* Event) override;
    // The close box hides the window and unchecks "Timing".
    void closeEvent(QCloseEvent* Event) override;

private:
    void PlaceUnder(const QWidget* Main);
    const TOutputEngine& fEngine;
    const QWidget* fPlaceUnder = nullptr;
};
