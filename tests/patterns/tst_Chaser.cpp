// The page "Chaser" on a real main window.
#include "Isolation.h"
#include "MainWindowFixture.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

// Each test function, and each data row, gets a fresh window fixture from init, which cleanup
// drops, so no chase state, timer or held frame carries from one test into the next.
class tst_Chaser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void steps_data();
    void steps();
    void runPauseReset();
    void timerSteps();
    void standsStillOnAnotherPage();
    void delayPair();

private:
    // The label and the lit channels of the page, "CH 1: 1,4,7".
    QString Shown() const;
    // Owns the main window under test; init rebuilds it for every test function and data row.
    std::unique_ptr<TMainWindowFixture> Fx;
    // Points into the form that Fx owns; cleanup clears it before resetting Fx, so it never
    // outlives the window.
    TfmMain* F = nullptr;
};

void tst_Chaser::initTestCase() {
    // Checked once, before the first init, for the whole class.
    REQUIRE_ISOLATED_NETWORK();
}

void tst_Chaser::init() {
    Fx = std::make_unique<TMainWindowFixture>();
    F = &Fx->Form();
    // Called right after construction, before any page is shown, so each test starts with frames
    // held and reads what was sent through SentText, SentLevels and TakeFrameRequest.
    Fx->HoldFrames();
}

void tst_Chaser::cleanup() {
    // F is cleared first because Fx.reset() destroys the form it points to.
    F = nullptr;
    Fx.reset();
}

// Reads the page's own buffer, not the sent frame. Before the page is first shown the label is "CH
// -" and nothing is lit, giving "CH -: ".
QString tst_Chaser::Shown() const {
    return F->laChaseChannel->text() + QStringLiteral(": ") +
           ChannelsText(LitChannels(F->ChaserLevels));
}

