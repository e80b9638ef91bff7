#pragma once
// Answers the message boxes that the program shows modally: while it lives,
// every message box that comes up is recorded and answered with one button.

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

class TMessageBoxAnswer : public QObject {
    Q_OBJECT
public:
    explicit TMessageBoxAnswer(QMessageBox::StandardButton Answer);

    // The texts of the boxes answered so far, in order.
    QStringList Texts;
    // The buttons the last box offered.
    QMessageBox::StandardButtons Buttons;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;

private:
    void Poll();
    QMessageBox::StandardButton fAnswer;
    QTimer fTimer;
};
