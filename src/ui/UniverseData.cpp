#include "ui/UniverseData.h"

#include "platform/Actions.h"
#include "platform/StatusBar.h"
#include "ui/Fonts.h"
#include "ui/Placement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStaticText>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int GridRows = 32;
constexpr int GridCols = 16;
constexpr int HeaderColWidth = 23;
constexpr int DataColWidth = 35;
constexpr int HeaderRowHeight = 22;
constexpr int DataRowHeight = 19;
constexpr int ClientWidth = 604;
constexpr int ClientHeight = 386;
// 150 outer less a tool window's caption and borders.
constexpr int MinClientHeight = 114;

QString Hex2(uint8_t Level) {
    return QStringLiteral("%1").arg(Level, 2, 16, QLatin1Char('0')).toUpper();
}

QFont GridFont(bool Bold = false) {
    QFont Font = ArialLikeFont(8, Bold);
    QStringList Families = Font.families();
    Families.prepend(QStringLiteral("Tahoma"));
    Font.setFamilies(Families);
    return Font;
}

// Width, or more where Text in Font would not fit between Margins.
int Room(int Width, const QFont& Font, const QString& Text, int Margins) {
    return qMax(Width, QFontMetrics(Font).horizontalAdvance(Text) + Margins);
}

constexpr int CellMargins = 4;

// Right-aligned cell text with a narrow margin, so "100%" fits a 35 wide
// cell. The view has painted the row's band;
// only the current cell asks the style for more, which keeps a refresh of
// the whole grid cheap.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        const bool Selected = Option.state & QStyle::State_Selected;
        const QPalette::ColorGroup Group =
            !(Option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : Option.state & QStyle::State_Active   ? QPalette::Normal
                                                    : QPalette::Inactive;
        if (Selected)
            Painter->fillRect(Option.rect, Option.palette.brush(Group, QPalette::Highlight));
        Painter->setFont(Option.font);
        Painter->setPen(
            Option.palette.color(Group, Selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect Box = Option.rect.adjusted(1, 0, -2, 0);
        const QString Text = Index.data(Qt::DisplayRole).toString();
        // Laying a text out is most of a cell's paint, and cells show few
        // texts: each is laid out once per font, then drawn where drawText
        // puts it (right, centred). One that does not fit is clipped by drawText.
        if (Option.font != fFont) {
            fTexts.clear();
            fFont = Option.font;
        }
        auto Laid = fTexts.find(Text);
        if (Laid == fTexts.end()) {
            QStaticText Static(Text);
            Static.setTextFormat(Qt::PlainText);
            Static.prepare(QTransform(), Option.font);
            Laid =
                fTexts.insert(Text, {Static, QFontMetricsF(Option.font).horizontalAdvance(Text)});
        }
        const QSizeF Size(Laid->Advance, Laid->Static.size().height());
        if (Size.width() <= Box.width() && Size.height() <= Box.height())
            Painter->drawStaticText(QPointF(Box.x() + Box.width() - Size.width(),
                                            Box.y() + (Box.height() - Size.height()) / 2),
                                    Laid->Static);
        else
            Painter->drawText(Box, Qt::AlignRight | Qt::AlignVCenter, Text);
        if (Option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect Focus;
            Focus.QStyleOption::operator=(Option);
            Focus.backgroundColor =
                Option.palette.color(Group, Selected ? QPalette::Highlight : QPalette::Base);
            const QWidget* View = Option.widget;
            (View ? View->style() : QApplication::style())
                ->drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, Painter, View);
        }
    }

private:
    struct TLaidText {
        QStaticText Static;
        qreal Advance = 0;
    };
    // The texts laid out for fFont (window thread only).
    mutable QHash<QString, TLaidText> fTexts;
    mutable QFont fFont;
};

constexpr int PanelMargins = 9;
constexpr int HeaderMargins = 8;

} // namespace

int LevelPercent(uint8_t Level) {
    return int(std::lround(Level / 255.0 * 100.0));
}

QString PercentText(uint8_t Level) {
    return QString::number(LevelPercent(Level)) + QLatin1Char('%');
}

