// The output settings of the main window: range coupling, "Set", unicast and
// multicast, frame repeat and re-targeting of the endpoint. Sends packets:
// run inside scripts/isolated-net.

#include "Isolation.h"
#include "MainFormAccess.h"
#include "MainWindowFixture.h"
#include "SacnReceiver.h"
#include "output/OutputEngine.h"
#include "output/OutputRules.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "rules/RangeCoupling.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

enum TRangeEdit { StartUniverseEdit, EndUniverseEdit, StartChannelEdit, EndChannelEdit };

// How the operator finishes a typed number.
enum TFinish { NoFinish, EnterKey, FocusLoss, UpKey, PageDownKey, UpButton };

// The universes and the lit channels of the packets received.
struct TSeen {
    std::set<int> Universes;
    std::set<int> Lit;
};

TSeen Seen(const std::vector<TReceivedPacket>& Packets) {
    TSeen Result;
    for (const TReceivedPacket& P : Packets) {
        Result.Universes.insert(P.Universe());
        for (int n = 1; n <= 512; ++n)
            if (P.Slot(n) != 0)
                Result.Lit.insert(n);
    }
    return Result;
}

std::set<int> Span(int First, int Last) {
    std::set<int> Result;
    for (int n = First; n <= Last; ++n)
        Result.insert(n);
    return Result;
}

bool Within(const std::set<int>& Part, const std::set<int>& Whole) {
    return std::includes(Whole.begin(), Whole.end(), Part.begin(), Part.end());
}

QString Text(const std::set<int>& Numbers) {
    QStringList Parts;
    for (int n : Numbers)
        Parts << QString::number(n);
    return Parts.join(u',');
}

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
        // Only widgets' events: the window's notice wake-up is made on the
        // transmission thread and handed over by Qt, unseen by the race checker.
        if (Watched->isWidgetType() && Event->type() == QEvent::Show)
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
    void TypedRangeSendsOnlyWhatWasEntered_data();
    void TypedRangeSendsOnlyWhatWasEntered();
    void LoadingSuppressesHandlers();
    void SetEnabling();
    void NewPortAppliedInBothModes_data();
    void NewPortAppliedInBothModes();
    void MulticastAndUnicastKeepOperatorsOctets();
    void UnicastNeverGoesToAGroup_data();
    void UnicastNeverGoesToAGroup();
    void FrameRepeat();
    void RetargetOnlyOnRealChange_data();
    void RetargetOnlyOnRealChange();
    void SetSendsToNewPort();
    void DestroyWhileRepeating();
    void FailedOpenIsReportedAndRetried();
    void StartCodeColour_data();
    void StartCodeColour();
    void StartCodeAndPriorityGoOutAtOnce_data();
    void StartCodeAndPriorityGoOutAtOnce();
    void PortAboveRangeRefused();

private:
    TSpinEdit* RangeEdit(TRangeEdit Which) const;
    // Types into the edit (its text selected first unless it has the focus
    // already) and finishes the number the way the operator would.
    void TypeAndFinish(TSpinEdit* Edit, const QString& Typed, TFinish How);
    void Finish(TSpinEdit* Edit, TFinish How);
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

void TMainOutputTest::Finish(TSpinEdit* Edit, TFinish How) {
    QSpinBox* Editor = Edit->Editor();
    switch (How) {
    case NoFinish:
        break;
    case EnterKey:
        QTest::keyClick(Editor, Qt::Key_Return);
        break;
    case FocusLoss:
        // Tab moves the focus on, as the operator's Tab would.
        QTest::keyClick(Editor, Qt::Key_Tab);
        QVERIFY(!Editor->hasFocus());
        break;
    case UpKey:
        QTest::keyClick(Editor, Qt::Key_Up);
        break;
    case PageDownKey:
        QTest::keyClick(Editor, Qt::Key_PageDown);
        break;
    case UpButton: {
        QStyleOptionSpinBox Option;
        Option.initFrom(Editor);
        Option.subControls = QStyle::SC_SpinBoxUp;
        Option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect Up = Editor->style()->subControlRect(QStyle::CC_SpinBox, &Option,
                                                         QStyle::SC_SpinBoxUp, Editor);
        QVERIFY(!Up.isEmpty());
        QTest::mouseClick(Editor, Qt::LeftButton, {}, Up.center());
        break;
    }
    }
}

