// The change-event rule of the spin edit and the vertical slider: a value set
// by the program is clamped and raises the change at once only when the shown
// value changes; typed numbers reach the handler only when within range.

#include "platform/SpinEdit.h"
#include "platform/VSlider.h"

#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QTest>

namespace {

// Records every value a control reports, read inside its handler.
struct TChangeLog {
    // Holds values read from the control inside its handler, in the order they were reported.
    QList<int> Values;
    // The object passed to the handler on its most recent call.
    QObject* LastSender = nullptr;
};

// Reads Value() inside the handler, so what is logged is the value the edit holds at the moment it
// reports; using the edit as context ends the connection when the edit is destroyed.
void Watch(TSpinEdit& Edit, TChangeLog& Log) {
    QObject::connect(&Edit, &TSpinEdit::OnChange, &Edit, [&Edit, &Log](QObject* Sender) {
        Log.Values.append(Edit.Value());
        Log.LastSender = Sender;
    });
}

// Sends the event straight to the editor, so leaving the edit can be simulated without a shown
// window or real keyboard focus.
void FocusOut(QWidget* Editor) {
    QFocusEvent Event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Editor, &Event);
}

} // namespace

class TSpinEditTest : public QObject {
    Q_OBJECT
private slots:
    void ProgramSet_data();
    void ProgramSet();
    void TypedEntry_data();
    void TypedEntry();
    void FinishedEntry_data();
    void FinishedEntry();
    void Stepping_data();
    void Stepping();
    void EditColor();
    void PlaceEdit_data();
    void PlaceEdit();
    void SliderMaximumAtTop();
};

// Each row runs for both controls; Events is how many times the handler must run, for example 600
// in 1..512 is clamped to 512 with one event, while 300 at 255 in 0..255 clamps to the value
// already shown and raises none.
void TSpinEditTest::ProgramSet_data() {
    QTest::addColumn<bool>("Slider");
    QTest::addColumn<int>("Min");
    QTest::addColumn<int>("Max");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("Set");
    QTest::addColumn<int>("Expected");
    QTest::addColumn<int>("Events");

    for (bool Slider : {false, true}) {
        const char* Kind = Slider ? "slider" : "edit";
        QTest::addRow("%s same value", Kind) << Slider << 0 << 255 << 10 << 10 << 10 << 0;
        QTest::addRow("%s new value", Kind) << Slider << 0 << 255 << 10 << 200 << 200 << 1;
        QTest::addRow("%s above max", Kind) << Slider << 1 << 512 << 1 << 600 << 512 << 1;
        QTest::addRow("%s below min", Kind) << Slider << 30 << 2000 << 100 << 5 << 30 << 1;
        QTest::addRow("%s above max at max", Kind) << Slider << 0 << 255 << 255 << 300 << 255 << 0;
        QTest::addRow("%s below min at min", Kind) << Slider << 2 << 200 << 2 << -7 << 2 << 0;
    }
}

void TSpinEditTest::ProgramSet() {
    QFETCH(bool, Slider);
    QFETCH(int, Min);
    QFETCH(int, Max);
    QFETCH(int, Start);
    QFETCH(int, Set);
    QFETCH(int, Expected);
    QFETCH(int, Events);

    // The controls are created with new and owned by Parent, so they are deleted when Parent
    // leaves scope.
    QWidget Parent;
    QList<int> Seen;
    QObject* Sender = nullptr;
    QObject* Control = nullptr;
    if (Slider) {
        auto* S = new TVSlider(&Parent, QStringLiteral("slTest"), Min, Max, Start);
        QObject::connect(S, &TVSlider::OnChange, S, [&, S](QObject* From) {
            Seen.append(S->Position());
            Sender = From;
        });
        Control = S;
        S->SetPosition(Set);
        QCOMPARE(S->Position(), Expected);
    } else {
        auto* E = new TSpinEdit(&Parent, QStringLiteral("edTest"), Min, Max, Start, 1, 10, true);
        QObject::connect(E, &TSpinEdit::OnChange, E, [&, E](QObject* From) {
            Seen.append(E->Value());
            Sender = From;
        });
        Control = E;
        E->SetValue(Set);
        QCOMPARE(E->Value(), Expected);
        // The shown text must match the clamped value, not the number that was passed in.
        QCOMPARE(E->Text(), QString::number(Expected));
    }
    // Checked before any event loop runs: the handler ran inside the call.
    QCOMPARE(Seen.size(), Events);
    // Each report must already carry the clamped value.
    for (int Value : std::as_const(Seen))
        QCOMPARE(Value, Expected);
    // The control passes itself as the sender.
    if (Events > 0)
        QCOMPARE(Sender, Control);
}