// Operations: "G<n>" picks grouping n, "I<v>" sets the intensity, "F", "B",
// "R", "P", "Z" press "Fwd", "Back", "Run", "Pause", "Reset" (a disabled
// button does nothing), "T" is a tick of the chase timer. After each one the
// label and the lit channels.
void tst_Chaser::steps_data() {
    // Start and End set the channel range; Operations and Steps pair up one to one.
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QStringList>("Operations");
    QTest::addColumn<QStringList>("Steps");
    // G0 is RGB: step 0 lights blue (3,6,9,12); forward cycles 1, 2, 3 and wraps to 1; back from 1
    // goes to 3.
    QTest::newRow("RGB on 1..12") << 1 << 12 << QStringList{"G0", "F", "F", "F", "F", "B"}
                                  << QStringList{"CH 0: 3,6,9,12", "CH 1: 1,4,7,10",
                                                 "CH 2: 2,5,8,11", "CH 3: 3,6,9,12",
                                                 "CH 1: 1,4,7,10", "CH 3: 3,6,9,12"};
    // In RGBW 3CH, steps 0 and 4 light every slot 1-512, and forward from 4 wraps to 1.
    QTest::newRow("RGBW 3CH on 1..12")
        << 1 << 12 << QStringList{"G1", "F", "F", "F", "F", "F"}
        << QStringList{"CH 0: 1-512",    "CH 1: 1,4,7,10", "CH 2: 2,5,8,11",
                       "CH 3: 3,6,9,12", "CH 4: 1-512",    "CH 1: 1,4,7,10"};
    // RGBW 4CH has four steps; step 0 lights the same channels as step 4, and back from 4 goes to
    // 3.
    QTest::newRow("RGBW 4CH on 1..12")
        << 1 << 12 << QStringList{"G2", "F", "F", "F", "F", "B"}
        << QStringList{"CH 0: 4,8,12", "CH 1: 1,5,9",  "CH 2: 2,6,10",
                       "CH 3: 3,7,11", "CH 4: 4,8,12", "CH 3: 3,7,11"};
    // G5 moves in blocks of three: reset goes to 1 (1-3), forward runs 4, 7, 10 and wraps to 1,
    // and back from 1 goes to the last block, 10.
    QTest::newRow("3 on 1..12") << 1 << 12
                                << QStringList{"G5", "Z", "F", "F", "F", "F", "B", "B", "B", "B"}
                                << QStringList{"CH 0: 1-2",    "CH 1: 1-3",    "CH 4: 4-6",
                                               "CH 7: 7-9",    "CH 10: 10-12", "CH 1: 1-3",
                                               "CH 10: 10-12", "CH 7: 7-9",    "CH 4: 4-6",
                                               "CH 1: 1-3"};
    // With End 10 a block at 10 would pass the range, so forward from 7 wraps to 1. Back from 1
    // goes to 8 (8-10), then 5 and 2, and from 2 wraps to 8 again.
    QTest::newRow("3 on 1..10") << 1 << 10
                                << QStringList{"G5", "Z", "F", "F", "F", "B", "B", "B", "B"}
                                << QStringList{"CH 0: 1-2", "CH 1: 1-3", "CH 4: 4-6",
                                               "CH 7: 7-9", "CH 1: 1-3", "CH 8: 8-10",
                                               "CH 5: 5-7", "CH 2: 2-4", "CH 8: 8-10"};
    // A block of 16 from 1 passes End 10 and still lights 1-16. Ticks have no next block and stay
    // on 1; Pause sends nothing.
    QTest::newRow("16 on 1..10") << 1 << 10 << QStringList{"G18", "R", "T", "T", "P"}
                                 << QStringList{"CH 0: 1-15", "CH 1: 1-16", "CH 1: 1-16",
                                                "CH 1: 1-16", "CH 1: 1-16"};
    // On 2..13, step 0 lights 1,4,7,10,13 and step 3 is the all-slots step. Step 4 lights 5,8,11,
    // and forward then wraps to 1.
    QTest::newRow("RGBW 3CH on 2..13")
        << 2 << 13 << QStringList{"G1", "Z", "F", "F", "F", "F"}
        << QStringList{"CH 0: 1-13/3", "CH 1: 2,5,8,11", "CH 2: 3,6,9,12",
                       "CH 3: 1-512",  "CH 4: 5,8,11",   "CH 1: 2,5,8,11"};
    // Run from step 1, below Start 10, jumps to step 10 (19,22,...,28). While running "F" is
    // disabled and changes nothing. A tick goes to step 1, and after Pause "F" reaches step 2.
    QTest::newRow("RGB on 10..30 run")
        << 10 << 30 << QStringList{"G0", "Z", "R", "F", "T", "P", "F"}
        << QStringList{"CH 0: 9-30/3",  "CH 1: 10-28/3", "CH 10: 19,22,25,28", "CH 10: 19,22,25,28",
                       "CH 1: 10-28/3", "CH 1: 10-28/3", "CH 2: 11-29/3"};
    // Switching to RGB keeps step 100 and lights that step's RGB channels; the next forward step
    // goes back to 1.
    QTest::newRow("4 at 100, then RGB")
        << 96 << 512 << QStringList{"G6", "Z", "F", "G0", "F"}
        << QStringList{"CH 0: 1-3", "CH 96: 96-99", "CH 100: 100-103", "CH 100: 195-510/3",
                       "CH 1: 96-510/3"};
    // With no step yet, moving the intensity alone computes and sends step 0 of the grouping in
    // use.
    QTest::newRow("first use by the intensity")
        << 1 << 512 << QStringList{"I200"} << QStringList{"CH 0: 3-510/3"};
    // At intensity 0 the step is sent with no channel lit; raising it to 50 lights the same
    // channels at 50, which the level check compares with Intensity.
    QTest::newRow("intensity while paused")
        << 1 << 512 << QStringList{"G0", "F", "I0", "I50"}
        << QStringList{"CH 0: 3-510/3", "CH 1: 1-511/3", "CH 1: ", "CH 1: 1-511/3"};
    // The block from 505 is clipped at slot 512, so forward stays at 505, and back moves 8 below,
    // to 497 (497-512).
    QTest::newRow("16 on 505..512")
        << 505 << 512 << QStringList{"G18", "Z", "F", "B"}
        << QStringList{"CH 0: 1-15", "CH 505: 505-512", "CH 505: 505-512", "CH 497: 497-512"};
    // With a one-slot range, forward stays on 512 and back reaches 511, below Start, lighting
    // 511-512.
    QTest::newRow("2 on 512..512")
        << 512 << 512 << QStringList{"G4", "Z", "F", "B"}
        << QStringList{"CH 0: 1", "CH 512: 512", "CH 512: 512", "CH 511: 511-512"};
    // Back from 3 goes to step -10, which lights only slots 1-5. A second back stays there, RGB at
    // -10 lights 1 and 4, and reset then goes to step 1, which lights only 3.
    QTest::newRow("16 back on 3..5, then RGB")
        << 3 << 5 << QStringList{"G18", "Z", "B", "B", "G0", "Z"}
        << QStringList{"CH 0: 1-15",  "CH 3: 3-18",  "CH -10: 1-5",
                       "CH -10: 1-5", "CH -10: 1,4", "CH 1: 3"};
}

