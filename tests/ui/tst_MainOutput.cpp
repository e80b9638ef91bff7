// The output settings of the main window: range coupling, "Set", unicast and
// multicast, frame repeat and re-targeting of the endpoint. Sends packets:
// run inside scripts/isolated-net.

#include "Isolation.h"
#include "MainWindowFixture.h"
#include "SacnReceiver.h"
#include "app/MainForm.h"
#include "output/OutputState.h"
#include "output/UDPClient.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/ThreadTimer.h"
#include "ui/RangeCoupling.h"

#include <QApplication>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

enum TRangeEdit { StartUniverseEdit, EndUniverseEdit, StartChannelEdit, EndChannelEdit };

std::size_t CountArrivedBy(const std::vector<TReceivedPacket>& Packets, TClock::time_point Until) {
    return std::size_t(std::count_if(Packets.begin(), Packets.end(),
                                     [&](const TReceivedPacket& P) { return P.Arrival <= Until; }));
}

// Answers the message box the program shows, as the operator would.
class TBoxWatcher : public QObject {
public:
    explicit TBoxWatcher(std::function<void(QMessageBox*)> OnShow) : fOnShow(std::move(OnShow)) {
        qApp->installEventFilter(this);
    }
    ~TBoxWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show)
            if (auto* Box = qobject_cast<QMessageBox*>(Watched))
                fOnShow(Box);
        return false;
    }

private:
    std::function<void(QMessageBox*)> fOnShow;
};

} // namespace

class TMainOutputTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void RangeCoupling_data();
    void RangeCoupling();
    void TypingCouplesEachKeystroke();
    void LoadingSuppressesHandlers();
    void SetEnabling();
    void MulticastAndUnicastKeepOperatorsOctets();
    void FrameRepeat();
    void RetargetOnlyOnRealChange_data();
    void RetargetOnlyOnRealChange();
    void SetSendsToNewPort();
    void DestroyWhileRepeating();
    void FailedOpenIsReportedAndRetried();
    void StartCodeColour_data();
    void StartCodeColour();
    void PortAboveRangeRefused();

private:
    TSpinEdit* RangeEdit(TRangeEdit Which) const;
    void SendTo(uint16_t Port, int Host = 1) { fWindow->SendTo(Port, Host); }

    std::unique_ptr<TMainWindowFixture> fWindow;
    TfmMain* fForm = nullptr;
};

void TMainOutputTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TMainOutputTest::init() {
    fWindow = std::make_unique<TMainWindowFixture>();
    fForm = &fWindow->Form();
}

void TMainOutputTest::cleanup() {
    fForm = nullptr;
    fWindow.reset();
}

TSpinEdit* TMainOutputTest::RangeEdit(TRangeEdit Which) const {
    switch (Which) {
    case StartUniverseEdit:
        return fForm->edStartUniverse;
    case EndUniverseEdit:
        return fForm->edEndUniverse;
    case StartChannelEdit:
        return fForm->edStartChannel;
    case EndChannelEdit:
        return fForm->edEndChannel;
    }
    return nullptr;
}

// ---- range coupling --------------------------------------------------------------

void TMainOutputTest::RangeCoupling_data() {
    QTest::addColumn<int>("Edit");
    QTest::addColumn<bool>("Step"); // one arrow step up instead of a typed value
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<int>("Value");
    QTest::addColumn<int>("ExpectedStart");
    QTest::addColumn<int>("ExpectedEnd");

    QTest::newRow("1..1, end 20") << int(EndUniverseEdit) << false << 1 << 1 << 20 << 9 << 20;
    QTest::newRow("5..10, start 30")
        << int(StartUniverseEdit) << false << 5 << 10 << 30 << 30 << 30;
    QTest::newRow("1..12, start 3") << int(StartUniverseEdit) << false << 1 << 12 << 3 << 3 << 12;
    QTest::newRow("10..21, end stepped")
        << int(EndUniverseEdit) << true << 10 << 21 << 22 << 11 << 22;
    QTest::newRow("63990..63999, start 63999")
        << int(StartUniverseEdit) << false << 63990 << 63999 << 63999 << 63999 << 63999;
    QTest::newRow("1..12, start stepped")
        << int(StartUniverseEdit) << true << 1 << 12 << 2 << 2 << 12;
    QTest::newRow("20..25, end 3") << int(EndUniverseEdit) << false << 20 << 25 << 3 << 3 << 3;
    QTest::newRow("3..3, start 1") << int(StartUniverseEdit) << false << 3 << 3 << 1 << 1 << 3;
    QTest::newRow("channels 100..200, end 50")
        << int(EndChannelEdit) << false << 100 << 200 << 50 << 50 << 50;
    QTest::newRow("channels 10..20, start 300")
        << int(StartChannelEdit) << false << 10 << 20 << 300 << 300 << 300;
    QTest::newRow("channels 100..512, start 1")
        << int(StartChannelEdit) << false << 100 << 512 << 1 << 1 << 512;
    QTest::newRow("channels 1..2, end 512")
        << int(EndChannelEdit) << false << 1 << 2 << 512 << 1 << 512;
}

