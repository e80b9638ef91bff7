#pragma once
// The main window's sign of what output does: a lamp that lights for a moment
// with every frame sent, beside "Stopped", "Sending N universes" or a send
// failure with its remedy (the whole message in the hint) until the next whole
// frame.

#include <QLabel>
#include <QTimer>

// A red that reads on the palette's window colour, light or dark.
QColor ReadableRed(const QPalette& Palette);

class TSendIndicator : public QLabel {
    Q_OBJECT
public:
    TSendIndicator(QWidget* Parent, const QString& Name);

    // What output is set to do: running or stopped, how many universes a
    // frame carries, frame repeat and its delay, and the unicast host (empty
    // for multicast). Stopping forgets a failure shown.
    void SetState(bool Running, int Universes, bool Repeating, int DelayMs,
                  const QString& UnicastHost);
    // A frame went out; Error is empty when every packet of it was sent.
    void FrameSent(const QString& Error);

    bool LampLit() const { return fLit; }
    QString Failure() const { return fError; }
    // The text as shown, without markup.
    QString ShownText() const;

    // A failure's few words for the indicator, and what the operator can do.
    struct TFailureText {
        QString Short;
        QString Remedy;
    };
    static TFailureText DescribeFailure(const QString& Error);

private:
    void Refresh();
    QTimer fLampTimer;
    bool fRunning = true;
    int fUniverses = 0;
    bool fRepeating = false;
    int fDelayMs = 0;
    QString fUnicastHost;
    bool fLit = false;
    QString fError;
};