void tst_Chaser::steps() {
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QStringList, Operations);
    QFETCH(QStringList, Steps);
    // A row whose two lists differ in length fails here instead of indexing Steps out of range.
    QCOMPARE(Operations.size(), Steps.size());
    // Long steps: no tick of its own comes while the table runs.
    F->slChaseDelay->SetPosition(200);
    // 255 matches the starting value of Intensity below, which the level check compares with until
    // an "I" operation changes it.
    F->edChaseIntensity->SetValue(255);
    // The range is set before the page is shown, so the first step is computed on it.
    Fx->SetRange(Start, End);
    // Nothing is computed while another page is shown.
    QCOMPARE(F->laChaseChannel->text(), QStringLiteral("CH -"));
    QCOMPARE(Shown(), QStringLiteral("CH -: "));
    Fx->ShowPage(ChaserPage);
    // Showing the page sends no step yet; the first operation in the row is what sends one.
    QCOMPARE(Fx->SentText(), QString());

    // Holds the last intensity set by "I"; each lit slot must carry it.
    int Intensity = 255;
    for (int i = 0; i < Operations.size(); ++i) {
        const QString Op = Operations[i];
        const QChar Kind = Op[0];
        // Every operation but "Pause" sends a step, unless its button is disabled.
        bool Sends = true;
        // Enabled is read before the click, because a disabled button's click does nothing and so
        // asks for no frame.
        const auto Press = [&Sends](TButton* Button) {
            Sends = Button->Action()->Enabled();
            Button->click();
        };
        // "T" calls the step handler with the timer as sender, the same call a real tick makes.
        if (Kind == u'G')
            Fx->ChooseGrouping(Op.mid(1).toInt());
        else if (Kind == u'I')
            F->slChaseIntensity->SetPosition(Intensity = Op.mid(1).toInt());
        else if (Kind == u'F')
            Press(F->btChaseStep);
        else if (Kind == u'B')
            Press(F->BitBtn1);
        else if (Kind == u'R')
            Press(F->btChaseStart);
        else if (Kind == u'Z')
            Press(F->btChaseStop);
        else if (Kind == u'P') {
            F->btChasePause->click();
            // Pause stops the chase and is never expected to request a frame.
            Sends = false;
        } else if (Kind == u'T')
            F->actChaseStepFwdExecute(F->ChaseTimer);
        else
            QFAIL(qPrintable(QStringLiteral("unknown operation ") + Op));
        // Read once per operation, so a request from an earlier operation cannot satisfy this one.
        QCOMPARE(Fx->TakeFrameRequest(), Sends);

        const QString Where = QStringLiteral("after %1 (%2)").arg(Op).arg(i);
        // Steps entries are "label: channels". The channels go through ParseChannels and back
        // through ChannelsText, so "1-511/3" and a plain list compare in one form.
        const QString Label = Steps[i].section(u':', 0, 0);
        const QString Expected =
            Label + QStringLiteral(": ") + ChannelsText(ParseChannels(Steps[i].section(u':', 1)));
        QCOMPARE(Shown(), Expected);
        // The sent frame must light the same channels as the page's buffer.
        QCOMPARE(Label + QStringLiteral(": ") + Fx->SentText(), Expected);
        // Every lit channel carries the intensity; nothing outside slots 1..512
        // of the chaser's buffer was touched.
        const TDMXArray Sent = Fx->SentLevels();
        // Slots 1..512 are checked in both the page buffer and the sent frame; slot 0 is checked
        // separately.
        for (int n = 1; n <= 512; ++n)
            if (F->ChaserLevels[std::size_t(n)] != 0)
                QVERIFY2(F->ChaserLevels[std::size_t(n)] == Intensity &&
                             Sent[std::size_t(n)] == Intensity,
                         qPrintable(Where));
        QVERIFY2(F->ChaserLevels[0] == 0, qPrintable(Where));
        // The RGB and Faders buffers must stay dark, slot 0 included, while only the chaser runs.
        QVERIFY2(LitChannels(F->RGBLevels).none() && F->RGBLevels[0] == 0, qPrintable(Where));
        QVERIFY2(LitChannels(F->FaderLevels).none() && F->FaderLevels[0] == 0, qPrintable(Where));
    }
}

