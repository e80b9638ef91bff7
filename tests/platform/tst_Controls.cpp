// Status bar markup, actions and their buttons, the choice controls, the
// busy label, icons and the version record.

#include "platform/Actions.h"
#include "platform/BackdropLabel.h"
#include "platform/Choices.h"
#include "platform/Icons.h"
#include "platform/StatusBar.h"
#include "platform/VersionInfo.h"

#include "PaintCounter.h"

#include <QGroupBox>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <memory>

// Each test builds its controls on the stack and reads back both their signals and their widget
// state.
class TControlsTest : public QObject {
    Q_OBJECT
private slots:
    void StatusBarPanels_data();
    void StatusBarPanels();
    void ActionExecute_data();
    void ActionExecute();
    void BoundButtons_data();
    void BoundButtons();
    void UnboundButton();
    void RadioGroup();
    void RadioPair();
    void DropDownList();
    void BackdropLabelLooksPlain_data();
    void BackdropLabelLooksPlain();
    void BackdropLabelRepaintsAlone();
    void IconsNeverNull();
    void VersionRecord();
};

void TControlsTest::StatusBarPanels_data() {
    QTest::addColumn<QString>("Before");
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Shown");
    QTest::addColumn<bool>("Yellow");

    // Shared by the rows that use the yellow prefix.
    const QString Code = QStringLiteral("Start Code 204 Dec");
    // The rows cover a plain text, a yellow one with the prefix stripped, a plain text after a
    // yellow one, the prefix not at the start, and the prefix with nothing after it.
    QTest::newRow("plain") << QString() << "Channel 19"
                           << "Channel 19" << false;
    QTest::newRow("yellow") << QString() << YellowPanelPrefix + Code << Code << true;
    QTest::newRow("yellow then plain") << YellowPanelPrefix + Code << "Start Code 0 Dec"
                                       << "Start Code 0 Dec" << false;
    QTest::newRow("prefix not at start")
        << QString() << "x" + YellowPanelPrefix << "x" + YellowPanelPrefix << false;
    QTest::newRow("prefix only") << QString() << YellowPanelPrefix << QString() << true;
}

void TControlsTest::StatusBarPanels() {
    QFETCH(QString, Before);
    QFETCH(QString, Text);
    QFETCH(QString, Shown);
    QFETCH(bool, Yellow);

    // Three panels of widths 105, 80 and 60.
    TStatusBar Bar(nullptr, QStringLiteral("StatusBar"), {105, 80, 60});
    QCOMPARE(Bar.PanelCount(), 3);
    Bar.SetPanelText(0, Before);
    // Before is set first, so a highlight it left must be cleared by the next text.
    Bar.SetPanelText(0, Text);
    // Setting panel 1 checks that the highlight stays with panel 0.
    Bar.SetPanelText(1, QStringLiteral("other"));

    // PanelText returns the text as set, prefix included; PanelShownText returns it without the
    // prefix.
    QCOMPARE(Bar.PanelText(0), Text);
    QCOMPARE(Bar.PanelShownText(0), Shown);
    QCOMPARE(Bar.PanelHighlighted(0), Yellow);
    QVERIFY(!Bar.PanelHighlighted(1));
    QCOMPARE(Bar.PanelWidth(0), 105);
}

void TControlsTest::ActionExecute_data() {
    QTest::addColumn<bool>("AutoCheck");
    QTest::addColumn<bool>("Enabled");
    QTest::addColumn<QList<bool>>("Seen"); // Checked() inside each handler run

    // With AutoCheck, Checked flips before each handler runs: on, off, on. Without it Checked
    // stays off, and a disabled action runs no handler.
    QTest::newRow("toggling") << true << true << QList<bool>{true, false, true};
    QTest::newRow("plain") << false << true << QList<bool>{false, false, false};
    QTest::newRow("disabled") << true << false << QList<bool>{};
}

