// The rules of the test pages, by tables.
#include "ChannelText.h"
#include "rules/PatternRules.h"

#include <QTest>

// Table-driven checks of the channel rules for test patterns: colour phases, chase steps and their
// order, level toggling, captions, and the buffer helpers that leave index 0 alone.
class TPatternRulesTest : public QObject {
    Q_OBJECT
private slots:
    void colourChannels_data();
    void colourChannels();
    void chaseStepChannels_data();
    void chaseStepChannels();
    void chaseSteps_data();
    void chaseSteps();
    void everyStepInRange_data();
    void everyStepInRange();
    void toggledLevel_data();
    void toggledLevel();
    void lightsOutside_data();
    void lightsOutside();
    void chaseChannelCaption();
    void bufferHelpersLeaveIndexZero();
};

void TPatternRulesTest::colourChannels_data() {
    QTest::addColumn<int>("Offset");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QString>("Lit");
    QTest::addColumn<int>("Count");
    // Offset picks every third channel from Start + Offset: red on 1..512 is 1, 4, ..., 511, so
    // (511 - 1) / 3 + 1 = 171 channels, while blue starts at 3, stops at 510 and has 170.
    QTest::newRow("red 1..512") << 0 << 1 << 512 << "1-511/3" << 171;
    QTest::newRow("green 1..512") << 1 << 1 << 512 << "2-512/3" << 171;
    QTest::newRow("blue 1..512") << 2 << 1 << 512 << "3-510/3" << 170;
    // A one-channel range holds only the red phase; green and blue would start past End and light
    // nothing.
    QTest::newRow("red 10..10") << 0 << 10 << 10 << "10" << 1;
    QTest::newRow("green 10..10") << 1 << 10 << 10 << "" << 0;
    QTest::newRow("blue 10..10") << 2 << 10 << 10 << "" << 0;
    // On 5..8 red is 5 and 8, since 8 = 5 + 3 still lies within End.
    QTest::newRow("red 5..8") << 0 << 5 << 8 << "5,8" << 2;
    // Blue would begin at 511 + 2 = 513, past both the range and the last channel, so it lights
    // nothing.
    QTest::newRow("blue 511..512") << 2 << 511 << 512 << "" << 0;
}

void TPatternRulesTest::colourChannels() {
    QFETCH(int, Offset);
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QString, Lit);
    QFETCH(int, Count);
    const TChannelSet Got = ColourChannels(Offset, Start, End);
    // Both sides go through ChannelsText, so the sets are compared in their text form and a
    // failure prints the two channel lists.
    QCOMPARE(ChannelsText(Got), ChannelsText(ParseChannels(Lit)));
    QCOMPARE(int(Got.count()), Count);
}

