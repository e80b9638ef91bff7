// The page "Chaser" on a real main window.
#include "Isolation.h"
#include "MainFormAccess.h"
#include "MainWindowFixture.h"
#include "SacnReceiver.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <optional>

// Drives the Chaser page of a fresh main window per test through tables of presses and timer
// ticks, checking the label, the buffers and the sent frame after each operation.
class TChaserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void steps_data();
    void steps();
    void litInRangeOnTheWire_data();
    void litInRangeOnTheWire();
    void startsFromReachableStep_data();
    void startsFromReachableStep();
    void runPauseReset();
    void timerSteps();
    void standsStillOnAnotherPage();
    void delayPair();

private:
    // The label and the lit channels of the page, "CH 1: 1,4,7".
    QString Shown() const;
    // Runs one operation of a table (see steps_data). Whether it asks for a
    // frame: nothing for a range change, which is not the chaser's.
    std::optional<bool> Apply(const QString& Op);
    // Checks that the lit channels of the page lie in the channel range and
    // begin where the label says.
    void CheckShownStep(const QString& Where) const;
    // The level each lit chaser channel must carry in steps; init sets it to 255 and an "I"
    // operation in Apply updates it.
    int Intensity = 255;
    // Owns the window; F points into it, so cleanup clears F before resetting Fx.
    std::unique_ptr<TMainWindowFixture> Fx;
    TfmMain* F = nullptr;
};

void TChaserTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TChaserTest::init() {
    Fx = std::make_unique<TMainWindowFixture>();
    F = &Fx->Form();
    Intensity = 255;
    // The wire tests keep the transmission thread.
    if (!QByteArray(QTest::currentTestFunction()).endsWith("OnTheWire"))
        Fx->HoldFrames();
}

void TChaserTest::cleanup() {
    F = nullptr;
    Fx.reset();
}

// Built in the same form as the table entries, for example "CH 2: 2,5,8,11", so the two compare as
// text.
QString TChaserTest::Shown() const {
    return F->laChaseChannel->text() + QStringLiteral(": ") +
           ChannelsText(LitChannels(F->ChaserLevels));
}

// The first character picks the operation and the rest is its argument, so "I200" sets the
// intensity to 200 and "S4-9" sets the range 4..9.
std::optional<bool> TChaserTest::Apply(const QString& Op) {
    const QChar Kind = Op[0];
    // Every operation but "Pause" sends a step, unless its button is disabled.
    bool Sends = true;
    // The action's state is read before the click, so pressing a disabled button (Fwd while
    // running, for example) is expected to ask for no frame.
    const auto Press = [&Sends](TButton* Button) {
        Sends = Button->Action()->Enabled();
        Button->click();
    };
    if (Kind == u'G') {
        Fx->ChooseGrouping(Op.mid(1).toInt());
    } else if (Kind == u'I') {
        // Stored in Intensity too, so steps checks the lit levels against the new value; "I0"
        // lights nothing.
        F->slChaseIntensity->SetPosition(Intensity = Op.mid(1).toInt());
    } else if (Kind == u'F') {
        Press(F->btChaseStep);
    } else if (Kind == u'B') {
        Press(F->btChaseBack);
    } else if (Kind == u'R') {
        Press(F->btChaseStart);
    } else if (Kind == u'Z') {
        Press(F->btChaseStop);
    } else if (Kind == u'P') {
        F->btChasePause->click();
        // Pause never counts as a sending operation.
        Sends = false;
    } else if (Kind == u'T') {
        // Calls the timer's handler at once instead of waiting for the timer.
        TMainFormAccess::ChaseTick(*F);
    } else if (Kind == u'S') {
        // "S1-504" gives Start 1 and End 504 from the two sections around the dash.
        const int Start = Op.mid(1).section(u'-', 0, 0).toInt();
        const int End = Op.mid(1).section(u'-', 1, 1).toInt();
        Fx->SetRange(Start, End);
        // A range that did not come through as asked is recorded as a failure here; Apply still
        // returns nullopt.
        if (F->StartChannel != Start || F->EndChannel != End)
            QTest::qFail(qPrintable(QStringLiteral("range %1..%2 set as %3..%4")
                                        .arg(Start)
                                        .arg(End)
                                        .arg(F->StartChannel)
                                        .arg(F->EndChannel)),
                         __FILE__, __LINE__);
        // No frame request is checked for a range change, since the range is not the chaser's own.
        return std::nullopt;
    } else if (Kind == u'V') {
        // Visit the page that holds the range edits and come back: the
        // switch back sends the chaser's page.
        Fx->ShowPage(RGBPage);
        // The switch back counts as a sending operation: Apply returns true below.
        Fx->ShowPage(ChaserPage);
    } else {
        // A misspelt table entry stops the whole test program.
        qFatal("unknown operation %s", qPrintable(Op));
    }
    // True, unless a disabled button was pressed or the operation was Pause.
    return Sends;
}

