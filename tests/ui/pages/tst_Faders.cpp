// The page "Faders" on a real main window.
#include "Isolation.h"
#include "MainWindowFixture.h"
#include "MessageBoxAnswer.h"
#include "SacnReceiver.h"
#include "ui/UniverseData.h"

#include <QTest>

class TFadersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startMoves();
    void lastBank();
    void allOnThenMove();
    void allOff_data();
    void allOff();
    void allFadersOnTheWire_data();
    void allFadersOnTheWire();
    void toggle_data();
    void toggle();
    void defaultsBringStartBack();
    void defaultsKeepShownPageOnTheWire_data();
    void defaultsKeepShownPageOnTheWire();

private:
    QStringList Captions() const;
    QList<int> FaderValues() const;
    // Sets "channel:level" pairs through the faders, moving the bank to each.
    void SetFaderLevels(const QString& Levels);
    std::unique_ptr<TMainWindowFixture> Fx;
    TfmMain* F = nullptr;
};

void TFadersTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TFadersTest::init() {
    Fx = std::make_unique<TMainWindowFixture>();
    F = &Fx->Form();
    // The wire tests keep the transmission thread.
    if (!QByteArray(QTest::currentTestFunction()).endsWith("OnTheWire"))
        Fx->HoldFrames();
    Fx->ShowPage(FadersPage);
    Fx->TakeFrameRequest();
}

void TFadersTest::cleanup() {
    F = nullptr;
    Fx.reset();
}

QStringList TFadersTest::Captions() const {
    QStringList Texts;
    for (TSpinEdit* Edit : F->edFader)
        Texts << Edit->Caption();
    return Texts;
}

// The fader values, after checking that each slider shows its edit's value.
QList<int> TFadersTest::FaderValues() const {
    QList<int> Values;
    for (int k = 0; k < 12; ++k) {
        if (F->slFader[k]->Position() != F->edFader[k]->Value())
            return {};
        Values << F->edFader[k]->Value();
    }
    return Values;
}

void TFadersTest::SetFaderLevels(const QString& Levels) {
    for (const QString& Pair : Levels.split(u',', Qt::SkipEmptyParts)) {
        const int Channel = Pair.section(u':', 0, 0).toInt();
        const int Start = std::min(Channel, 501);
        F->edFaderStart->SetValue(Start);
        F->slFader[Channel - Start]->SetPosition(Pair.section(u':', 1, 1).toInt());
    }
}

// The levels of a packet: the lit slots, and their one level ("1-6@50"), or
// "mixed" when they differ.
static QString PacketText(const TReceivedPacket& Packet) {
    TChannelSet Lit;
    int Level = 0;
    bool Mixed = false;
    for (int n = 1; n <= 512; ++n) {
        const int v = Packet.Slot(n);
        if (v == 0)
            continue;
        Lit.set(std::size_t(n));
        Mixed = Mixed || (Level != 0 && v != Level);
        Level = v;
    }
    if (Mixed)
        return QStringLiteral("mixed");
    return Lit.none() ? QString() : ChannelsText(Lit) + QStringLiteral("@%1").arg(Level);
}

static QStringList Numbers(int From) {
    QStringList Texts;
    for (int i = From; i < From + 12; ++i)
        Texts << QString::number(i);
    return Texts;
}