void TPatternRulesTest::chaseStepChannels_data() {
    QTest::addColumn<int>("Grouping");
    QTest::addColumn<int>("Channel");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QString>("Lit");
    // Grouping 0 is the RGB mode: a phase 1..3 lights that colour in each 3-channel fixture
    // counted from Start, so phase 3 on 1..12 is 3, 6, 9, 12.
    QTest::newRow("RGB 1") << 0 << 1 << 1 << 12 << "1,4,7,10";
    QTest::newRow("RGB 3") << 0 << 3 << 1 << 12 << "3,6,9,12";
    // Fixtures line up with Start, not with channel 1: phase 1 on 10..30 is 10, 13, ..., 28.
    QTest::newRow("RGB 1 on 10..30") << 0 << 1 << 10 << 30 << "10-28/3";
    QTest::newRow("RGB 3 on 10..10") << 0 << 3 << 10 << 10 << "";
    // A number no phase has is taken as the first step.
    QTest::newRow("RGB first use") << 0 << 0 << 1 << 512 << "1-511/3";
    // 100 and -5 are no RGB phase, and each lights phase 1, as 0 does in the row above.
    QTest::newRow("RGB after a block at 100") << 0 << 100 << 1 << 512 << "1-511/3";
    QTest::newRow("RGB below slot 1") << 0 << -5 << 1 << 10 << "1,4,7,10";
    // 10 is a channel inside the range but no phase, so it too falls back to phase 1.
    QTest::newRow("RGB, a channel number on 10..30") << 0 << 10 << 10 << 30 << "10-28/3";
    // White is the fourth phase wherever the range begins, and stays in it.
    QTest::newRow("RGBW 3CH white on 1..12") << 1 << 4 << 1 << 12 << "1-12";
    QTest::newRow("RGBW 3CH 3 on 2..13") << 1 << 3 << 2 << 13 << "4,7,10,13";
    QTest::newRow("RGBW 3CH white on 2..13") << 1 << 4 << 2 << 13 << "2-13";
    QTest::newRow("RGBW 3CH first use") << 1 << 0 << 1 << 512 << "1-511/3";
    QTest::newRow("RGBW 3CH at -4") << 1 << -4 << 1 << 12 << "1,4,7,10";
    // Grouping 2 uses 4-channel fixtures: phase 2 on 1..12 is 2, 6, 10, and phase 4 on 1..10 is 4,
    // 8 because 12 is past End.
    QTest::newRow("RGBW 4CH 2") << 2 << 2 << 1 << 12 << "2,6,10";
    QTest::newRow("RGBW 4CH 4") << 2 << 4 << 1 << 10 << "4,8";
    // In these groupings a step is a block of channels named by its first channel: grouping 3
    // lights one channel, and grouping 6 lights four, so its first step on 1..512 is 1-4.
    QTest::newRow("1 at 7") << 3 << 7 << 1 << 12 << "7";
    QTest::newRow("4 first use") << 6 << 0 << 1 << 512 << "1-4";
    // The last block is cut at the end of the range.
    QTest::newRow("16 on 1..10") << 18 << 1 << 1 << 10 << "1-10";
    QTest::newRow("3, last block on 1..10") << 5 << 10 << 1 << 10 << "10";
    QTest::newRow("16 on 505..512") << 18 << 505 << 505 << 512 << "505-512";
    QTest::newRow("2 on 512..512") << 4 << 512 << 512 << 512 << "512";
    // A block off the grid of the range is the block that holds it.
    QTest::newRow("4 off the grid") << 6 << 7 << 5 << 20 << "5-8";
    // -5 lies below the range and 489 far past a 3..5 range, yet each lights the single block of
    // the range, cut to 1-10 or 3-5.
    QTest::newRow("16 below the range") << 18 << -5 << 1 << 10 << "1-10";
    QTest::newRow("16 past a narrowed range") << 18 << 489 << 3 << 5 << "3-5";
}

void TPatternRulesTest::chaseStepChannels() {
    QFETCH(int, Grouping);
    QFETCH(int, Channel);
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QString, Lit);
    const TChannelSet Got = ChaseStepChannels(Grouping, Channel, Start, End);
    QCOMPARE(ChannelsText(Got), ChannelsText(ParseChannels(Lit)));
    // Channel 0 is never lit, whatever the grouping or the number passed in.
    QVERIFY(!Got.test(0));
}

