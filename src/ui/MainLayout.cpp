// The main window's controls: where they stand, their ranges and first
// values, the tab order, and which handler each event reaches.
#include "output/UDPClient.h"
#include "platform/Actions.h"
#include "platform/BackdropLabel.h"
#include "platform/Choices.h"
#include "platform/Icons.h"
#include "platform/LogFile.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "rules/ControlRanges.h"
#include "rules/PatternRules.h"
#include "ui/Fonts.h"
#include "ui/MainForm.h"
#include "ui/SendIndicator.h"
#include "ui/TimingWindow.h"
#include "ui/UniverseData.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <tuple>

namespace {

using TLabelPosition = TSpinEdit::TLabelPosition;

// The base client width. The toolbar strip and the page control are laid out across it, and the
// final width computed near the end grows from it but never drops below it.
constexpr int ClientWidth = 587;
// The client height without the status bar. The status bar is placed at this Y, and the fixed
// window height adds the bar's own height to it.
constexpr int ClientHeight = 292;
constexpr int ToolbarHeight = 30;
// The page control starts at 292 - 263 = 29, so its top edge sits one pixel above the bottom of
// the 30-high strip.
constexpr int PageControlHeight = 263;

// An 8-point font, used for the page control and, explicitly, for the children of the bold groups.
QFont PageFont() {
    return ArialLikeFont(8);
}
// The bold 8-point font, used for group captions that ask for it and, enlarged to 11 points, for
// the dots of the address.
QFont BoldFont() {
    return ArialLikeFont(8, true);
}

// Creates a group box owned by Parent at a fixed position and size; no layout manages it. Bold
// sets the group's own font, which Qt passes on to children that have no font of their own.
QGroupBox* MakeGroup(QWidget* Parent, const QString& Name, const QString& Caption, int X, int Y,
                     int W, int H, bool Bold = false) {
    auto* Group = new QGroupBox(Caption, Parent);
    Group->setObjectName(Name);
    Group->setGeometry(X, Y, W, H);
    if (Bold)
        Group->setFont(BoldFont());
    return Group;
}

// A plain label owned by Parent, at a fixed position, with no layout.
QLabel* MakeLabel(QWidget* Parent, const QString& Name, const QString& Caption, int X, int Y, int W,
                  int H) {
    auto* Label = new QLabel(Caption, Parent);
    Label->setObjectName(Name);
    Label->setGeometry(X, Y, W, H);
    return Label;
}

// Every text the sequence label shows (256 numbers and a few words), and
// every step of one chase (at most 128) with room for another.
constexpr int SequenceTexts = 260;
// The label's text cache is sized from these counts; the sequence label shows "Seq #: n" for an
// 8-bit n, plus the initial caption and "Send failed".
constexpr int ChaseStepTexts = 256;

// A label whose text changes with every frame or step: it repaints alone, and
// keeps the layout of each of its last Texts texts.
QLabel* MakeBusyLabel(QWidget* Parent, const QString& Name, const QString& Caption, int Texts,
                      int X, int Y, int W, int H) {
    // Placed with Place rather than setGeometry, unlike the other helpers.
    auto* Label = new TBackdropLabel(Caption, Parent, Texts);
    Label->setObjectName(Name);
    Label->Place(X, Y, W, H);
    return Label;
}

// A spin edit over Range that takes typed numbers.
TSpinEdit* NewEdit(QWidget* Parent, const QString& Name, const QString& Caption,
                   const TControlRange& Range, TLabelPosition Position) {
    // The range supplies the limits, the first value (Created), and both step sizes, so every edit
    // built on one range, such as the three RGB levels and every fader built on LevelRange,
    // changes together when that range changes.
    return new TSpinEdit(Parent, Name, Range.Min, Range.Max, Range.Created, Range.Step,
                         Range.PageStep, true, Caption, Position);
}

// A spin edit whose caption stands above it; the edit box goes to X, Y.
TSpinEdit* EditAbove(QWidget* Parent, const QString& Name, const QString& Caption,
                     const TControlRange& Range, int X, int Y, int W, int H = 21) {
    // The edit box is 21 high unless H says otherwise; the fader edits pass 22.
    auto* Edit = NewEdit(Parent, Name, Caption, Range, TLabelPosition::Above);
    Edit->PlaceEdit(X, Y, W, H);
    return Edit;
}

// A spin edit whose caption stands to its left, CaptionWidth wide; the edit
// box goes to X, Y.
TSpinEdit* EditLeft(QWidget* Parent, const QString& Name, const QString& Caption,
                    const TControlRange& Range, int X, int Y, int W, int CaptionWidth) {
    auto* Edit = NewEdit(Parent, Name, Caption, Range, TLabelPosition::Left);
    // The height is fixed at 21; CaptionWidth is the room left for the caption to the left of X.
    Edit->PlaceEdit(X, Y, W, 21, CaptionWidth);
    return Edit;
}

TVSlider* MakeSlider(QWidget* Parent, const QString& Name, const TControlRange& Range, int X, int Y,
                     int W, int H) {
    // The slider takes only the limits and the first value of the range, with no step sizes.
    auto* Slider = new TVSlider(Parent, Name, Range.Min, Range.Max, Range.Created);
    Slider->setGeometry(X, Y, W, H);
    return Slider;
}

// An empty icon, the default, gives a button with only its caption.
TButton* MakeButton(QWidget* Parent, const QString& Name, const QString& Caption, int X, int Y,
                    int W, int H, const QIcon& Icon = QIcon()) {
    auto* Button = new TButton(Parent, Name, Caption, Icon);
    Button->setGeometry(X, Y, W, H);
    return Button;
}

// The button is built on Action instead of a caption. None of these buttons gets an OnClick
// connection below, so they reach their handlers only through the actions' OnExecute connections.
TButton* ActionButton(QWidget* Parent, const QString& Name, TAction* Action, int X, int Y, int W,
                      int H) {
    auto* Button = new TButton(Parent, Name, Action);
    Button->setGeometry(X, Y, W, H);
    return Button;
}

// The widget that takes the focus for a control: the compound edits and lists
// themselves, so that each keeps one place in the chain with its inner box.
QWidget* FocusOf(QWidget* Control) {
    // Returns the control itself. This is the one place to change if a compound control should
    // hand focus to an inner widget instead.
    return Control;
}

// Links the controls into one tab chain in list order. A radio group adds each of its items as its
// own stop, in item order; every other control adds one stop. For example, {gbDisplayFormat,
// cbMulticast} gives Decimal, Hex, Percent, then Multicast.
void ChainTabOrder(std::initializer_list<QWidget*> Controls) {
    // This is null before the first stop, so the chain links nothing in front of the first
    // control.
    QWidget* Previous = nullptr;
    for (QWidget* Control : Controls) {
        QList<QWidget*> Stops;
        // qobject_cast yields null for anything that is not a TRadioGroup, so those controls take
        // the else branch.
        if (auto* Group = qobject_cast<TRadioGroup*>(Control)) {
            for (int i = 0; i < Group->Count(); ++i)
                Stops.append(Group->Item(i));
        } else {
            Stops.append(FocusOf(Control));
        }
        for (QWidget* Stop : Stops) {
            if (Previous)
                QWidget::setTabOrder(Previous, Stop);
            Previous = Stop;
        }
    }
}

// Previous is taken by reference, so successive calls continue one chain across several lists.
// This overload does not split radio groups into their items, and it accepts any iterable of
// widget pointers, such as the fader arrays.
template <typename TControls> void ChainTabOrder(const TControls& Controls, QWidget*& Previous) {
    for (QWidget* Control : Controls) {
        QWidget* Stop = FocusOf(Control);
        if (Previous)
            QWidget::setTabOrder(Previous, Stop);
        Previous = Stop;
    }
}

// Runs a function when Enter reaches a watched widget unused by the widget
// itself (a spin edit has taken its typed number by then).
class TEnterFilter : public QObject {
public:
    // The parent owns the filter, so one filter can serve several widgets and lives as long as the
    // window does.
    TEnterFilter(QObject* Parent, std::function<void()> OnEnter)
        : QObject(Parent), fOnEnter(std::move(OnEnter)) {}

protected:
    // Only a key press of Return or of the keypad Enter runs fOnEnter. It returns true so the key
    // goes no further; every other event falls through to QObject's default, which lets the widget
    // handle it.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress) {
            const int Key = static_cast<QKeyEvent*>(Event)->key();
            if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
                fOnEnter();
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    // Called with no arguments, so the lambda given to the constructor must capture whatever it
    // needs.
    std::function<void()> fOnEnter;
};

} // namespace

