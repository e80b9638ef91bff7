// The rules of the test pages, by tables.
#include "ChannelText.h"
#include "patterns/PatternRules.h"

#include <QTest>

// Tests the pure rules only; QTEST_APPLESS_MAIN runs it without an application object or any
// window.
class tst_PatternRules : public QObject {
    Q_OBJECT
private slots:
    void colourChannels_data();
    void colourChannels();
    void chaseStepChannels_data();
    void chaseStepChannels();
    void chaseSteps_data();
    void chaseSteps();
    void runAndReset_data();
    void runAndReset();
    void toggledLevel_data();
    void toggledLevel();
    void chaseChannelCaption();
    void bufferHelpersLeaveIndexZero();
};

void tst_PatternRules::colourChannels_data() {
    QTest::addColumn<int>("Offset");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QString>("Lit");
    QTest::addColumn<int>("Count");
    // From 1, offset 0 lights 1,4,...,511, which is 171 channels; blue starts at 3 and ends at
    // 510, which is 170.
    QTest::newRow("red 1..512") << 0 << 1 << 512 << "1-511/3" << 171;
    QTest::newRow("green 1..512") << 1 << 1 << 512 << "2-512/3" << 171;
    QTest::newRow("blue 1..512") << 2 << 1 << 512 << "3-510/3" << 170;
    // In a one-slot range only offset 0 fits; green and blue would fall past End.
    QTest::newRow("red 10..10") << 0 << 10 << 10 << "10" << 1;
    QTest::newRow("green 10..10") << 1 << 10 << 10 << "" << 0;
    QTest::newRow("blue 10..10") << 2 << 10 << 10 << "" << 0;
    // Offsets count from Start: red on 5..8 lights 5 and 8.
    QTest::newRow("red 5..8") << 0 << 5 << 8 << "5,8" << 2;
    // Blue on 511..512 would be 513, past the range, so nothing is lit.
    QTest::newRow("blue 511..512") << 2 << 511 << 512 << "" << 0;
}

void tst_PatternRules::colourChannels() {
    QFETCH(int, Offset);
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QString, Lit);
    QFETCH(int, Count);
    const TChannelSet Got = ColourChannels(Offset, Start, End);
    QCOMPARE(ChannelsText(Got), ChannelsText(ParseChannels(Lit)));
    // The count is checked too, so a set that printed the same but held more would fail.
    QCOMPARE(int(Got.count()), Count);
}

void tst_PatternRules::chaseStepChannels_data() {
    QTest::addColumn<int>("Grouping");
    QTest::addColumn<int>("Channel");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QString>("Lit");
    QTest::newRow("RGB 1") << 0 << 1 << 1 << 12 << "1,4,7,10";
    QTest::newRow("RGB 3") << 0 << 3 << 1 << 12 << "3,6,9,12";
    // Step 0 in RGB lights blue over the whole range.
    QTest::newRow("RGB first use") << 0 << 0 << 1 << 512 << "3-510/3";
    QTest::newRow("RGB after a block at 100") << 0 << 100 << 1 << 512 << "100-511/3";
    // A step below slot 1 lights the same channels as step 1.
    QTest::newRow("RGB below slot 1") << 0 << -5 << 1 << 10 << "1,4,7,10";
    QTest::newRow("RGB from start 10") << 0 << 10 << 10 << 30 << "19,22,25,28";
    // In RGBW 3CH, steps 0 and 4 light every slot regardless of the range.
    QTest::newRow("RGBW 3CH 4") << 1 << 4 << 1 << 12 << "1-512";
    QTest::newRow("RGBW 3CH first use") << 1 << 0 << 1 << 512 << "1-512";
    QTest::newRow("RGBW 3CH s=4 on 2..13") << 1 << 3 << 2 << 13 << "1-512";
    // On 2..13, step 3 is the all-slots step and step 4 lights 5,8,11.
    QTest::newRow("RGBW 3CH s=5 on 2..13") << 1 << 4 << 2 << 13 << "5,8,11";
    QTest::newRow("RGBW 3CH s=-4") << 1 << -4 << 1 << 12 << "1-512";
    QTest::newRow("RGBW 4CH 2") << 2 << 2 << 1 << 12 << "2,6,10";
    QTest::newRow("RGBW 4CH 4") << 2 << 4 << 1 << 12 << "4,8,12";
    QTest::newRow("1 at 7") << 3 << 7 << 1 << 12 << "7";
    QTest::newRow("4 first use") << 6 << 0 << 1 << 512 << "1-3";
    // A block is not clipped at End: 16 from 1 lights 1-16 on 1..10.
    QTest::newRow("16 past the range") << 18 << 1 << 1 << 10 << "1-16";
    // It is clipped at slot 512, so 16 from 505 stops at 512.
    QTest::newRow("16 past slot 512") << 18 << 505 << 505 << 512 << "505-512";
    QTest::newRow("2 on 512..512") << 4 << 512 << 512 << 512 << "512";
    // A block from -5 keeps only its slots from 1 upward, here up to 10; one from -20 ends below 1
    // and lights nothing.
    QTest::newRow("16 below slot 1") << 18 << -5 << 1 << 10 << "1-10";
    QTest::newRow("16 wholly below slot 1") << 18 << -20 << 1 << 10 << "";
}