void TMainOutputTest::TypeAndFinish(TSpinEdit* Edit, const QString& Typed, TFinish How) {
    QSpinBox* Editor = Edit->Editor();
    if (!Editor->hasFocus()) {
        fForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fForm));
        Editor->setFocus();
        QTRY_VERIFY(Editor->hasFocus());
        Editor->selectAll();
    }
    QTest::keyClicks(Editor, Typed);
    Finish(Edit, How);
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
    TMainFormAccess::SetLoading(*fForm, true);
    StartEdit->SetValue(Start);
    EndEdit->SetValue(End);
    TMainFormAccess::SetLoading(*fForm, false);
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
        QCOMPARE(fForm->StartUniverse, ExpectedStart);
        QCOMPARE(fForm->EndUniverse, ExpectedEnd);
    } else {
        QCOMPARE(fForm->StartChannel, ExpectedStart);
        QCOMPARE(fForm->EndChannel, ExpectedEnd);
    }
}

void TMainOutputTest::TypedRangeSendsOnlyWhatWasEntered_data() {
    QTest::addColumn<int>("Edit");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("End");
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<int>("Finish");
    QTest::addColumn<int>("ExpectedStart");
    QTest::addColumn<int>("ExpectedEnd");

    // On the way to 30 the text reads 3: coupled at once it would make 3..3.
    QTest::newRow("universes 20..25, end 30, enter")
        << int(EndUniverseEdit) << 20 << 25 << "30" << int(EnterKey) << 20 << 30;
    QTest::newRow("universes 1..12, start 30, focus loss")
        << int(StartUniverseEdit) << 1 << 12 << "30" << int(FocusLoss) << 30 << 30;
    QTest::newRow("universes 100..105, start 12, up key")
        << int(StartUniverseEdit) << 100 << 105 << "12" << int(UpKey) << 13 << 24;
    QTest::newRow("universes 40..45, end 400, page down")
        << int(EndUniverseEdit) << 40 << 45 << "400" << int(PageDownKey) << 289 << 300;
    QTest::newRow("channels 100..200, start 50, enter")
        << int(StartChannelEdit) << 100 << 200 << "50" << int(EnterKey) << 50 << 200;
    QTest::newRow("channels 10..20, end 300, focus loss")
        << int(EndChannelEdit) << 10 << 20 << "300" << int(FocusLoss) << 10 << 300;
    QTest::newRow("channels 100..200, end 150, up button")
        << int(EndChannelEdit) << 100 << 200 << "150" << int(UpButton) << 100 << 151;
    QTest::newRow("channels 5..9, end 600 clamped on enter")
        << int(EndChannelEdit) << 5 << 9 << "600" << int(EnterKey) << 5 << 512;
}

