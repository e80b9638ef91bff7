#include "MessageBoxAnswer.h"

#include <QAbstractButton>
#include <QApplication>

TMessageBoxAnswer::TMessageBoxAnswer(QMessageBox::StandardButton Answer) : fAnswer(Answer) {
    // A modal box runs its own loop, in which this timer still fires.
    fTimer.setInterval(10);
    connect(&fTimer, &QTimer::timeout, this, &TMessageBoxAnswer::Poll);
    fTimer.start();
}

void TMessageBoxAnswer::Poll() {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!Box || !Box->isVisible())
        return;
    Texts << Box->text();
    Buttons = Box->standardButtons();
    Icon = Box->icon();
    if (QAbstractButton* Button = Box->button(fAnswer))
        Button->click();
    else
        Box->reject();
}
