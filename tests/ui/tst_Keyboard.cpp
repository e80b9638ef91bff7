// The main window with the keyboard alone: typed numbers in every edit (the
// value reached and the frame on the wire), Enter on the address and on
// buttons, the shortcuts and Ctrl+Tab, "Defaults" kept safe from Enter, no
// half-typed number on the wire, and Stop / Start (F6).
// Sends packets: run inside scripts/isolated-net.

#include "Isolation.h"
#include "MainWindowFixture.h"
#include "MessageBoxAnswer.h"
#include "SacnReceiver.h"
#include "output/OutputEngine.h"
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
#include <QToolButton>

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
    void NoHalfTypedNumbers_data();
    void NoHalfTypedNumbers();
    void NetworkAndDefaultsKeys();
    void SpaceRunsAndPauses();
    void StopAndStart();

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
    fForm->UpdateFrame();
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
        const TUDPClient::TEndpoint Endpoint = fForm->Engine->Endpoint();
        QVERIFY(Endpoint.Port != Other.Port() || Endpoint.Host == "127.0.0.1");
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    {
        const TUDPClient::TEndpoint Endpoint = fForm->Engine->Endpoint();
        QCOMPARE(Endpoint.Port, Other.Port());
        QCOMPARE(Endpoint.Host, std::string(InPort ? "127.0.0.1" : "127.0.0.2"));
    }
    QVERIFY(!fForm->edIPSet->isEnabled());
    Other.Drain(50);
    fForm->UpdateFrame();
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
    QVERIFY(fForm->Engine->FrameRepeating());
    QVERIFY(fForm->btFrameRepeat->toolTip() != OpenTip);
    QVERIFY(fForm->btFrameRepeat->toolTip().startsWith(QStringLiteral("Stop")));
    QVERIFY(fReceiver->Receive(3, 2000).size() == 3);

    fmUniverseData->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fmUniverseData));
    QTest::keyClick(fmUniverseData->grUniverseData, Qt::Key_F5);
    QCOMPARE(fForm->actActive->Caption(), QStringLiteral("Open"));
    QVERIFY(!fForm->Engine->FrameRepeating());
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

// Frames going out light the lamp beside what output does; a failure shows
// its few words and remedy there, the whole message in the hint, until the
// next whole frame.
void TKeyboardTest::SendIndicator() {
    TSendIndicator* Indicator = fForm->laSending;
    fForm->edEndUniverse->SetValue(3);
    fForm->FrameSentNotice(3, QString());
    QVERIFY(Indicator->LampLit());
    QCOMPARE(Indicator->ShownText().mid(2), QStringLiteral("Sending 3 universes"));
    QVERIFY(Indicator->toolTip().startsWith(QStringLiteral("Frame repeat off")));
    // UDP cannot tell that a unicast host is there.
    QVERIFY2(Indicator->toolTip().contains(QStringLiteral("127.0.0.1")) &&
                 Indicator->toolTip().contains(QStringLiteral("not confirmed")),
             qPrintable(Indicator->toolTip()));
    QTRY_VERIFY_WITH_TIMEOUT(!Indicator->LampLit(), 2000);
    // Frames in a steady flow keep it lit, each for the lamp's time from then.
    for (int Frame = 0; Frame < 6; ++Frame) {
        fForm->FrameSentNotice(uint8_t(10 + Frame), QString());
        QTest::qWait(150);
        QVERIFY(Indicator->LampLit());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Indicator->LampLit(), 2000);

    const struct {
        std::string Error;
        const char* Shown;
        const char* Remedy;
    } Failures[] = {
        {std::string(TUDPClient::NoRoute) + ": Network is unreachable (10.1.2.3:5568)",
         "Send failed: no route to the network; \"Network\" (Alt+N) chooses the interface",
         "\"Network\" on the toolbar"},
        {std::string(TUDPClient::InterfaceGone) + ": No such device (239.255.0.1:5568)",
         "Send failed: the network interface is gone", "comes back by itself"},
        {TOutputEngine::UnicastAddressNeeded, "Send failed: unicast needs one host's address",
         "choose Multicast"},
        {"Message too long (127.0.0.1:5568)", "Send failed: Message too long (127.0.0.1:5568)",
         "Check the network connection"},
    };
    uint8_t Sequence = 20;
    for (const auto& Failure : Failures) {
        const QString Error = QString::fromStdString(Failure.Error);
        fForm->FrameSentNotice(Sequence++, Error);
        QCOMPARE(Indicator->ShownText().mid(2), QString::fromUtf8(Failure.Shown));
        QVERIFY(Indicator->toolTip().contains(Error));
        QVERIFY2(Indicator->toolTip().contains(QString::fromUtf8(Failure.Remedy)),
                 qPrintable(Indicator->toolTip()));
        QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Send failed"));
        fForm->FrameSentNotice(Sequence, QString());
        QVERIFY(Indicator->Failure().isEmpty());
        QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Seq #: %1").arg(Sequence++));
    }

    fForm->actActive->Execute();
    QVERIFY(Indicator->toolTip().startsWith(QStringLiteral("Frame repeat on")));
    // Stopped forgets a failure: no frame would come to clear it.
    fForm->FrameSentNotice(Sequence, QString::fromStdString(Failures[0].Error));
    QTest::keyClick(fForm, Qt::Key_F6);
    QCOMPARE(Indicator->ShownText().mid(2), QStringLiteral("Stopped"));
    QVERIFY(Indicator->Failure().isEmpty());
    QTest::keyClick(fForm, Qt::Key_F6);
    QCOMPARE(Indicator->ShownText().mid(2), QStringLiteral("Sending 3 universes"));
}

