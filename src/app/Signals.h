#pragma once
// The signals by which a desktop session or a terminal ends a program
// (SIGTERM, SIGINT, SIGHUP) close the main window like its close box, so the
// settings are saved. The handler only writes a byte into a pipe; the window
// thread reads it and closes the window. A second signal of the same kind,
// while the first is being handled, ends the program at once.

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

class TQuitSignals : public QObject {
    Q_OBJECT
public:
    // Listens from here on; a signal before SetWindow only quits the loop.
    TQuitSignals();
    ~TQuitSignals() override;
    TQuitSignals(const TQuitSignals&) = delete;
    TQuitSignals& operator=(const TQuitSignals&) = delete;

    // The window to close. When a signal came before, it is closed at once.
    void SetWindow(QWidget* Window);
    // The signal that arrived last, 0 while none has.
    int Received() const { return fReceived; }

private:
    void ReadPipe();
    QPointer<QWidget> fWindow;
    QSocketNotifier* fNotifier = nullptr;
    int fPipe[2] = {-1, -1};
    int fReceived = 0;
};