void TMainOutputTest::RangeCoupling() {
    QFETCH(int, Edit);
    QFETCH(bool, Step);
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(int, Value);
    QFETCH(int, ExpectedStart);
    QFETCH(int, ExpectedEnd);

    const bool Universes = Edit == StartUniverseEdit || Edit == EndUniverseEdit;
    const bool FromStart = Edit == StartUniverseEdit || Edit == StartChannelEdit;

    // The pure rule.
    const TRange Changed = FromStart ? TRange{Value, End} : TRange{Start, Value};
    const TRange Coupled =
        Universes ? (FromStart ? CoupleUniverseFromStart(Changed) : CoupleUniverseFromEnd(Changed))
                  : (FromStart ? CoupleChannelFromStart(Changed) : CoupleChannelFromEnd(Changed));
    QCOMPARE(Coupled, (TRange{ExpectedStart, ExpectedEnd}));

    // The handlers on the window.
    TSpinEdit* StartEdit = RangeEdit(Universes ? StartUniverseEdit : StartChannelEdit);
    TSpinEdit* EndEdit = RangeEdit(Universes ? EndUniverseEdit : EndChannelEdit);
    fForm->Loading = true;
    StartEdit->SetValue(Start);
    EndEdit->SetValue(End);
    fForm->Loading = false;
    QCOMPARE(StartEdit->Value(), Start);
    QCOMPARE(EndEdit->Value(), End);

    TSpinEdit* Changing = RangeEdit(TRangeEdit(Edit));
    if (Step)
        Changing->Editor()->stepUp();
    else
        Changing->SetValue(Value);
    QCOMPARE(Changing->Value(), Value);
    QCOMPARE(StartEdit->Value(), ExpectedStart);
    QCOMPARE(EndEdit->Value(), ExpectedEnd);
    // ... and the state follows the edits.
    if (Universes) {
        QCOMPARE(StartUniverse.load(), ExpectedStart);
        QCOMPARE(EndUniverse.load(), ExpectedEnd);
    } else {
        QCOMPARE(fForm->StartChannel, ExpectedStart);
        QCOMPARE(fForm->EndChannel, ExpectedEnd);
    }
}

void TMainOutputTest::TypingCouplesEachKeystroke() {
    fForm->edEndUniverse->SetValue(12);
    fForm->edStartUniverse->SetValue(1);
    QCOMPARE(EndUniverse.load(), 12);

    QSpinBox* Editor = fForm->edStartUniverse->Editor();
    Editor->setFocus();
    Editor->selectAll();
    QTest::keyClick(Editor, Qt::Key_3);
    QCOMPARE(fForm->edStartUniverse->Value(), 3);
    QCOMPARE(fForm->edEndUniverse->Value(), 12);
    QTest::keyClick(Editor, Qt::Key_0);
    QCOMPARE(fForm->edStartUniverse->Value(), 30);
    QCOMPARE(fForm->edEndUniverse->Value(), 30);
    QCOMPARE(StartUniverse.load(), 30);
    QCOMPARE(EndUniverse.load(), 30);
}

