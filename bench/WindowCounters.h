#pragma once
// Counts for the window benchmarks that do not depend on the machine's load:
// paint events of a widget, the grid cells a paint event covers, the
// dataChanged signals of a model. The load average is BenchSupport.h's.

#include "PaintCounter.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QString>

// Paint events of an item view's viewport and the cells they cover, and the
// dataChanged signals of its model with the cells they name.
class TGridCounter : public QObject {
public:
    explicit TGridCounter(QAbstractItemView* View) : QObject(View), fView(View) {
        View->viewport()->installEventFilter(this);
        QObject::connect(View->model(), &QAbstractItemModel::dataChanged, this,
                         [this](const QModelIndex& From, const QModelIndex& To) {
                             ++Ranges;
                             RangeCells +=
                                 (To.row() - From.row() + 1) * (To.column() - From.column() + 1);
                         });
    }
    void Reset() { Paints = CellsPainted = Ranges = RangeCells = 0; }

    // Off while a time is taken: counting cells costs time of its own.
    bool CountCells = true;
    int Paints = 0;
    int CellsPainted = 0; // cells whose rectangle meets a paint event's region
    int Ranges = 0;       // dataChanged signals
    int RangeCells = 0;   // cells they name together

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
            if (!CountCells)
                return QObject::eventFilter(Watched, Event);
            const QRegion Region = static_cast<QPaintEvent*>(Event)->region();
            const QAbstractItemModel* Model = fView->model();
            for (int r = 0; r < Model->rowCount(); ++r)
                for (int c = 0; c < Model->columnCount(); ++c)
                    if (Region.intersects(fView->visualRect(Model->index(r, c))))
                        ++CellsPainted;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    QAbstractItemView* fView;
};