// From a first step, "F" steps forward and "B" back; the steps reached.
void TPatternRulesTest::chaseSteps_data() {
    QTest::addColumn<int>("Grouping");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<int>("First");
    QTest::addColumn<QString>("Moves");
    QTest::addColumn<QList<int>>("Steps");
    // Forward on RGB wraps from phase 3 to 1, and back from 1 goes to 3.
    QTest::newRow("RGB forward") << 0 << 1 << 12 << 1 << "FFF" << QList<int>{2, 3, 1};
    QTest::newRow("RGB back") << 0 << 1 << 12 << 1 << "BBB" << QList<int>{3, 2, 1};
    // From a number that is no phase, F lands on phase 1 and B on phase 3, as the rows from 0, 100
    // and -10 show.
    QTest::newRow("RGB back from 0") << 0 << 1 << 512 << 0 << "B" << QList<int>{3};
    QTest::newRow("RGB from a block") << 0 << 1 << 512 << 100 << "F" << QList<int>{1};
    QTest::newRow("RGB back from a block") << 0 << 1 << 512 << 100 << "B" << QList<int>{3};
    QTest::newRow("RGB from below 0") << 0 << 1 << 12 << -10 << "F" << QList<int>{1};
    // The 3CH RGBW mode has four steps, white being the fourth, so four forward moves come back to
    // 1.
    QTest::newRow("RGBW 3CH forward") << 1 << 1 << 12 << 1 << "FFFF" << QList<int>{2, 3, 4, 1};
    QTest::newRow("RGBW 4CH back") << 2 << 1 << 12 << 1 << "BBBB" << QList<int>{4, 3, 2, 1};
    // 5 is no phase of the 4CH mode, and back from it gives the last phase, 4.
    QTest::newRow("RGBW 4CH back from 5") << 2 << 1 << 12 << 5 << "B" << QList<int>{4};
    // Block steps go by their first channel: blocks of 3 on 1..12 start at 1, 4, 7 and 10, and the
    // walk wraps between 10 and 1.
    QTest::newRow("3 on 1..12 forward") << 5 << 1 << 12 << 1 << "FFFF" << QList<int>{4, 7, 10, 1};
    QTest::newRow("3 on 1..12 back") << 5 << 1 << 12 << 1 << "BBBB" << QList<int>{10, 7, 4, 1};
    // Forward and back walk one grid, lined up with the start, whose last
    // block is cut at the end.
    QTest::newRow("3 on 1..10 forward") << 5 << 1 << 10 << 1 << "FFFF" << QList<int>{4, 7, 10, 1};
    QTest::newRow("3 on 1..10 back") << 5 << 1 << 10 << 1 << "BBBB" << QList<int>{10, 7, 4, 1};
    // A range smaller than one block has a single step, so every move stays at its start.
    QTest::newRow("16 on 1..10") << 18 << 1 << 10 << 1 << "FFB" << QList<int>{1, 1, 1};
    QTest::newRow("2 on 512..512") << 4 << 512 << 512 << 512 << "FB" << QList<int>{512, 512};
    QTest::newRow("4 first use") << 6 << 1 << 512 << 0 << "F" << QList<int>{1};
    // 489 is past the range 3..5; both directions give 3, the start of its only block.
    QTest::newRow("16 forward past a narrowed range")
        << 18 << 3 << 5 << 489 << "F" << QList<int>{3};
    QTest::newRow("16 back past a narrowed range") << 18 << 3 << 5 << 489 << "B" << QList<int>{3};
    // 7 is inside block 5-8 of the grid from 5: forward goes to the next block, 9, then 13, while
    // back first lands on 5, the block that holds 7, and then wraps to 17, the last block.
    QTest::newRow("4 off the grid forward") << 6 << 5 << 20 << 7 << "FF" << QList<int>{9, 13};
    QTest::newRow("4 off the grid back") << 6 << 5 << 20 << 7 << "BB" << QList<int>{5, 17};
    // 1 lies below the range 2..12, whose blocks start at 2, 5, 8 and 11: back gives the last, 11,
    // and forward from there wraps to 2.
    QTest::newRow("3 below the range back") << 5 << 2 << 12 << 1 << "BF" << QList<int>{11, 2};
}

void TPatternRulesTest::chaseSteps() {
    QFETCH(int, Grouping);
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(int, First);
    QFETCH(QString, Moves);
    QFETCH(QList<int>, Steps);
    QList<int> Got;
    // Each move starts from the step the previous one reached, so the list records a walk, not
    // separate moves from First.
    int Channel = First;
    for (const QChar Move : Moves) {
        Channel = Move == QLatin1Char('F') ? NextChaseStep(Grouping, Channel, Start, End)
                                           : PreviousChaseStep(Grouping, Channel, Start, End);
        Got << Channel;
    }
    QCOMPARE(Got, Steps);
}