void TControlsTest::ActionExecute() {
    QFETCH(bool, AutoCheck);
    QFETCH(bool, Enabled);
    QFETCH(QList<bool>, Seen);

    TAction Action(nullptr, QStringLiteral("actTest"), QStringLiteral("Open"), QIcon(), AutoCheck);
    Action.SetEnabled(Enabled);
    QList<bool> Checked;
    // Records Checked as the handler sees it, and the sender must be the action itself.
    QObject::connect(&Action, &TAction::OnExecute, &Action, [&](QObject* Sender) {
        QCOMPARE(Sender, &Action);
        Checked.append(Action.Checked());
    });
    for (int i = 0; i < 3; ++i)
        Action.Execute();
    QCOMPARE(Checked, Seen);
    // The final state is the last value a handler saw, or unchecked when no handler ran.
    QCOMPARE(Action.Checked(), Seen.isEmpty() ? false : Seen.last());
}

void TControlsTest::BoundButtons_data() {
    QTest::addColumn<bool>("Tool");
    QTest::newRow("tool button") << true;
    QTest::newRow("push button") << false;
}

void TControlsTest::BoundButtons() {
    QFETCH(bool, Tool);

    QWidget Parent;
    TAction Action(&Parent, QStringLiteral("actActive"), QStringLiteral("Open"),
                   RoleIcon(TIconRole::Open), true);
    // Both button kinds are bound to the same kind of action and must behave alike.
    QAbstractButton* Button = nullptr;
    if (Tool)
        Button = new TToolButton(&Parent, QStringLiteral("btFrameRepeat"), &Action);
    else
        Button = new TButton(&Parent, QStringLiteral("btChaseStart"), &Action);
    int Runs = 0;
    QObject::connect(&Action, &TAction::OnExecute, &Action, [&](QObject*) { ++Runs; });

    // Caption and icon come from the action.
    QCOMPARE(Button->text(), QStringLiteral("Open"));
    QVERIFY(!Button->icon().isNull());

    QTest::mouseClick(Button, Qt::LeftButton);
    QCOMPARE(Runs, 1);
    // The click runs the action once and checks the action, while the button itself stays
    // uncheckable and not down.
    QVERIFY(Action.Checked());
    QVERIFY(!Button->isCheckable());
    QVERIFY(!Button->isChecked());
    QVERIFY(!Button->isDown());

    Action.SetCaption(QStringLiteral("Close"));
    // A caption change on the action reaches the button.
    QCOMPARE(Button->text(), QStringLiteral("Close"));

    Action.SetEnabled(false);
    QVERIFY(!Button->isEnabled());
    QTest::mouseClick(Button, Qt::LeftButton);
    // A click on a button whose action is disabled runs nothing.
    QCOMPARE(Runs, 1);
    Action.SetEnabled(true);
    QVERIFY(Button->isEnabled());
}

void TControlsTest::UnboundButton() {
    // A button with no action reports its own clicks through OnClick, with itself as sender.
    TButton Button(nullptr, QStringLiteral("btToggleRed"), QStringLiteral("TGL"));
    QList<QObject*> Senders;
    QObject::connect(&Button, &TButton::OnClick, &Button,
                     [&](QObject* Sender) { Senders.append(Sender); });
    QTest::mouseClick(&Button, Qt::LeftButton);
    QCOMPARE(Senders, QList<QObject*>{&Button});
    QVERIFY(!Button.isChecked());
}