// WhileTyping lists the reports raised by keystrokes and OnFinish the extra ones raised on Enter
// or focus out; typing "600" reports 6 and 60, skips 600 as out of range, and then finishing
// clamps it to 512 and reports that; "0" never enters the range, so only finishing reports 1; "\b"
// empties the field, which then reverts to 7 without a report.
void TSpinEditTest::TypedEntry_data() {
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<bool>("Enter"); // finished by Enter, else by leaving the edit
    QTest::addColumn<QList<int>>("WhileTyping");
    QTest::addColumn<QList<int>>("OnFinish");
    QTest::addColumn<int>("Final");

    // Range 1..512, starting at 7, all text selected before typing.
    for (bool Enter : {false, true}) {
        const char* How = Enter ? "enter" : "focus out";
        QTest::addRow("in range, %s", How)
            << "45" << Enter << QList<int>{4, 45} << QList<int>{} << 45;
        QTest::addRow("above range, %s", How)
            << "600" << Enter << QList<int>{6, 60} << QList<int>{512} << 512;
        QTest::addRow("far above range, %s", How)
            << "99999" << Enter << QList<int>{9, 99} << QList<int>{512} << 512;
        QTest::addRow("below range, %s", How) << "0" << Enter << QList<int>{} << QList<int>{1} << 1;
        QTest::addRow("letters refused, %s", How)
            << "ab" << Enter << QList<int>{} << QList<int>{} << 7;
        QTest::addRow("same value, %s", How) << "7" << Enter << QList<int>{} << QList<int>{} << 7;
        QTest::addRow("emptied reverts, %s", How)
            << "\b" << Enter << QList<int>{} << QList<int>{} << 7;
    }
}

// Told to report while typing, each keystroke that makes a number in range
// reports it.
void TSpinEditTest::TypedEntry() {
    QFETCH(QString, Typed);
    QFETCH(bool, Enter);
    QFETCH(QList<int>, WhileTyping);
    QFETCH(QList<int>, OnFinish);
    QFETCH(int, Final);

    // Range 1..512, start 7, step 1, page step 10; the last argument allows typing.
    TSpinEdit Edit(nullptr, QStringLiteral("edStartChannel"), 1, 512, 7, 1, 10, true);
    Edit.SetChangeWhileTyping(true);
    TChangeLog Log;
    Watch(Edit, Log);

    // Selecting everything makes the typed text replace "7" instead of being added to it.
    Edit.Editor()->selectAll();
    QTest::keyClicks(Edit.Editor(), Typed);
    QCOMPARE(Log.Values, WhileTyping);

    if (Enter)
        QTest::keyClick(Edit.Editor(), Qt::Key_Return);
    else
        FocusOut(Edit.Editor());
    // Finishing adds exactly the OnFinish reports after those made while typing.
    QCOMPARE(Log.Values, WhileTyping + OnFinish);
    QCOMPARE(Edit.Value(), Final);
    QCOMPARE(Edit.Text(), QString::number(Final));
    // No report, whether made while typing or on finishing, ever lies outside 1..512.
    for (int Value : std::as_const(Log.Values))
        QVERIFY2(Value >= 1 && Value <= 512, qPrintable(QString::number(Value)));
}

// The ways the operator can end an entry in FinishedEntry.
enum TFinish { FinishEnter, FinishFocusOut, FinishUp, FinishDown, FinishPageUp, FinishArrow };