// While the operator types, the range on the wire and in the state stays the
// one last entered; the finished number alone is coupled and sent. A level
// change after each keystroke puts the range then in force on the wire.
void TMainOutputTest::TypedRangeSendsOnlyWhatWasEntered() {
    QFETCH(int, Edit);
    QFETCH(int, Start);
    QFETCH(int, End);
    QFETCH(QString, Typed);
    QFETCH(int, Finish);
    QFETCH(int, ExpectedStart);
    QFETCH(int, ExpectedEnd);

    TSacnReceiver Receiver;
    SendTo(Receiver.Port());
    const bool Universes = Edit == StartUniverseEdit || Edit == EndUniverseEdit;
    TSpinEdit* StartEdit = RangeEdit(Universes ? StartUniverseEdit : StartChannelEdit);
    TSpinEdit* EndEdit = RangeEdit(Universes ? EndUniverseEdit : EndChannelEdit);
    TMainFormAccess::SetLoading(*fForm, true);
    StartEdit->SetValue(Start);
    EndEdit->SetValue(End);
    TMainFormAccess::SetLoading(*fForm, false);
    fForm->ApplySettings();
    const auto UniverseRange = [this] { return TRange{fForm->StartUniverse, fForm->EndUniverse}; };
    const auto ChannelRange = [this] { return TRange{fForm->StartChannel, fForm->EndChannel}; };
    const TRange Universe0 = UniverseRange();
    const TRange Channel0 = ChannelRange();
    QCOMPARE(Universes ? Universe0 : Channel0, (TRange{Start, End}));
    const auto Width = [](const TRange& R) { return std::size_t(R.End - R.Start + 1); };
    Receiver.Drain(50);

    int Level = 10;
    const auto SendLevels = [&](std::size_t Packets) {
        fForm->slIntensity->SetPosition(++Level);
        return Receiver.Receive(Packets, 2000);
    };
    std::vector<TReceivedPacket> WhileTyping;
    for (const QChar Key : Typed) {
        TypeAndFinish(RangeEdit(TRangeEdit(Edit)), QString(Key), NoFinish);
        QCOMPARE(UniverseRange(), Universe0);
        QCOMPARE(ChannelRange(), Channel0);
        QCOMPARE(StartEdit->Value(), Start);
        QCOMPARE(EndEdit->Value(), End);
        const auto Packets = SendLevels(Width(Universe0));
        WhileTyping.insert(WhileTyping.end(), Packets.begin(), Packets.end());
    }
    QVERIFY(!WhileTyping.empty());
    const TSeen Typing = Seen(WhileTyping);
    QVERIFY2(Typing.Universes == Span(Universe0.Start, Universe0.End),
             qPrintable(Text(Typing.Universes)));
    QVERIFY2(Typing.Lit == Span(Channel0.Start, Channel0.End), qPrintable(Text(Typing.Lit)));

    this->Finish(RangeEdit(TRangeEdit(Edit)), TFinish(Finish));
    const TRange After{ExpectedStart, ExpectedEnd};
    QCOMPARE(StartEdit->Value(), ExpectedStart);
    QCOMPARE(EndEdit->Value(), ExpectedEnd);
    QCOMPARE(Universes ? UniverseRange() : ChannelRange(), After);

    const TRange Universe1 = Universes ? After : Universe0;
    const TRange Channel1 = Universes ? Channel0 : After;
    Receiver.Drain(50);
    const TSeen Finished = Seen(SendLevels(Width(Universe1)));
    QVERIFY2(Finished.Universes == Span(Universe1.Start, Universe1.End),
             qPrintable(Text(Finished.Universes)));
    // The channels lit before stay lit; none outside the two ranges ever is.
    std::set<int> Allowed = Span(Channel0.Start, Channel0.End);
    Allowed.merge(Span(Channel1.Start, Channel1.End));
    QVERIFY2(Within(Span(Channel1.Start, Channel1.End), Finished.Lit),
             qPrintable(Text(Finished.Lit)));
    QVERIFY2(Within(Finished.Lit, Allowed), qPrintable(Text(Finished.Lit)));
    QVERIFY2(Within(Seen(Receiver.Drain(50)).Universes, Span(Universe1.Start, Universe1.End)),
             "a stray frame");
}

