#include "app/MainForm.h"
#include "ui/About.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumora"));

    auto* Main = new TfmMain;
    Main->setAttribute(Qt::WA_DeleteOnClose, false);
    Main->show();
    fmAbout = new TfmAbout(Main);

    const int Result = Application.exec();
    delete Main; // runs FormDestroy
    return Result;
}