// The order of the steps matters. Actions come first because the toolbar and chase buttons are
// built on them; each page's controls exist before its tab chain is drawn; the window's width is
// fixed only after the universe edits may have widened their group; and the signals are connected
// last, once every sender exists.
void TfmMain::CreateControls() {
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Lumora Test Source"));
    // The drawing is compiled into this static library; naming its resources
    // here makes the linker keep them, or the window would have no icon.
    Q_INIT_RESOURCE(lumora);
    // The icon comes from the resource just registered, so it must follow Q_INIT_RESOURCE.
    setWindowIcon(QIcon(QStringLiteral(":/lumora.svg")));
    // The window has no maximize hint, and the setFixedSize call near the end forbids resizing.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // This is set before any child exists, so every control inherits this font unless it is given
    // another.
    setFont(WindowFont());

    // ---- actions ----------------------------------------------------------------
    actChaseRun = new TAction(this, QStringLiteral("actChaseRun"), QStringLiteral("Run"),
                              RoleIcon(TIconRole::Run), false);
    // Each action gets its name, caption and picture, plus a flag; the chase actions are shared
    // with the chase buttons below.
    actChaseReset = new TAction(this, QStringLiteral("actChaseReset"), QStringLiteral("Reset"),
                                RoleIcon(TIconRole::Reset), false);
    actChasePause = new TAction(this, QStringLiteral("actChasePause"), QStringLiteral("Pause"),
                                RoleIcon(TIconRole::Pause), false);
    actChaseStepFwd = new TAction(this, QStringLiteral("actChaseStepFwd"), QStringLiteral("Fwd"),
                                  RoleIcon(TIconRole::StepForward), false);
    // Shown only on its chase button, which carries a picture like the others.
    actChaseStepBack = new TAction(this, QStringLiteral("actChaseStepBack"), QStringLiteral("Back"),
                                   RoleIcon(TIconRole::StepBack), false);
    actUniverseData =
        new TAction(this, QStringLiteral("actUniverseData"), QStringLiteral("View Channels"),
                    RoleIcon(TIconRole::ViewChannels), true);
    actTiming = new TAction(this, QStringLiteral("actTiming"), QStringLiteral("Timing"),
                            RoleIcon(TIconRole::Timing), true);
    actAbout = new TAction(this, QStringLiteral("actAbout"), QStringLiteral("About"),
                           RoleIcon(TIconRole::About), false);
    actActive = new TAction(this, QStringLiteral("actActive"), QStringLiteral("Open"),
                            RoleIcon(TIconRole::Open), true);
    // Its caption, picture and hint follow OutputRunning (ApplyOutputRunning).
    actOutput = new TAction(this, QStringLiteral("actOutput"), QStringLiteral("Stop"),
                            RoleIcon(TIconRole::Close), false);

    // ---- toolbar ----------------------------------------------------------------
    pnToolBar = new QWidget(this);
    pnToolBar->setObjectName(QStringLiteral("pnToolBar"));
    // This matches the base width for now; it is resized near the end, once the final window width
    // is known.
    pnToolBar->setGeometry(0, 0, ClientWidth, ToolbarHeight);
    tbMain = new QToolBar(pnToolBar);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    // The strip cannot be dragged away or floated, so the fixed geometry holds.
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setIconSize(QSize(16, 16));
    tbMain->setGeometry(0, 0, ClientWidth, ToolbarHeight);
    // The toolbar buttons are built on the actions, so their shortcuts and handlers are those of
    // the actions.
    btViewChannels = new TToolButton(tbMain, QStringLiteral("btViewChannels"), actUniverseData);
    btTiming = new TToolButton(tbMain, QStringLiteral("btTiming"), actTiming);
    btFrameRepeat = new TToolButton(tbMain, QStringLiteral("btFrameRepeat"), actActive);
    btOutput = new TToolButton(tbMain, QStringLiteral("btOutput"), actOutput);
    btAbout = new TToolButton(tbMain, QStringLiteral("btAbout"), actAbout);
    // Buttons are added in the order of this list, not the order they were created, so the strip
    // reads Stop (output), View Channels, Timing, Open (frame repeat), About.
    for (TToolButton* Button : {btOutput, btViewChannels, btTiming, btFrameRepeat, btAbout}) {
        // The strip is 30 high: the caption goes beside the picture.
        Button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Toolbar buttons stay out of the tab chain and are reached by mouse or by the F-key
        // shortcuts set below.
        Button->setFocusPolicy(Qt::NoFocus);
        tbMain->addWidget(Button);
    }
    // The interface and the source name, before "About".
    actNetwork = new TAction(this, QStringLiteral("actNetwork"), QStringLiteral("Network"),
                             style()->standardIcon(QStyle::SP_DriveNetIcon), false);
    btNetwork = new TToolButton(tbMain, QStringLiteral("btNetwork"), actNetwork);
    btNetwork->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btNetwork->setFocusPolicy(Qt::NoFocus);
    // At this point the last action in the toolbar is the one for About, because About ends the
    // loop above, so Network lands just before it.
    tbMain->insertWidget(tbMain->actions().constLast(), btNetwork);
    actNetwork->SetHint(QStringLiteral("The network interface to send on, and the source name"));
    actNetwork->SetShortcut(QKeySequence(Qt::ALT | Qt::Key_N));
    // A line of its own under the pages: a failure and its remedy read whole
    // there at any scale, where the strip beside the buttons cut them.
    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    // With the window fixed in size, a size grip would have nothing to do.
    sbMain->setSizeGripEnabled(false);
    laSending = new TSendIndicator(sbMain, QStringLiteral("laSending"));
    // A stretch of 1 lets the indicator take every pixel that the permanent figures label on the
    // right leaves free.
    sbMain->addWidget(laSending, 1);
    laFigures = new QLabel(sbMain);
    laFigures->setObjectName(QStringLiteral("laFigures"));
    // Selectable by mouse, so the figures can be copied out.
    laFigures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    laFigures->setToolTip(
        QStringLiteral("Frames and datagrams a second achieved over the last 2 s, and p99: 99 % "
                       "of the frame intervals of the last 10 s lie within this of the set delay "
                       "(with frame repeat on). Measured as each frame is handed to the network; "
                       "\"Timing\" (F4) shows them all."));
    sbMain->addPermanentWidget(laFigures);
    actUniverseData->SetHint(QStringLiteral("Show or hide the channel data window"));
    actUniverseData->SetShortcut(QKeySequence(Qt::Key_F2));
    actTiming->SetHint(
        QStringLiteral("Show or hide the timing window: the frames of the last 30 s"));
    actTiming->SetShortcut(QKeySequence(Qt::Key_F4));
    // No hint is set here for actActive or actOutput: ShowFrameRepeatState sets the former's, and
    // the comment above actOutput names what sets the latter's.
    actActive->SetShortcut(QKeySequence(Qt::Key_F5));
    actOutput->SetShortcut(QKeySequence(Qt::Key_F6));
    actAbout->SetHint(QStringLiteral("The program's name and version"));
    actAbout->SetShortcut(QKeySequence(Qt::Key_F1));
    // Sets the frame-repeat action's picture and hint from FrameRepeatEnabled as it stands now,
    // before the button widths are measured.
    ShowFrameRepeatState();
    // "Open" becomes "Close": room for the longer caption.
    btFrameRepeat->setMinimumWidth(
        btFrameRepeat->fontMetrics().horizontalAdvance(QStringLiteral("Close")) +
        btFrameRepeat->sizeHint().width() -
        btFrameRepeat->fontMetrics().horizontalAdvance(actActive->Caption()));
    // "Stop" becomes "Start".
    btOutput->setMinimumWidth(btOutput->fontMetrics().horizontalAdvance(QStringLiteral("Start")) +
                              btOutput->sizeHint().width() -
                              btOutput->fontMetrics().horizontalAdvance(actOutput->Caption()));

    // ---- pages ------------------------------------------------------------------
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setFont(PageFont());
    // The page control overlaps the strip's last line: 30 + 263 in a 292-high client.
    PageControl->setGeometry(0, ClientHeight - PageControlHeight, ClientWidth, PageControlHeight);
    // The pages are created without a parent; addTab makes the tab widget their parent.
    tsRGB = new QWidget;
    tsRGB->setObjectName(QStringLiteral("tsRGB"));
    tsChaser = new QWidget;
    tsChaser->setObjectName(QStringLiteral("tsChaser"));
    tsFaders = new QWidget;
    tsFaders->setObjectName(QStringLiteral("tsFaders"));
    PageControl->addTab(tsRGB, QStringLiteral("RGB / Single"));
    PageControl->addTab(tsChaser, QStringLiteral("Chaser"));
    PageControl->addTab(tsFaders, QStringLiteral("Faders"));
    // The "RGB / Single" page is the one shown first.
    PageControl->setCurrentIndex(0);

    // ---- "RGB / Single" ---------------------------------------------------------
    gbRGB = MakeGroup(tsRGB, QStringLiteral("gbRGB"), QStringLiteral("RGB"), 4, 4, 177, 227, true);
    gbSingle = MakeGroup(tsRGB, QStringLiteral("gbSingle"), QStringLiteral("Single"), 188, 4, 65,
                         227, true);
    gbUniverse =
        MakeGroup(tsRGB, QStringLiteral("gbUniverse"), QStringLiteral("Universe"), 263, 4, 89, 73);
    gbChannel =
        MakeGroup(tsRGB, QStringLiteral("gbChannel"), QStringLiteral("Channel"), 358, 4, 89, 73);
    gbFrame =
        MakeGroup(tsRGB, QStringLiteral("gbFrame"), QStringLiteral("Frame"), 453, 4, 115, 118);
    // The items appear in this order, top to bottom: Decimal, Hex, Percent.
    gbDisplayFormat = new TRadioGroup(
        tsRGB, QStringLiteral("gbDisplayFormat"), QStringLiteral("Display Format"),
        {QStringLiteral("Decimal"), QStringLiteral("Hex"), QStringLiteral("Percent")});
    gbDisplayFormat->setGeometry(263, 138, 89, 93);
    // The layout is checked for null before use. The tighter margins and spacing let three items
    // fit within the group's 93-pixel height.
    if (QLayout* Layout = gbDisplayFormat->layout()) {
        Layout->setContentsMargins(8, 4, 4, 4);
        Layout->setSpacing(2);
    }
    gbIPHost = MakeGroup(tsRGB, QStringLiteral("gbIPHost"), QStringLiteral("IP Host / Port"), 362,
                         138, 206, 93);

    // A level column: edit with its caption above, slider, "TGL".
    const auto LevelColumn = [](QWidget* Group, const QString& Role, int X) {
        // X is the column's left edge. The edit sits at Y 32, the slider 10 pixels further right
        // from Y 56 to Y 197, and the toggle at Y 200. Role names all three and is the caption, so
        // "Red" gives edRed, slRed and btToggleRed.
        return std::tuple(
            EditAbove(Group, QStringLiteral("ed") + Role, Role, LevelRange, X, 32, 50),
            MakeSlider(Group, QStringLiteral("sl") + Role, LevelRange, X + 10, 56, 30, 141),
            MakeButton(Group, QStringLiteral("btToggle") + Role, QStringLiteral("TGL"), X, 200, 50,
                       21));
    };
    // The columns start 56 apart (8, 64, 120), and each 50-wide edit leaves a 6-pixel gap. Blue's
    // column ends at 170, inside the 177-wide group.
    std::tie(edRed, slRed, btToggleRed) = LevelColumn(gbRGB, QStringLiteral("Red"), 8);
    std::tie(edGreen, slGreen, btToggleGreen) = LevelColumn(gbRGB, QStringLiteral("Green"), 64);
    std::tie(edBlue, slBlue, btToggleBlue) = LevelColumn(gbRGB, QStringLiteral("Blue"), 120);
    std::tie(edIntensity, slIntensity, btToggleIntensity) =
        LevelColumn(gbSingle, QStringLiteral("Intensity"), 8);
    // gbRGB and gbSingle are bold, and Qt would pass that font on to their children. Each direct
    // child is set back to the plain page font so that only the group captions are bold.
    for (QWidget* Group : {static_cast<QWidget*>(gbRGB), static_cast<QWidget*>(gbSingle)})
        for (QWidget* Child : Group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            Child->setFont(PageFont());

    // Both edits use the same range, caption width and 50-pixel box, so one measurement below
    // serves both.
    edStartUniverse = EditLeft(gbUniverse, QStringLiteral("edStartUniverse"),
                               QStringLiteral("Start"), UniverseRange, 34, 18, 50, 28);
    edEndUniverse = EditLeft(gbUniverse, QStringLiteral("edEndUniverse"), QStringLiteral("End"),
                             UniverseRange, 34, 44, 50, 28);
    // Five-digit universes show whole in the window's font: the universe
    // edits widen as their font needs, and the groups right of them move over.
    const int UniverseGrow = std::max(0, edStartUniverse->Editor()->sizeHint().width() - 50);
    if (UniverseGrow > 0) {
        gbUniverse->resize(gbUniverse->width() + UniverseGrow, gbUniverse->height());
        edStartUniverse->PlaceEdit(34, 18, 50 + UniverseGrow, 21, 28);
        edEndUniverse->PlaceEdit(34, 44, 50 + UniverseGrow, 21, 28);
        // Only the groups on the same row move. Display Format and IP Host sit lower, at Y 138,
        // and stay where they are.
        for (QGroupBox* Group : {gbChannel, gbFrame})
            Group->move(Group->x() + UniverseGrow, Group->y());
    }
    // Start and end channel are built on separate ranges, unlike the two universe edits.
    edStartChannel = EditLeft(gbChannel, QStringLiteral("edStartChannel"), QStringLiteral("Start"),
                              StartChannelRange, 34, 18, 50, 28);
    edEndChannel = EditLeft(gbChannel, QStringLiteral("edEndChannel"), QStringLiteral("End"),
                            EndChannelRange, 34, 44, 50, 28);

    // These captions are wider than "Start"/"End", so they get a 59-pixel caption width, and the
    // edit boxes sit at 63.
    edFrameDelay = EditLeft(gbFrame, QStringLiteral("edFrameDelay"), QStringLiteral("Delay ms"),
                            FrameDelayRange, 63, 18, 48, 59);
    edStartCode = EditLeft(gbFrame, QStringLiteral("edStartCode"), QStringLiteral("Start Code"),
                           StartCodeRange, 63, 44, 48, 59);
    edPriority = EditLeft(gbFrame, QStringLiteral("edPriority"), QStringLiteral("Priority"),
                          PriorityRange, 63, 70, 48, 59);
    laSeqNo = MakeBusyLabel(gbFrame, QStringLiteral("laSeqNo"), QStringLiteral("Seq #"),
                            SequenceTexts, 6, 96, 104, 16);

    cbMulticast =
        new TRadioButton(gbIPHost, QStringLiteral("cbMulticast"), QStringLiteral("Multicast"));
    cbMulticast->setGeometry(8, 16, 90, 20);
    cbUnicast = new TRadioButton(gbIPHost, QStringLiteral("cbUnicast"), QStringLiteral("Unicast"));
    cbUnicast->setGeometry(110, 16, 90, 20);
    // The digits and dots are collected here first so the loop can build them; the digits array is
    // used again when their signals are connected.
    std::array<TSpinEdit*, 4> Digits{};
    std::array<QLabel*, 3> Dots{};
    for (int i = 0; i < 4; ++i) {
        // The digits start at 6, 55, 104 and 153. Each box is 43 wide, and a 6-wide dot fills the
        // gap before the next box, so the fourth box ends at 196, inside the 206-wide group.
        const int X = 6 + i * 49;
        // The address digits have no caption, so their position is None.
        Digits[i] = NewEdit(gbIPHost, QStringLiteral("edIPDigit%1").arg(i + 1), QString(),
                            IPDigitRange, TLabelPosition::None);
        Digits[i]->PlaceEdit(X, 39, 43, 21);
        if (i < 3) {
            Dots[i] = MakeLabel(gbIPHost, QStringLiteral("laIPDot%1").arg(i + 1),
                                QStringLiteral("."), X + 43, 39, 6, 21);
            // The dot is bold at 11 points and aligned to the bottom, so it reads like a decimal
            // point between the boxes.
            QFont DotFont = BoldFont();
            DotFont.setPointSize(11);
            Dots[i]->setFont(DotFont);
            Dots[i]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        }
    }
    // The members are filled from the arrays only after all four digits and three dots exist.
    edIPDigit1 = Digits[0];
    edIPDigit2 = Digits[1];
    edIPDigit3 = Digits[2];
    edIPDigit4 = Digits[3];
    laIPDot1 = Dots[0];
    laIPDot2 = Dots[1];
    laIPDot3 = Dots[2];
    edIPPort = EditLeft(gbIPHost, QStringLiteral("edIPPort"), QStringLiteral("Port"), PortRange, 34,
                        65, 64, 28);
    // Despite its ed prefix, this is a button, and it carries the Set picture.
    edIPSet = MakeButton(gbIPHost, QStringLiteral("edIPSet"), QStringLiteral("Set"), 134, 63, 66,
                         25, RoleIcon(TIconRole::Set));
    // The window shows no hints; the text stays for assistive tools.
    edIPSet->setAccessibleDescription(QStringLiteral("Apply New Address / Port"));

    // Nothing of these reaches the wire before "Set": each typed digit may
    // enable it at once.
    for (TSpinEdit* Edit : {edIPDigit1, edIPDigit2, edIPDigit3, edIPDigit4, edIPPort})
        Edit->SetChangeWhileTyping(true);
    // Enter in the address or the port does what "Set" does.
    auto* SetOnEnter = new TEnterFilter(this, [this] { edIPSetClick(edIPSet); });
    // One shared filter, owned by the window, watches all five edits. Enter calls edIPSetClick
    // with edIPSet as the sender, just as a click would.
    for (TSpinEdit* Edit : {edIPDigit1, edIPDigit2, edIPDigit3, edIPDigit4, edIPPort})
        Edit->installEventFilter(SetOnEnter);

    // Alt+D, the button's mnemonic, reaches it without the mouse.
    btLoadDefaults =
        MakeButton(tsRGB, QStringLiteral("btLoadDefaults"), QStringLiteral("&Defaults"), 267, 83,
                   69, 25, RoleIcon(TIconRole::Defaults));
    // Click focus keeps Defaults out of the Tab chain; it is also left out of the list below, and
    // Alt+D reaches it.
    btLoadDefaults->setFocusPolicy(Qt::ClickFocus);

    // Tab runs row by row: the three edits, then the three sliders, then the three toggles, then
    // the Intensity column. Each Display Format item is its own stop, and Set comes last.
    ChainTabOrder({edRed,        edGreen,           edBlue,          slRed,         slGreen,
                   slBlue,       btToggleRed,       btToggleGreen,   btToggleBlue,  edIntensity,
                   slIntensity,  btToggleIntensity, edStartUniverse, edEndUniverse, edStartChannel,
                   edEndChannel, edFrameDelay,      edStartCode,     edPriority,    gbDisplayFormat,
                   cbMulticast,  cbUnicast,         edIPDigit1,      edIPDigit2,    edIPDigit3,
                   edIPDigit4,   edIPPort,          edIPSet});

    // ---- "Chaser" ---------------------------------------------------------------
    edChaseIntensity = EditAbove(tsChaser, QStringLiteral("edChaseIntensity"),
                                 QStringLiteral("Intensity"), ChaseIntensityRange, 4, 20, 48);
    // The chase delay edit and its slider are built on different ranges, unlike the intensity
    // pair, which shares one range.
    edChaseDelay = EditAbove(tsChaser, QStringLiteral("edChaseDelay"), QStringLiteral("Delay ms"),
                             ChaseDelayMsRange, 56, 20, 52);
    // The chase sliders are 180 high, against 141 for the level sliders.
    slChaseIntensity = MakeSlider(tsChaser, QStringLiteral("slChaseIntensity"), ChaseIntensityRange,
                                  13, 45, 30, 180);
    slChaseDelay =
        MakeSlider(tsChaser, QStringLiteral("slChaseDelay"), ChaseDelayStepRange, 67, 45, 30, 180);
    // The buttons stack 33 pixels apart (Y 50, 83, 116, 149, 182), each 29 high. On screen they
    // read Run, Pause, Reset, Fwd, Back, while the tab chain below visits Start, Stop, Pause,
    // Step, Back.
    btChaseStart =
        ActionButton(tsChaser, QStringLiteral("btChaseStart"), actChaseRun, 120, 50, 75, 29);
    btChasePause =
        ActionButton(tsChaser, QStringLiteral("btChasePause"), actChasePause, 120, 83, 75, 29);
    btChaseStop =
        ActionButton(tsChaser, QStringLiteral("btChaseStop"), actChaseReset, 120, 116, 75, 29);
    btChaseStep =
        ActionButton(tsChaser, QStringLiteral("btChaseStep"), actChaseStepFwd, 120, 149, 75, 29);
    btChaseBack =
        ActionButton(tsChaser, QStringLiteral("btChaseBack"), actChaseStepBack, 120, 182, 75, 29);
    // The three named groupings come first, followed by the block sizes 1 through
    // ChaseBlockSize(ChaseGroupingCount - 1), so the entry at index 3 is "1". For example, a
    // largest size of 8 gives 11 entries.
    QStringList Groupings{QStringLiteral("RGB"), QStringLiteral("RGBW 3CH"),
                          QStringLiteral("RGBW 4CH")};
    for (int Size = 1; Size <= ChaseBlockSize(ChaseGroupingCount - 1); ++Size)
        Groupings.append(QString::number(Size));
    edChaseGrouping = new TDropDownList(tsChaser, QStringLiteral("edChaseGrouping"),
                                        QStringLiteral("Grouping"), Groupings);
    edChaseGrouping->PlaceList(111, 20, 93, 22);
    // Every entry shows at once, without a scroll bar.
    edChaseGrouping->Combo()->setMaxVisibleItems(Groupings.size());
    // The chase channel label keeps layouts for up to 256 texts, one for each step it may show.
    laChaseChannel = MakeBusyLabel(tsChaser, QStringLiteral("laChaseChannel"),
                                   QStringLiteral("CH -"), ChaseStepTexts, 212, 20, 200, 22);

    ChainTabOrder({edChaseIntensity, edChaseDelay, slChaseIntensity, slChaseDelay, btChaseStart,
                   btChaseStop, btChasePause, btChaseStep, btChaseBack, edChaseGrouping});

    // ---- "Faders" ---------------------------------------------------------------
    edFaderStart = EditLeft(tsFaders, QStringLiteral("edFaderStart"), QStringLiteral("Start"),
                            FaderStartRange, 34, 4, 50, 28);
    // The two "All Faders" buttons share a row with the start edit, above the faders.
    btAllFadersOn = MakeButton(tsFaders, QStringLiteral("btAllFadersOn"),
                               QStringLiteral("All Faders On"), 100, 3, 84, 23);
    btAllFadersOff = MakeButton(tsFaders, QStringLiteral("btAllFadersOff"),
                                QStringLiteral("All Faders Off"), 190, 3, 84, 23);
    // Fader k's column starts at X = 4 + 48(k - 1), so 4, 52, 100 and on. The slider and the
    // 30-wide toggle sit 7 pixels inside it. The tags are 1-based, while the arrays are indexed k
    // - 1.
    for (int k = 1; k <= FaderCount; ++k) {
        const int X = 4 + 48 * (k - 1);
        TSpinEdit* Edit = EditAbove(tsFaders, QStringLiteral("edFader%1").arg(k),
                                    QString::number(k), LevelRange, X, 48, 45, 22);
        // The fader number stands bold and centered just above its edit box.
        Edit->SetCaptionBold(true);
        Edit->CaptionLabel()->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        Edit->SetTag(k);
        TVSlider* Slider = MakeSlider(tsFaders, QStringLiteral("slFader%1").arg(k), LevelRange,
                                      X + 7, 72, 30, 141);
        Slider->SetTag(k);
        TButton* Toggle = MakeButton(tsFaders, QStringLiteral("btToggle%1").arg(k),
                                     QStringLiteral("TGL"), X + 7, 215, 30, 16);
        Toggle->SetTag(k);
        edFader[k - 1] = Edit;
        slFader[k - 1] = Slider;
        btToggle[k - 1] = Toggle;
    }
    {
        // One Previous shared by the four calls makes a single chain: Start, All On, All Off,
        // every fader edit, every slider, then every toggle.
        QWidget* Previous = nullptr;
        ChainTabOrder(std::initializer_list<QWidget*>{edFaderStart, btAllFadersOn, btAllFadersOff},
                      Previous);
        ChainTabOrder(edFader, Previous);
        ChainTabOrder(slFader, Previous);
        ChainTabOrder(btToggle, Previous);
    }

    // The window grows where its fonts need more room, never below its size.
    const int Width = std::max(ClientWidth, gbFrame->geometry().right() + 1 + ClientWidth - 568);
    pnToolBar->resize(Width, ToolbarHeight);
    tbMain->resize(Width, ToolbarHeight);
    PageControl->resize(Width, PageControlHeight);
    // The status bar's height comes from its own size hint, and it sits directly below the client
    // area.
    const int BarHeight = sbMain->sizeHint().height();
    sbMain->setGeometry(0, ClientHeight, Width, BarHeight);
    // A fixed size means the user cannot resize the window, and the controls never need to reflow.
    setFixedSize(Width, ClientHeight + BarHeight);

    // ---- non-visual components ----------------------------------------------------
    DebugLogFile = std::make_unique<TLogFile>(10000);
    // No interval is set here; each timeout advances the chase by one step, just as Fwd does.
    ChaseTimer = new QTimer(this);
    ChaseTimer->setObjectName(QStringLiteral("ChaseTimer"));
    fInterfaceWatch = new QTimer(this);
    // The interface watch ticks every 500 ms once started; it is not started here.
    fInterfaceWatch->setInterval(500);
    connect(fInterfaceWatch, &QTimer::timeout, this, &TfmMain::InterfaceWatchTick);

    // ---- events -----------------------------------------------------------------
    connect(actChaseRun, &TAction::OnExecute, this, &TfmMain::actChaseRunExecute);
    connect(actChaseReset, &TAction::OnExecute, this, &TfmMain::actChaseResetExecute);
    connect(actChasePause, &TAction::OnExecute, this, &TfmMain::actChasePauseExecute);
    connect(actChaseStepFwd, &TAction::OnExecute, this, &TfmMain::actChaseStepFwdExecute);
    connect(actChaseStepBack, &TAction::OnExecute, this, &TfmMain::actChaseStepBackExecute);
    connect(actUniverseData, &TAction::OnExecute, this, &TfmMain::actUniverseDataExecute);
    connect(actTiming, &TAction::OnExecute, this, &TfmMain::actTimingExecute);
    connect(actAbout, &TAction::OnExecute, this, &TfmMain::actAboutExecute);
    connect(actNetwork, &TAction::OnExecute, this, &TfmMain::actNetworkExecute);
    connect(actActive, &TAction::OnExecute, this, &TfmMain::actActiveExecute);
    connect(actOutput, &TAction::OnExecute, this, &TfmMain::actOutputExecute);
    // The handler receives the timer as its sender, so it can tell a timed step from a press of
    // Fwd.
    connect(ChaseTimer, &QTimer::timeout, this, [this] { actChaseStepFwdExecute(ChaseTimer); });
    // The new index is dropped, and the handler receives the page control as its sender.
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this](int) { PageControlChange(PageControl); });

    connect(edRed, &TSpinEdit::OnChange, this, &TfmMain::edRedChange);
    connect(edGreen, &TSpinEdit::OnChange, this, &TfmMain::edGreenChange);
    connect(edBlue, &TSpinEdit::OnChange, this, &TfmMain::edBlueChange);
    connect(slRed, &TVSlider::OnChange, this, &TfmMain::slRedChange);
    connect(slGreen, &TVSlider::OnChange, this, &TfmMain::slGreenChange);
    connect(slBlue, &TVSlider::OnChange, this, &TfmMain::slBlueChange);
    connect(btToggleRed, &TButton::OnClick, this, &TfmMain::btToggleRedClick);
    connect(btToggleGreen, &TButton::OnClick, this, &TfmMain::btToggleGreenClick);
    connect(btToggleBlue, &TButton::OnClick, this, &TfmMain::btToggleBlueClick);
    connect(edIntensity, &TSpinEdit::OnChange, this, &TfmMain::edIntensityChange);
    connect(slIntensity, &TVSlider::OnChange, this, &TfmMain::slIntensityChange);
    connect(btToggleIntensity, &TButton::OnClick, this, &TfmMain::btToggleIntensityClick);
    connect(edStartUniverse, &TSpinEdit::OnChange, this, &TfmMain::edStartUniverseChange);
    connect(edEndUniverse, &TSpinEdit::OnChange, this, &TfmMain::edEndUniverseChange);
    connect(edStartChannel, &TSpinEdit::OnChange, this, &TfmMain::edStartChannelChange);
    connect(edEndChannel, &TSpinEdit::OnChange, this, &TfmMain::edEndChannelChange);
    // Delay, start code, priority and display format all lead to the one SettingChanged handler.
    connect(edFrameDelay, &TSpinEdit::OnChange, this, &TfmMain::SettingChanged);
    connect(edStartCode, &TSpinEdit::OnChange, this, &TfmMain::SettingChanged);
    connect(edPriority, &TSpinEdit::OnChange, this, &TfmMain::SettingChanged);
    connect(gbDisplayFormat, &TRadioGroup::OnClick, this, &TfmMain::SettingChanged);
    connect(cbMulticast, &TRadioButton::OnClick, this, &TfmMain::cbMulticastClick);
    connect(cbUnicast, &TRadioButton::OnClick, this, &TfmMain::cbUnicastClick);
    // Digits holds the same four edits as edIPDigit1 to edIPDigit4, so each digit reaches
    // IpChanged.
    for (TSpinEdit* Digit : Digits)
        connect(Digit, &TSpinEdit::OnChange, this, &TfmMain::IpChanged);
    // A new port enables "Set" in both modes; "Set" reads it.
    connect(edIPPort, &TSpinEdit::OnChange, this, &TfmMain::IpChanged);
    connect(edIPSet, &TButton::OnClick, this, &TfmMain::edIPSetClick);
    connect(btLoadDefaults, &TButton::OnClick, this, &TfmMain::btLoadDefaultsClick);

    connect(edChaseIntensity, &TSpinEdit::OnChange, this, &TfmMain::edChaseIntensityChange);
    connect(edChaseDelay, &TSpinEdit::OnChange, this, &TfmMain::edChaseDelayChange);
    connect(slChaseIntensity, &TVSlider::OnChange, this, &TfmMain::slChaseIntensityChange);
    connect(slChaseDelay, &TVSlider::OnChange, this, &TfmMain::slChaseDelayChange);
    connect(edChaseGrouping, &TDropDownList::OnChange, this, &TfmMain::edChaseGroupingChange);

    connect(edFaderStart, &TSpinEdit::OnChange, this, &TfmMain::edFaderStartChange);
    connect(btAllFadersOn, &TButton::OnClick, this, &TfmMain::btAllFadersOnClick);
    connect(btAllFadersOff, &TButton::OnClick, this, &TfmMain::btAllFadersOffClick);
    // Every fader's edit, slider and toggle reaches the same three handlers; only the tag set
    // above differs between them.
    for (int k = 0; k < FaderCount; ++k) {
        connect(edFader[k], &TSpinEdit::OnChange, this, &TfmMain::edFaderChange);
        connect(slFader[k], &TVSlider::OnChange, this, &TfmMain::slFaderChange);
        connect(btToggle[k], &TButton::OnClick, this, &TfmMain::btToggleClick);
    }
}