void TChaserTest::CheckShownStep(const QString& Where) const {
    const TChannelSet Lit = LitChannels(F->ChaserLevels);
    // A bitwise test: any lit channel outside StartChannel..EndChannel leaves a bit after masking
    // and fails.
    QVERIFY2((Lit & ~ChannelBlock(F->StartChannel, F->EndChannel)).none(),
             qPrintable(Where + QStringLiteral(": lit outside the range")));
    QVERIFY2((LitChannels(Fx->SentLevels()) & ~ChannelBlock(F->StartChannel, F->EndChannel)).none(),
             qPrintable(Where + QStringLiteral(": sent outside the range")));
    bool Ok = false;
    // "CH 7" gives 7; the label "CH -" fails the conversion and leaves Ok false.
    const int Number = F->laChaseChannel->text().section(u' ', 1).toInt(&Ok);
    QVERIFY2(Ok, qPrintable(Where));
    // Scans up from slot 1 for the lowest lit slot.
    int Lowest = 1;
    while (Lowest <= LastSlot && !Lit.test(std::size_t(Lowest)))
        ++Lowest;
    // Nothing lit: there is no first channel to check the label against.
    if (Lowest > LastSlot)
        return; // a colour with no channel in a short range
    const int Grouping = F->ChaseGrouping;
    // Outside the colour modes the label number is the block's first channel; in a colour mode it
    // is a phase, so RGB on 10..30 showing "CH 2" must light from 11, while grouping 1's phase 4
    // lights from the range start, as in the row "CH 4: 1-12".
    const int Begins = !IsColourMode(Grouping)        ? Number
                       : Grouping == 1 && Number == 4 ? F->StartChannel
                                                      : F->StartChannel + Number - 1;
    QVERIFY2(Lowest == Begins, qPrintable(Where + QStringLiteral(": the label says %1, lit from %2")
                                                      .arg(F->laChaseChannel->text())
                                                      .arg(Lowest)));
}

