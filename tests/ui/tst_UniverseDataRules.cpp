// The channel data grid apart from any window: the text of a level in each
// display format, which slot each cell shows, and which cells a refresh
// signals.

#include "ui/UniverseData.h"

#include <QRect>
#include <QSignalSpy>
#include <QTest>

#include <array>

namespace {

// Levels written as "slot=level" and "first-last=level", and "all=k" for
// every slot i at (i + k) % 255 + 1, never 0; unnamed slots are 0.
TDMXArray ParseLevels(const QString& Text) {
    TDMXArray Levels{};
    for (const QString& Pair : Text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString Key = Pair.section(QLatin1Char('='), 0, 0);
        const QString Value = Pair.section(QLatin1Char('='), 1, 1);
        if (Key == QStringLiteral("all")) {
            for (int Slot = 1; Slot <= 512; ++Slot)
                Levels[std::size_t(Slot)] = uint8_t((Slot + Value.toInt()) % 255 + 1);
        } else {
            const int First = Key.section(QLatin1Char('-'), 0, 0).toInt();
            const int Last = Key.contains(QLatin1Char('-'))
                                 ? Key.section(QLatin1Char('-'), 1, 1).toInt()
                                 : First;
            for (int Slot = First; Slot <= Last; ++Slot)
                Levels[std::size_t(Slot)] = uint8_t(Value.toInt());
        }
    }
    return Levels;
}

// What a view keeps of the cells: their texts, read again only where the
// model signals a change, the way a view repaints only the cells it is told
// about.
class TCellCache {
public:
    explicit TCellCache(TUniverseDataModel& Model) : fModel(Model) {
        ReadAll();
        QObject::connect(&Model, &QAbstractItemModel::dataChanged, &Model,
                         [this](const QModelIndex& From, const QModelIndex& To) {
                             QVERIFY(From.isValid() && To.isValid());
                             QVERIFY(From.row() <= To.row() && From.column() <= To.column());
                             for (int r = From.row(); r <= To.row(); ++r)
                                 for (int c = From.column(); c <= To.column(); ++c) {
                                     ++fNamed[std::size_t(r)][std::size_t(c)];
                                     Read(r, c);
                                 }
                         });
    }
    void ReadAll() {
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 16; ++c)
                Read(r, c);
    }
    QString Text(int r, int c) const { return fTexts[std::size_t(r)][std::size_t(c)]; }
    // How many signals named the cell.
    int Named(int r, int c) const { return fNamed[std::size_t(r)][std::size_t(c)]; }

private:
    void Read(int r, int c) {
        fTexts[std::size_t(r)][std::size_t(c)] =
            fModel.data(fModel.index(r, c), Qt::DisplayRole).toString();
    }
    TUniverseDataModel& fModel;
    std::array<std::array<QString, 16>, 32> fTexts;
    std::array<std::array<int, 16>, 32> fNamed{};
};

} // namespace

class TUniverseDataRulesTest : public QObject {
    Q_OBJECT
private slots:
    void CellTexts_data();
    void CellTexts();
    void CellMapping_data();
    void CellMapping();
    void PartialRefreshEqualsFullRefresh_data();
    void PartialRefreshEqualsFullRefresh();
};

void TUniverseDataRulesTest::CellTexts_data() {
    QTest::addColumn<int>("Level");
    QTest::addColumn<QString>("Decimal");
    QTest::addColumn<QString>("Hex");
    QTest::addColumn<QString>("Percent");

    // Around the edges of the percent rounding: 1 and 254 are the nearest to a
    // half, 127 and 128 fall on either side of 50.
    QTest::newRow("0") << 0 << "0"
                       << "00"
                       << "0%";
    QTest::newRow("1") << 1 << "1"
                       << "01"
                       << "0%";
    QTest::newRow("2") << 2 << "2"
                       << "02"
                       << "1%";
    QTest::newRow("127") << 127 << "127"
                         << "7F"
                         << "50%";
    QTest::newRow("128") << 128 << "128"
                         << "80"
                         << "50%";
    QTest::newRow("253") << 253 << "253"
                         << "FD"
                         << "99%";
    QTest::newRow("254") << 254 << "254"
                         << "FE"
                         << "100%";
    QTest::newRow("255") << 255 << "255"
                         << "FF"
                         << "100%";
}

void TUniverseDataRulesTest::CellTexts() {
    QFETCH(int, Level);
    QFETCH(QString, Decimal);
    QFETCH(QString, Hex);
    QFETCH(QString, Percent);
    QCOMPARE(CellText(uint8_t(Level), dfDecimal), Decimal);
    QCOMPARE(CellText(uint8_t(Level), dfHex), Hex);
    QCOMPARE(CellText(uint8_t(Level), dfPercent), Percent);
}