// Run, pause and reset with the timer; an unchanged delay never restarts a
// pending tick, a reset does.
void tst_Chaser::runPauseReset() {
    // Delay position 200 gives the 2000 ms interval checked after Run.
    F->slChaseDelay->SetPosition(200);
    Fx->ShowPage(ChaserPage);
    // Choosing a grouping leaves the chase paused with the timer off.
    Fx->ChooseGrouping(5);
    QCOMPARE(F->ChaserStatus, csPaused);
    QVERIFY(!F->ChaseTimer->isActive());
    // While paused, Run and step forward are enabled and Pause is not.
    QVERIFY(F->actChaseRun->Enabled() && F->actChaseStepFwd->Enabled());
    QVERIFY(!F->actChasePause->Enabled());

    F->btChaseStart->click();
    QCOMPARE(F->ChaserStatus, csRunning);
    QVERIFY(F->ChaseTimer->isActive());
    // The interval is the delay position times ten, in milliseconds.
    QCOMPARE(F->ChaseTimer->interval(), 2000);
    QVERIFY(!F->actChaseRun->Enabled());
    QVERIFY(F->actChasePause->Enabled());
    QVERIFY(!F->actChaseStepFwd->Enabled());
    QVERIFY(!F->actChaseStepBack->Enabled());
    QVERIFY(F->actChaseReset->Enabled());
    // A tick by hand moves from step 1 to 4, one block of three on.
    F->actChaseStepFwdExecute(F->ChaseTimer);
    QCOMPARE(F->Channel, 4);

    QTest::qWait(300);
    int Before = F->ChaseTimer->remainingTime();
    F->slChaseIntensity->SetPosition(30); // recomputes the step, same delay
    QCOMPARE(F->Channel, 4);
    // remainingTime can only have fallen if the pending tick was left alone.
    QVERIFY2(F->ChaseTimer->remainingTime() <= Before, "an unchanged delay restarted the tick");

    QTest::qWait(300);
    Before = F->ChaseTimer->remainingTime();
    // Reset goes back to step 1, keeps running and restarts the tick, so the remaining time grows.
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
    // After Pause the sent frame still holds step 1's block.
    QCOMPARE(Fx->SentText(), QStringLiteral("1-3"));

    // Reset while paused leaves the timer off.
    F->btChaseStop->click();
    // A paused reset must not start the timer again.
    QVERIFY(!F->ChaseTimer->isActive());
}

