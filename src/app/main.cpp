#include "app/Signals.h"
#include "rules/CommandLine.h"
#include "ui/About.h"
#include "ui/MainForm.h"

#include <QApplication>

#include <cstdio>

namespace {

QStringList ArgumentList(int argc, char* argv[]) {
    QStringList List;
    for (int i = 0; i < argc; ++i)
        List << QString::fromLocal8Bit(argv[i]);
    return List;
}

// Prints the command line's answer and gives the exit status; -1 when the
// window is to start.
int AnswerCommandLine(const TCommandLine& Line) {
    if (Line.Action == TCommandLine::clStart)
        return -1;
    std::fputs(Line.Text.toLocal8Bit().constData(),
               Line.Action == TCommandLine::clError ? stderr : stdout);
    return Line.ExitCode();
}

} // namespace

int main(int argc, char* argv[]) {
    // Read before the application object exists: it needs a display, and a
    // terminal without one must still get the help, the version or the error.
    if (const int Code = AnswerCommandLine(ReadCommandLine(ArgumentList(argc, argv))); Code >= 0)
        return Code;

    QApplication Application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    // Lets the desktop match the window to the installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumora"));
    // From here a session's end or Ctrl+C closes the window, which saves.
    TQuitSignals QuitSignals;

    // Creating the window runs FormCreate; the first show runs FormShow.
    auto* Main = new TfmMain;
    Main->show();
    fmAbout = new TfmAbout(Main);
    QuitSignals.SetWindow(Main);

    int Result = 0;
    if (QuitSignals.Received() == 0)
        Result = QApplication::exec();
    // Every way out of the loop closes the window, and so saves; a window
    // already closed is not closed again.
    Main->close();
    delete Main; // runs FormDestroy; the about window goes with it
    fmAbout = nullptr;
    return Result;
}