void TControlsTest::RadioGroup() {
    TRadioGroup Group(
        nullptr, QStringLiteral("gbDisplayFormat"), QStringLiteral("Display Format"),
        {QStringLiteral("Decimal"), QStringLiteral("Hex"), QStringLiteral("Percent")});
    QList<int> Clicks; // ItemIndex inside each OnClick
    QObject::connect(&Group, &TRadioGroup::OnClick, &Group, [&](QObject* Sender) {
        QCOMPARE(Sender, &Group);
        Clicks.append(Group.ItemIndex());
    });
    const auto CheckedItems = [&Group] {
        int N = 0;
        for (int i = 0; i < Group.Count(); ++i)
            N += Group.Item(i)->isChecked() ? 1 : 0;
        return N;
    };

    // A new group has no item checked and ItemIndex -1.
    QCOMPARE(Group.ItemIndex(), -1);
    QCOMPARE(CheckedItems(), 0);

    Group.SetItemIndex(1);
    QCOMPARE(Clicks, QList<int>{1});
    Group.SetItemIndex(1);
    // Setting the same index again fires no second OnClick.
    QCOMPARE(Clicks, QList<int>{1});

    Group.SetItemIndex(-1);
    QCOMPARE(Group.ItemIndex(), -1);
    QCOMPARE(CheckedItems(), 0);
    // Setting -1 unchecks every item and fires OnClick with -1.
    QCOMPARE(Clicks, (QList<int>{1, -1}));

    // The group stays exclusive after being cleared.
    QTest::mouseClick(Group.Item(2), Qt::LeftButton);
    QTest::mouseClick(Group.Item(0), Qt::LeftButton);
    QCOMPARE(Group.ItemIndex(), 0);
    QCOMPARE(CheckedItems(), 1);
    // Mouse clicks fire OnClick with the clicked item's index, and only one item stays checked.
    QCOMPARE(Clicks, (QList<int>{1, -1, 2, 0}));
}

void TControlsTest::RadioPair() {
    QWidget Parent;
    // Both buttons share one parent; the test checks that selecting one unchecks the other.
    auto* Multicast = new TRadioButton(&Parent, QStringLiteral("cbMulticast"), "Multicast");
    auto* Unicast = new TRadioButton(&Parent, QStringLiteral("cbUnicast"), "Unicast");
    QStringList Clicks;
    for (TRadioButton* Button : {Multicast, Unicast})
        QObject::connect(Button, &TRadioButton::OnClick, Button,
                         [&](QObject* Sender) { Clicks.append(Sender->objectName()); });

    Multicast->SetSelected(true);
    // SetSelected(true) fires OnClick when it changes the state; repeating it fires nothing.
    QCOMPARE(Clicks, QStringList{"cbMulticast"});
    Unicast->SetSelected(true);
    QVERIFY(!Multicast->Checked());
    QCOMPARE(Clicks, (QStringList{"cbMulticast", "cbUnicast"}));
    Unicast->SetSelected(true);
    QCOMPARE(Clicks.size(), 2);

    QTest::mouseClick(Multicast, Qt::LeftButton);
    QVERIFY(Multicast->Checked());
    QVERIFY(!Unicast->Checked());
    // A mouse click fires OnClick as well, and unchecks the other button.
    QCOMPARE(Clicks, (QStringList{"cbMulticast", "cbUnicast", "cbMulticast"}));

    // The program may clear the checked one.
    Multicast->SetSelected(false);
    QVERIFY(!Multicast->Checked());
    QVERIFY(!Unicast->Checked());
    // Clearing the checked button leaves both unchecked and fires no OnClick.
    QCOMPARE(Clicks.size(), 3);
}

void TControlsTest::DropDownList() {
    QWidget Parent;
    // Three colour groupings plus sixteen block sizes make 19 items.
    QStringList Items{"RGB", "RGBW 3CH", "RGBW 4CH"};
    for (int i = 1; i <= 16; ++i)
        Items.append(QString::number(i));
    TDropDownList List(&Parent, QStringLiteral("edChaseGrouping"), QStringLiteral("Grouping"),
                       Items);
    QList<int> Changes;
    QObject::connect(&List, &TDropDownList::OnChange, &List, [&](QObject* Sender) {
        QCOMPARE(Sender, &List);
        Changes.append(List.ItemIndex());
    });

    QCOMPARE(List.Count(), 19);
    QCOMPARE(List.ItemIndex(), -1);

    List.SetItemIndex(3);
    QCOMPARE(List.ItemIndex(), 3);
    List.SetItemIndex(40);
    // An index out of range leaves no item selected.
    QCOMPARE(List.ItemIndex(), -1);
    List.SetItemIndex(5);
    // Setting the index from code fires no OnChange.
    QVERIFY(Changes.isEmpty());

    QTest::keyClick(List.Combo(), Qt::Key_Down);
    // A user key press moves from 5 to 6 and fires OnChange once.
    QCOMPARE(Changes, QList<int>{6});
}