void TUniverseDataRulesTest::CellMapping_data() {
    QTest::addColumn<int>("Slot");
    QTest::addColumn<QString>("RowHeader");
    QTest::addColumn<QString>("ColHeader");

    QTest::newRow("first") << 1 << "00x"
                           << "0";
    QTest::newRow("19") << 19 << "01x"
                        << "2";
    QTest::newRow("last") << 512 << "1Fx"
                          << "F";
}

// The cell under the named headers shows the slot's level and no other cell
// does: every slot carries a level of its own.
void TUniverseDataRulesTest::CellMapping() {
    QFETCH(int, Slot);
    QFETCH(QString, RowHeader);
    QFETCH(QString, ColHeader);

    TUniverseDataModel Model;
    QCOMPARE(Model.rowCount(), 32);
    QCOMPARE(Model.columnCount(), 16);
    TDMXArray Levels{};
    Levels[std::size_t(Slot)] = 200;
    Model.Refresh(Levels, dfDecimal);

    int Row = -1;
    int Col = -1;
    for (int r = 0; r < Model.rowCount(); ++r)
        if (Model.headerData(r, Qt::Vertical, Qt::DisplayRole).toString() == RowHeader)
            Row = r;
    for (int c = 0; c < Model.columnCount(); ++c)
        if (Model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == ColHeader)
            Col = c;
    QVERIFY(Row >= 0 && Col >= 0);
    QCOMPARE(CellSlot(Row + 1, Col + 1), Slot);

    int Lit = 0;
    for (int r = 0; r < Model.rowCount(); ++r)
        for (int c = 0; c < Model.columnCount(); ++c)
            if (Model.data(Model.index(r, c), Qt::DisplayRole).toString() != QStringLiteral("0")) {
                ++Lit;
                QCOMPARE(r, Row);
                QCOMPARE(c, Col);
            }
    QCOMPARE(Lit, 1);
    QCOMPARE(Model.data(Model.index(Row, Col), Qt::DisplayRole).toString(), QStringLiteral("200"));
    const int Right = Qt::AlignRight | Qt::AlignVCenter;
    QCOMPARE(Model.data(Model.index(Row, Col), Qt::TextAlignmentRole).toInt(), Right);
    QCOMPARE(Model.headerData(Row, Qt::Vertical, Qt::TextAlignmentRole).toInt(), Right);
    QCOMPARE(Model.headerData(Col, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), Right);
}

void TUniverseDataRulesTest::PartialRefreshEqualsFullRefresh_data() {
    QTest::addColumn<QString>("Before");
    QTest::addColumn<int>("BeforeFormat");
    QTest::addColumn<QString>("After");
    QTest::addColumn<int>("AfterFormat");
    // Cells whose level changed; every cell after a format change.
    QTest::addColumn<int>("Changed");
    // Cells in the rectangle that bounds them, which the one signal names.
    QTest::addColumn<int>("Named");
    QTest::addColumn<int>("Signals");

    // Rows Top..Bottom (0..31), columns Left..Right (0..15) at Level.
    const auto Block = [](int Top, int Bottom, int Left, int Right, int Level) {
        QStringList Pairs;
        for (int Row = Top; Row <= Bottom; ++Row)
            Pairs << QStringLiteral("%1-%2=%3")
                         .arg(Row * 16 + Left + 1)
                         .arg(Row * 16 + Right + 1)
                         .arg(Level);
        return Pairs.join(QLatin1Char(','));
    };
    const auto Columns = [&](int Left, int Right, int Level) {
        return Block(0, 31, Left, Right, Level);
    };

    QTest::newRow("nothing") << "1=5,300=6" << int(dfDecimal) << "1=5,300=6" << int(dfDecimal) << 0
                             << 0 << 0;
    // A lone cell is named alone.
    QTest::newRow("first cell") << "" << int(dfDecimal) << "1=255" << int(dfDecimal) << 1 << 1 << 1;
    QTest::newRow("last cell back to 0")
        << "512=10" << int(dfHex) << "" << int(dfHex) << 1 << 1 << 1;
    QTest::newRow("one cell, same percent text")
        << "7=1" << int(dfPercent) << "7=0" << int(dfPercent) << 1 << 1 << 1;
    // More go as the one rectangle that bounds them.
    QTest::newRow("two neighbours in a row")
        << "" << int(dfDecimal) << "40-41=3" << int(dfDecimal) << 2 << 2 << 1;
    QTest::newRow("two cells apart")
        << "" << int(dfDecimal) << "18=1,52=1" << int(dfDecimal) << 2 << 9 << 1;
    QTest::newRow("scattered cells") << "3=9" << int(dfDecimal) << "1=1,17=2,34=3,35=4,300=5,512=6"
                                     << int(dfDecimal) << 7 << 512 << 1;
    QTest::newRow("chase step across a row edge")
        << "13-16=127" << int(dfHex) << "17-20=127" << int(dfHex) << 8 << 32 << 1;
    QTest::newRow("32 cells") << "" << int(dfDecimal) << "101-132=1" << int(dfDecimal) << 32 << 48
                              << 1;
    QTest::newRow("33 cells in three rows")
        << "" << int(dfDecimal) << "101-133=1" << int(dfDecimal) << 33 << 48 << 1;
    QTest::newRow("three whole rows")
        << "17-64=4" << int(dfDecimal) << "17-64=5" << int(dfDecimal) << 48 << 48 << 1;
    QTest::newRow("left half of every row")
        << "" << int(dfDecimal) << Columns(0, 7, 200) << int(dfDecimal) << 256 << 256 << 1;
    QTest::newRow("three runs in every row")
        << Columns(14, 15, 1) << int(dfDecimal)
        << Columns(0, 1, 2) + QLatin1Char(',') + Columns(4, 5, 2) << int(dfDecimal) << 192 << 512
        << 1;
    QTest::newRow("two columns and a row run")
        << "" << int(dfDecimal) << Columns(0, 1, 9) + QStringLiteral(",89-96=9") << int(dfDecimal)
        << 72 << 512 << 1;
    QTest::newRow("a block, a wider one below")
        << "" << int(dfDecimal) << Block(0, 9, 0, 3, 7) + QLatin1Char(',') + Block(10, 19, 0, 4, 7)
        << int(dfDecimal) << 90 << 100 << 1;
    QTest::newRow("a block in the middle")
        << "" << int(dfDecimal) << Block(12, 14, 5, 9, 1) << int(dfDecimal) << 15 << 15 << 1;
    QTest::newRow("all cells") << "" << int(dfDecimal) << "all=1" << int(dfDecimal) << 512 << 512
                               << 1;
    QTest::newRow("all cells but the first")
        << "1=2" << int(dfDecimal) << "all=0" << int(dfDecimal) << 511 << 512 << 1;
    QTest::newRow("all cells but the last")
        << "512=4" << int(dfDecimal) << "all=1" << int(dfDecimal) << 511 << 512 << 1;
    // A new format changes every text.
    QTest::newRow("decimal to hex")
        << "all=3" << int(dfDecimal) << "all=3" << int(dfHex) << 512 << 512 << 1;
    QTest::newRow("hex to percent")
        << "all=3" << int(dfHex) << "all=3" << int(dfPercent) << 512 << 512 << 1;
    QTest::newRow("percent to decimal, levels too")
        << "all=3" << int(dfPercent) << "1=255" << int(dfDecimal) << 512 << 512 << 1;
}