// A step key counts from the typed number: typed 30 and Up gives 31; typed 6 and Up gives 7, which
// equals the start, so nothing is reported; typed 512 and PageUp stays at 512 but is still
// reported because it differs from 7.
void TSpinEditTest::FinishedEntry_data() {
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<int>("Finish");
    QTest::addColumn<QList<int>>("OnFinish");
    QTest::addColumn<int>("Final");

    // Range 1..512, step 1, page step 10, starting at 7, all text selected.
    QTest::newRow("in range, enter") << "45" << int(FinishEnter) << QList<int>{45} << 45;
    QTest::newRow("in range, focus out") << "45" << int(FinishFocusOut) << QList<int>{45} << 45;
    QTest::newRow("above range, enter") << "600" << int(FinishEnter) << QList<int>{512} << 512;
    QTest::newRow("above range, focus out")
        << "99999" << int(FinishFocusOut) << QList<int>{512} << 512;
    QTest::newRow("below range, focus out") << "0" << int(FinishFocusOut) << QList<int>{1} << 1;
    QTest::newRow("letters refused") << "ab" << int(FinishEnter) << QList<int>{} << 7;
    QTest::newRow("same value") << "7" << int(FinishEnter) << QList<int>{} << 7;
    QTest::newRow("emptied reverts") << "\b" << int(FinishFocusOut) << QList<int>{} << 7;
    // A step goes from the typed number, with one change.
    QTest::newRow("up key") << "30" << int(FinishUp) << QList<int>{31} << 31;
    QTest::newRow("down key") << "30" << int(FinishDown) << QList<int>{29} << 29;
    QTest::newRow("page key") << "30" << int(FinishPageUp) << QList<int>{40} << 40;
    QTest::newRow("page key at max") << "512" << int(FinishPageUp) << QList<int>{512} << 512;
    QTest::newRow("up arrow button") << "30" << int(FinishArrow) << QList<int>{31} << 31;
    QTest::newRow("up key back to start") << "6" << int(FinishUp) << QList<int>{} << 7;
}

// By default the edit reports only the number the operator finishes, and
// Value() keeps the last one until then.
void TSpinEditTest::FinishedEntry() {
    QFETCH(QString, Typed);
    QFETCH(int, Finish);
    QFETCH(QList<int>, OnFinish);
    QFETCH(int, Final);

    TSpinEdit Edit(nullptr, QStringLiteral("edEndUniverse"), 1, 512, 7, 1, 10, true);
    // The edit is given a real size so that the style can lay out the arrow buttons for the click
    // below.
    Edit.resize(80, 30);
    // Only the finished number is reported, unless told otherwise.
    QVERIFY(!Edit.ChangeWhileTyping());
    TChangeLog Log;
    Watch(Edit, Log);

    QSpinBox* Box = Edit.Editor();
    Box->selectAll();
    QTest::keyClicks(Box, Typed);
    // Until the entry is finished nothing is reported and Value() still holds the start value.
    QCOMPARE(Log.Values, QList<int>{});
    QCOMPARE(Edit.Value(), 7);

    switch (TFinish(Finish)) {
    case FinishEnter:
        QTest::keyClick(Box, Qt::Key_Return);
        break;
    case FinishFocusOut:
        FocusOut(Box);
        break;
    case FinishUp:
        QTest::keyClick(Box, Qt::Key_Up);
        break;
    case FinishDown:
        QTest::keyClick(Box, Qt::Key_Down);
        break;
    case FinishPageUp:
        QTest::keyClick(Box, Qt::Key_PageUp);
        break;
    case FinishArrow: {
        // Builds the option the spin box would paint with and asks the current style where the up
        // button lies, so the click hits it whatever the platform style.
        QStyleOptionSpinBox Option;
        Option.initFrom(Box);
        Option.subControls = QStyle::SC_SpinBoxUp;
        // Both steps are marked as enabled so the style lays out the up button as usable.
        Option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect Up =
            Box->style()->subControlRect(QStyle::CC_SpinBox, &Option, QStyle::SC_SpinBoxUp, Box);
        QVERIFY(!Up.isEmpty());
        QTest::mouseClick(Box, Qt::LeftButton, {}, Up.center());
        break;
    }
    }
    QCOMPARE(Log.Values, OnFinish);
    QCOMPARE(Edit.Value(), Final);
    QCOMPARE(Edit.Text(), QString::number(Final));
}

