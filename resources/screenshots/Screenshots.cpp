// Renders the README's pictures of the main window's three pages, of the
// channel data window and of the timing window into the folder given as the only argument.
// scripts/screenshots runs it on Qt's offscreen platform inside the private
// network namespace: the window sends its frames as it does for an operator.
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "ui/MainForm.h"
#include "ui/TimingWindow.h"
#include "ui/UniverseData.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Lets the transmission thread's notices reach the window.
void Settle(const TfmMain& Main) {
    QDeadlineTimer Deadline(2000);
    const QString Before = Main.laSeqNo->text();
    while (!Deadline.hasExpired() && Main.laSeqNo->text() == Before)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
}

// Runs the window's events for Ms milliseconds: frames go out meanwhile.
void RunFor(int Ms) {
    QEventLoop Loop;
    QTimer::singleShot(Ms, &Loop, &QEventLoop::quit);
    Loop.exec();
}

bool Save(QWidget* Window, const QString& FileName) {
    if (Window->grab().save(FileName))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(FileName));
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QStringList Arguments = QCoreApplication::arguments();
    // --dark: a dark palette, to see that everything reads on it.
    // --checks: also the window at its limits (five-digit universes, a send
    // failure), for a look, not for the README.
    const bool Dark = Arguments.removeAll(QStringLiteral("--dark")) > 0;
    const bool Checks = Arguments.removeAll(QStringLiteral("--checks")) > 0;
    if (Arguments.size() != 2) {
        std::fprintf(stderr, "usage: lumora_screenshots [--dark] [--checks] FOLDER\n");
        return 2;
    }
    if (Dark) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QPalette Palette;
        Palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        Palette.setColor(QPalette::WindowText, Qt::white);
        Palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
        Palette.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
        Palette.setColor(QPalette::Text, Qt::white);
        Palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        Palette.setColor(QPalette::ButtonText, Qt::white);
        Palette.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
        QApplication::setPalette(Palette);
    }
    const QDir Folder(Arguments[1]);
    // A fresh settings folder: the pictures show the first-run settings, and
    // no one's own settings are read or overwritten.
    QTemporaryDir Config;
    if (!Config.isValid() || !Folder.exists())
        return 1;
    qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());

    TfmMain Main;
    Main.show();
    // Six RGB fixtures on channels 1..18 of universes 1..2.
    Main.edEndUniverse->SetValue(2);
    Main.edEndChannel->SetValue(18);
    Main.gbDisplayFormat->SetItemIndex(dfDecimal);
    Main.slRed->SetPosition(255);
    Main.slGreen->SetPosition(128);
    Main.slBlue->SetPosition(32);
    Settle(Main);
    // The status bar's figures come twice a second.
    RunFor(1200);
    bool Ok = Save(&Main, Folder.filePath(QStringLiteral("main-rgb.png")));

    Main.actUniverseData->Execute();
    // Taller than the first run's smallest height, to show more rows.
    fmUniverseData->resize(fmUniverseData->width(), 300);
    Settle(Main);
    Ok = Save(fmUniverseData, Folder.filePath(QStringLiteral("channel-data.png"))) && Ok;
    Main.actUniverseData->Execute();

    // Changes with their repeats and keep-alives, then frame repeat at 30 ms.
    Main.actTiming->Execute();
    Main.slRed->SetPosition(200);
    RunFor(2000);
    Main.slRed->SetPosition(255);
    RunFor(1500);
    Main.edFrameDelay->SetValue(30);
    Main.actActive->Execute();
    RunFor(4000);
    Main.ShowFigures();
    QApplication::processEvents();
    Ok = Save(fmTiming, Folder.filePath(QStringLiteral("timing.png"))) && Ok;
    if (Checks)
        Ok = Save(&Main, Folder.filePath(QStringLiteral("check-figures.png"))) && Ok;
    Main.actTiming->Execute();
    Main.actActive->Execute();

    Main.PageControl->setCurrentIndex(1);
    Main.edChaseGrouping->SetItemIndex(3 + 3); // blocks of 4 channels
    for (int Step = 0; Step < 3; ++Step)
        Main.actChaseStepFwd->Execute();
    Settle(Main);
    Ok = Save(&Main, Folder.filePath(QStringLiteral("main-chaser.png"))) && Ok;

    Main.PageControl->setCurrentIndex(2);
    for (int Fader = 0; Fader < 12; ++Fader)
        Main.slFader[Fader]->SetPosition(Fader * 255 / 11);
    Settle(Main);
    Ok = Save(&Main, Folder.filePath(QStringLiteral("main-faders.png"))) && Ok;

    if (Checks) {
        Main.PageControl->setCurrentIndex(0);
        Main.edEndUniverse->SetValue(63999);
        Main.edStartUniverse->SetValue(63999);
        Main.FrameSentNotice(
            7, QStringLiteral("No route to the network: Network is unreachable (10.1.2.3:5568)"));
        Ok = Save(&Main, Folder.filePath(QStringLiteral("check-limits.png"))) && Ok;
        Main.actOutput->Execute();
        Ok = Save(&Main, Folder.filePath(QStringLiteral("check-stopped.png"))) && Ok;
        Main.actOutput->Execute();
        Main.PageControl->setCurrentIndex(1);
        Ok = Save(&Main, Folder.filePath(QStringLiteral("check-chaser.png"))) && Ok;
    }

    Main.close();
    return Ok ? 0 : 1;
}
