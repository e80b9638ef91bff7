#include "app/Signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The write end of the pipe, for the handler; -1 while no object listens.
volatile sig_atomic_t SignalPipe = -1;
constexpr int QuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnQuitSignal(int Signal) {
    const int SavedErrno = errno;
    const int Fd = SignalPipe;
    if (Fd >= 0) {
        const unsigned char Byte = static_cast<unsigned char>(Signal);
        [[maybe_unused]] const ssize_t Written = ::write(Fd, &Byte, 1);
    }
    errno = SavedErrno;
}
} // namespace

TQuitSignals::TQuitSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fPipe) != 0) {
        fPipe[0] = fPipe[1] = -1;
        return;
    }
    for (const int Fd : fPipe) {
        ::fcntl(Fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
    }
    fNotifier = new QSocketNotifier(fPipe[1], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, &TQuitSignals::ReadPipe);
    SignalPipe = fPipe[0];

    struct sigaction Action = {};
    Action.sa_handler = OnQuitSignal;
    sigemptyset(&Action.sa_mask);
    // A second signal finds the default action again and ends the program,
    // should closing hang.
    Action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int Signal : QuitSignals)
        ::sigaction(Signal, &Action, nullptr);
}

TQuitSignals::~TQuitSignals() {
    struct sigaction Action = {};
    Action.sa_handler = SIG_DFL;
    sigemptyset(&Action.sa_mask);
    for (const int Signal : QuitSignals)
        ::sigaction(Signal, &Action, nullptr);
    SignalPipe = -1;
    delete fNotifier;
    for (const int Fd : fPipe)
        if (Fd >= 0)
            ::close(Fd);
}

void TQuitSignals::SetWindow(QWidget* Window) {
    fWindow = Window;
    if (fReceived != 0 && fWindow)
        fWindow->close();
}

void TQuitSignals::ReadPipe() {
    unsigned char Byte = 0;
    bool Any = false;
    // Bounded: the pipe holds at most one byte per signal delivered.
    for (int i = 0; i < 64 && ::read(fPipe[1], &Byte, 1) == 1; ++i)
        Any = true;
    if (!Any)
        return;
    fReceived = Byte;
    // A modal box open at this moment is closed as by Escape; its handler goes
    // on once this returns to the box's loop.
    for (int i = 0; i < 8; ++i) {
        QWidget* Modal = QApplication::activeModalWidget();
        if (!Modal || !Modal->close())
            break;
    }
    if (fWindow && !QApplication::activeModalWidget())
        fWindow->close(); // the application ends with its last window
    else
        QCoreApplication::quit();
}

#else

TQuitSignals::TQuitSignals() = default;
void TQuitSignals::SetWindow(QWidget* Window) {
    fWindow = Window;
}
TQuitSignals::~TQuitSignals() = default;
void TQuitSignals::ReadPipe() {}

#endif
