// The main window with the keyboard alone: typed numbers in every edit (the
// value reached and the frame on the wire), Enter on the address and on
// buttons, the shortcuts and Ctrl+Tab, and "Defaults" kept safe from Enter.
// Sends packets: run inside scripts/isolated-net.

#include "Isolation.h"
#include "MainWindowFixture.h"
#include "SacnReceiver.h"
#include "output/UDPClient.h"
#include "platform/Actions.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "ui/About.h"
#include "ui/MainForm.h"
#include "ui/SendIndicator.h"
#include "ui/UniverseData.h"

#include <QApplication>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// What the last frame must carry: a slot's level, the priority or the start
// code; None for settings that no packet field shows.
enum TWire { Slot, Priority, StartCode, None };

int FieldOnWire(const TReceivedPacket& Packet, TWire Wire, int Slot) {
    switch (Wire) {
    case TWire::Slot:
        return Packet.Slot(Slot);
    case Priority:
        return Packet.Priority();
    case StartCode:
        return Packet.StartCode();
    case None:
        break;
    }
    return -1;
}

} // namespace

class TKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void TypedEntry_data();
    void TypedEntry();
    void EnterAppliesAddressAndPort_data();
    void EnterAppliesAddressAndPort();
    void EnterPressesFocusedButton();
    void Shortcuts();
    void CtrlTabSwitchesPages();
    void DefaultsKeptOnEnter();
    void SendIndicator();

private:
    // Focuses W as Tab would and types Keys into it with real key events.
    static void TypeInto(QWidget* W, const QString& Keys);

    std::unique_ptr<TMainWindowFixture> fWindow;
    TfmMain* fForm = nullptr;
    std::unique_ptr<TSacnReceiver> fReceiver;
};

void TKeyboardTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TKeyboardTest::init() {
    fWindow = std::make_unique<TMainWindowFixture>();
    fForm = &fWindow->Form();
    QVERIFY(QTest::qWaitForWindowActive(fForm));
    fReceiver = std::make_unique<TSacnReceiver>();
    QVERIFY(fReceiver->Port() != 0);
    fWindow->SendTo(fReceiver->Port());
}

void TKeyboardTest::cleanup() {
    fWindow.reset();
    fForm = nullptr;
    fReceiver.reset();
}

void TKeyboardTest::TypeInto(QWidget* W, const QString& Keys) {
    W->setFocus(Qt::TabFocusReason);
    QWidget* Box = QApplication::focusWidget();
    QVERIFY(Box);
    // Tab into an edit selects its text: the typed number replaces it.
    QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Box, Keys);
}

void TKeyboardTest::TypedEntry_data() {
    QTest::addColumn<int>("Page");
    QTest::addColumn<QString>("Edit");
    QTest::addColumn<QString>("Keys");
    QTest::addColumn<int>("Value");
    QTest::addColumn<int>("Wire");
    QTest::addColumn<int>("WireSlot");
    QTest::addColumn<int>("WireValue");

    const auto Row = [](const char* Tag, TPage Page, const char* Edit, const char* Keys, int Value,
                        TWire Wire, int WireSlot, int WireValue) {
        QTest::newRow(Tag) << int(Page) << QString::fromLatin1(Edit) << QString::fromLatin1(Keys)
                           << Value << int(Wire) << WireSlot << WireValue;
    };
    // Channel range 1..512: red lights every third channel from 1.
    Row("red 200", RGBPage, "edRed", "200", 200, TWire::Slot, 4, 200);
    Row("red 300 clamped", RGBPage, "edRed", "300", 255, TWire::Slot, 1, 255);
    Row("blue 17", RGBPage, "edBlue", "17", 17, TWire::Slot, 3, 17);
    Row("intensity 128", RGBPage, "edIntensity", "128", 128, TWire::Slot, 512, 128);
    Row("priority 150", RGBPage, "edPriority", "150", 150, Priority, 0, 150);
    Row("priority 250 clamped", RGBPage, "edPriority", "250", 200, Priority, 0, 200);
    Row("start code 204", RGBPage, "edStartCode", "204", 204, StartCode, 0, 204);
    Row("frame delay 250", RGBPage, "edFrameDelay", "250", 250, None, 0, 0);
    Row("frame delay 5 clamped", RGBPage, "edFrameDelay", "5", 30, None, 0, 0);
    Row("chase intensity 255", ChaserPage, "edChaseIntensity", "255", 255, TWire::Slot, 1, 255);
    Row("chase delay 1500", ChaserPage, "edChaseDelay", "1500", 1500, None, 0, 0);
    Row("chase delay 205 to its step", ChaserPage, "edChaseDelay", "205", 200, None, 0, 0);
    Row("fader 3 at 99", FadersPage, "edFader3", "99", 99, TWire::Slot, 3, 99);
    Row("fader start 501", FadersPage, "edFaderStart", "501", 501, None, 0, 0);
    Row("fader start 900 clamped", FadersPage, "edFaderStart", "900", 501, None, 0, 0);
}

