// The page "RGB / Single" on a real main window.
#include "Isolation.h"
#include "MainFormAccess.h"
#include "MainWindowFixture.h"

#include <QTest>

// Each test function gets a new main window: init builds the fixture before it and cleanup drops
// it after, so no level, range or frame request carries over between rows.
class TRGBPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void colourChannels_data();
    void colourChannels();
    void singleThenColour();
    void toggle_data();
    void toggle();

private:
    // Created in init and reset in cleanup; F points at the form it owns.
    std::unique_ptr<TMainWindowFixture> Fx;
    TfmMain* F = nullptr;
};

namespace {

// The slider, edit and toggle button of one level column on the page.
struct TColumn {
    TVSlider* Slider;
    TSpinEdit* Edit;
    TButton* Toggle;
};

// Any name other than red, green or blue falls through to the intensity column, which is how the
// rows named "single" reach it.
TColumn Column(const TfmMain& F, const QString& Name) {
    if (Name == QLatin1String("red"))
        return {F.slRed, F.edRed, F.btToggleRed};
    if (Name == QLatin1String("green"))
        return {F.slGreen, F.edGreen, F.btToggleGreen};
    if (Name == QLatin1String("blue"))
        return {F.slBlue, F.edBlue, F.btToggleBlue};
    return {F.slIntensity, F.edIntensity, F.btToggleIntensity};
}

} // namespace

void TRGBPageTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TRGBPageTest::init() {
    Fx = std::make_unique<TMainWindowFixture>();
    F = &Fx->Form();
    Fx->HoldFrames();
}

void TRGBPageTest::cleanup() {
    // F points into the fixture's form, so it is cleared before the fixture is destroyed.
    F = nullptr;
    Fx.reset();
}

void TRGBPageTest::colourChannels_data() {
    QTest::addColumn<QString>("Colour");
    QTest::addColumn<bool>("ByEdit");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QString>("Lit");
    QTest::addColumn<int>("Count");
    // Colours repeat every third channel from Start: red lights 1, 4, …, 511, which is (511 - 1) /
    // 3 + 1 = 171 channels; blue lights 3 to 510, which is 170.
    QTest::newRow("red 1..512") << "red" << false << 1 << 512 << "1-511/3" << 171;
    QTest::newRow("green 1..512") << "green" << false << 1 << 512 << "2-512/3" << 171;
    QTest::newRow("blue 1..512") << "blue" << false << 1 << 512 << "3-510/3" << 170;
    QTest::newRow("blue 1..512 by its edit") << "blue" << true << 1 << 512 << "3-510/3" << 170;
    // With a one-channel range only the first colour, red, has a channel; green and blue write
    // nothing, yet the test still expects a frame request.
    QTest::newRow("red 10..10") << "red" << false << 10 << 10 << "10" << 1;
    QTest::newRow("green 10..10") << "green" << false << 10 << 10 << "" << 0;
    QTest::newRow("blue 10..10") << "blue" << false << 10 << 10 << "" << 0;
    QTest::newRow("single 5..8") << "single" << false << 5 << 8 << "5-8" << 4;
    QTest::newRow("single 505..512 by its edit")
        << "single" << true << 505 << 512 << "505-512" << 8;
}

// A level reaches exactly its channels, in the page's buffer and in the frame,
// and always refreshes and asks for a frame, even when it writes nothing.
void TRGBPageTest::colourChannels() {
    QFETCH(QString, Colour);
    QFETCH(bool, ByEdit);
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QString, Lit);
    QFETCH(int, Count);
    Fx->SetRange(Start, End);
    QCOMPARE(F->StartChannel, Start);
    QCOMPARE(F->EndChannel, End);
    // Discards any request left by SetRange, so the check at the end sees only the one caused by
    // the level change.
    Fx->TakeFrameRequest();

    const TColumn C = Column(Fx->Form(), Colour);
    if (ByEdit)
        C.Edit->SetValue(255);
    else
        C.Slider->SetPosition(255);

    QCOMPARE(C.Slider->Position(), 255);
    QCOMPARE(C.Edit->Value(), 255);
    const TChannelSet Expected = ParseChannels(Lit);
    QCOMPARE(int(Expected.count()), Count);
    QCOMPARE(ChannelsText(LitChannels(F->RGBLevels)), ChannelsText(Expected));
    QCOMPARE(Fx->SentText(), ChannelsText(Expected));
    // Channels are numbered from 1, so slot 0 of the page buffer must stay at zero.
    QCOMPARE(int(F->RGBLevels[0]), 0);
    QVERIFY(Fx->TakeFrameRequest());
}