// The timer itself steps the chase, at the edit's shortest delay.
void tst_Chaser::timerSteps() {
    Fx->ShowPage(ChaserPage);
    // The edit holds ten times the slider, so 20 ms puts the slider at 2.
    F->edChaseDelay->SetValue(20);
    QCOMPARE(F->slChaseDelay->Position(), 2);
    Fx->SetRange(1, 12);
    Fx->ChooseGrouping(0);
    // Filled in tick order with the step each tick reached.
    QList<int> Reached;
    // Connected after the window's own handler: sees the step each tick made.
    const QMetaObject::Connection Watch =
        connect(F->ChaseTimer, &QTimer::timeout, this, [&Reached, this] { Reached << F->Channel; });
    F->btChaseStart->click();
    QCOMPARE(F->ChaseTimer->interval(), 20);
    // Run starts at step 1, and ticks begin from there.
    QCOMPARE(F->Channel, 1);
    // QTRY_VERIFY keeps the event loop running, so the 20 ms timer fires while it waits.
    QTRY_VERIFY(Reached.size() >= 4);
    F->btChasePause->click();
    // The lambda holds a reference to the local list, so it is disconnected before the list goes
    // away.
    disconnect(Watch);
    // The first four ticks cycle 2, 3, then wrap to 1, then 2.
    QCOMPARE(Reached.mid(0, 4), (QList<int>{2, 3, 1, 2}));
    // More ticks may come before Pause, so the expected channels are computed from the step
    // actually reached.
    QCOMPARE(Fx->SentText(), ChannelsText(ChaseStepChannels(0, F->Channel, 1, 12)));
}

// While another page is shown the timer ticks but the chase stands still;
// coming back sends the step last computed.
void tst_Chaser::standsStillOnAnotherPage() {
    F->slChaseDelay->SetPosition(200);
    Fx->SetRange(1, 12);
    Fx->ShowPage(ChaserPage);
    Fx->ChooseGrouping(5);
    F->btChaseStart->click();
    // Run on blocks of three starts at step 1, lighting 1-3.
    QCOMPARE(Fx->SentText(), QStringLiteral("1-3"));

    Fx->ShowPage(FadersPage);
    // Drops any request left by the page switch, so the next check sees only what follows.
    Fx->TakeFrameRequest();
    F->actChaseStepFwdExecute(F->ChaseTimer);
    F->slChaseIntensity->SetPosition(10);
    QCOMPARE(F->edChaseIntensity->Value(), 10);
    QVERIFY(!Fx->TakeFrameRequest());
    // The tick on another page left the step at 1.
    QCOMPARE(F->Channel, 1);
    // The chaser buffer keeps the level it had before the slider moved to 10.
    QCOMPARE(int(F->ChaserLevels[1]), 127);
    QCOMPARE(Fx->SentText(), QString());
    QCOMPARE(F->ChaserStatus, csRunning);

    Fx->ShowPage(ChaserPage);
    // Coming back sends the stored step at its old level, without computing a new one.
    QCOMPARE(Fx->SentText(), QStringLiteral("1-3"));
    QCOMPARE(int(Fx->SentLevels()[1]), 127);
    F->actChaseStepFwdExecute(F->ChaseTimer);
    // The next tick computes step 4, and only then does the new intensity, 10, appear.
    QCOMPARE(Fx->SentText(), QStringLiteral("4-6"));
    QCOMPARE(int(Fx->SentLevels()[4]), 10);
}

// The delay edit shows ten times the slider; the timer takes the new delay
// only with the next computed step.
void tst_Chaser::delayPair() {
    QCOMPARE(F->edChaseDelay->Value(), 200);
    // Defaults: edit 200, slider 20.
    QCOMPARE(F->slChaseDelay->Position(), 20);
    F->slChaseDelay->SetPosition(7);
    QCOMPARE(F->edChaseDelay->Value(), 70);
    F->edChaseDelay->SetValue(1230);
    QCOMPARE(F->slChaseDelay->Position(), 123);
    // 1230 is stored exactly and the slider shows 123.
    QCOMPARE(F->edChaseDelay->Value(), 1230);
    // The flag that guards the two controls against updating each other in a loop is back to
    // false.
    QVERIFY(!F->AdjustingChaseRate);

    const int Before = F->ChaseTimer->interval();
    Fx->ShowPage(ChaserPage);
    // Showing the page alone does not change the interval.
    QCOMPARE(F->ChaseTimer->interval(), Before);
    F->btChaseStep->click();
    // Only a computed step, here from "Fwd", takes the new delay into the timer.
    QCOMPARE(F->ChaseTimer->interval(), 1230);
}

QTEST_MAIN(tst_Chaser)
#include "tst_Chaser.moc"