void TMainOutputTest::LoadingSuppressesHandlers() {
    const int32_t Delay = fForm->FrameRepeatDelay;
    const bool Multicast = fForm->UseMulticast;
    QVERIFY(Multicast);

    TMainFormAccess::SetLoading(*fForm, true);
    fForm->edEndUniverse->SetValue(40);
    fForm->edStartUniverse->SetValue(2);
    fForm->edStartChannel->SetValue(300);
    fForm->edEndChannel->SetValue(20);
    fForm->edFrameDelay->SetValue(Delay + 50);
    fForm->edStartCode->SetValue(7);
    fForm->edPriority->SetValue(3);
    fForm->gbDisplayFormat->SetItemIndex(dfHex);
    fForm->cbUnicast->SetSelected(true);
    TMainFormAccess::SetLoading(*fForm, false);

    // Nothing was coupled, nothing reached the state.
    QCOMPARE(fForm->edStartUniverse->Value(), 2);
    QCOMPARE(fForm->edEndUniverse->Value(), 40);
    QCOMPARE(fForm->edStartChannel->Value(), 300);
    QCOMPARE(fForm->edEndChannel->Value(), 20);
    QCOMPARE(fForm->StartUniverse, 1);
    QCOMPARE(fForm->EndUniverse, 1);
    QCOMPARE(fForm->StartChannel, 1);
    QCOMPARE(fForm->EndChannel, 512);
    QCOMPARE(fForm->FrameRepeatDelay, Delay);
    QCOMPARE(fForm->Engine->StartCode(), uint8_t(0));
    QCOMPARE(fForm->Engine->Priority(), uint8_t(100));
    QCOMPARE(fForm->DisplayFormat, dfDecimal);
    QCOMPARE(fForm->UseMulticast, Multicast);
    QVERIFY(!fForm->edIPDigit1->isEnabled()); // the unicast handler did not run

    // A range shown wider than 12 stays until the operator changes an end.
    fForm->edStartUniverse->SetValue(3);
    QCOMPARE(fForm->edEndUniverse->Value(), 14);
    QCOMPARE(fForm->EndUniverse, 14);
}

// ---- the endpoint ----------------------------------------------------------------

void TMainOutputTest::SetEnabling() {
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    SendTo(Receiver.Port());
    QVERIFY(!fForm->edIPSet->isEnabled());
    QCOMPARE(fForm->Engine->Endpoint().Host, std::string("127.0.0.1"));

    fForm->edIPDigit4->SetValue(2);
    QVERIFY(fForm->edIPSet->isEnabled());
    fForm->edIPDigit4->SetValue(1);
    QVERIFY(!fForm->edIPSet->isEnabled());

    // The port edit alone re-evaluates the button, and a new port keeps it
    // enabled while the digits go back to the endpoint's address.
    fForm->edIPPort->SetValue(Receiver.Port() + 1);
    QVERIFY(fForm->edIPSet->isEnabled());
    fForm->edIPDigit3->SetValue(5);
    fForm->edIPDigit3->SetValue(0);
    QVERIFY(fForm->edIPSet->isEnabled());
    fForm->edIPPort->SetValue(Receiver.Port());
    QVERIFY(!fForm->edIPSet->isEnabled());
}

void TMainOutputTest::NewPortAppliedInBothModes_data() {
    QTest::addColumn<bool>("Multicast");
    QTest::addColumn<QString>("Typed"); // empty: the port is stepped with the up key
    QTest::newRow("unicast, typed") << false << "typed";
    QTest::newRow("multicast, typed") << true << "typed";
    QTest::newRow("multicast, up key") << true << "";
}