QString CellText(uint8_t Level, TDisplayFormat Format) {
    switch (Format) {
    case dfHex:
        return Hex2(Level);
    case dfPercent:
        return PercentText(Level);
    case dfDecimal:
        break;
    }
    return QString::number(Level);
}

int CellSlot(int Row, int Col) {
    return GridCols * (Row - 1) + Col;
}

// ---- model ------------------------------------------------------------------------

TUniverseDataModel::TUniverseDataModel(QObject* Parent) : QAbstractTableModel(Parent) {}

int TUniverseDataModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : GridRows;
}

int TUniverseDataModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : GridCols;
}

QVariant TUniverseDataModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid())
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        return CellText(fLevels[CellSlot(Index.row() + 1, Index.column() + 1)], fFormat);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TUniverseDataModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    switch (Role) {
    case Qt::DisplayRole:
        if (Orientation == Qt::Horizontal)
            return QString::number(Section, 16).toUpper();
        return Hex2(uint8_t(Section)) + QLatin1Char('x');
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        return GridFont(true);
    default:
        return {};
    }
}

// Tells the view about the cells whose level changed: a lone cell by itself,
// more as the one rectangle that bounds them. The view repaints a range as
// one rectangle (reaching one pixel into the cells right of and below it);
// a repaint area of many rectangles makes the raster engine build a clip of
// its height times their number, megabytes many times a second, which
// fragments the heap. A chase step changes a few neighbouring cells, so the
// rectangle stays small. A new format changes every text.
void TUniverseDataModel::Refresh(const TDMXArray& Levels, TDisplayFormat Format) {
    if (Format != fFormat) {
        fLevels = Levels;
        fFormat = Format;
        emit dataChanged(index(0, 0), index(GridRows - 1, GridCols - 1), {Qt::DisplayRole});
        return;
    }
    // The new levels are in place before any signal: a listener may read them.
    const TDMXArray Old = fLevels;
    fLevels = Levels;
    int Top = GridRows;
    int Bottom = -1;
    int Left = GridCols;
    int Right = -1;
    for (int Row = 0; Row < GridRows; ++Row)
        for (int Col = 0; Col < GridCols; ++Col) {
            const std::size_t Slot = std::size_t(CellSlot(Row + 1, Col + 1));
            if (Levels[Slot] == Old[Slot])
                continue;
            Top = std::min(Top, Row);
            Bottom = Row;
            Left = std::min(Left, Col);
            Right = std::max(Right, Col);
        }
    if (Bottom >= 0)
        emit dataChanged(index(Top, Left), index(Bottom, Right), {Qt::DisplayRole});
}

// ---- window -----------------------------------------------------------------------