// Operations: "G<n>" picks grouping n, "I<v>" sets the intensity, "F", "B",
// "R", "P", "Z" press "Fwd", "Back", "Run", "Pause", "Reset" (a disabled
// button does nothing), "T" is a tick of the chase timer, "S<a>-<b>" sets the
// channel range to a..b, "V" visits the RGB page and comes back. After each
// one the label and the lit channels.
void TChaserTest::steps_data() {
    // One row per sequence: the range, the operations, and what the page shows after each.
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QStringList>("Operations");
    QTest::addColumn<QStringList>("Steps");
    // RGB cycles three phases and wraps from phase 3 back to 1; Back from phase 2 returns to 1.
    QTest::newRow("RGB on 1..12") << 1 << 12 << QStringList{"G0", "F", "F", "F", "F", "B"}
                                  << QStringList{"CH 1: 1,4,7,10", "CH 2: 2,5,8,11",
                                                 "CH 3: 3,6,9,12", "CH 1: 1,4,7,10",
                                                 "CH 2: 2,5,8,11", "CH 1: 1,4,7,10"};
    // RGBW 3CH has a fourth phase that lights the whole range.
    QTest::newRow("RGBW 3CH on 1..12")
        << 1 << 12 << QStringList{"G1", "F", "F", "F", "F", "F"}
        << QStringList{"CH 1: 1,4,7,10", "CH 2: 2,5,8,11", "CH 3: 3,6,9,12",
                       "CH 4: 1-12",     "CH 1: 1,4,7,10", "CH 2: 2,5,8,11"};
    // RGBW 4CH steps by four channels; Back from phase 1 wraps to phase 4.
    QTest::newRow("RGBW 4CH on 1..12")
        << 1 << 12 << QStringList{"G2", "F", "F", "F", "F", "B"}
        << QStringList{"CH 1: 1,5,9",  "CH 2: 2,6,10", "CH 3: 3,7,11",
                       "CH 4: 4,8,12", "CH 1: 1,5,9",  "CH 4: 4,8,12"};
    // Blocks of three: Back from CH 1 wraps to the last block, CH 10.
    QTest::newRow("3 on 1..12") << 1 << 12
                                << QStringList{"G5", "Z", "F", "F", "F", "F", "B", "B", "B", "B"}
                                << QStringList{"CH 1: 1-3",    "CH 1: 1-3",    "CH 4: 4-6",
                                               "CH 7: 7-9",    "CH 10: 10-12", "CH 1: 1-3",
                                               "CH 10: 10-12", "CH 7: 7-9",    "CH 4: 4-6",
                                               "CH 1: 1-3"};
    // A range of ten leaves a last block of one channel, and Back from the first block wraps onto
    // it.
    QTest::newRow("3 on 1..10") << 1 << 10
                                << QStringList{"G5", "Z", "F", "F", "F", "B", "B", "B", "B"}
                                << QStringList{"CH 1: 1-3", "CH 1: 1-3", "CH 4: 4-6",
                                               "CH 7: 7-9", "CH 10: 10", "CH 7: 7-9",
                                               "CH 4: 4-6", "CH 1: 1-3", "CH 10: 10"};
    // A block larger than the range lights all of it on every step; Run, ticks and Pause change
    // nothing.
    QTest::newRow("16 on 1..10") << 1 << 10 << QStringList{"G18", "R", "T", "T", "P"}
                                 << QStringList{"CH 1: 1-10", "CH 1: 1-10", "CH 1: 1-10",
                                                "CH 1: 1-10", "CH 1: 1-10"};
    // A range starting at 2 shifts every colour phase by one channel.
    QTest::newRow("RGBW 3CH on 2..13")
        << 2 << 13 << QStringList{"G1", "Z", "F", "F", "F", "F"}
        << QStringList{"CH 1: 2,5,8,11",  "CH 1: 2,5,8,11", "CH 2: 3,6,9,12",
                       "CH 3: 4,7,10,13", "CH 4: 2-13",     "CH 1: 2,5,8,11"};
    // Fwd while running is a disabled press, so the step stays; the tick moves to phase 2, and Fwd
    // after Pause moves to phase 3.
    QTest::newRow("RGB on 10..30 run")
        << 10 << 30 << QStringList{"G0", "Z", "R", "F", "T", "P", "F"}
        << QStringList{"CH 1: 10-28/3", "CH 1: 10-28/3", "CH 1: 10-28/3", "CH 1: 10-28/3",
                       "CH 2: 11-29/3", "CH 2: 11-29/3", "CH 3: 12-30/3"};
    // Moving the intensity alone computes the first step.
    QTest::newRow("first use by the intensity")
        << 1 << 512 << QStringList{"I200"} << QStringList{"CH 1: 1-511/3"};
    // Intensity 0 keeps the label but lights nothing; 50 lights phase 2 again at the new level.
    QTest::newRow("intensity while paused")
        << 1 << 512 << QStringList{"G0", "F", "I0", "I50"}
        << QStringList{"CH 1: 1-511/3", "CH 2: 2-512/3", "CH 2: ", "CH 2: 2-512/3"};
    // One block covers the whole eight-channel range at the end, so Fwd and Back stay on 505.
    QTest::newRow("16 on 505..512")
        << 505 << 512 << QStringList{"G18", "Z", "F", "B"}
        << QStringList{"CH 505: 505-512", "CH 505: 505-512", "CH 505: 505-512", "CH 505: 505-512"};
    // A one-channel range at the last slot stays on 512 in both directions.
    QTest::newRow("2 on 512..512")
        << 512 << 512 << QStringList{"G4", "Z", "F", "B"}
        << QStringList{"CH 512: 512", "CH 512: 512", "CH 512: 512", "CH 512: 512"};
}

