#pragma once
// Counts the paint events and layout requests a widget receives, for the
// tests and the window benchmarks.

#include <QEvent>
#include <QObject>
#include <QWidget>

class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* Watched) : QObject(Watched) {
        Watched->installEventFilter(this);
    }
    int Paints = 0;
    int LayoutRequests = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        else if (Event->type() == QEvent::LayoutRequest)
            ++LayoutRequests;
        return QObject::eventFilter(Watched, Event);
    }
};
