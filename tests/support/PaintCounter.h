#pragma once
// Counts the paint events a widget receives, for the tests and the window
// benchmarks.

#include <QEvent>
#include <QObject>
#include <QWidget>

class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* Watched) : QObject(Watched) {
        Watched->installEventFilter(this);
    }
    int Paints = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(Watched, Event);
    }
};