// A new port typed into the edit enables "Set" in either mode; "Set" applies
// it (and, in multicast, keeps the operator's unicast octets), the next frame
// goes to it, and it is what the settings keep.
void TMainOutputTest::NewPortAppliedInBothModes() {
    QFETCH(bool, Multicast);
    QFETCH(QString, Typed);

    TSacnReceiver Old, New;
    QVERIFY(New.JoinGroup("239.255.0.1"));
    QVERIFY(Old.JoinGroup("239.255.0.1"));
    const uint16_t OldPort = Typed.isEmpty() ? uint16_t(New.Port() - 10) : Old.Port();
    SendTo(OldPort, 7);
    if (Multicast)
        fForm->cbMulticast->SetSelected(true);
    QCOMPARE(fForm->UseMulticast, Multicast);
    QVERIFY(!fForm->edIPSet->isEnabled());

    // Changing the port back and forth follows the endpoint's port.
    fForm->edIPPort->SetValue(OldPort + 1);
    fForm->edIPPort->SetValue(OldPort);
    QVERIFY(!fForm->edIPSet->isEnabled());
    if (Typed.isEmpty())
        TypeAndFinish(fForm->edIPPort, QString(), UpKey);
    else
        // Leaving the edit; Enter would press "Set" itself.
        TypeAndFinish(fForm->edIPPort, QString::number(New.Port()), FocusLoss);
    QCOMPARE(fForm->edIPPort->Value(), int(New.Port()));
    QVERIFY(fForm->edIPSet->isEnabled());
    QCOMPARE(fForm->Engine->Endpoint().Port, OldPort); // nothing applied before "Set"

    fForm->edIPSet->click();
    QCOMPARE(fForm->IPPort, int32_t(New.Port()));
    QCOMPARE(fForm->Engine->Endpoint().Port, New.Port());
    QVERIFY(!fForm->edIPSet->isEnabled());
    QCOMPARE(fForm->IPHost, QStringLiteral("127.0.0.7"));
    QCOMPARE(fForm->IPHostDigits[3], 7);

    Old.Drain(50);
    fForm->UpdateFrame();
    const auto Packet = New.Next(2000);
    QVERIFY(Packet.has_value());
    QCOMPARE(Packet->Destination, std::string(Multicast ? "239.255.0.1" : "127.0.0.7"));
    if (!Typed.isEmpty())
        QVERIFY(!Old.Next(100).has_value());

    // Back in unicast, the operator's address and the new port.
    if (Multicast) {
        fForm->cbUnicast->SetSelected(true);
        QCOMPARE(fForm->edIPDigit4->Value(), 7);
        New.Drain(50);
        fForm->UpdateFrame();
        const auto Unicast = New.Next(2000);
        QVERIFY(Unicast.has_value());
        QCOMPARE(Unicast->Destination, std::string("127.0.0.7"));
    }
}

void TMainOutputTest::MulticastAndUnicastKeepOperatorsOctets() {
    TSacnReceiver Receiver;
    SendTo(Receiver.Port(), 7);
    QCOMPARE(fForm->IPHost, QStringLiteral("127.0.0.7"));
    QVERIFY(!fForm->UseMulticast);

    fForm->cbMulticast->SetSelected(true);
    QVERIFY(fForm->UseMulticast);
    for (TSpinEdit* Digit :
         {fForm->edIPDigit1, fForm->edIPDigit2, fForm->edIPDigit3, fForm->edIPDigit4})
        QVERIFY(!Digit->isEnabled());
    QCOMPARE(fForm->edIPDigit1->Text() + '.' + fForm->edIPDigit2->Text() + '.' +
                 fForm->edIPDigit3->Text() + '.' + fForm->edIPDigit4->Text(),
             QStringLiteral("239.255.0.1"));
    QCOMPARE(fForm->IPHost, QStringLiteral("127.0.0.7"));
    QCOMPARE(fForm->IPHostDigits[3], 7);
    QVERIFY(!fForm->edIPSet->isEnabled()); // the shown group is not compared in multicast

    fForm->cbUnicast->SetSelected(true);
    QVERIFY(!fForm->UseMulticast);
    QCOMPARE(fForm->edIPDigit1->Value(), 127);
    QCOMPARE(fForm->edIPDigit4->Value(), 7);
    QVERIFY(fForm->edIPDigit4->isEnabled());
    QVERIFY(!fForm->edIPSet->isEnabled());
    QCOMPARE(fForm->Engine->Endpoint().Host, std::string("127.0.0.7"));
    QCOMPARE(fForm->Engine->Endpoint().Port, Receiver.Port());

    // The endpoint still reaches the operator's host.
    fForm->UpdateFrame();
    const auto Packet = Receiver.Next(2000);
    QVERIFY(Packet.has_value());
    QCOMPARE(Packet->Destination, std::string("127.0.0.7"));
}

void TMainOutputTest::UnicastNeverGoesToAGroup_data() {
    QTest::addColumn<bool>("FirstRunOctets"); // else the operator's 127.0.0.1
    QTest::newRow("operator's host") << false;
    QTest::newRow("first-run octets") << true;
}

