// The channel data grid apart from any window: the text of a level in each
// display format, which slot each cell shows, and one signal per refresh.

#include "ui/UniverseData.h"

#include <QSignalSpy>
#include <QTest>

class TUniverseDataRulesTest : public QObject {
    Q_OBJECT
private slots:
    void CellTexts_data();
    void CellTexts();
    void CellMapping_data();
    void CellMapping();
    void OneSignalPerRefresh();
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

void TUniverseDataRulesTest::OneSignalPerRefresh() {
    TUniverseDataModel Model;
    QSignalSpy Changed(&Model, &QAbstractItemModel::dataChanged);
    TDMXArray Levels{};
    Levels[1] = 255;
    Model.Refresh(Levels, dfHex);
    QCOMPARE(Changed.count(), 1);
    const QModelIndex From = Changed[0][0].value<QModelIndex>();
    const QModelIndex To = Changed[0][1].value<QModelIndex>();
    QCOMPARE(From, Model.index(0, 0));
    QCOMPARE(To, Model.index(31, 15));
    QCOMPARE(Model.data(Model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("FF"));
}

QTEST_GUILESS_MAIN(TUniverseDataRulesTest)
#include "tst_UniverseDataRules.moc"