void TKeyboardTest::NoHalfTypedNumbers_data() {
    QTest::addColumn<QString>("Edit");
    QTest::addColumn<QString>("Keys");
    QTest::addColumn<int>("Wire");
    QTest::addColumn<int>("WireSlot");
    QTest::addColumn<QList<int>>("Never");
    QTest::newRow("priority 150") << "edPriority"
                                  << "150" << int(Priority) << 0 << QList<int>{1, 15};
    QTest::newRow("level 180") << "edIntensity"
                               << "180" << int(TWire::Slot) << 1 << QList<int>{1, 18};
}

// Digits on their way to a number never reach the wire: frames sent while
// typing (asked for after each digit) carry the old value, Enter the new one.
void TKeyboardTest::NoHalfTypedNumbers() {
    QFETCH(QString, Edit);
    QFETCH(QString, Keys);
    QFETCH(int, Wire);
    QFETCH(int, WireSlot);
    QFETCH(QList<int>, Never);
    auto* Control = fForm->findChild<TSpinEdit*>(Edit);
    QVERIFY(Control);
    Control->setFocus(Qt::TabFocusReason);
    QWidget* Box = QApplication::focusWidget();
    QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
    std::vector<TReceivedPacket> Packets;
    for (QChar Digit : Keys) {
        QTest::keyClicks(Box, QString(Digit));
        fForm->UpdateFrame();
        std::optional<TReceivedPacket> Frame = fReceiver->Next(2000);
        QVERIFY(Frame.has_value());
        Packets.push_back(std::move(*Frame));
        for (TReceivedPacket& P : fReceiver->Drain(30))
            Packets.push_back(std::move(P));
    }
    for (const TReceivedPacket& P : Packets)
        QVERIFY2(!Never.contains(FieldOnWire(P, TWire(Wire), WireSlot)),
                 qPrintable(QString::number(FieldOnWire(P, TWire(Wire), WireSlot))));
    // Enter: the number goes out; a repeat of the old value may come first.
    QTest::keyClick(Box, Qt::Key_Return);
    bool Arrived = false;
    for (int i = 0; i < 20 && !Arrived; ++i) {
        const auto Packet = fReceiver->Next(2000);
        QVERIFY(Packet.has_value());
        const int Value = FieldOnWire(*Packet, TWire(Wire), WireSlot);
        QVERIFY2(!Never.contains(Value), qPrintable(QString::number(Value)));
        Arrived = Value == Keys.toInt();
    }
    QVERIFY(Arrived);
}