// The single level moves the colour controls without writing; a colour
// change afterwards rewrites only its own channels.
void TRGBPageTest::singleThenColour() {
    Fx->SetRange(5, 8);
    F->slIntensity->SetPosition(100);
    for (TSpinEdit* Edit : {F->edIntensity, F->edRed, F->edGreen, F->edBlue})
        QCOMPARE(Edit->Value(), 100);
    for (TVSlider* Slider : {F->slRed, F->slGreen, F->slBlue})
        QCOMPARE(Slider->Position(), 100);
    // The single level writes every channel in 5..8, while the colour controls only follow it.
    QCOMPARE(Fx->SentText(), QStringLiteral("5-8"));
    QCOMPARE(int(Fx->SentLevels()[5]), 100);

    // Red in 5..8 owns channels 5 and 8, so only those drop to 0 and 6 and 7 keep 100.
    F->slRed->SetPosition(0);
    const TDMXArray Sent = Fx->SentLevels();
    QCOMPARE(Fx->SentText(), QStringLiteral("6-7"));
    QCOMPARE(int(Sent[6]), 100);
    QCOMPARE(int(Sent[7]), 100);
    QCOMPARE(F->edRed->Value(), 0);
    QCOMPARE(F->slIntensity->Position(), 100);
    QCOMPARE(ChannelsText(LitChannels(F->RGBLevels)), QStringLiteral("6-7"));
    QVERIFY(!TMainFormAccess::PairMoving(*F));
}

void TRGBPageTest::toggle_data() {
    QTest::addColumn<QString>("Colour");
    QTest::addColumn<int>("Before");
    QTest::addColumn<int>("After");
    // The toggle switches on the level: 127 or below goes to 255, and 128 or above goes to 0.
    QTest::newRow("red 127") << "red" << 127 << 255;
    QTest::newRow("green 128") << "green" << 128 << 0;
    QTest::newRow("blue 0") << "blue" << 0 << 255;
    QTest::newRow("red 255") << "red" << 255 << 0;
    QTest::newRow("single 127") << "single" << 127 << 255;
    QTest::newRow("single 128") << "single" << 128 << 0;
}

// "TGL" snaps a level between off and full through the edit, so slider,
// buffers and frame follow; on the single level the colour controls follow too.
void TRGBPageTest::toggle() {
    QFETCH(QString, Colour);
    QFETCH(int, Before);
    QFETCH(int, After);
    Fx->SetRange(1, 3);
    const TColumn C = Column(Fx->Form(), Colour);
    C.Slider->SetPosition(Before);
    // Clears the request made by the slider move, so the assertion after the click proves the
    // toggle asked for its own frame.
    Fx->TakeFrameRequest();

    C.Toggle->click();

    QCOMPARE(C.Edit->Value(), After);
    QCOMPARE(C.Slider->Position(), After);
    QVERIFY(Fx->TakeFrameRequest());
    // In the range 1..3, red and the single level are checked on channel 1, green on 2 and blue on
    // 3.
    const int Channel = Colour == QLatin1String("green")  ? 2
                        : Colour == QLatin1String("blue") ? 3
                                                          : 1;
    QCOMPARE(int(Fx->SentLevels()[std::size_t(Channel)]), After);
    QCOMPARE(int(F->RGBLevels[std::size_t(Channel)]), After);
    if (Colour == QLatin1String("single")) {
        for (TSpinEdit* Edit : {F->edRed, F->edGreen, F->edBlue})
            QCOMPARE(Edit->Value(), After);
        // The single level lights all three channels at 255 and none at 0.
        QCOMPARE(Fx->SentText(), After ? QStringLiteral("1-3") : QString());
    }
}

QTEST_MAIN(TRGBPageTest)
#include "tst_RGBPage.moc"