void TChaserTest::steps() {
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QStringList, Operations);
    QFETCH(QStringList, Steps);
    // Operations and expectations must pair one to one, or every later row would be misaligned.
    QCOMPARE(Operations.size(), Steps.size());
    // Long steps: no tick of its own comes while the table runs.
    F->slChaseDelay->SetPosition(200);
    F->edChaseIntensity->SetValue(255);
    Fx->SetRange(Start, End);
    // Nothing is computed while another page is shown.
    QCOMPARE(F->laChaseChannel->text(), QStringLiteral("CH -"));
    QCOMPARE(Shown(), QStringLiteral("CH -: "));
    Fx->ShowPage(ChaserPage);
    // Showing the page before any operation sends no lit channel.
    QCOMPARE(Fx->SentText(), QString());

    for (int i = 0; i < Operations.size(); ++i) {
        const QString Op = Operations[i];
        const std::optional<bool> Sends = Apply(Op);
        // A frame request is expected exactly when the operation was expected to send; range
        // changes are not checked.
        if (Sends)
            QCOMPARE(Fx->TakeFrameRequest(), *Sends);

        const QString Where = QStringLiteral("after %1 (%2)").arg(Op).arg(i);
        // The expected text is split at the colon; its channels pass through ParseChannels and
        // ChannelsText so both sides use the same formatting.
        const QString Label = Steps[i].section(u':', 0, 0);
        const QString Expected =
            Label + QStringLiteral(": ") + ChannelsText(ParseChannels(Steps[i].section(u':', 1)));
        QCOMPARE(Shown(), Expected);
        // The sent frame shows the same channels as the page's own buffer.
        QCOMPARE(Label + QStringLiteral(": ") + Fx->SentText(), Expected);
        // Every lit channel carries the intensity; nothing outside slots 1..512
        // of the chaser's buffer was touched.
        const TDMXArray Sent = Fx->SentLevels();
        for (int n = 1; n <= 512; ++n)
            if (F->ChaserLevels[std::size_t(n)] != 0)
                QVERIFY2(F->ChaserLevels[std::size_t(n)] == Intensity &&
                             Sent[std::size_t(n)] == Intensity,
                         qPrintable(Where));
        // Slot 0 sits outside the channel numbers and must stay zero.
        QVERIFY2(F->ChaserLevels[0] == 0, qPrintable(Where));
        // The chaser writes only its own buffer: the RGB and Faders buffers stay dark.
        QVERIFY2(LitChannels(F->RGBLevels).none() && F->RGBLevels[0] == 0, qPrintable(Where));
        QVERIFY2(LitChannels(F->FaderLevels).none() && F->FaderLevels[0] == 0, qPrintable(Where));
    }
}