void TMainOutputTest::LoadingSuppressesHandlers() {
    const int32_t Delay = fForm->FrameRepeatDelay;
    const bool Multicast = UseMulticast;
    QVERIFY(Multicast);

    fForm->Loading = true;
    fForm->edEndUniverse->SetValue(40);
    fForm->edStartUniverse->SetValue(2);
    fForm->edStartChannel->SetValue(300);
    fForm->edEndChannel->SetValue(20);
    fForm->edFrameDelay->SetValue(Delay + 50);
    fForm->edStartCode->SetValue(7);
    fForm->edPriority->SetValue(3);
    fForm->gbDisplayFormat->SetItemIndex(dfHex);
    fForm->cbUnicast->SetChecked(true);
    fForm->Loading = false;

    // Nothing was coupled, nothing reached the state.
    QCOMPARE(fForm->edStartUniverse->Value(), 2);
    QCOMPARE(fForm->edEndUniverse->Value(), 40);
    QCOMPARE(fForm->edStartChannel->Value(), 300);
    QCOMPARE(fForm->edEndChannel->Value(), 20);
    QCOMPARE(StartUniverse.load(), 1);
    QCOMPARE(EndUniverse.load(), 1);
    QCOMPARE(fForm->StartChannel, 1);
    QCOMPARE(fForm->EndChannel, 512);
    QCOMPARE(fForm->FrameRepeatDelay.load(), Delay);
    QCOMPARE(fForm->SACNSender->StartCode(), uint8_t(0));
    QCOMPARE(fForm->SACNSender->Priority(), uint8_t(100));
    QCOMPARE(fForm->DisplayFormat, dfDecimal);
    QCOMPARE(UseMulticast.load(), Multicast);
    QVERIFY(!fForm->edIPDigit1->isEnabled()); // the unicast handler did not run

    // A range shown wider than 12 stays until the operator changes an end.
    fForm->edStartUniverse->SetValue(3);
    QCOMPARE(fForm->edEndUniverse->Value(), 14);
    QCOMPARE(EndUniverse.load(), 14);
}

// ---- the endpoint ----------------------------------------------------------------

void TMainOutputTest::SetEnabling() {
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    SendTo(Receiver.Port());
    QVERIFY(!fForm->edIPSet->isEnabled());
    QCOMPARE(UDPClient->Host(), std::string("127.0.0.1"));

    fForm->edIPDigit4->SetValue(2);
    QVERIFY(fForm->edIPSet->isEnabled());
    fForm->edIPDigit4->SetValue(1);
    QVERIFY(!fForm->edIPSet->isEnabled());

    // The port edit alone does not re-evaluate the button...
    fForm->edIPPort->SetValue(Receiver.Port() + 1);
    QVERIFY(!fForm->edIPSet->isEnabled());
    // ... the next digit change does, and the port keeps it enabled.
    fForm->edIPDigit4->SetValue(2);
    fForm->edIPDigit4->SetValue(1);
    QVERIFY(fForm->edIPSet->isEnabled());
    fForm->edIPPort->SetValue(Receiver.Port());
    QVERIFY(fForm->edIPSet->isEnabled());
    fForm->edIPDigit3->SetValue(0); // no change: no event
    fForm->edIPDigit3->SetValue(5);
    fForm->edIPDigit3->SetValue(0);
    QVERIFY(!fForm->edIPSet->isEnabled());
}

void TMainOutputTest::MulticastAndUnicastKeepOperatorsOctets() {
    TSacnReceiver Receiver;
    SendTo(Receiver.Port(), 7);
    QCOMPARE(fForm->IPHost, QStringLiteral("127.0.0.7"));
    QVERIFY(!UseMulticast);

    fForm->cbMulticast->SetChecked(true);
    QVERIFY(UseMulticast);
    for (TSpinEdit* Digit :
         {fForm->edIPDigit1, fForm->edIPDigit2, fForm->edIPDigit3, fForm->edIPDigit4})
        QVERIFY(!Digit->isEnabled());
    QCOMPARE(fForm->edIPDigit1->Text() + '.' + fForm->edIPDigit2->Text() + '.' +
                 fForm->edIPDigit3->Text() + '.' + fForm->edIPDigit4->Text(),
             QStringLiteral("239.255.0.1"));
    QCOMPARE(fForm->IPHost, QStringLiteral("127.0.0.7"));
    QCOMPARE(fForm->IPHostDigit4, 7);
    QVERIFY(!fForm->edIPSet->isEnabled()); // the shown group is not compared in multicast

    fForm->cbUnicast->SetChecked(true);
    QVERIFY(!UseMulticast);
    QCOMPARE(fForm->edIPDigit1->Value(), 127);
    QCOMPARE(fForm->edIPDigit4->Value(), 7);
    QVERIFY(fForm->edIPDigit4->isEnabled());
    QVERIFY(!fForm->edIPSet->isEnabled());
    QCOMPARE(UDPClient->Host(), std::string("127.0.0.7"));
    QCOMPARE(UDPClient->Port(), Receiver.Port());

    // The endpoint still reaches the operator's host.
    fForm->UpdateFrame();
    const auto Packet = Receiver.Next(2000);
    QVERIFY(Packet.has_value());
    QCOMPARE(Packet->Destination, std::string("127.0.0.7"));
}

// ---- frame repeat ----------------------------------------------------------------