// Page steps are clamped to the range: 250 plus 10 gives 255 in 0..255, and 100 minus 100 gives 0,
// which is clamped to the minimum 30; with a page step of 12, 1 goes to 13.
void TSpinEditTest::Stepping_data() {
    QTest::addColumn<bool>("Typed");
    QTest::addColumn<int>("Min");
    QTest::addColumn<int>("Max");
    QTest::addColumn<int>("Start");
    QTest::addColumn<int>("Step");
    QTest::addColumn<int>("PageStep");
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Expected");

    QTest::newRow("up") << false << 0 << 255 << 0 << 1 << 10 << int(Qt::Key_Up) << 1;
    QTest::newRow("down at min") << false << 0 << 255 << 0 << 1 << 10 << int(Qt::Key_Down) << 0;
    QTest::newRow("page up") << false << 0 << 255 << 0 << 1 << 10 << int(Qt::Key_PageUp) << 10;
    QTest::newRow("page up clamps")
        << false << 0 << 255 << 250 << 1 << 10 << int(Qt::Key_PageUp) << 255;
    QTest::newRow("step 10") << false << 30 << 2000 << 100 << 10 << 100 << int(Qt::Key_Up) << 110;
    QTest::newRow("page 100") << false << 30 << 2000 << 100 << 10 << 100 << int(Qt::Key_PageDown)
                              << 30;
    QTest::newRow("page 12") << false << 1 << 501 << 1 << 1 << 12 << int(Qt::Key_PageUp) << 13;
    QTest::newRow("typed page") << true << 1 << 63999 << 1 << 1 << 100 << int(Qt::Key_PageUp)
                                << 101;
    QTest::newRow("typed down") << true << 1 << 63999 << 5 << 1 << 100 << int(Qt::Key_Down) << 4;
}

void TSpinEditTest::Stepping() {
    QFETCH(bool, Typed);
    QFETCH(int, Min);
    QFETCH(int, Max);
    QFETCH(int, Start);
    QFETCH(int, Step);
    QFETCH(int, PageStep);
    QFETCH(int, Key);
    QFETCH(int, Expected);

    TSpinEdit Edit(nullptr, QStringLiteral("edTest"), Min, Max, Start, Step, PageStep, Typed);
    TChangeLog Log;
    Watch(Edit, Log);

    // When typing is not allowed, a digit and Backspace must leave the text and report nothing.
    if (!Typed) {
        // Keys that would type are refused.
        Edit.Editor()->selectAll();
        QTest::keyClicks(Edit.Editor(), QStringLiteral("9"));
        QTest::keyClick(Edit.Editor(), Qt::Key_Backspace);
        QCOMPARE(Edit.Text(), QString::number(Start));
        QVERIFY(Log.Values.isEmpty());
    }

    QTest::keyClick(Edit.Editor(), Qt::Key(Key));
    QCOMPARE(Edit.Value(), Expected);
    // A step is reported only when it changes the value: Down at the minimum 0 stays at the start
    // value and raises no report.
    QCOMPARE(Log.Values, Expected == Start ? QList<int>{} : QList<int>{Expected});
}

// The edit colour is applied as the editor's Base palette colour; an invalid QColor clears it and
// brings back the colour from before.
void TSpinEditTest::EditColor() {
    QWidget Parent;
    TSpinEdit Edit(&Parent, QStringLiteral("edStartCode"), 0, 255, 1, 1, 10, true);
    const QColor Normal = Edit.Editor()->palette().color(QPalette::Base);
    QVERIFY(Normal != QColor(Qt::yellow));

    Edit.SetEditColor(Qt::yellow);
    QCOMPARE(Edit.EditColor(), QColor(Qt::yellow));
    QCOMPARE(Edit.Editor()->palette().color(QPalette::Base), QColor(Qt::yellow));

    Edit.SetEditColor(QColor());
    QVERIFY(!Edit.EditColor().isValid());
    QCOMPARE(Edit.Editor()->palette().color(QPalette::Base), Normal);
}