// Every grouping mode on a range that is no whole number of its blocks or
// fixtures, forward and back, across range and grouping changes: the packets
// carry exactly the expected channels, all within the channel range of the
// moment. After a range change ("S") the step is not recomputed until the
// next operation; coming back to the page ("V") is one.
void TChaserTest::litInRangeOnTheWire_data() {
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QStringList>("Operations");
    QTest::addColumn<QStringList>("Lit");
    QTest::newRow("RGB on 2..12, then 4..9")
        << 2 << 12 << QStringList{"G0", "F", "F", "F", "B", "S4-9", "F", "B"}
        << QStringList{"2,5,8,11", "3,6,9,12", "4,7,10", "2,5,8,11",
                       "4,7,10",   "4,7,10",   "4,7",    "6,9"};
    QTest::newRow("RGBW 3CH on 2..13, then 5..9")
        << 2 << 13 << QStringList{"G1", "F", "F", "F", "F", "B", "B", "S5-9", "F"}
        << QStringList{"2,5,8,11", "3,6,9,12",  "4,7,10,13", "2-13", "2,5,8,11",
                       "2-13",     "4,7,10,13", "4,7,10,13", "5-9"};
    QTest::newRow("RGBW 4CH on 1..10")
        << 1 << 10 << QStringList{"G2", "F", "F", "F", "F", "B"}
        << QStringList{"1,5,9", "2,6,10", "3,7", "4,8", "1,5,9", "4,8"};
    QTest::newRow("1 on 5..7") << 5 << 7 << QStringList{"G3", "F", "F", "F", "B", "B"}
                               << QStringList{"5", "6", "7", "5", "7", "6"};
    QTest::newRow("2 on 1..7") << 1 << 7 << QStringList{"G4", "F", "F", "F", "F", "B"}
                               << QStringList{"1-2", "3-4", "5-6", "7", "1-2", "7"};
    QTest::newRow("3 on 1..10") << 1 << 10 << QStringList{"G5", "F", "F", "F", "F", "B", "B"}
                                << QStringList{"1-3", "4-6", "7-9", "10", "1-3", "10", "7-9"};
    QTest::newRow("4 on 3..13, then 1..12")
        << 3 << 13 << QStringList{"G6", "F", "F", "F", "B", "S1-12", "B"}
        << QStringList{"3-6", "7-10", "11-13", "3-6", "11-13", "11-13", "9-12"};
    QTest::newRow("4 on 1..20, narrowed to 1..10 from the RGB page")
        << 1 << 20 << QStringList{"G6", "F", "F", "F", "F", "S1-10", "V", "F"}
        << QStringList{"1-4", "5-8", "9-12", "13-16", "17-20", "17-20", "1-4", "5-8"};
    QTest::newRow("RGB on 1..12, narrowed to 2..6 from the RGB page")
        << 1 << 12 << QStringList{"G0", "F", "F", "S2-6", "V"}
        << QStringList{"1,4,7,10", "2,5,8,11", "3,6,9,12", "3,6,9,12", "4"};
    QTest::newRow("5 on 1..12") << 1 << 12 << QStringList{"G7", "F", "F", "F", "B"}
                                << QStringList{"1-5", "6-10", "11-12", "1-5", "11-12"};
    QTest::newRow("6 on 10..30, run")
        << 10 << 30 << QStringList{"G8", "R", "T", "T", "T", "T", "P", "B"}
        << QStringList{"10-15", "10-15", "16-21", "22-27", "28-30", "10-15", "10-15", "28-30"};
    QTest::newRow("7 on 1..20, back") << 1 << 20 << QStringList{"G9", "B", "B", "B", "B"}
                                      << QStringList{"1-7", "15-20", "8-14", "1-7", "15-20"};
    QTest::newRow("8 on 5..25") << 5 << 25 << QStringList{"G10", "F", "F", "F", "F"}
                                << QStringList{"5-12", "13-20", "21-25", "5-12", "13-20"};
    QTest::newRow("9 on 1..10") << 1 << 10 << QStringList{"G11", "F", "B", "B"}
                                << QStringList{"1-9", "10", "1-9", "10"};
    QTest::newRow("10 on 3..5") << 3 << 5 << QStringList{"G12", "F", "B", "Z"}
                                << QStringList{"3-5", "3-5", "3-5", "3-5"};
    QTest::newRow("11 on 500..512") << 500 << 512 << QStringList{"G13", "F", "F", "B"}
                                    << QStringList{"500-510", "511-512", "500-510", "511-512"};
    QTest::newRow("12 on 1..30, then 3") << 1 << 30 << QStringList{"G14", "F", "F", "G5", "F"}
                                         << QStringList{"1-12", "13-24", "25-30", "25-27", "28-30"};
    QTest::newRow("13 on 1..512") << 1 << 512 << QStringList{"G15", "B", "F", "F"}
                                  << QStringList{"1-13", "508-512", "1-13", "14-26"};
    QTest::newRow("14 on 7..40") << 7 << 40 << QStringList{"G16", "F", "F", "F"}
                                 << QStringList{"7-20", "21-34", "35-40", "7-20"};
    QTest::newRow("15 on 489..504") << 489 << 504 << QStringList{"G17", "F", "F", "B"}
                                    << QStringList{"489-503", "504", "489-503", "504"};
    QTest::newRow("16 on 1..10, then 1..504, then 3..5")
        << 1 << 10 << QStringList{"G18", "F", "B", "S1-504", "B", "B", "S3-5", "B", "F"}
        << QStringList{"1-10",    "1-10",    "1-10", "1-10", "497-504",
                       "481-496", "481-496", "3-5",  "3-5"};
}

