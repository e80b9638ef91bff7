// Renders the README's pictures of the main window's three pages and of the
// channel data window into the folder given as the only argument.
// scripts/screenshots runs it on Qt's offscreen platform inside the private
// network namespace: the window sends its frames as it does for an operator.
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "ui/MainForm.h"
#include "ui/UniverseData.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>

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
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() != 2) {
        std::fprintf(stderr, "usage: lumora_screenshots FOLDER\n");
        return 2;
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
    bool Ok = Save(&Main, Folder.filePath(QStringLiteral("main-rgb.png")));

    Main.actUniverseData->Execute();
    // Taller than the first run's smallest height, to show more rows.
    fmUniverseData->resize(fmUniverseData->width(), 300);
    Settle(Main);
    Ok = Save(fmUniverseData, Folder.filePath(QStringLiteral("channel-data.png"))) && Ok;
    Main.actUniverseData->Execute();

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

    Main.close();
    return Ok ? 0 : 1;
}