// A sizeable tool window with a close box only.
TfmUniverseData::TfmUniverseData(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fmUniverseData"));
    setWindowTitle(QStringLiteral("Channel Data"));
    const QFont Font = GridFont();
    const QFont HeaderFont = GridFont(true);
    setFont(Font);
    // The sizes of the layout, widened where this system's face needs more.
    const int DataWidth = Room(DataColWidth, Font, QStringLiteral("100%"), CellMargins);

    Model = new TUniverseDataModel(this);
    grUniverseData = new QTableView(this);
    grUniverseData->setObjectName(QStringLiteral("grUniverseData"));
    grUniverseData->setModel(Model);
    grUniverseData->setItemDelegate(new TCellDelegate(grUniverseData));
    grUniverseData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grUniverseData->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grUniverseData->setAlternatingRowColors(true);
    grUniverseData->setSelectionMode(QAbstractItemView::SingleSelection);
    grUniverseData->setSelectionBehavior(QAbstractItemView::SelectItems);
    grUniverseData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grUniverseData->setCornerButtonEnabled(false);
    grUniverseData->setShowGrid(true);
    grUniverseData->setWordWrap(false);

    QHeaderView* Columns = grUniverseData->horizontalHeader();
    Columns->setSectionResizeMode(QHeaderView::Fixed);
    Columns->setDefaultSectionSize(DataWidth);
    Columns->setMinimumSectionSize(1);
    Columns->setFixedHeight(HeaderRowHeight);
    Columns->setHighlightSections(false);
    QHeaderView* Rows = grUniverseData->verticalHeader();
    Rows->setSectionResizeMode(QHeaderView::Fixed);
    Rows->setMinimumSectionSize(1);
    Rows->setDefaultSectionSize(DataRowHeight);
    Rows->setHighlightSections(false);
    // The row-header column takes up whatever width the data columns leave.
    const int Chrome = 2 * grUniverseData->frameWidth() +
                       grUniverseData->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                            grUniverseData->verticalScrollBar());
    const int HeaderWidth =
        qMax(Room(HeaderColWidth, HeaderFont, QStringLiteral("1Fx"), HeaderMargins),
             ClientWidth - Chrome - GridCols * DataWidth);
    Rows->setFixedWidth(HeaderWidth);

    StatusBar = new TStatusBar(this, QStringLiteral("StatusBar"),
                               {Room(105, Font, QStringLiteral("Start Code 255 Dec"), PanelMargins),
                                Room(75, Font, QStringLiteral("Channel 512"), PanelMargins),
                                Room(50, Font, QStringLiteral("255 Dec"), PanelMargins),
                                Room(45, Font, QStringLiteral("FF Hex"), PanelMargins),
                                Room(40, Font, QStringLiteral("100%"), PanelMargins), 50});
    StatusBar->SetPanelText(0, QStringLiteral("Start Code -- Dec"));
    StatusBar->SetPanelText(1, QStringLiteral("Channel ---"));
    StatusBar->SetPanelText(2, QStringLiteral("--- Dec"));
    StatusBar->SetPanelText(3, QStringLiteral("-- Hex"));
    StatusBar->SetPanelText(4, QStringLiteral("---%"));

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(1);
    Layout->addWidget(grUniverseData, 1);
    Layout->addWidget(StatusBar);

    grUniverseData->setCurrentIndex(Model->index(0, 0));
    // The status bar follows the current cell however it moves (arrow keys too).
    connect(grUniverseData->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateStatusBar(); });
    // A button released anywhere over the grid, its headers included.
    for (QWidget* Area :
         {grUniverseData->viewport(), grUniverseData->horizontalHeader()->viewport(),
          grUniverseData->verticalHeader()->viewport()})
        Area->installEventFilter(this);

    const int Width = Chrome + HeaderWidth + GridCols * DataWidth;
    setFixedWidth(Width);
    setMinimumHeight(MinClientHeight);
    resize(Width, ClientHeight);
    setVisible(false);
}

int TfmUniverseData::CurrentRow() const {
    const QModelIndex Current = grUniverseData->currentIndex();
    return Current.isValid() ? Current.row() + 1 : 1;
}

int TfmUniverseData::CurrentCol() const {
    const QModelIndex Current = grUniverseData->currentIndex();
    return Current.isValid() ? Current.column() + 1 : 1;
}

void TfmUniverseData::SetCurrentCell(int Row, int Col) {
    grUniverseData->setCurrentIndex(Model->index(Row - 1, Col - 1));
}

void TfmUniverseData::UpdateGrid() {
    if (!fmMain || !fmMain->Engine)
        return;
    Model->Refresh(fmMain->Engine->Levels(), fmMain->DisplayFormat);
    UpdateStatusBar();
}

void TfmUniverseData::UpdateStatusBar() {
    if (!fmMain || !fmMain->Engine)
        return;
    const int Slot = CellSlot(CurrentRow(), CurrentCol());
    // The start code as set, not as last built: a change shows at once.
    const TDMXArray Levels = fmMain->Engine->Levels();
    const uint8_t StartCode = Levels[0];
    const uint8_t Level = Levels[std::size_t(Slot)];
    const QString StartCodeText = QStringLiteral("Start Code %1 Dec").arg(StartCode);
    StatusBar->SetPanelText(0, StartCode == 0 ? StartCodeText : YellowPanelPrefix + StartCodeText);
    StatusBar->SetPanelText(1, QStringLiteral("Channel %1").arg(Slot));
    StatusBar->SetPanelText(2, QStringLiteral("%1 Dec").arg(Level));
    StatusBar->SetPanelText(3, Hex2(Level) + QStringLiteral(" Hex"));
    StatusBar->SetPanelText(4, PercentText(Level));
}