void TChaserTest::litInRangeOnTheWire() {
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QStringList, Operations);
    QFETCH(QStringList, Lit);
    QCOMPARE(Operations.size(), Lit.size());
    // Port 0 would mean the receiver has no socket to listen on.
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    Fx->SendTo(Receiver.Port());
    F->slChaseDelay->SetPosition(200);
    F->edChaseIntensity->SetValue(255);
    Fx->SetRange(Start, End);
    Fx->ShowPage(ChaserPage);
    // Clears out the packets from the setup, so the loop below sees only later frames.
    Receiver.Drain(150);

    for (int i = 0; i < Operations.size(); ++i) {
        const QString Op = Operations[i];
        const QString Where = QStringLiteral("after %1 (%2)").arg(Op).arg(i);
        const std::optional<bool> Sends = Apply(Op);
        const QString Expected = ChannelsText(ParseChannels(Lit[i]));
        // Checked before the early exit as well: after "S4-9" the buffer still holds the old
        // "4,7,10".
        QCOMPARE(ChannelsText(LitChannels(F->ChaserLevels)), Expected);
        if (!Sends)
            continue; // the range changed: the shown step waits for the next operation
        // Guards the table itself against listing channels outside the range.
        QVERIFY2((ParseChannels(Lit[i]) & ~ChannelBlock(F->StartChannel, F->EndChannel)).none(),
                 qPrintable(Where + QStringLiteral(": the table lights outside the range")));
        CheckShownStep(Where);
        // A disabled press sends nothing, so no packet is awaited.
        if (!*Sends)
            continue;
        // The frame of this step; an earlier frame may still be on its way.
        QString Last = QStringLiteral("nothing");
        bool Arrived = false;
        // Skips stale frames from earlier steps: up to 20 packets, each awaited for at most 1000,
        // stopping at the first timeout.
        for (int Tries = 0; Tries < 20 && !Arrived; ++Tries) {
            const std::optional<TReceivedPacket> Packet = Receiver.Next(1000);
            if (!Packet)
                break;
            TChannelSet OnWire;
            for (int n = 1; n <= 512; ++n)
                if (Packet->Slot(n) != 0)
                    OnWire.set(std::size_t(n));
            Last = ChannelsText(OnWire);
            Arrived = Last == Expected;
            // Intensity is 255 here (set above), so a matching packet holds no other level.
            if (Arrived)
                for (int n = 1; n <= 512; ++n)
                    QVERIFY2(Packet->Slot(n) == 0 || Packet->Slot(n) == 255, qPrintable(Where));
        }
        // Last names the final packet's channels, or "nothing" if none came.
        QVERIFY2(Arrived, qPrintable(Where + QStringLiteral(": last packet lit ") + Last));
    }
}

// Run and a new grouping mode start from a step the mode reaches: the label
// names what is lit ("CH n": a block from channel n, or colour phase n).
void TChaserTest::startsFromReachableStep_data() {
    // Same table form as steps_data.
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QStringList>("Operations");
    QTest::addColumn<QStringList>("Steps");
    QTest::newRow("Run in RGB on 10..30 after a reset")
        << 10 << 30 << QStringList{"G0", "Z", "R"}
        << QStringList{"CH 1: 10-28/3", "CH 1: 10-28/3", "CH 1: 10-28/3"};
    QTest::newRow("Run in RGB on 10..30 at first use")
        << 10 << 30 << QStringList{"R"} << QStringList{"CH 1: 10-28/3"};
    // After S3-12 the grid of four starts at 3, so Run starts from 3-6, not from the old 5-8.
    QTest::newRow("Run in 4 after the range moved the grid")
        << 1 << 12 << QStringList{"G6", "F", "S3-12", "R"}
        << QStringList{"CH 1: 1-4", "CH 5: 5-8", "CH 5: 5-8", "CH 3: 3-6"};
    // The step 7-9 lies partly outside 8..12, so Run starts from 8-10.
    QTest::newRow("Run in 3 after the range moved past the step")
        << 1 << 12 << QStringList{"G5", "F", "F", "S8-12", "R"}
        << QStringList{"CH 1: 1-3", "CH 4: 4-6", "CH 7: 7-9", "CH 7: 7-9", "CH 8: 8-10"};
    // A colour mode starts at phase 1, covering the whole range.
    QTest::newRow("16 at 489, then RGB") << 489 << 504 << QStringList{"G18", "G0"}
                                         << QStringList{"CH 489: 489-504", "CH 1: 489-504/3"};
    // From 96 the grid of three is 96, 99, 102, so the block holding 104 is 102-104.
    QTest::newRow("4 at 104, then 3")
        << 96 << 512 << QStringList{"G6", "F", "F", "G5"}
        << QStringList{"CH 96: 96-99", "CH 100: 100-103", "CH 104: 104-107", "CH 102: 102-104"};
    // RGB has no fourth phase, so the white phase becomes phase 1.
    QTest::newRow("RGBW 4CH white, then RGB")
        << 1 << 12 << QStringList{"G2", "B", "G0"}
        << QStringList{"CH 1: 1,5,9", "CH 4: 4,8,12", "CH 1: 1,4,7,10"};
    // Phase 3 exists in both modes and is kept.
    QTest::newRow("RGB blue, then RGBW 3CH")
        << 2 << 13 << QStringList{"G0", "B", "G1"}
        << QStringList{"CH 1: 2,5,8,11", "CH 3: 4,7,10,13", "CH 3: 4,7,10,13"};
    // The block 497-512 lies outside 3..5, so the new mode starts at 3.
    QTest::newRow("a block past a narrowed range, then 15")
        << 1 << 512 << QStringList{"G18", "B", "S3-5", "G17"}
        << QStringList{"CH 1: 1-16", "CH 497: 497-512", "CH 497: 497-512", "CH 3: 3-5"};
    // Leaving a colour mode starts the block mode at the range start.
    QTest::newRow("a colour phase, then 4")
        << 10 << 30 << QStringList{"G0", "F", "G6"}
        << QStringList{"CH 1: 10-28/3", "CH 2: 11-29/3", "CH 10: 10-13"};
}