void tst_PatternRules::chaseStepChannels() {
    QFETCH(int, Grouping);
    QFETCH(int, Channel);
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QString, Lit);
    const TChannelSet Got = ChaseStepChannels(Grouping, Channel, Start, End);
    QCOMPARE(ChannelsText(Got), ChannelsText(ParseChannels(Lit)));
    // Slot 0 is never part of a step's set.
    QVERIFY(!Got.test(0));
}

// From a first step, "F" steps forward and "B" back; the steps reached.
void tst_PatternRules::chaseSteps_data() {
    QTest::addColumn<int>("Grouping");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<int>("First");
    QTest::addColumn<QString>("Moves");
    QTest::addColumn<QList<int>>("Steps");
    QTest::newRow("RGB forward") << 0 << 1 << 12 << 1 << "FFF" << QList<int>{2, 3, 1};
    QTest::newRow("RGB back") << 0 << 1 << 12 << 1 << "BBB" << QList<int>{3, 2, 1};
    // Back from step 0 in RGB goes to 3.
    QTest::newRow("RGB back from 0") << 0 << 1 << 512 << 0 << "B" << QList<int>{3};
    // From step 100 in RGB, forward goes to 1 and back to 3.
    QTest::newRow("RGB from a block") << 0 << 1 << 512 << 100 << "F" << QList<int>{1};
    QTest::newRow("RGB back from a block") << 0 << 1 << 512 << 100 << "B" << QList<int>{3};
    QTest::newRow("RGBW 3CH forward") << 1 << 1 << 12 << 1 << "FFFF" << QList<int>{2, 3, 4, 1};
    QTest::newRow("RGBW 4CH back") << 2 << 1 << 12 << 1 << "BBBB" << QList<int>{4, 3, 2, 1};
    QTest::newRow("RGBW 4CH back from 5") << 2 << 1 << 12 << 5 << "B" << QList<int>{4};
    QTest::newRow("3 on 1..12 forward") << 5 << 1 << 12 << 1 << "FFFF" << QList<int>{4, 7, 10, 1};
    QTest::newRow("3 on 1..12 back") << 5 << 1 << 12 << 1 << "BBBB" << QList<int>{10, 7, 4, 1};
    QTest::newRow("3 on 1..10 forward") << 5 << 1 << 10 << 1 << "FFF" << QList<int>{4, 7, 1};
    // On 1..10, back from 1 goes to 8, the last full block ending at 10; from 2 it wraps to 8
    // again.
    QTest::newRow("3 on 1..10 back") << 5 << 1 << 10 << 1 << "BBBB" << QList<int>{8, 5, 2, 8};
    // With 16 on 1..10 there is no next block, so forward stays at 1, while back reaches -5.
    QTest::newRow("16 on 1..10") << 18 << 1 << 10 << 1 << "FFB" << QList<int>{1, 1, -5};
    // With a one-slot range, forward stays on 512 and back reaches 511.
    QTest::newRow("2 on 512..512") << 4 << 512 << 512 << 512 << "FB" << QList<int>{512, 511};
    // Forward from step 0 with blocks of four goes to 4.
    QTest::newRow("4 first use") << 6 << 1 << 512 << 0 << "F" << QList<int>{4};
}