// Alt+N opens "Network", Alt+D asks about "Defaults" and names the network
// choices among what it resets.
void TKeyboardTest::NetworkAndDefaultsKeys() {
    auto* Network = fForm->findChild<QToolButton*>(QStringLiteral("btNetwork"));
    QVERIFY(Network);
    QCOMPARE(Network->toolTip().right(7), QStringLiteral("(Alt+N)"));
    bool NetworkShown = false;
    QTimer::singleShot(0, this, [&] {
        auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        NetworkShown = Dialog && Dialog->objectName() == QStringLiteral("fmNetwork");
        if (Dialog)
            Dialog->reject();
    });
    QTest::keyClick(fForm, Qt::Key_N, Qt::AltModifier);
    QVERIFY(NetworkShown);
    fForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fForm));

    TMessageBoxAnswer Answering(QMessageBox::No);
    QTest::keyClick(fForm, Qt::Key_D, Qt::AltModifier);
    // A mnemonic presses its button the way a click looks: a moment later.
    QTRY_COMPARE(Answering.Texts.size(), 1);
    QVERIFY(Answering.Texts[0].contains(QStringLiteral("network interface")));
    QVERIFY(Answering.Texts[0].contains(QStringLiteral("source name")));
}

// Space on "Run" leaves the focus where the next Space pauses, and back.
void TKeyboardTest::SpaceRunsAndPauses() {
    fWindow->ShowPage(ChaserPage);
    fForm->btChaseStart->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(fForm->ChaserStatus, csRunning);
    QCOMPARE(QApplication::focusWidget(), fForm->btChasePause);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(fForm->ChaserStatus, csPaused);
    QCOMPARE(QApplication::focusWidget(), fForm->btChaseStart);
}

// F6 stops all output: every universe's stream ends at once, then nothing
// goes out, whatever changes; F6 again sends the levels set meanwhile at once.
void TKeyboardTest::StopAndStart() {
    QCOMPARE(fForm->btOutput->toolTip().right(4), QStringLiteral("(F6)"));
    fForm->edEndUniverse->SetValue(3);
    fForm->actActive->Execute(); // frame repeat on: it too must fall silent
    fReceiver->Drain(100);
    QTest::keyClick(fForm, Qt::Key_F6);
    QVERIFY(!fForm->OutputRunning);
    QCOMPARE(fForm->actOutput->Caption(), QStringLiteral("Start"));
    std::vector<TReceivedPacket> Ends = fReceiver->Drain(150);
    // A frame under way may come first; the last nine are the terminations.
    QVERIFY(Ends.size() >= 9);
    Ends.erase(Ends.begin(), Ends.end() - 9);
    for (std::size_t i = 0; i < Ends.size(); ++i) {
        QVERIFY(Ends[i].Terminated());
        QCOMPARE(int(Ends[i].Universe()), int(1 + i % 3));
    }

    fForm->slIntensity->SetPosition(77);
    fWindow->ShowPage(FadersPage);
    fWindow->ShowPage(RGBPage);
    QVERIFY(fReceiver->Receive(1, 1200).empty());

    QTest::keyClick(fForm, Qt::Key_F6);
    QVERIFY(fForm->OutputRunning);
    const auto Frame = fReceiver->Receive(3, 500);
    QCOMPARE(Frame.size(), std::size_t(3));
    for (const TReceivedPacket& P : Frame) {
        QVERIFY(!P.Terminated());
        QCOMPARE(int(P.Slot(1)), 77);
    }
}

QTEST_MAIN(TKeyboardTest)
#include "tst_Keyboard.moc"