void TChaserTest::startsFromReachableStep() {
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QStringList, Operations);
    QFETCH(QStringList, Steps);
    QCOMPARE(Operations.size(), Steps.size());
    F->slChaseDelay->SetPosition(200);
    F->edChaseIntensity->SetValue(255);
    Fx->SetRange(Start, End);
    Fx->ShowPage(ChaserPage);
    for (int i = 0; i < Operations.size(); ++i) {
        const QString Where = QStringLiteral("after %1 (%2)").arg(Operations[i]).arg(i);
        const std::optional<bool> Sends = Apply(Operations[i]);
        const QString Label = Steps[i].section(u':', 0, 0);
        const QString Expected =
            Label + QStringLiteral(": ") + ChannelsText(ParseChannels(Steps[i].section(u':', 1)));
        QCOMPARE(Shown(), Expected);
        QCOMPARE(Label + QStringLiteral(": ") + Fx->SentText(), Expected);
        // Range changes skip these checks; their step waits for the next operation.
        if (Sends) {
            QCOMPARE(Fx->TakeFrameRequest(), *Sends);
            CheckShownStep(Where);
        }
    }
    // Pausing after the table leaves no timer running for rows that end with Run.
    F->btChasePause->click();
}

// Run, pause and reset with the timer; an unchanged delay never restarts a
// pending tick, a reset does.
void TChaserTest::runPauseReset() {
    F->slChaseDelay->SetPosition(200);
    Fx->ShowPage(ChaserPage);
    // Blocks of three.
    Fx->ChooseGrouping(5);
    QCOMPARE(F->ChaserStatus, csPaused);
    QVERIFY(!F->ChaseTimer->isActive());
    QVERIFY(F->actChaseRun->Enabled() && F->actChaseStepFwd->Enabled());
    QVERIFY(!F->actChasePause->Enabled());

    F->btChaseStart->click();
    QCOMPARE(F->ChaserStatus, csRunning);
    QVERIFY(F->ChaseTimer->isActive());
    // Ten times the slider position of 200.
    QCOMPARE(F->ChaseTimer->interval(), 2000);
    QVERIFY(!F->actChaseRun->Enabled());
    QVERIFY(F->actChasePause->Enabled());
    QVERIFY(!F->actChaseStepFwd->Enabled());
    QVERIFY(!F->actChaseStepBack->Enabled());
    QVERIFY(F->actChaseReset->Enabled());
    // One tick moves the block of three from channel 1 to 4.
    TMainFormAccess::ChaseTick(*F);
    QCOMPARE(F->Channel, 4);

    // The 300 ms wait makes remainingTime fall, so a restarted timer would show a larger value.
    QTest::qWait(300);
    int Before = F->ChaseTimer->remainingTime();
    F->slChaseIntensity->SetPosition(30); // recomputes the step, same delay
    QCOMPARE(F->Channel, 4);
    QVERIFY2(F->ChaseTimer->remainingTime() <= Before, "an unchanged delay restarted the tick");

    QTest::qWait(300);
    Before = F->ChaseTimer->remainingTime();
    // Reset while running returns to channel 1, keeps the status and restarts the pending tick.
    F->btChaseStop->click();
    QCOMPARE(F->Channel, 1);
    QCOMPARE(F->laChaseChannel->text(), QStringLiteral("CH 1"));
    QCOMPARE(F->ChaserStatus, csRunning);
    QVERIFY(F->ChaseTimer->isActive());
    QVERIFY2(F->ChaseTimer->remainingTime() > Before, "a reset kept the pending tick");

    F->btChasePause->click();
    QCOMPARE(F->ChaserStatus, csPaused);
    QVERIFY(!F->ChaseTimer->isActive());
    QVERIFY(F->actChaseRun->Enabled() && F->actChaseStepBack->Enabled());
    QVERIFY(!F->actChasePause->Enabled());
    // After the reset the step is the first block, 1-3.
    QCOMPARE(Fx->SentText(), QStringLiteral("1-3"));

    // Reset while paused leaves the timer off.
    F->btChaseStop->click();
    QVERIFY(!F->ChaseTimer->isActive());
}