void TControlsTest::IconsNeverNull() {
    for (TIconRole Role :
         {TIconRole::Run, TIconRole::Reset, TIconRole::Pause, TIconRole::StepForward,
          TIconRole::StepBack, TIconRole::ViewChannels, TIconRole::About, TIconRole::Open,
          TIconRole::Close, TIconRole::Set, TIconRole::Defaults, TIconRole::OK}) {
        const QIcon Icon = RoleIcon(Role);
        // A failure names the role by its number.
        QVERIFY2(!Icon.pixmap(16, 16).isNull(), qPrintable(QString::number(int(Role))));
    }
}

void TControlsTest::VersionRecord() {
    QCOMPARE(TVersionInfo::CompanyName(), QStringLiteral("Quillomar"));
    QCOMPARE(TVersionInfo::ProductName(), QStringLiteral("Lumora"));
    // The three fields are compared as exact strings.
    QCOMPARE(TVersionInfo::FileVersion(), QStringLiteral("2.4.0.0"));
}

namespace {

// A window with a titled group box and, in it, a label of the kind given.
struct TLabelWindow {
    // Both kinds of label get the same geometry in the same group box, so the windows can be
    // compared pixel by pixel. MaxTexts reaches only the backdrop label.
    TLabelWindow(bool Backdrop, Qt::Alignment Align, int MaxTexts = 8) {
        Window.setFixedSize(240, 120);
        Group = new QGroupBox(QStringLiteral("Frame"), &Window);
        Group->setGeometry(10, 10, 200, 90);
        if (Backdrop) {
            auto* Busy = new TBackdropLabel(QStringLiteral("Seq #"), Group, MaxTexts);
            Busy->Place(6, 50, 104, 17);
            Label = Busy;
        } else {
            Label = new QLabel(QStringLiteral("Seq #"), Group);
            Label->setGeometry(6, 50, 104, 17);
        }
        Label->setAlignment(Align);
        // Shown at construction, so tests only wait for exposure.
        Window.show();
    }
    QWidget Window;
    QGroupBox* Group = nullptr;
    // Group and Label are children of Window and are destroyed with it.
    QLabel* Label = nullptr;
};

} // namespace

void TControlsTest::BackdropLabelLooksPlain_data() {
    QTest::addColumn<Qt::Alignment>("Align");
    // Whether the label keeps its texts laid out, or draws them itself over
    // the kept pixels.
    QTest::addColumn<bool>("Kept");
    // Kept is true only for left alignments; with centred text the label keeps no texts.
    QTest::newRow("left, centred") << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) << true;
    QTest::newRow("left, top") << Qt::Alignment(Qt::AlignLeft | Qt::AlignTop) << true;
    QTest::newRow("left, bottom") << Qt::Alignment(Qt::AlignLeft | Qt::AlignBottom) << true;
    QTest::newRow("centred") << Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter) << false;
}