// Typed digits, then Tab out of the edit: the value reached, and the next
// frame carries it.
void TKeyboardTest::TypedEntry() {
    QFETCH(int, Page);
    QFETCH(QString, Edit);
    QFETCH(QString, Keys);
    QFETCH(int, Value);
    QFETCH(int, Wire);
    QFETCH(int, WireSlot);
    QFETCH(int, WireValue);

    fWindow->ShowPage(TPage(Page));
    auto* Control = fForm->findChild<TSpinEdit*>(Edit);
    QVERIFY(Control);
    TypeInto(Control, Keys);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(!Control->Editor()->hasFocus());
    QCOMPARE(Control->Value(), Value);
    QCOMPARE(Control->Text(), QString::number(Value));

    if (Edit == QStringLiteral("edFaderStart"))
        QCOMPARE(fForm->edFader[11]->Caption(), QString::number(Value + 11));
    if (TWire(Wire) == None)
        return;
    // The frame the change sent, or the next one.
    fReceiver->Drain(50);
    FrameRequested = true;
    const auto Packet = fReceiver->Next(2000);
    QVERIFY(Packet.has_value());
    QCOMPARE(Packet->Bytes.size(), std::size_t(638));
    QCOMPARE(FieldOnWire(*Packet, TWire(Wire), WireSlot), WireValue);
}

void TKeyboardTest::EnterAppliesAddressAndPort_data() {
    QTest::addColumn<bool>("InPort");
    QTest::newRow("port") << true;
    QTest::newRow("address digit") << false;
}

// Enter in the port or an address digit does what "Set" does: the endpoint
// takes the typed value at once.
void TKeyboardTest::EnterAppliesAddressAndPort() {
    QFETCH(bool, InPort);
    TSacnReceiver Other;
    QVERIFY(Other.Port() != 0);
    if (InPort) {
        TypeInto(fForm->edIPPort, QString::number(Other.Port()));
    } else {
        // 127.0.0.2 reaches this machine too, on the receiver's port.
        fForm->edIPPort->SetValue(Other.Port());
        TypeInto(fForm->edIPDigit4, QStringLiteral("2"));
    }
    {
        auto Lock = UDPClient->Lock();
        QVERIFY(UDPClient->Port() != Other.Port() || UDPClient->Host() == "127.0.0.1");
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    {
        auto Lock = UDPClient->Lock();
        QCOMPARE(UDPClient->Port(), Other.Port());
        QCOMPARE(UDPClient->Host(), std::string(InPort ? "127.0.0.1" : "127.0.0.2"));
    }
    QVERIFY(!fForm->edIPSet->isEnabled());
    Other.Drain(50);
    FrameRequested = true;
    QVERIFY(Other.Next(2000).has_value());
}

void TKeyboardTest::EnterPressesFocusedButton() {
    fForm->btToggleRed->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fForm->btToggleRed, Qt::Key_Return);
    QCOMPARE(fForm->slRed->Position(), 255);
    QTest::keyClick(fForm->btToggleRed, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(fForm->slRed->Position(), 0);

    fWindow->ShowPage(FadersPage);
    fForm->btAllFadersOn->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fForm->btAllFadersOn, Qt::Key_Return);
    QCOMPARE(fWindow->SentLevels()[512], uint8_t(255));
}