// A refresh signals, in one signal, the rectangle that bounds the cells whose
// level changed and no cell outside it: a view that reads again only the
// signalled cells shows the same texts as one that reads them all, and those
// are the texts of the new levels.
void TUniverseDataRulesTest::PartialRefreshEqualsFullRefresh() {
    QFETCH(QString, Before);
    QFETCH(int, BeforeFormat);
    QFETCH(QString, After);
    QFETCH(int, AfterFormat);
    QFETCH(int, Changed);
    QFETCH(int, Named);
    QFETCH(int, Signals);

    TUniverseDataModel Model;
    const TDMXArray Old = ParseLevels(Before);
    const TDMXArray New = ParseLevels(After);
    Model.Refresh(Old, TDisplayFormat(BeforeFormat));
    TCellCache Cache(Model);
    QSignalSpy Spy(&Model, &QAbstractItemModel::dataChanged);
    Model.Refresh(New, TDisplayFormat(AfterFormat));

    QCOMPARE(Spy.count(), Signals);
    // The cells whose level changed (all of them after a format change), and
    // the rectangle that bounds them.
    const auto IsChanged = [&](int r, int c) {
        const std::size_t Slot = std::size_t(CellSlot(r + 1, c + 1));
        return BeforeFormat != AfterFormat || Old[Slot] != New[Slot];
    };
    int ChangedCells = 0;
    QRect Bounds;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 16; ++c)
            if (IsChanged(r, c)) {
                ++ChangedCells;
                Bounds |= QRect(c, r, 1, 1);
            }
    QCOMPARE(ChangedCells, Changed);
    int NamedCells = 0;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 16; ++c) {
            const std::size_t Slot = std::size_t(CellSlot(r + 1, c + 1));
            const QString Expected = CellText(New[Slot], TDisplayFormat(AfterFormat));
            QCOMPARE(Cache.Text(r, c), Expected);
            QCOMPARE(Model.data(Model.index(r, c), Qt::DisplayRole).toString(), Expected);
            // Named at most once; named exactly when inside the bounds, so
            // every changed cell is.
            QVERIFY(Cache.Named(r, c) <= 1);
            QCOMPARE(Cache.Named(r, c) == 1, Bounds.contains(c, r));
            NamedCells += Cache.Named(r, c);
        }
    QCOMPARE(NamedCells, Named);
}

QTEST_GUILESS_MAIN(TUniverseDataRulesTest)
#include "tst_UniverseDataRules.moc"
