#include "app/MainForm.h"
#include "app/Signals.h"
#include "ui/About.h"

#include <QApplication>

int main(int argc, char* argv[]) {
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