// CaptionWidth matters only for Left, where it is the width of the caption to the left of the box.
void TSpinEditTest::PlaceEdit_data() {
    QTest::addColumn<int>("Position");
    QTest::addColumn<int>("CaptionWidth");
    QTest::newRow("above") << int(TSpinEdit::TLabelPosition::Above) << 0;
    QTest::newRow("left") << int(TSpinEdit::TLabelPosition::Left) << 40;
    QTest::newRow("none") << int(TSpinEdit::TLabelPosition::None) << 0;
}

void TSpinEditTest::PlaceEdit() {
    QFETCH(int, Position);
    QFETCH(int, CaptionWidth);
    const auto LabelPosition = TSpinEdit::TLabelPosition(Position);

    QWidget Parent;
    Parent.resize(300, 200);
    TSpinEdit Edit(&Parent, QStringLiteral("edTest"), 0, 255, 0, 1, 10, false,
                   QStringLiteral("Intensity"), LabelPosition);
    const QRect Box(60, 50, 45, 22);
    Edit.PlaceEdit(Box.x(), Box.y(), Box.width(), Box.height(), CaptionWidth);

    // Mapped into Parent's coordinates, so the rect can be compared with Box whatever the editor's
    // offset inside Edit.
    QRect EditRect(Edit.Editor()->mapTo(&Parent, QPoint(0, 0)), Edit.Editor()->size());
    QCOMPARE(EditRect, Box);
    // A new caption keeps the edit box where it was placed.
    Edit.SetCaption(QStringLiteral("A much longer caption"));
    Edit.SetCaptionBold(true);
    EditRect = QRect(Edit.Editor()->mapTo(&Parent, QPoint(0, 0)), Edit.Editor()->size());
    QCOMPARE(EditRect, Box);
    // The widget's own geometry must enclose both the edit box and its caption.
    QVERIFY(Edit.geometry().contains(EditRect));
    if (QLabel* Label = Edit.CaptionLabel()) {
        const QRect LabelRect(Label->mapTo(&Parent, QPoint(0, 0)), Label->size());
        QVERIFY(Edit.geometry().contains(LabelRect));
        QVERIFY(!LabelRect.intersects(EditRect));
        // QRect's bottom is inclusive, so bottom plus one equal to Box's top means the label ends
        // directly above the box; to the left, with x 60 and width 40, the label covers x 20 to 59
        // at the box's height.
        if (LabelPosition == TSpinEdit::TLabelPosition::Above)
            QCOMPARE(LabelRect.bottom() + 1, Box.top());
        else
            QCOMPARE(LabelRect, QRect(Box.x() - CaptionWidth, Box.y(), CaptionWidth, Box.height()));
    } else {
        // A missing caption label is allowed only when no caption position was asked for.
        QCOMPARE(LabelPosition, TSpinEdit::TLabelPosition::None);
    }
}

namespace {
// Reads the slider's own style options, as it paints itself.
class TProbeSlider : public TVSlider {
public:
    using TVSlider::TVSlider;
    // Fills the option the slider paints with and asks the style for the handle's top edge; a
    // smaller number is higher on screen.
    int HandleTop() const {
        QStyleOptionSlider Option;
        initStyleOption(&Option);
        return style()
            ->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, this)
            .top();
    }
};
} // namespace

void TSpinEditTest::SliderMaximumAtTop() {
    TProbeSlider Slider(nullptr, QStringLiteral("slTest"), 0, 255, 0);
    // The height gives the handle room to travel, so its top differs between minimum and maximum.
    Slider.resize(30, 141);
    const int AtMin = Slider.HandleTop();
    Slider.SetPosition(255);
    QVERIFY2(Slider.HandleTop() < AtMin, "the maximum should be drawn above the minimum");

    // Up moves towards the maximum in steps of 1.
    Slider.SetPosition(100);
    // Up moves from 100 to 101, towards the maximum drawn at the top.
    QTest::keyClick(&Slider, Qt::Key_Up);
    QCOMPARE(Slider.Position(), 101);
}

QTEST_MAIN(TSpinEditTest)
#include "tst_SpinEdit.moc"