void TMainOutputTest::FrameRepeat() {
    TSacnReceiver Receiver;
    SendTo(Receiver.Port());
    fForm->edFrameDelay->SetValue(2000);
    QCOMPARE(fForm->actActive->Caption(), QStringLiteral("Open"));
    Receiver.Drain(50);

    // "Open": no frame at once, the first one interval (the timer's first,
    // 30 ms) later, then every delay.
    const auto Opened = TClock::now();
    fForm->actActive->Execute();
    QVERIFY(fForm->FrameRepeatEnabled);
    QCOMPARE(fForm->actActive->Caption(), QStringLiteral("Close"));
    const auto First = Receiver.Next(2000);
    QVERIFY(First.has_value());
    QVERIFY(First->Arrival - Opened >= 30ms); // a lower bound only

    // A shorter delay: frames follow it. Counted, generously.
    const auto FastFrom = TClock::now();
    fForm->edFrameDelay->SetValue(50);
    const auto Fast = Receiver.Receive(1000, 600);
    const std::size_t FastCount = CountArrivedBy(Fast, FastFrom + 600ms);
    QVERIFY2(FastCount >= 4, qPrintable(QString::number(FastCount)));
    QVERIFY2(FastCount <= 600 / 50 + 2, qPrintable(QString::number(FastCount)));

    // A longer delay: the next frame waits for it, with no extra frame now.
    Receiver.Drain(0);
    const auto SlowFrom = TClock::now();
    fForm->edFrameDelay->SetValue(2000);
    const auto Slow = Receiver.Receive(1000, 600);
    QVERIFY2(CountArrivedBy(Slow, SlowFrom + 600ms) <= 1, qPrintable(QString::number(Slow.size())));

    // "Close": the repeat stops; a change of levels still sends.
    fForm->actActive->Execute();
    QVERIFY(!fForm->FrameRepeatEnabled);
    QCOMPARE(fForm->actActive->Caption(), QStringLiteral("Open"));
    QVERIFY(!fForm->FrameTimer->Enabled());
    fForm->edFrameDelay->SetValue(50);
    // Only the keep-alive, about once a second, where the repeat sent every 50 ms.
    Receiver.Drain(0);
    QVERIFY(Receiver.Receive(1000, 1200).size() <= 2);
    fForm->UpdateFrame();
    QVERIFY(Receiver.Next(2000).has_value());
}

void TMainOutputTest::RetargetOnlyOnRealChange_data() {
    QTest::addColumn<bool>("Multicast");
    QTest::addColumn<bool>("FrameAtOnce");
    // Unicast: the endpoint already points at the operator's host and port.
    QTest::newRow("unicast") << false << false;
    // Multicast: the endpoint was left at the group of the last universe,
    // which is not the operator's host, so a change re-targets it.
    QTest::newRow("multicast") << true << true;
}

// With frame repeat on, a re-target restarts the timer and sends one frame
// at once; a change that needs none sends nothing of its own.
void TMainOutputTest::RetargetOnlyOnRealChange() {
    QFETCH(bool, Multicast);
    QFETCH(bool, FrameAtOnce);

    TSacnReceiver Receiver;
    QVERIFY(Receiver.JoinGroup("239.255.0.1"));
    SendTo(Receiver.Port());
    if (Multicast)
        fForm->cbMulticast->SetChecked(true);
    fForm->edFrameDelay->SetValue(2000);
    fForm->actActive->Execute();
    const auto First = Receiver.Next(2000); // the first tick, 30 ms after "Open"
    QVERIFY(First.has_value());
    QCOMPARE(First->Destination, std::string(Multicast ? "239.255.0.1" : "127.0.0.1"));
    QVERIFY(!Receiver.Next(100).has_value());

    fForm->edStartCode->SetValue(9);
    const auto Next = Receiver.Next(500);
    QCOMPARE(Next.has_value(), FrameAtOnce);
    if (Next)
        QCOMPARE(Next->StartCode(), uint8_t(9));
    QVERIFY(fForm->FrameTimer->Enabled());
}

void TMainOutputTest::SetSendsToNewPort() {
    TSacnReceiver Old, New;
    SendTo(Old.Port());
    fForm->UpdateFrame();
    QVERIFY(Old.Next(2000).has_value());

    fForm->edIPPort->SetValue(New.Port());
    fForm->edIPDigit4->SetValue(2);
    fForm->edIPDigit4->SetValue(1); // "Set" is re-evaluated by the digits only
    QVERIFY(fForm->edIPSet->isEnabled());
    fForm->edIPSet->click();
    QCOMPARE(fForm->IPPort, int32_t(New.Port()));
    QCOMPARE(UDPClient->Port(), New.Port());
    QVERIFY(!fForm->edIPSet->isEnabled());

    fForm->UpdateFrame();
    QVERIFY(New.Next(2000).has_value());
    QVERIFY(!Old.Next(100).has_value());
}