// F2 View Channels, F5 frame repeat, F1 About, each named in its tooltip;
// they work from the channel data window too.
void TKeyboardTest::Shortcuts() {
    QCOMPARE(fForm->btViewChannels->toolTip().right(4), QStringLiteral("(F2)"));
    QCOMPARE(fForm->btFrameRepeat->toolTip().right(4), QStringLiteral("(F5)"));
    QCOMPARE(fForm->btAbout->toolTip().right(4), QStringLiteral("(F1)"));

    QTest::keyClick(fForm, Qt::Key_F2);
    QVERIFY(fmUniverseData->isVisible());
    QVERIFY(fForm->actUniverseData->Checked());

    const QString OpenTip = fForm->btFrameRepeat->toolTip();
    QTest::keyClick(fForm, Qt::Key_F5);
    QCOMPARE(fForm->actActive->Caption(), QStringLiteral("Close"));
    QVERIFY(fForm->FrameTimer->Enabled());
    QVERIFY(fForm->btFrameRepeat->toolTip() != OpenTip);
    QVERIFY(fForm->btFrameRepeat->toolTip().startsWith(QStringLiteral("Stop")));
    QVERIFY(fReceiver->Receive(3, 2000).size() == 3);

    fmUniverseData->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fmUniverseData));
    QTest::keyClick(fmUniverseData->grUniverseData, Qt::Key_F5);
    QCOMPARE(fForm->actActive->Caption(), QStringLiteral("Open"));
    QVERIFY(!fForm->FrameTimer->Enabled());
    QTest::keyClick(fmUniverseData->grUniverseData, Qt::Key_F2);
    QVERIFY(!fmUniverseData->isVisible());
    QVERIFY(!fForm->actUniverseData->Checked());

    fForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fForm));
    bool Shown = false;
    QTimer::singleShot(0, this, [&] {
        Shown = fmAbout && QApplication::activeModalWidget() == fmAbout;
        if (fmAbout)
            QTest::keyClick(fmAbout, Qt::Key_Escape);
    });
    QTest::keyClick(fForm, Qt::Key_F1);
    QVERIFY(Shown);
}

void TKeyboardTest::CtrlTabSwitchesPages() {
    fForm->edRed->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(fForm->PageControl->currentIndex(), int(ChaserPage));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(fForm->PageControl->currentIndex(), int(FadersPage));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fForm->PageControl->currentIndex(), int(ChaserPage));
}

// The warning's default button is "No": Enter keeps every setting.
void TKeyboardTest::DefaultsKeptOnEnter() {
    fForm->edStartUniverse->SetValue(7);
    fForm->edEndUniverse->SetValue(9);
    QMessageBox::StandardButton Default = QMessageBox::NoButton;
    QTimer::singleShot(0, this, [&] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box)
            return;
        if (Box->defaultButton())
            Default = Box->standardButton(Box->defaultButton());
        QTest::keyClick(Box, Qt::Key_Return);
    });
    fForm->btLoadDefaults->click();
    QCOMPARE(Default, QMessageBox::No);
    QCOMPARE(fForm->edStartUniverse->Value(), 7);
    QCOMPARE(fForm->edEndUniverse->Value(), 9);
    QVERIFY(fForm->cbUnicast->Checked());
}

// Frames going out light the lamp; a failure shows its whole message there
// until the next whole frame.
void TKeyboardTest::SendIndicator() {
    TSendIndicator* Indicator = fForm->laSending;
    fForm->FrameSentNotice(3, QString());
    QVERIFY(Indicator->LampLit());
    QVERIFY(Indicator->ShownText().contains(QStringLiteral("Frame repeat off")));
    QTRY_VERIFY_WITH_TIMEOUT(!Indicator->LampLit(), 2000);
    // Frames in a steady flow keep it lit, each for the lamp's time from then.
    for (int Frame = 0; Frame < 6; ++Frame) {
        fForm->FrameSentNotice(uint8_t(10 + Frame), QString());
        QTest::qWait(150);
        QVERIFY(Indicator->LampLit());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Indicator->LampLit(), 2000);

    const QString Reason =
        QStringLiteral("Network is unreachable (239.255.123.45:5568), with a long tail to read");
    fForm->FrameSentNotice(4, Reason);
    QCOMPARE(Indicator->ShownText().mid(2), QStringLiteral("Send failed: ") + Reason);
    QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Send failed"));
    fForm->FrameSentNotice(5, QString());
    QVERIFY(Indicator->Failure().isEmpty());
    QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Seq #: 5"));

    fForm->actActive->Execute();
    QVERIFY(Indicator->ShownText().contains(QStringLiteral("Frame repeat on")));
}

QTEST_MAIN(TKeyboardTest)
#include "tst_Keyboard.moc"