// Moving the window of faders shows the stored levels of the new channels and
// leaves the frame as it was.
void TFadersTest::startMoves() {
    QCOMPARE(Captions(), Numbers(1));
    F->slFader[2]->SetPosition(200);
    QCOMPARE(F->edFader[2]->Value(), 200);
    QCOMPARE(Fx->SentText(), QStringLiteral("3"));
    QCOMPARE(int(F->FaderLevels[3]), 200);
    QVERIFY(Fx->TakeFrameRequest());

    F->edFaderStart->SetValue(2);

    QCOMPARE(F->FaderStart, 2);
    QCOMPARE(Captions(), Numbers(2));
    QCOMPARE(FaderValues(), (QList<int>{0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(Fx->SentText(), QStringLiteral("3"));
    QCOMPARE(int(Fx->SentLevels()[3]), 200);
    QCOMPARE(ChannelsText(LitChannels(F->FaderLevels)), QStringLiteral("3"));
}

// The last bank covers 501..512 and no value moves it further.
void TFadersTest::lastBank() {
    F->edFaderStart->SetValue(600);
    QCOMPARE(F->FaderStart, 501);
    QCOMPARE(Captions(), Numbers(501));
    F->edFader[11]->SetValue(77);
    F->slFader[0]->SetPosition(5);
    QCOMPARE(Fx->SentText(), QStringLiteral("501,512"));
    QCOMPARE(int(Fx->SentLevels()[512]), 77);
    QCOMPARE(int(F->FaderLevels[501]), 5);
    QCOMPARE(F->slFader[11]->Position(), 77);
}

void TFadersTest::allOnThenMove() {
    F->btAllFadersOn->click();
    QCOMPARE(Fx->SentText(), QStringLiteral("1-512"));
    QCOMPARE(ChannelsText(LitChannels(F->FaderLevels)), QStringLiteral("1-512"));
    QCOMPARE(FaderValues(), QList<int>(12, 255));
    QCOMPARE(int(Fx->SentLevels()[300]), 255);

    F->edFaderStart->SetValue(250);
    QCOMPARE(Captions(), Numbers(250));
    QCOMPARE(FaderValues(), QList<int>(12, 255));
    QCOMPARE(Fx->SentText(), QStringLiteral("1-512"));
}

void TFadersTest::allOff_data() {
    QTest::addColumn<int>("InView");
    QTest::newRow("faders in view at 0") << 0;
    QTest::newRow("a fader in view at 40") << 40;
}

// "All Faders Off" clears both buffers and asks for a frame, also when no
// fader in view moves.
void TFadersTest::allOff() {
    QFETCH(int, InView);
    F->slFader[0]->SetPosition(90); // channel 1
    F->edFaderStart->SetValue(13);
    F->slFader[4]->SetPosition(InView); // channel 17
    QCOMPARE(Fx->SentText(), InView ? QStringLiteral("1,17") : QStringLiteral("1"));
    Fx->TakeFrameRequest();

    F->btAllFadersOff->click();

    QVERIFY(Fx->TakeFrameRequest());
    QCOMPARE(Fx->SentText(), QString());
    QCOMPARE(ChannelsText(LitChannels(F->FaderLevels)), QString());
    QCOMPARE(FaderValues(), QList<int>(12, 0));
}

// "All Faders On" / "All Faders Off" reach the wire and the channel data
// window at once, whether or not a fader in view moves.
void TFadersTest::allFadersOnTheWire_data() {
    QTest::addColumn<QString>("Levels"); // set before, "channel:level,..."
    QTest::addColumn<int>("Start");      // the bank shown when the button is pressed
    QTest::addColumn<bool>("On");
    QTest::addColumn<QString>("Wire");
    QTest::newRow("Off, the faders in view at 0") << "1:255" << 13 << false << "";
    QTest::newRow("Off, a fader in view at 40") << "1:255,17:40" << 13 << false << "";
    QTest::newRow("Off, the last bank") << "5:90,512:7" << 501 << false << "";
    QTest::newRow("On, the faders in view at 255")
        << "13:255,14:255,15:255,16:255,17:255,18:255,19:255,20:255,21:255,22:255,23:255,24:255"
        << 13 << true << "1-512@255";
    QTest::newRow("On, from all at 0") << "" << 250 << true << "1-512@255";
    QTest::newRow("On, a fader in view at 40") << "252:40" << 250 << true << "1-512@255";
}

void TFadersTest::allFadersOnTheWire() {
    QFETCH(QString, Levels);
    QFETCH(int, Start);
    QFETCH(bool, On);
    QFETCH(QString, Wire);
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    Fx->SendTo(Receiver.Port());
    fmUniverseData->show();
    SetFaderLevels(Levels);
    F->edFaderStart->SetValue(Start);
    Receiver.Drain(150);

    (On ? F->btAllFadersOn : F->btAllFadersOff)->click();

    // The frame follows at once, and no frame before it carries a part of the
    // page at its new level and the rest old; the deadline only bounds a failure.
    QString Last = QStringLiteral("nothing");
    QStringList Between;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (Last != Wire && std::chrono::steady_clock::now() < Deadline) {
        const std::optional<TReceivedPacket> Packet = Receiver.Next(100);
        if (Packet)
            Last = PacketText(*Packet);
        if (Packet && Last != Wire)
            Between << Last;
    }
    QCOMPARE(Last, Wire);
    QCOMPARE(Between, QStringList());
    // The grid shows what is sent, out of the bank in view too.
    const QString Cell = On ? QStringLiteral("255") : QStringLiteral("0");
    for (const int Slot : {1, 17, 300, 512}) {
        const QModelIndex Index = fmUniverseData->Model->index((Slot - 1) / 16, (Slot - 1) % 16);
        QCOMPARE(fmUniverseData->Model->data(Index, Qt::DisplayRole).toString(), Cell);
    }
    QCOMPARE(FaderValues(), QList<int>(12, On ? 255 : 0));
}

void TFadersTest::toggle_data() {
    QTest::addColumn<int>("Fader");
    QTest::addColumn<int>("Before");
    QTest::addColumn<int>("After");
    QTest::newRow("1 at 0") << 1 << 0 << 255;
    QTest::newRow("5 at 127") << 5 << 127 << 255;
    QTest::newRow("9 at 128") << 9 << 128 << 0;
    QTest::newRow("12 at 255") << 12 << 255 << 0;
}

void TFadersTest::toggle() {
    QFETCH(int, Fader);
    QFETCH(int, Before);
    QFETCH(int, After);
    F->edFaderStart->SetValue(100);
    F->edFader[Fader - 1]->SetValue(Before);
    Fx->TakeFrameRequest();

    F->btToggle[Fader - 1]->click();

    QCOMPARE(F->edFader[Fader - 1]->Value(), After);
    QCOMPARE(F->slFader[Fader - 1]->Position(), After);
    QCOMPARE(int(Fx->SentLevels()[std::size_t(99 + Fader)]), After);
    QCOMPARE(Fx->SentText(), After ? QString::number(99 + Fader) : QString());
    QVERIFY(Fx->TakeFrameRequest());
}

// "Defaults" puts the fader start back to 1 through its edit (LoadDefaults,
// then ApplyOutput): the faders of channels 1..12 show the Faders page's
// levels, which stay in its buffer and out of the frame while another page
// is shown.
void TFadersTest::defaultsBringStartBack() {
    F->edFader[1]->SetValue(90); // channel 2
    F->edFaderStart->SetValue(13);
    Fx->ShowPage(RGBPage);
    QCOMPARE(Fx->SentText(), QString());

    F->LoadDefaults();
    F->ApplyOutput();

    QCOMPARE(F->edFaderStart->Value(), 1);
    QCOMPARE(F->FaderStart, 1);
    QCOMPARE(Captions(), Numbers(1));
    QCOMPARE(F->edFader[1]->Value(), 90);
    QCOMPARE(Fx->SentText(), QString());
    QCOMPARE(ChannelsText(LitChannels(F->FaderLevels)), QStringLiteral("2"));

    Fx->ShowPage(FadersPage);
    QCOMPARE(Fx->SentText(), QStringLiteral("2"));
    QCOMPARE(int(Fx->SentLevels()[2]), 90);
}

// "Defaults" pressed on the RGB / Single page sends that page's levels only,
// however the Faders page's bank moves; the Faders page shows its own again
// when it comes back.
void TFadersTest::defaultsKeepShownPageOnTheWire_data() {
    QTest::addColumn<QString>("Faders"); // "channel:level,..." on the Faders page
    QTest::addColumn<int>("Start");      // the bank left in view
    QTest::addColumn<int>("Single");     // the single level on channels 1..6
    QTest::addColumn<QString>("FadersWire");
    QTest::newRow("RGB at 50, bank 13") << "1:200" << 13 << 50 << "1@200";
    QTest::newRow("RGB at 0, bank 501") << "1:90,7:90,12:90" << 501 << 0 << "1,7,12@90";
    QTest::newRow("RGB at 50, bank 1") << "2:90" << 1 << 50 << "2@90";
}

void TFadersTest::defaultsKeepShownPageOnTheWire() {
    QFETCH(QString, Faders);
    QFETCH(int, Start);
    QFETCH(int, Single);
    QFETCH(QString, FadersWire);
    // A first run sends to the group of universe 1 on the default port, and
    // "Defaults" keeps it there.
    TSacnReceiver Receiver(5568);
    QVERIFY(Receiver.Port() == 5568);
    QVERIFY(Receiver.JoinGroup("239.255.0.1"));
    QVERIFY(F->UseMulticast);
    SetFaderLevels(Faders);
    F->edFaderStart->SetValue(Start);
    Fx->ShowPage(RGBPage);
    Fx->SetRange(1, 6);
    F->slIntensity->SetPosition(Single);
    const QString RGBWire = Single ? QStringLiteral("1-6@%1").arg(Single) : QString();
    Receiver.Drain(150);

    TMessageBoxAnswer Answering(QMessageBox::Yes);
    F->btLoadDefaults->click();
    QCOMPARE(Answering.Texts.size(), 1);
    QCOMPARE(F->FaderStart, 1);

    // Whatever goes out now carries the page shown.
    for (const TReceivedPacket& Packet : Receiver.Drain(300)) {
        QCOMPARE(Packet.Universe(), uint16_t(1));
        QCOMPARE(PacketText(Packet), RGBWire);
    }
    QCOMPARE(Fx->SentText(), Single ? QStringLiteral("1-6") : QString());

    Fx->ShowPage(FadersPage);
    QString Last = QStringLiteral("nothing");
    for (int Tries = 0; Tries < 10 && Last != FadersWire; ++Tries) {
        const std::optional<TReceivedPacket> Packet = Receiver.Next(500);
        if (!Packet)
            break;
        Last = PacketText(*Packet);
    }
    QCOMPARE(Last, FadersWire);
}

QTEST_MAIN(TFadersTest)
#include "tst_Faders.moc"