void TControlsTest::BackdropLabelLooksPlain() {
    QFETCH(Qt::Alignment, Align);
    QFETCH(bool, Kept);
    // Two windows that differ only in the label class.
    TLabelWindow Plain(false, Align);
    TLabelWindow Busy(true, Align);
    auto* Backdrop = static_cast<TBackdropLabel*>(Busy.Label);
    QVERIFY(QTest::qWaitForWindowExposed(&Busy.Window));
    // Waits until the label has taken the pixels beneath it.
    QTRY_VERIFY(Backdrop->HasBackdrop());
    // New texts, a text seen before, a palette that drops the kept pixels,
    // texts the label draws itself (a mnemonic, right to left), one while
    // disabled, and one after the alignment changed.
    const QStringList Texts{
        QStringLiteral("Seq #: 1"), QStringLiteral("Seq #: 200"),
        QStringLiteral("Seq #: 1"), QStringLiteral("Send failed"),
        QStringLiteral("R&D"),      QStringLiteral("\u05E9\u05DC\u05D5\u05DD 3"),
        QStringLiteral("CH 1-4"),   QStringLiteral("Seq #: 9")};
    for (const QString& Text : Texts) {
        for (QLabel* Label : {Plain.Label, Busy.Label}) {
            // Both labels get the same red palette for the failure text.
            if (Text.startsWith(QStringLiteral("Send"))) {
                QPalette Red = Label->palette();
                Red.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
                Label->setPalette(Red);
            }
            // Only the vertical alignment changes, to bottom; the horizontal part is kept.
            if (Text == QStringLiteral("Seq #: 9"))
                Label->setAlignment((Align & Qt::AlignHorizontal_Mask) | Qt::AlignBottom);
            // Texts starting with "CH" are drawn disabled, all others enabled.
            Label->setEnabled(!Text.startsWith(QStringLiteral("CH")));
            Label->setText(Text);
        }
        // A palette or alignment change can drop the backdrop, so the test waits for it again
        // before grabbing.
        QTRY_VERIFY(Backdrop->HasBackdrop());
        QCoreApplication::processEvents();
        // The label with a backdrop must look exactly like a plain QLabel.
        QCOMPARE(Busy.Window.grab().toImage(), Plain.Window.grab().toImage());
        // By then two distinct texts have been seen; "Seq #: 1" came twice but counts once.
        if (Text == QStringLiteral("Seq #: 200"))
            QCOMPARE(Backdrop->KeptTexts(), Kept ? 2 : 0);
    }
}

void TControlsTest::BackdropLabelRepaintsAlone() {
    // A limit of six kept texts.
    TLabelWindow Busy(true, Qt::AlignLeft | Qt::AlignVCenter, 6);
    auto* Backdrop = static_cast<TBackdropLabel*>(Busy.Label);
    QVERIFY(QTest::qWaitForWindowExposed(&Busy.Window));
    QTRY_VERIFY(Backdrop->HasBackdrop());
    // Pending paints are flushed before the counters attach, so only the loop's paints are
    // counted.
    QCoreApplication::processEvents();
    TPaintCounter GroupPaints(Busy.Group);
    TPaintCounter WindowPaints(&Busy.Window);
    TPaintCounter LabelPaints(Busy.Label);
    for (int Sequence = 0; Sequence < 20; ++Sequence) {
        Busy.Label->setText(QStringLiteral("Seq #: %1").arg(Sequence % 4));
        Busy.Label->repaint();
        QCoreApplication::processEvents();
    }
    // Each repaint paints the label alone; the group box and the window neither paint nor get a
    // layout request.
    QCOMPARE(LabelPaints.Paints, 20);
    QCOMPARE(GroupPaints.Paints, 0);
    QCOMPARE(GroupPaints.LayoutRequests, 0);
    QCOMPARE(WindowPaints.Paints, 0);
    // Four distinct texts cycled, so four are kept.
    QCOMPARE(Backdrop->KeptTexts(), 4);
    // Past its limit the kept texts start again.
    for (int Sequence = 4; Sequence < 8; ++Sequence) {
        Busy.Label->setText(QStringLiteral("Seq #: %1").arg(Sequence));
        Busy.Label->repaint();
    }
    // Four kept plus texts 4 and 5 reach the limit of six; texts 6 and 7 then leave two.
    QCOMPARE(Backdrop->KeptTexts(), 2);
    // Moved, the label has other pixels beneath: it takes them again.
    Busy.Label->move(8, 50);
    // A move drops the backdrop at once; it is taken again later.
    QVERIFY(!Backdrop->HasBackdrop());
    QTRY_VERIFY(Backdrop->HasBackdrop());
}

QTEST_MAIN(TControlsTest)
#include "tst_Controls.moc"
