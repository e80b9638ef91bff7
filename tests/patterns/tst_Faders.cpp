// The page "Faders" on a real main window.
#include "Isolation.h"
#include "MainWindowFixture.h"

#include <QTest>

class tst_Faders : public QObject {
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
    void toggle_data();
    void toggle();
    void defaultsBringStartBack();

private:
    QStringList Captions() const;
    QList<int> FaderValues() const;
    std::unique_ptr<TMainWindowFixture> Fx;
    TfmMain* F = nullptr;
};

void tst_Faders::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void tst_Faders::init() {
    Fx = std::make_unique<TMainWindowFixture>();
    F = &Fx->Form();
    Fx->HoldFrames();
    Fx->ShowPage(FadersPage);
    Fx->TakeFrameRequest();
}

void tst_Faders::cleanup() {
    F = nullptr;
    Fx.reset();
}

QStringList tst_Faders::Captions() const {
    QStringList Texts;
    for (TSpinEdit* Edit : F->edFader)
        Texts << Edit->Caption();
    return Texts;
}

// The fader values, after checking that each slider shows its edit's value.
QList<int> tst_Faders::FaderValues() const {
    QList<int> Values;
    for (int k = 0; k < 12; ++k) {
        if (F->slFader[k]->Position() != F->edFader[k]->Value())
            return {};
        Values << F->edFader[k]->Value();
    }
    return Values;
}

static QStringList Numbers(int From) {
    QStringList Texts;
    for (int i = From; i < From + 12; ++i)
        Texts << QString::number(i);
    return Texts;
}

// Moving the window of faders shows the stored levels of the new channels and
// leaves the frame as it was.
void tst_Faders::startMoves() {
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
void tst_Faders::lastBank() {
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

void tst_Faders::allOnThenMove() {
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

void tst_Faders::allOff_data() {
    QTest::addColumn<int>("InView");
    QTest::addColumn<bool>("Frame");
    QTest::newRow("faders in view at 0") << 0 << false;
    QTest::newRow("a fader in view at 40") << 40 << true;
}

// "All Faders Off" clears both buffers at once but asks for a frame only
// through the sliders that move.
void tst_Faders::allOff() {
    QFETCH(int, InView);
    QFETCH(bool, Frame);
    F->slFader[0]->SetPosition(90); // channel 1
    F->edFaderStart->SetValue(13);
    F->slFader[4]->SetPosition(InView); // channel 17
    QCOMPARE(Fx->SentText(), InView ? QStringLiteral("1,17") : QStringLiteral("1"));
    Fx->TakeFrameRequest();

    F->btAllFadersOff->click();

    QCOMPARE(Fx->TakeFrameRequest(), Frame);
    QCOMPARE(Fx->SentText(), QString());
    QCOMPARE(ChannelsText(LitChannels(F->FaderLevels)), QString());
    QCOMPARE(FaderValues(), QList<int>(12, 0));
}

void tst_Faders::toggle_data() {
    QTest::addColumn<int>("Fader");
    QTest::addColumn<int>("Before");
    QTest::addColumn<int>("After");
    QTest::newRow("1 at 0") << 1 << 0 << 255;
    QTest::newRow("5 at 127") << 5 << 127 << 255;
    QTest::newRow("9 at 128") << 9 << 128 << 0;
    QTest::newRow("12 at 255") << 12 << 255 << 0;
}

void tst_Faders::toggle() {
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
// then ApplyOutput): the faders of channels 1..12 then write the Faders page's
// levels into the frame although another page is shown.
void tst_Faders::defaultsBringStartBack() {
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
    QCOMPARE(Fx->SentText(), QStringLiteral("2"));
    QCOMPARE(int(Fx->SentLevels()[2]), 90);
}

QTEST_MAIN(tst_Faders)
#include "tst_Faders.moc"