// Universes 1..3 go each to its own group in multicast. Choosing "Unicast"
// aims every packet at the operator's host at once, never at the group of the
// last multicast frame; a multicast address there is told on the sequence
// label (the transmission thread sends nothing by unicast to it).
void TMainOutputTest::UnicastNeverGoesToAGroup() {
    QFETCH(bool, FirstRunOctets);

    TSacnReceiver Receiver;
    for (int U = 1; U <= 3; ++U)
        QVERIFY(Receiver.JoinGroup(MulticastHost(U)));
    if (FirstRunOctets) {
        QCOMPARE(fForm->IPHost, QStringLiteral("239.255.0.1"));
        fForm->edIPPort->SetValue(Receiver.Port());
        fForm->edIPSet->click(); // the port, in multicast
    } else {
        SendTo(Receiver.Port());
        fForm->cbMulticast->SetSelected(true);
    }
    fForm->edEndUniverse->SetValue(3);
    QVERIFY(fForm->UseMulticast);

    // Every packet goes to its universe's group, or by unicast to 127.0.0.1.
    const auto CheckDestinations = [](const std::vector<TReceivedPacket>& Packets,
                                      const std::string& Unicast) {
        QCOMPARE(Packets.size(), std::size_t(3));
        std::set<int> Universes;
        for (const TReceivedPacket& P : Packets) {
            Universes.insert(P.Universe());
            QCOMPARE(P.Destination, Unicast.empty() ? MulticastHost(P.Universe()) : Unicast);
        }
        QCOMPARE(Universes, Span(1, 3));
    };
    Receiver.Drain(50);
    fForm->UpdateFrame();
    CheckDestinations(Receiver.Receive(3, 2000), std::string());
    QCOMPARE(fForm->Engine->Endpoint().Host, std::string("239.255.0.3"));

    const QString SeqText = fForm->laSeqNo->text();
    fForm->cbUnicast->SetSelected(true);
    QCOMPARE(fForm->Engine->Endpoint().Host, fForm->IPHost.toStdString());
    if (FirstRunOctets) {
        QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Unicast IP needed"));
        QVERIFY(fForm->laSeqNo->toolTip().contains(QStringLiteral("multicast group")));
        // Any change of a setting keeps saying so.
        fForm->edFrameDelay->SetValue(500);
        QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Unicast IP needed"));
        // A unicast address applied with "Set" ends it.
        fForm->edIPDigit1->SetValue(127);
        fForm->edIPDigit2->SetValue(0);
        fForm->edIPDigit3->SetValue(0);
        fForm->edIPDigit4->SetValue(1);
        fForm->edIPSet->click();
        QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Seq #"));
        QVERIFY(fForm->laSeqNo->toolTip().isEmpty());
        QCOMPARE(fForm->Engine->Endpoint().Host, std::string("127.0.0.1"));
    } else {
        QCOMPARE(fForm->laSeqNo->text(), SeqText);
    }
    Receiver.Drain(50);
    fForm->UpdateFrame();
    CheckDestinations(Receiver.Receive(3, 2000), "127.0.0.1");
    QTRY_VERIFY(fForm->laSeqNo->text().startsWith(QStringLiteral("Seq #: ")));

    // And back: each universe to its own group again.
    fForm->cbMulticast->SetSelected(true);
    Receiver.Drain(50);
    fForm->UpdateFrame();
    CheckDestinations(Receiver.Receive(3, 2000), std::string());

    // The first-run octets again by unicast: told, and ended by choosing multicast.
    if (FirstRunOctets) {
        fForm->cbUnicast->SetSelected(true);
        fForm->edIPDigit1->SetValue(239);
        fForm->edIPDigit2->SetValue(255);
        fForm->edIPDigit3->SetValue(0);
        fForm->edIPDigit4->SetValue(1);
        fForm->edIPSet->click();
        QCOMPARE(fForm->IPHost, QStringLiteral("239.255.0.1"));
        QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Unicast IP needed"));
        fForm->cbMulticast->SetSelected(true);
        QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Seq #"));
    }
}

// ---- frame repeat ----------------------------------------------------------------