// Every mode on ranges that are no whole number of blocks or fixtures: from
// any channel number, every move lands on a step of the mode; what a step
// lights lies in the range and begins where its label says; one cycle
// forward lights every channel of the range, and back retraces it.
void TPatternRulesTest::everyStepInRange_data() {
    QTest::addColumn<int>("Grouping");
    // One row per grouping index from 0 to ChaseGroupingCount - 1, so a new grouping is covered
    // without editing a table.
    for (int Grouping = 0; Grouping < ChaseGroupingCount; ++Grouping)
        QTest::addRow("grouping %d", Grouping) << Grouping;
}

void TPatternRulesTest::everyStepInRange() {
    QFETCH(int, Grouping);
    // Ranges that begin off channel 1, end short of a whole block or fixture, hold a single
    // channel, or end at channel 512.
    const QList<QPair<int, int>> Ranges{{1, 10},  {2, 13},    {3, 5},     {7, 7},
                                        {10, 30}, {500, 512}, {489, 504}, {1, 512}};
    for (const auto& [Start, End] : Ranges) {
        const QString Where = QStringLiteral("on %1..%2").arg(Start).arg(End);
        const TChannelSet Range = ChannelBlock(Start, End);
        // Numbers from -20 to 530 cover values below channel 1, every channel, and values past
        // 512.
        for (int Channel = -20; Channel <= 530; ++Channel) {
            const QString At = Where + QStringLiteral(" from %1").arg(Channel);
            const TChannelSet Lit = ChaseStepChannels(Grouping, Channel, Start, End);
            // Lit & ~Range keeps any channel lit outside the range; it must be empty.
            QVERIFY2((Lit & ~Range).none(), qPrintable(At));
            // ReachableChaseStep maps any number to a real step, and that step must light exactly
            // what the raw number lit, so the shown label matches the output.
            const int Shown = ReachableChaseStep(Grouping, Channel, Start, End);
            QVERIFY2(IsChaseStep(Grouping, Shown, Start, End), qPrintable(At));
            QCOMPARE(ChannelsText(ChaseStepChannels(Grouping, Shown, Start, End)),
                     ChannelsText(Lit));
            // Next and previous from any number, whether a step or not, must also land on a step.
            QVERIFY2(
                IsChaseStep(Grouping, NextChaseStep(Grouping, Channel, Start, End), Start, End),
                qPrintable(At));
            QVERIFY2(
                IsChaseStep(Grouping, PreviousChaseStep(Grouping, Channel, Start, End), Start, End),
                qPrintable(At));
        }

        // The cycle begins at ResetStep and must return to it by NextChaseStep alone.
        const int First = ResetStep(Grouping, Start);
        QVERIFY2(IsChaseStep(Grouping, First, Start, End), qPrintable(Where));
        TChannelSet Cycle;
        int Channel = First;
        int Steps = 0;
        do {
            const TChannelSet Lit = ChaseStepChannels(Grouping, Channel, Start, End);
            // Steps light disjoint channels, but for the white of "RGBW 3CH".
            QVERIFY2(Grouping == 1 || (Cycle & Lit).none(), qPrintable(Where));
            Cycle |= Lit;
            // The label's number: a block's first channel, or a colour's phase.
            int Lowest = 0;
            while (Lowest <= LastSlot && !Lit.test(std::size_t(Lowest)))
                ++Lowest;
            // A block step must begin at its own number; a colour phase p must begin at Start + p
            // - 1, e.g. phase 3 on 2..13 at 4, except the 3CH white, which lights the whole range
            // from Start.
            if (!IsColourMode(Grouping))
                QCOMPARE(Lowest, Channel);
            else if (Lowest <= LastSlot)
                QCOMPARE(Lowest, Grouping == 1 && Channel == 4 ? Start : Start + Channel - 1);
            const int Next = NextChaseStep(Grouping, Channel, Start, End);
            // Previous must undo Next, so one cycle can be retraced backwards step for step.
            QCOMPARE(PreviousChaseStep(Grouping, Next, Start, End), Channel);
            Channel = Next;
        } while (Channel != First && ++Steps <= 512);
        QVERIFY2(Channel == First, qPrintable(Where));
        // The union of one cycle must equal the range, so no channel of it stays dark.
        QCOMPARE(ChannelsText(Cycle), ChannelsText(Range));
    }
}