// The window goes while the repeat timer ticks on its thread: the timer must
// be stopped before what its handler reads goes away (no hang, no race).
void TMainOutputTest::DestroyWhileRepeating() {
    TSacnReceiver Receiver;
    SendTo(Receiver.Port());
    fForm->edFrameDelay->SetValue(30);
    fForm->actActive->Execute();
    QCOMPARE(Receiver.Receive(3, 2000).size(), std::size_t(3));
    fWindow->DestroyForm();
    fForm = nullptr;
    Receiver.Drain(0);
    QVERIFY(!Receiver.Next(200).has_value());
}

// No socket can be opened while the process may hold no more descriptors:
// "Set" then tells the operator, the program goes on, and the next change of
// a setting tries again.
void TMainOutputTest::FailedOpenIsReportedAndRetried() {
    TSacnReceiver Old, New;
    SendTo(Old.Port());
    fForm->edIPPort->SetValue(New.Port());
    fForm->edIPDigit4->SetValue(2);
    fForm->edIPDigit4->SetValue(1);

    rlimit Saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &Saved), 0);
    rlimit None = Saved;
    None.rlim_cur = 0;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &None), 0);
    QString Shown;
    TBoxWatcher Watcher([&](QMessageBox* Box) {
        // Before the box's event loop polls with no descriptors allowed.
        setrlimit(RLIMIT_NOFILE, &Saved);
        Shown = Box->text();
        QMetaObject::invokeMethod(Box, &QMessageBox::accept, Qt::QueuedConnection);
    });
    fForm->edIPSet->click();
    setrlimit(RLIMIT_NOFILE, &Saved);
    QVERIFY2(Shown.contains(QStringLiteral("could not be opened")), qPrintable(Shown));
    QVERIFY(!UDPClient->Active());
    QVERIFY(fForm->edIPSet->isEnabled()); // the operator can try again

    fForm->edPriority->SetValue(50); // any change of a setting retries
    QVERIFY(UDPClient->Active());
    QCOMPARE(UDPClient->Port(), New.Port());
    fForm->UpdateFrame();
    const auto Packet = New.Next(2000);
    QVERIFY(Packet.has_value());
    QCOMPARE(Packet->Priority(), uint8_t(50));
}

// ---- the start code and the port ------------------------------------------------

void TMainOutputTest::StartCodeColour_data() {
    QTest::addColumn<int>("StartCode");
    QTest::addColumn<bool>("Yellow");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("255") << 255 << true;
    QTest::newRow("back to 0") << 0 << false;
}

void TMainOutputTest::StartCodeColour() {
    QFETCH(int, StartCode);
    QFETCH(bool, Yellow);
    QVERIFY(!fForm->edStartCode->EditColor().isValid());
    fForm->edStartCode->SetValue(StartCode == 0 ? 1 : 0);
    fForm->edStartCode->SetValue(StartCode);
    QCOMPARE(fForm->SACNSender->StartCode(), uint8_t(StartCode));
    if (Yellow)
        QCOMPARE(fForm->edStartCode->EditColor(), QColor(Qt::yellow));
    else
        QVERIFY(!fForm->edStartCode->EditColor().isValid());
}

void TMainOutputTest::PortAboveRangeRefused() {
    TSacnReceiver Receiver;
    SendTo(Receiver.Port());
    QSpinBox* Editor = fForm->edIPPort->Editor();
    Editor->setFocus();
    Editor->selectAll();
    QTest::keyClicks(Editor, QStringLiteral("70000"));
    QTest::keyClick(Editor, Qt::Key_Return);
    QVERIFY2(fForm->edIPPort->Value() <= 65535, qPrintable(Editor->text()));
    fForm->edIPPort->SetValue(70000);
    QCOMPARE(fForm->edIPPort->Value(), 65535);

    fForm->edIPDigit4->SetValue(2);
    fForm->edIPDigit4->SetValue(1);
    fForm->edIPSet->click();
    // Never the low 16 bits of 70000 (4464).
    QCOMPARE(fForm->IPPort, 65535);
    QCOMPARE(UDPClient->Port(), uint16_t(65535));
}

QTEST_MAIN(TMainOutputTest)
#include "tst_MainOutput.moc"