void TMainOutputTest::FrameRepeat() {
    TSacnReceiver Receiver;
    SendTo(Receiver.Port());
    fForm->edFrameDelay->SetValue(2000);
    QCOMPARE(fForm->actActive->Caption(), QStringLiteral("Open"));
    Receiver.Drain(50);

    // "Open": a frame at once, then every delay (the next one 2 s later).
    const auto Opened = TClock::now();
    fForm->actActive->Execute();
    QVERIFY(fForm->FrameRepeatEnabled);
    QCOMPARE(fForm->actActive->Caption(), QStringLiteral("Close"));
    const auto First = Receiver.Next(2000);
    QVERIFY(First.has_value());
    QVERIFY(First->Arrival - Opened < 500ms);
    QVERIFY(!Receiver.Next(1000).has_value());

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
    QVERIFY(!fForm->Engine->FrameRepeating());
    fForm->edFrameDelay->SetValue(50);
    // Only the keep-alive, about once a second, where the repeat sent every 50 ms.
    Receiver.Drain(0);
    QVERIFY(Receiver.Receive(1000, 1200).size() <= 2);
    fForm->UpdateFrame();
    QVERIFY(Receiver.Next(2000).has_value());
}

void TMainOutputTest::RetargetOnlyOnRealChange_data() {
    QTest::addColumn<bool>("Multicast");
    // Unicast: the endpoint already points at the operator's host and port.
    QTest::newRow("unicast") << false;
    // Multicast: the endpoint's host is the group of the last universe sent,
    // which is no reason to open it anew.
    QTest::newRow("multicast") << true;
}

// With frame repeat on, a change that needs no new endpoint keeps the
// repeat's phase and sends nothing of its own (a re-target would restart the
// timer and send a frame at once).
void TMainOutputTest::RetargetOnlyOnRealChange() {
    QFETCH(bool, Multicast);

    TSacnReceiver Receiver;
    QVERIFY(Receiver.JoinGroup("239.255.0.1"));
    SendTo(Receiver.Port());
    if (Multicast)
        fForm->cbMulticast->SetSelected(true);
    fForm->edFrameDelay->SetValue(2000);
    // A new destination starts with a frame and its repeats: let them pass.
    Receiver.Drain(150);
    fForm->actActive->Execute();
    const auto First = Receiver.Next(2000); // "Open" sends at once
    QVERIFY(First.has_value());
    QCOMPARE(First->Destination, std::string(Multicast ? "239.255.0.1" : "127.0.0.1"));
    QVERIFY(!Receiver.Next(100).has_value());

    const uint16_t SourcePort = First->SourcePort;
    fForm->edFrameDelay->SetValue(1990);
    QVERIFY(!Receiver.Next(500).has_value());
    QVERIFY(fForm->Engine->FrameRepeating());
    // The same socket carries on.
    fForm->UpdateFrame();
    const auto Next = Receiver.Next(2000);
    QVERIFY(Next.has_value());
    QCOMPARE(Next->SourcePort, SourcePort);
}

void TMainOutputTest::SetSendsToNewPort() {
    TSacnReceiver Old, New;
    SendTo(Old.Port());
    fForm->UpdateFrame();
    QVERIFY(Old.Next(2000).has_value());

    fForm->edIPPort->SetValue(New.Port());
    QVERIFY(fForm->edIPSet->isEnabled());
    fForm->edIPSet->click();
    QCOMPARE(fForm->IPPort, int32_t(New.Port()));
    QCOMPARE(fForm->Engine->Endpoint().Port, New.Port());
    QVERIFY(!fForm->edIPSet->isEnabled());

    fForm->UpdateFrame();
    QVERIFY(New.Next(2000).has_value());
    // The stream at the old port ended: its last packets are the three
    // terminations, and nothing follows them.
    const std::vector<TReceivedPacket> Rest = Old.Drain(300);
    QVERIFY(Rest.size() >= std::size_t(TOutputEngine::TerminationPackets));
    for (std::size_t i = Rest.size() - TOutputEngine::TerminationPackets; i < Rest.size(); ++i)
        QVERIFY(Rest[i].Terminated());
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
    QVERIFY(!fForm->Engine->Endpoint().Active);
    QVERIFY(fForm->edIPSet->isEnabled()); // the operator can try again

    fForm->edPriority->SetValue(50); // any change of a setting retries
    QVERIFY(fForm->Engine->Endpoint().Active);
    QCOMPARE(fForm->Engine->Endpoint().Port, New.Port());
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
    QCOMPARE(fForm->Engine->StartCode(), uint8_t(StartCode));
    if (Yellow)
        QCOMPARE(fForm->edStartCode->EditColor(), QColor(Qt::yellow));
    else
        QVERIFY(!fForm->edStartCode->EditColor().isValid());
}