void TPatternRulesTest::toggledLevel_data() {
    QTest::addColumn<int>("Value");
    QTest::addColumn<int>("Toggled");
    // The rows pin the split: 0 and 127 toggle to full 255, while 128 and 255 toggle to 0.
    QTest::newRow("0") << 0 << 255;
    QTest::newRow("127") << 127 << 255;
    QTest::newRow("128") << 128 << 0;
    QTest::newRow("255") << 255 << 0;
}

void TPatternRulesTest::toggledLevel() {
    QFETCH(int, Value);
    QFETCH(int, Toggled);
    QCOMPARE(ToggledLevel(Value), Toggled);
}

void TPatternRulesTest::lightsOutside_data() {
    QTest::addColumn<QString>("Lit");
    QTest::addColumn<int>("First");
    QTest::addColumn<int>("Last");
    QTest::addColumn<bool>("Outside");
    // An empty lit set is never outside, even with First above Last.
    QTest::newRow("nothing lit") << QString() << 5 << 4 << false;
    QTest::newRow("all inside") << QStringLiteral("3-9") << 3 << 9 << false;
    QTest::newRow("one below") << QStringLiteral("2,5") << 3 << 9 << true;
    QTest::newRow("one above") << QStringLiteral("5,10") << 3 << 9 << true;
    // Channel 512 is checked as well: with Last at 511 it counts as outside.
    QTest::newRow("channel 512") << QStringLiteral("512") << 1 << 511 << true;
    QTest::newRow("whole universe") << QStringLiteral("1-512") << 1 << 512 << false;
}

void TPatternRulesTest::lightsOutside() {
    QFETCH(QString, Lit);
    QFETCH(int, First);
    QFETCH(int, Last);
    QFETCH(bool, Outside);
    TDMXArray Levels{};
    // The start code is no channel.
    Levels[0] = 0xDD;
    // Every parsed channel gets level 200, and slot 0 already holds 0xDD, so false for "nothing
    // lit" shows that index 0 is not counted.
    SetChannels(Levels, ParseChannels(Lit), 200);
    QCOMPARE(LightsOutside(Levels, First, Last), Outside);
}

void TPatternRulesTest::chaseChannelCaption() {
    // The caption is "CH " followed by the number as given, with 0 and negatives left as they are.
    QCOMPARE(QString::fromStdString(ChaseChannelCaption(0)), QStringLiteral("CH 0"));
    QCOMPARE(QString::fromStdString(ChaseChannelCaption(505)), QStringLiteral("CH 505"));
    QCOMPARE(QString::fromStdString(ChaseChannelCaption(-5)), QStringLiteral("CH -5"));
}

// Index 0 is the start-code position: the page writers never touch it.
void TPatternRulesTest::bufferHelpersLeaveIndexZero() {
    TDMXArray From{};
    TDMXArray To{};
    To[0] = 7;
    // Fill and copy set channels 1..512, while index 0 of To keeps 7 although index 0 of From
    // holds 3.
    FillSlots(From, 9);
    From[0] = 3;
    CopySlots(From, To);
    QCOMPARE(int(To[0]), 7);
    QCOMPARE(ChannelsText(LitChannels(To)), QStringLiteral("1-512"));
    // ChannelBlock(-3, 600) reaches past both ends of the channels; writing 0 through it darkens
    // 1..512 and still leaves index 0 at 7.
    SetChannels(To, ChannelBlock(-3, 600), 0);
    QCOMPARE(int(To[0]), 7);
    QCOMPARE(ChannelsText(LitChannels(To)), QString());
    FillSlots(To, 0);
    QCOMPARE(int(To[0]), 7);
}

QTEST_APPLESS_MAIN(TPatternRulesTest)
#include "tst_PatternRules.moc"
