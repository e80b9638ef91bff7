#pragma once
// The channel data window: the 512 slots being sent as a 32 x 16 grid, with a
// status bar for the current cell and the start code.

#include "ui/MainForm.h"

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

class QTableView;
class TStatusBar;

// The text of a level in a display format.
QString CellText(uint8_t Level, TDisplayFormat Format);
// The percent of a level: round(v / 255 * 100), and its text ("50%").
int LevelPercent(uint8_t Level);
QString PercentText(uint8_t Level);
// The slot shown by data cell (Row 1..32, Col 1..16).
int CellSlot(int Row, int Col);

// The 32 x 16 data cells over a snapshot of slots 1..512. Refresh signals
// the rectangle bounding the cells whose level changed, in one signal (every
// cell after a format change).
class TUniverseDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TUniverseDataModel(QObject* Parent = nullptr);
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    void Refresh(const TDMXArray& Levels, TDisplayFormat Format);

private:
    TDMXArray fLevels{};
    TDisplayFormat fFormat = dfDecimal;
};

class TfmUniverseData : public QWidget {
    Q_OBJECT
public:
    explicit TfmUniverseData(QWidget* Owner);

    void UpdateGrid();
    void UpdateStatusBar();
    void FormShow();
    void grUniverseDataMouseUp();

    // The grid's current cell as (row 1..32, column 1..16).
    int CurrentRow() const;
    int CurrentCol() const;
    void SetCurrentCell(int Row, int Col);
    // Places a window never placed before beside Main (right, else left),
    // tall enough for all 32 rows.
    void PlaceBeside(const QWidget* Main);
    // The next showing places the window beside Main first.
    void PlaceBesideOnShow(const QWidget* Main) { fPlaceBeside = Main; }
    // The client height that shows the header row and all 32 rows.
    int FullHeight() const;

    QTableView* grUniverseData = nullptr;
    TUniverseDataModel* Model = nullptr;
    TStatusBar* StatusBar = nullptr;

    void setVisible(bool Visible) override;

protected:
    void showEvent(QShowEvent* Event) override;
    // The close box hides the window and unchecks "View Channels".
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    const QWidget* fPlaceBeside = nullptr;
};