void TMainOutputTest::StartCodeAndPriorityGoOutAtOnce_data() {
    QTest::addColumn<bool>("Multicast");
    QTest::addColumn<bool>("Priority"); // else the start code
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<int>("Finish");
    QTest::addColumn<int>("Expected"); // -1: nothing new, no frame

    // The start code starts at 0, the priority at 100.
    QTest::newRow("start code typed, unicast") << false << false << "12" << int(EnterKey) << 12;
    QTest::newRow("start code typed, multicast") << true << false << "221" << int(FocusLoss) << 221;
    QTest::newRow("start code stepped") << false << false << "" << int(UpKey) << 1;
    QTest::newRow("start code unchanged") << false << false << "0" << int(EnterKey) << -1;
    QTest::newRow("priority stepped, unicast") << false << true << "" << int(UpKey) << 101;
    QTest::newRow("priority paged, multicast") << true << true << "" << int(PageDownKey) << 90;
}

// With frame repeat off, a new start code or priority sends a frame at once,
// carrying it; the digits on the way to a typed start code send nothing.
void TMainOutputTest::StartCodeAndPriorityGoOutAtOnce() {
    QFETCH(bool, Multicast);
    QFETCH(bool, Priority);
    QFETCH(QString, Typed);
    QFETCH(int, Finish);
    QFETCH(int, Expected);

    TSacnReceiver Receiver;
    QVERIFY(Receiver.JoinGroup("239.255.0.1"));
    SendTo(Receiver.Port());
    if (Multicast)
        fForm->cbMulticast->SetSelected(true);
    QVERIFY(!fForm->FrameRepeatEnabled);
    QCOMPARE(fForm->Engine->StartCode(), uint8_t(0));
    QCOMPARE(fForm->Engine->Priority(), uint8_t(100));
    Receiver.Drain(50);

    TSpinEdit* Edit = Priority ? fForm->edPriority : fForm->edStartCode;
    TypeAndFinish(Edit, Typed, NoFinish);
    // Nothing new while typing; a repeat of the frame before may still come.
    while (const auto Packet = Receiver.Next(150)) {
        QCOMPARE(int(Packet->StartCode()), 0);
        QCOMPARE(int(Packet->Priority()), 100);
    }
    this->Finish(Edit, TFinish(Finish));
    if (Expected < 0) {
        // At most a keep-alive: a new frame would come with its repeats.
        int Packets = 0;
        while (const auto Packet = Receiver.Next(300)) {
            QCOMPARE(int(Packet->StartCode()), 0);
            QCOMPARE(int(Packet->Priority()), 100);
            ++Packets;
        }
        QVERIFY2(Packets <= 1, qPrintable(QString::number(Packets)));
        return;
    }
    const auto Packet = Receiver.Next(1000);
    QVERIFY(Packet.has_value());
    QCOMPARE(Packet->Destination, std::string(Multicast ? "239.255.0.1" : "127.0.0.1"));
    QCOMPARE(int(Priority ? Packet->Priority() : Packet->StartCode()), Expected);
    QCOMPARE(int(Priority ? Packet->StartCode() : Packet->Priority()), Priority ? 0 : 100);
    // Then only the repeats that keep the stream alive, carrying the same.
    while (const auto Repeat = Receiver.Next(200)) {
        QCOMPARE(int(Repeat->StartCode()), int(Packet->StartCode()));
        QCOMPARE(int(Repeat->Priority()), int(Packet->Priority()));
    }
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
    QCOMPARE(fForm->Engine->Endpoint().Port, uint16_t(65535));
}

QTEST_MAIN(TMainOutputTest)
#include "tst_MainOutput.moc"