void tst_PatternRules::chaseSteps() {
    QFETCH(int, Grouping);
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(int, First);
    QFETCH(QString, Moves);
    QFETCH(QList<int>, Steps);
    QList<int> Got;
    int Channel = First;
    // Each move starts from the step the previous move reached.
    for (const QChar Move : Moves) {
        Channel = Move == QLatin1Char('F') ? NextChaseStep(Grouping, Channel, Start, End)
                                           : PreviousChaseStep(Grouping, Channel, Start, End);
        Got << Channel;
    }
    QCOMPARE(Got, Steps);
}

void tst_PatternRules::runAndReset_data() {
    QTest::addColumn<int>("Grouping");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("Channel");
    QTest::addColumn<int>("RunStep");
    QTest::addColumn<int>("ResetTo");
    // RunStartStep raises a step below Start to Start and keeps any other step: 1 with Start 10
    // gives 10, 26 with Start 20 stays 26.
    QTest::newRow("RGB below the start") << 0 << 10 << 1 << 10 << 1;
    // ResetStep gives 1 for the RGB groupings and Start for blocks, wherever the chase stood.
    QTest::newRow("RGB within") << 0 << 1 << 2 << 2 << 1;
    QTest::newRow("RGBW 4CH first use") << 2 << 1 << 0 << 1 << 1;
    QTest::newRow("block first use") << 5 << 20 << 0 << 20 << 20;
    QTest::newRow("block past the start") << 5 << 20 << 26 << 26 << 20;
}

void tst_PatternRules::runAndReset() {
    QFETCH(int, Grouping);
    QFETCH(int, Start);
    QFETCH(int, Channel);
    QFETCH(int, RunStep);
    QFETCH(int, ResetTo);
    QCOMPARE(RunStartStep(Channel, Start), RunStep);
    QCOMPARE(ResetStep(Grouping, Start), ResetTo);
}

void tst_PatternRules::toggledLevel_data() {
    QTest::addColumn<int>("Value");
    QTest::addColumn<int>("Toggled");
    // The split is at 128: values 0-127 toggle to 255, values 128-255 to 0.
    QTest::newRow("0") << 0 << 255;
    QTest::newRow("127") << 127 << 255;
    QTest::newRow("128") << 128 << 0;
    QTest::newRow("255") << 255 << 0;
}

void tst_PatternRules::toggledLevel() {
    QFETCH(int, Value);
    QFETCH(int, Toggled);
    QCOMPARE(ToggledLevel(Value), Toggled);
}

void tst_PatternRules::chaseChannelCaption() {
    QCOMPARE(QString::fromStdString(ChaseChannelCaption(0)), QStringLiteral("CH 0"));
    QCOMPARE(QString::fromStdString(ChaseChannelCaption(505)), QStringLiteral("CH 505"));
    // A negative step is shown with its minus sign.
    QCOMPARE(QString::fromStdString(ChaseChannelCaption(-5)), QStringLiteral("CH -5"));
}

// Index 0 is the start-code position: the page writers never touch it.
void tst_PatternRules::bufferHelpersLeaveIndexZero() {
    TDMXArray From{};
    TDMXArray To{};
    To[0] = 7;
    // From is filled only in slots 1..512; the 3 written to slot 0 afterwards must not be carried
    // over.
    FillSlots(From, 9);
    From[0] = 3;
    // To keeps its 7 at slot 0 while slots 1-512 become 9.
    CopySlots(From, To);
    QCOMPARE(int(To[0]), 7);
    QCOMPARE(ChannelsText(LitChannels(To)), QStringLiteral("1-512"));
    // A block reaching past both ends of 1..512 clears every slot without touching slot 0.
    SetChannels(To, ChannelBlock(-3, 600), 0);
    QCOMPARE(int(To[0]), 7);
    QCOMPARE(ChannelsText(LitChannels(To)), QString());
    FillSlots(To, 0);
    QCOMPARE(int(To[0]), 7);
}

// No QApplication is needed, because these tests build no widgets.
QTEST_APPLESS_MAIN(tst_PatternRules)
#include "tst_PatternRules.moc"
