// Page switching, and one level change from the slider to the wire.
#include "Isolation.h"
#include "MainWindowFixture.h"
#include "SacnReceiver.h"
#include "output/OutputEngine.h"

#include <QTest>

class TPageSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void levelsReturn();
    void oneFramePerSwitch();
    void endToEnd();
};

void TPageSwitchTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

// Each page's levels come back with the page, without touching a control.
void TPageSwitchTest::levelsReturn() {
    TMainWindowFixture W;
    W.HoldFrames();
    W.SetRange(1, 6);
    W->slRed->SetPosition(200);
    QCOMPARE(W.SentText(), QStringLiteral("1,4"));

    W.ShowPage(FadersPage);
    QVERIFY(W.TakeFrameRequest());
    QCOMPARE(W.SentText(), QString());
    W->slFader[1]->SetPosition(60);

    // The chaser was never used: all zero.
    W.ShowPage(ChaserPage);
    QVERIFY(W.TakeFrameRequest());
    QCOMPARE(W.SentText(), QString());

    W.ShowPage(RGBPage);
    QVERIFY(W.TakeFrameRequest());
    QCOMPARE(W.SentText(), QStringLiteral("1,4"));
    QCOMPARE(int(W.SentLevels()[4]), 200);

    W.ShowPage(FadersPage);
    QVERIFY(W.TakeFrameRequest());
    QCOMPARE(W.SentText(), QStringLiteral("2"));
    QCOMPARE(int(W.SentLevels()[2]), 60);
    QCOMPARE(W->slRed->Position(), 200);
}

// A switch sends exactly one frame, also when the levels stay the same.
void TPageSwitchTest::oneFramePerSwitch() {
    TMainWindowFixture W;
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    W.SendTo(Receiver.Port());
    Receiver.Drain(200);

    for (const TPage Page : {ChaserPage, FadersPage, RGBPage}) {
        W.ShowPage(Page);
        const std::vector<TReceivedPacket> Frame = Receiver.Receive(1, 2000);
        QCOMPARE(Frame.size(), std::size_t(1));
        QCOMPARE(Frame[0].Bytes.size(), SACNPacketSize);
        // Then only the repeats that keep the stream alive, no second frame.
        QVERIFY(Receiver.Drain(150).size() <= std::size_t(TOutputEngine::UnchangedRepeats));
    }
}

// Red to 200 on channels 1..6, universes 1..2, unicast to this machine: two
// packets, one per universe, with slots 1 and 4 at 200, each universe's
// sequence numbers going on by one.
void TPageSwitchTest::endToEnd() {
    TMainWindowFixture W;
    TSacnReceiver Receiver;
    W.SetRange(1, 6);
    W->edEndUniverse->SetValue(2);
    W.SendTo(Receiver.Port());
    QCOMPARE(W->StartUniverse, 1);
    QCOMPARE(W->EndUniverse, 2);
    QVERIFY(!W->UseMulticast);
    Receiver.Drain(200);

    W->slRed->SetPosition(200);

    const std::vector<TReceivedPacket> Frame = Receiver.Receive(2, 2000);
    QCOMPARE(Frame.size(), std::size_t(2));
    // Then only repeats of the same frame, which keep the stream alive.
    const std::vector<TReceivedPacket> Repeats = Receiver.Drain(150);
    QVERIFY(Repeats.size() <= std::size_t(2 * TOutputEngine::UnchangedRepeats));
    for (const TReceivedPacket& Repeat : Repeats)
        for (int n = 1; n <= 512; ++n)
            QCOMPARE(Repeat.Slot(n), Frame[0].Slot(n));
    QCOMPARE(Frame[0].Universe(), uint16_t(1));
    QCOMPARE(Frame[1].Universe(), uint16_t(2));
    uint8_t Next[2] = {uint8_t(Frame[0].Sequence() + 1), uint8_t(Frame[1].Sequence() + 1)};
    for (const TReceivedPacket& Repeat : Repeats) {
        uint8_t& Expected = Next[Repeat.Universe() - 1];
        QCOMPARE(Repeat.Sequence(), Expected);
        ++Expected;
    }
    for (const TReceivedPacket& Packet : Frame) {
        QCOMPARE(Packet.Bytes.size(), SACNPacketSize);
        QCOMPARE(Packet.Destination, std::string("127.0.0.1"));
        TChannelSet Lit;
        for (int n = 1; n <= 512; ++n)
            if (Packet.Slot(n) != 0)
                Lit.set(std::size_t(n));
        QCOMPARE(ChannelsText(Lit), QStringLiteral("1,4"));
        QCOMPARE(int(Packet.Slot(1)), 200);
        QCOMPARE(int(Packet.Slot(4)), 200);
    }
}

QTEST_MAIN(TPageSwitchTest)
#include "tst_PageSwitch.moc"