// Takes each frame's sequence number and the send error, which is empty when the frame went out
// whole. It may reopen the output, then updates the sequence label, the send indicator, the
// figures, the channel window and the log, in that order.
void TfmMain::FrameSentNotice(uint8_t SequenceNumber, const QString& SendError) {
    QString Error = SendError;
    // A re-plugged adapter comes back as a new device: after a failure that
    // points at the endpoint, the chosen interface is looked up again and the
    // endpoint opened anew, so the next frame or keep-alive goes out through
    // it. While the interface is missing, the failure says so, whatever the
    // system called it.
    const auto Prefixed = [&Error](const char* Prefix) {
        return Error.startsWith(QString::fromLatin1(Prefix));
    };
    // Short-circuiting means ReopenOutput runs only for a non-empty error with one of the three
    // prefixes. Its argument is true only when the text differs from the last logged failure. The
    // error is rewritten only when ReopenOutput returns true and the text does not already start
    // with InterfaceGone.
    if (!Error.isEmpty() &&
        (Prefixed(TUDPClient::NoRoute) || Prefixed(TUDPClient::InterfaceGone) ||
         Prefixed(TUDPClient::NotOpen)) &&
        ReopenOutput(Error != fLastFailure) && !Prefixed(TUDPClient::InterfaceGone))
        Error = QString::fromLatin1(TUDPClient::InterfaceGone) +
                QStringLiteral(" (\"%1\"): ").arg(NetworkInterface) + Error;
    // A whole frame shows its number and clears any failure styling.
    if (Error.isEmpty()) {
        laSeqNo->setText(QStringLiteral("Seq #: %1").arg(SequenceNumber));
        // Only a failure shown sets a tooltip and a palette: take them back then.
        if (!laSeqNo->toolTip().isEmpty()) {
            laSeqNo->setToolTip(QString());
            laSeqNo->setPalette(QPalette());
        }
    } else {
        // The frame did not go out whole: say so until the next whole frame;
        // the send indicator shows the whole message.
        const QString Text = QStringLiteral("Send failed: ") + Error;
        // The label gets only a short text so it keeps its width; the full message goes into its
        // tooltip.
        laSeqNo->setText(QStringLiteral("Send failed"));
        laSeqNo->setToolTip(Text);
        QPalette Palette = laSeqNo->palette();
        // The red is derived from the label's own palette rather than fixed.
        Palette.setColor(QPalette::WindowText, ReadableRed(Palette));
        laSeqNo->setPalette(Palette);
    }
    // A frame sent just before a stop says nothing about stopped output.
    if (OutputRunning)
        laSending->FrameSent(Error);
    // A failure and its remedy need the whole line.
    laFigures->setVisible(laSending->Failure().isEmpty());
    // The channel window's status is refreshed only if that window exists and is shown.
    if (fmUniverseData && fmUniverseData->isVisible())
        fmUniverseData->UpdateStatusBar();
    // The log tells each failure and the recovery once, not every frame.
    if (Error != fLastFailure) {
        if (Error.isEmpty())
            qCInfo(lcLumora, "Whole frames go out again");
        else
            qCWarning(lcLumora, "Send failed: %s", qUtf8Printable(Error));
        fLastFailure = Error;
    }
}

// Shows the Close picture while repeating and the Open picture otherwise, and sets a hint that
// says what clicking would do next. The caption is not changed here.
void TfmMain::ShowFrameRepeatState() {
    const bool Repeating = FrameRepeatEnabled;
    actActive->SetIcon(RoleIcon(Repeating ? TIconRole::Close : TIconRole::Open));
    actActive->SetHint(Repeating ? QStringLiteral("Stop frame repeat: frames then go out on "
                                                  "every change, and as a keep-alive about once "
                                                  "a second")
                                 : QStringLiteral("Start frame repeat: send the current frame "
                                                  "again every frame delay"));
}