void TfmUniverseData::FormShow() {
    // A place on a monitor that has since gone, or at another scale: wholly
    // onto the nearest screen, title bar included.
    // Kept on a screen by setVisible, before the window is shown.
    UpdateGrid();
}

int TfmUniverseData::FullHeight() const {
    const QHeaderView* Rows = grUniverseData->verticalHeader();
    const int Grid = 2 * grUniverseData->frameWidth() +
                     grUniverseData->horizontalHeader()->height() + Rows->length();
    const int Spacing = layout() ? layout()->spacing() : 0;
    return Grid + Spacing + StatusBar->sizeHint().height();
}

void TfmUniverseData::PlaceBeside(const QWidget* Main) {
    resize(width(), FullHeight());
    const QMargins Own = FrameMargins(this);
    // pos() is the frame's corner, framed yet or not.
    const QRect MainFrame(Main->pos(), Main->size().grownBy(FrameMargins(Main)));
    const int OuterWidth = width() + Own.left() + Own.right();
    constexpr int Gap = 4;
    QPoint At(MainFrame.right() + 1 + Gap, MainFrame.top());
    const QList<QRect> Screens = ScreenAreas();
    const QRect Right(At, QSize(OuterWidth, 1));
    bool Fits = false;
    for (const QRect& Screen : Screens)
        Fits = Fits || (Screen.left() <= Right.left() && Right.right() <= Screen.right());
    // Without room at the right, the left; without room at either, the side
    // with more room, where the least of the main window is covered.
    if (!Fits) {
        int Left = 0;
        int Right = 0;
        for (const QRect& Screen : Screens)
            if (Screen.intersects(MainFrame)) {
                Left = std::max(Left, MainFrame.left() - Screen.left());
                Right = std::max(Right, Screen.right() - MainFrame.right());
            }
        if (Left >= OuterWidth + Gap || Left > Right)
            At.setX(MainFrame.left() - Gap - OuterWidth);
    }
    // On the screen as a whole, cut to its height: in one step, as a window
    // not framed yet reports its new place only later.
    const QRect Fitted = FitOnScreen(QRect(At, size().grownBy(Own)), Screens);
    if (Fitted.height() < height() + Own.top() + Own.bottom())
        resize(width(), std::max(minimumHeight(), Fitted.height() - Own.top() - Own.bottom()));
    MoveFrameTo(this, Fitted.topLeft());
}

void TfmUniverseData::setVisible(bool Visible) {
    // Placed before the native window exists or is mapped: a window not yet
    // framed would take the place for its client area, title bar above it.
    if (Visible && !isVisible()) {
        if (fPlaceBeside) {
            PlaceBeside(fPlaceBeside);
            fPlaceBeside = nullptr;
        } else {
            KeepOnScreen(this);
        }
    }
    QWidget::setVisible(Visible);
}

void TfmUniverseData::grUniverseDataMouseUp() {
    UpdateStatusBar();
}

void TfmUniverseData::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Restoring from minimised is no new showing.
    if (!Event->spontaneous())
        FormShow();
}

void TfmUniverseData::closeEvent(QCloseEvent* Event) {
    QWidget::closeEvent(Event);
    if (Event->isAccepted() && fmMain && fmMain->actUniverseData)
        fmMain->actUniverseData->SetChecked(false);
}

bool TfmUniverseData::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseButtonRelease &&
        (Watched == grUniverseData->viewport() ||
         Watched == grUniverseData->horizontalHeader()->viewport() ||
         Watched == grUniverseData->verticalHeader()->viewport()))
        grUniverseDataMouseUp();
    return QWidget::eventFilter(Watched, Event);
}

// "View Channels": the action has already flipped its checked state.
void TfmMain::actUniverseDataExecute(QObject* /*Sender*/) {
    fmUniverseData->setVisible(actUniverseData->Checked());
}