// The timer itself steps the chase, at the edit's shortest delay.
void TChaserTest::timerSteps() {
    Fx->ShowPage(ChaserPage);
    // The edit shows ten times the slider, so 20 moves the slider to 2.
    F->edChaseDelay->SetValue(20);
    QCOMPARE(F->slChaseDelay->Position(), 2);
    Fx->SetRange(1, 12);
    Fx->ChooseGrouping(0);
    QList<int> Reached;
    // Connected after the window's own handler: sees the step each tick made.
    const QMetaObject::Connection Watch =
        connect(F->ChaseTimer, &QTimer::timeout, this, [&Reached, this] { Reached << F->Channel; });
    F->btChaseStart->click();
    QCOMPARE(F->ChaseTimer->interval(), 20);
    QCOMPARE(F->Channel, 1);
    // Waits until at least four ticks have come.
    QTRY_VERIFY(Reached.size() >= 4);
    F->btChasePause->click();
    disconnect(Watch);
    // RGB on 1..12 from phase 1 goes 2, 3, then wraps to 1, then 2.
    QCOMPARE(Reached.mid(0, 4), (QList<int>{2, 3, 1, 2}));
    // More ticks may come before the pause, so the frame is checked against the step finally
    // reached.
    QCOMPARE(Fx->SentText(), ChannelsText(ChaseStepChannels(0, F->Channel, 1, 12)));
}

// While another page is shown the timer ticks but the chase stands still;
// coming back sends the step last computed.
void TChaserTest::standsStillOnAnotherPage() {
    F->slChaseDelay->SetPosition(200);
    Fx->SetRange(1, 12);
    Fx->ShowPage(ChaserPage);
    Fx->ChooseGrouping(5);
    F->btChaseStart->click();
    QCOMPARE(Fx->SentText(), QStringLiteral("1-3"));

    Fx->ShowPage(FadersPage);
    // Clears any request left by the page switch, so the check below sees only what the tick and
    // intensity did.
    Fx->TakeFrameRequest();
    TMainFormAccess::ChaseTick(*F);
    F->slChaseIntensity->SetPosition(10);
    QCOMPARE(F->edChaseIntensity->Value(), 10);
    QVERIFY(!Fx->TakeFrameRequest());
    QCOMPARE(F->Channel, 1);
    // The buffer keeps the level of the step computed before, 127, not the new 10.
    QCOMPARE(int(F->ChaserLevels[1]), 127);
    // Nothing of the chaser goes out while the Faders page is shown.
    QCOMPARE(Fx->SentText(), QString());
    QCOMPARE(F->ChaserStatus, csRunning);

    Fx->ShowPage(ChaserPage);
    // Coming back sends the step last computed, at its old level.
    QCOMPARE(Fx->SentText(), QStringLiteral("1-3"));
    QCOMPARE(int(Fx->SentLevels()[1]), 127);
    TMainFormAccess::ChaseTick(*F);
    // The next tick recomputes with the new intensity, 10.
    QCOMPARE(Fx->SentText(), QStringLiteral("4-6"));
    QCOMPARE(int(Fx->SentLevels()[4]), 10);
}

// The delay edit shows ten times the slider; the timer takes the new delay
// only with the next computed step.
void TChaserTest::delayPair() {
    // The starting pair: edit 200, slider 20.
    QCOMPARE(F->edChaseDelay->Value(), 200);
    QCOMPARE(F->slChaseDelay->Position(), 20);
    F->slChaseDelay->SetPosition(7);
    QCOMPARE(F->edChaseDelay->Value(), 70);
    F->edChaseDelay->SetValue(1230);
    // 1230 divides evenly by ten, so the edit keeps its exact value.
    QCOMPARE(F->slChaseDelay->Position(), 123);
    QCOMPARE(F->edChaseDelay->Value(), 1230);
    QVERIFY(!TMainFormAccess::PairMoving(*F));

    const int Before = F->ChaseTimer->interval();
    Fx->ShowPage(ChaserPage);
    // Showing the page alone does not apply the new delay.
    QCOMPARE(F->ChaseTimer->interval(), Before);
    // A computed step makes the timer take the delay 1230.
    F->btChaseStep->click();
    QCOMPARE(F->ChaseTimer->interval(), 1230);
}

// Generates main, which runs every private slot of TChaserTest as a test.
QTEST_MAIN(TChaserTest)
#include "tst_Chaser.moc"
