// The main window's controls, the channel data window and the about box.
// Creating the main window starts the transmission thread: run inside
// scripts/isolated-net.

#include "Isolation.h"
#include "MainWindowFixture.h"
#include "SacnReceiver.h"
#include "output/OutputEngine.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/Icons.h"
#include "platform/SpinEdit.h"
#include "platform/StatusBar.h"
#include "platform/VSlider.h"
#include "platform/VersionInfo.h"
#include "settings/SettingsFile.h"
#include "ui/About.h"
#include "ui/MainForm.h"
#include "ui/SendIndicator.h"
#include "ui/UniverseData.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

void SetLevel(int Slot, uint8_t Level) {
    TDMXArray Levels = fmMain->Engine->Levels();
    Levels[std::size_t(Slot)] = Level;
    fmMain->Engine->SetLevels(Levels);
}

// Waits, without a look by the window (no events), until the output's
// counters satisfy Done.
template <class TDone> bool WaitForCounters(const TOutputEngine& Engine, TDone Done) {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Done(Engine.Counters())) {
        if (std::chrono::steady_clock::now() > Until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QString CellShown(int Row, int Col) {
    const QModelIndex Index = fmUniverseData->Model->index(Row - 1, Col - 1);
    return fmUniverseData->Model->data(Index, Qt::DisplayRole).toString();
}

// The texts a label shows, as seen by sampling it; a failure is recorded by
// its tool tip, the whole text.
struct LabelTrace {
    explicit LabelTrace(QLabel* Label) : fLabel(Label), fLast(Label->text()) {}
    void Sample() {
        QCoreApplication::processEvents();
        if (fLabel->text() == fLast)
            return;
        fLast = fLabel->text();
        Texts << (fLabel->toolTip().isEmpty() ? fLast : fLabel->toolTip());
    }
    QStringList Texts;

private:
    QLabel* fLabel;
    QString fLast;
};

// The control among Names that W belongs to.
QString OwnerName(QWidget* W, const QStringList& Names) {
    for (; W; W = W->parentWidget())
        if (Names.contains(W->objectName()))
            return W->objectName();
    return QString();
}

QWidget* FirstStop(QWidget* Control) {
    if (auto* Edit = qobject_cast<TSpinEdit*>(Control))
        return Edit->Editor();
    if (auto* List = qobject_cast<TDropDownList*>(Control))
        return List->Combo();
    if (auto* Group = qobject_cast<TRadioGroup*>(Control))
        return Group->Item(0);
    return Control;
}

} // namespace

class TWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void MainWindowFrame();
    void ControlTable_data();
    void ControlTable();
    void TabOrder_data();
    void TabOrder();
    void KeyboardWalk_data();
    void KeyboardWalk();
    void TypedStartChannelClampedOnFocusLoss();
    void SequenceLabel();
    void SequenceLabelFromFrames();
    void FailureBetweenLooks_data();
    void FailureBetweenLooks();
    void NoticeRefreshesStatusBarOnlyWhenShown();

    void ChannelDataWindow();
    void StatusBarPanels_data();
    void StatusBarPanels();
    void StatusBarFollowsCurrentCell();
    void FormatChangeWhileHidden();
    void GridRepaintsChangedCellsOnly_data();
    void GridRepaintsChangedCellsOnly();
    void GridCellsDrawnAsDrawTextDraws_data();
    void GridCellsDrawnAsDrawTextDraws();
    void ViewChannelsAndCloseBox();
    void StartCodePanelAtOnce();
    void OffScreenPlacement_data();
    void OffScreenPlacement();

    void AboutBox();
    void ReadableEverywhere();

private:
    std::unique_ptr<TMainWindowFixture> fWindow;
    TfmMain* fForm = nullptr;
};

void TWindowsTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TWindowsTest::init() {
    // Not shown: the controls keep the values they were created with.
    fWindow = std::make_unique<TMainWindowFixture>(TMainWindowFixture::Hidden);
    fForm = &fWindow->Form();
}

void TWindowsTest::cleanup() {
    fForm = nullptr;
    fWindow.reset();
}

void TWindowsTest::MainWindowFrame() {
    QCOMPARE(fForm->windowTitle(), QStringLiteral("Lumora Test Source"));
    QCOMPARE(fForm->minimumSize(), fForm->maximumSize());
    QVERIFY(fForm->width() >= 587 && fForm->height() >= 292);
    const Qt::WindowFlags Flags = fForm->windowFlags();
    QVERIFY(!(Flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(Flags & Qt::WindowMinimizeButtonHint);
    // The window icon's drawing is linked in from the static library.
    QFile Icon(QStringLiteral(":/lumora.svg"));
    QVERIFY2(Icon.open(QIODevice::ReadOnly), "no :/lumora.svg resource");
    QVERIFY(Icon.readAll().startsWith("<svg"));

    const QStringList Pages{QStringLiteral("RGB / Single"), QStringLiteral("Chaser"),
                            QStringLiteral("Faders")};
    QCOMPARE(fForm->PageControl->count(), int(Pages.size()));
    for (int i = 0; i < Pages.size(); ++i)
        QCOMPARE(fForm->PageControl->tabText(i), Pages[i]);
    QCOMPARE(fForm->PageControl->currentWidget(), fForm->tsRGB);
    QCOMPARE(fForm->laSeqNo->text(), QStringLiteral("Seq #"));
    QCOMPARE(fForm->gbDisplayFormat->ItemIndex(), -1);
    QCOMPARE(fForm->edChaseGrouping->Count(), 19);
    QVERIFY(!fForm->ChaseTimer->isActive());
}

void TWindowsTest::ControlTable_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<int>("Min");
    QTest::addColumn<int>("Max");
    QTest::addColumn<int>("Initial");
    QTest::addColumn<bool>("Typed");
    QTest::addColumn<int>("Step");
    QTest::addColumn<int>("PageStep"); // -1 for a slider
    QTest::addColumn<int>("Tag");

    const auto Edit = [](const QString& Name, int Min, int Max, int Initial, bool Typed, int Step,
                         int PageStep, int Tag = 0) {
        QTest::newRow(qPrintable(Name))
            << Name << Min << Max << Initial << Typed << Step << PageStep << Tag;
    };
    const auto Slider = [](const QString& Name, int Min, int Max, int Initial, int Tag = 0) {
        QTest::newRow(qPrintable(Name)) << Name << Min << Max << Initial << false << 1 << -1 << Tag;
    };
    for (const char* Role : {"Red", "Green", "Blue", "Intensity"}) {
        Edit(QStringLiteral("ed") + QLatin1String(Role), 0, 255, 0, true, 1, 10);
        Slider(QStringLiteral("sl") + QLatin1String(Role), 0, 255, 0);
    }
    Edit(QStringLiteral("edStartUniverse"), 1, 63999, 1, true, 1, 100);
    Edit(QStringLiteral("edEndUniverse"), 1, 63999, 1, true, 1, 100);
    Edit(QStringLiteral("edStartChannel"), 1, 512, 1, true, 1, 10);
    Edit(QStringLiteral("edEndChannel"), 1, 512, 1, true, 1, 10);
    Edit(QStringLiteral("edFrameDelay"), 30, 2000, 100, true, 10, 100);
    Edit(QStringLiteral("edStartCode"), 0, 255, 1, true, 1, 10);
    Edit(QStringLiteral("edPriority"), 0, 200, 0, true, 1, 10);
    for (int i = 1; i <= 4; ++i)
        Edit(QStringLiteral("edIPDigit%1").arg(i), 0, 255, 1, true, 1, 10);
    // A port is 16 bits wide.
    Edit(QStringLiteral("edIPPort"), 1, 65535, 100, true, 10, 100);
    Edit(QStringLiteral("edChaseIntensity"), 0, 255, 127, true, 1, 10);
    Edit(QStringLiteral("edChaseDelay"), 20, 2000, 200, true, 10, 100);
    Slider(QStringLiteral("slChaseIntensity"), 0, 255, 127);
    Slider(QStringLiteral("slChaseDelay"), 2, 200, 20);
    Edit(QStringLiteral("edFaderStart"), 1, 501, 1, true, 1, 12);
    for (int k = 1; k <= 12; ++k) {
        Edit(QStringLiteral("edFader%1").arg(k), 0, 255, 0, true, 1, 10, k);
        Slider(QStringLiteral("slFader%1").arg(k), 0, 255, 0, k);
    }
}

void TWindowsTest::ControlTable() {
    QFETCH(QString, Name);
    QFETCH(int, Min);
    QFETCH(int, Max);
    QFETCH(int, Initial);
    QFETCH(bool, Typed);
    QFETCH(int, Step);
    QFETCH(int, PageStep);
    QFETCH(int, Tag);

    if (PageStep < 0) {
        auto* Slider = fForm->findChild<TVSlider*>(Name);
        QVERIFY(Slider);
        QCOMPARE(Slider->minimum(), Min);
        QCOMPARE(Slider->maximum(), Max);
        QCOMPARE(Slider->Position(), Initial);
        QCOMPARE(Slider->singleStep(), Step);
        QCOMPARE(Slider->orientation(), Qt::Vertical);
        QCOMPARE(Slider->Tag(), Tag);
        return;
    }
    auto* Edit = fForm->findChild<TSpinEdit*>(Name);
    QVERIFY(Edit);
    QCOMPARE(Edit->Min(), Min);
    QCOMPARE(Edit->Max(), Max);
    QCOMPARE(Edit->Value(), Initial);
    QCOMPARE(Edit->TypedEntry(), Typed);
    QCOMPARE(Edit->Step(), Step);
    QCOMPARE(Edit->PageStep(), PageStep);
    QCOMPARE(Edit->Tag(), Tag);
}

void TWindowsTest::TabOrder_data() {
    QTest::addColumn<QStringList>("Order");

    QTest::newRow("RGB / Single") << QStringList{
        "edRed",        "edGreen",           "edBlue",          "slRed",         "slGreen",
        "slBlue",       "btToggleRed",       "btToggleGreen",   "btToggleBlue",  "edIntensity",
        "slIntensity",  "btToggleIntensity", "edStartUniverse", "edEndUniverse", "edStartChannel",
        "edEndChannel", "edFrameDelay",      "edStartCode",     "edPriority",    "gbDisplayFormat",
        "cbMulticast",  "cbUnicast",         "edIPDigit1",      "edIPDigit2",    "edIPDigit3",
        "edIPDigit4",   "edIPPort",          "edIPSet"};
    QTest::newRow("Chaser") << QStringList{
        "edChaseIntensity", "edChaseDelay", "slChaseIntensity", "slChaseDelay", "btChaseStart",
        "btChaseStop",      "btChasePause", "btChaseStep",      "btChaseBack",  "edChaseGrouping"};
    QStringList Faders{"edFaderStart", "btAllFadersOn", "btAllFadersOff"};
    for (const char* Kind : {"edFader", "slFader", "btToggle"})
        for (int k = 1; k <= 12; ++k)
            Faders << QLatin1String(Kind) + QString::number(k);
    QTest::newRow("Faders") << Faders;
}

// From each control, the next tab stop that belongs to another control is the
// next control of the list.
void TWindowsTest::TabOrder() {
    QFETCH(QStringList, Order);
    for (int i = 0; i + 1 < Order.size(); ++i) {
        auto* Control = fForm->findChild<QWidget*>(Order[i]);
        QVERIFY2(Control, qPrintable(Order[i]));
        QWidget* Start = FirstStop(Control);
        QWidget* Next = Start->nextInFocusChain();
        while (Next != Start && (!(Next->focusPolicy() & Qt::TabFocus) ||
                                 OwnerName(Next, Order) == Order[i] || !Next->isEnabled()))
            Next = Next->nextInFocusChain();
        QCOMPARE(OwnerName(Next, Order), Order[i + 1]);
    }
}

// The real chain under Tab and Shift+Tab: from the page tabs every control of
// the page in turn, then out of the page back to the tabs, with nothing
// skipped and no loop inside the page.
void TWindowsTest::KeyboardWalk_data() {
    TabOrder_data();
}

void TWindowsTest::KeyboardWalk() {
    QFETCH(QStringList, Order);
    fForm->show();
    QVERIFY(QTest::qWaitForWindowActive(fForm));
    // Every control enabled: unicast, and an address that "Set" would apply.
    fForm->cbUnicast->SetSelected(true);
    fForm->edIPDigit4->SetValue(fForm->edIPDigit4->Value() + 1);
    QVERIFY(fForm->edIPSet->isEnabled());
    const QString Page = QString::fromLatin1(QTest::currentDataTag());
    for (int i = 0; i < fForm->PageControl->count(); ++i)
        if (fForm->PageControl->tabText(i) == Page)
            fForm->PageControl->setCurrentIndex(i);
    QWidget* Tabs = fForm->PageControl->tabBar();
    const QString TabsName = QStringLiteral("(page tabs)");
    // Multicast and Unicast are one exclusive pair: one stop, the arrows choose.
    const QString Pair = QStringLiteral("cbMulticast");
    const auto Focused = [&] {
        QWidget* W = QApplication::focusWidget();
        const QString Name = W == Tabs ? TabsName : OwnerName(W, Order);
        return Name == QStringLiteral("cbUnicast") ? Pair : Name;
    };
    // A disabled control (Pause while the chase is paused) is no stop.
    QStringList Stops;
    for (const QString& Name : Order) {
        auto* Control = fForm->findChild<QWidget*>(Name);
        QVERIFY2(Control, qPrintable(Name));
        if (Control->isEnabled() && Name != QStringLiteral("cbUnicast"))
            Stops << Name;
    }

    for (const bool Forward : {true, false}) {
        Tabs->setFocus(Qt::OtherFocusReason);
        QCOMPARE(Focused(), TabsName);
        QStringList Expected = Stops;
        if (!Forward)
            std::reverse(Expected.begin(), Expected.end());
        Expected << TabsName;
        QStringList Walked;
        for (int Step = 0; Step < Expected.size(); ++Step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            Forward ? Qt::NoModifier : Qt::ShiftModifier);
            Walked << Focused();
        }
        QCOMPARE(Walked, Expected);
    }
}

void TWindowsTest::TypedStartChannelClampedOnFocusLoss() {
    TSpinEdit* Edit = fForm->edStartChannel;
    QList<int> Seen;
    connect(Edit, &TSpinEdit::OnChange, this, [&] { Seen.append(Edit->Value()); });
    QSpinBox* Box = Edit->Editor();
    Box->selectAll();
    QTest::keyClicks(Box, QStringLiteral("600"));
    QFocusEvent FocusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Box, &FocusOut);

    QCOMPARE(Edit->Value(), 512);
    QVERIFY(!Seen.isEmpty());
    QCOMPARE(Seen.last(), 512);
    for (int Value : Seen)
        QVERIFY2(Value >= 1 && Value <= 512, qPrintable(QString::number(Value)));
}

void TWindowsTest::SequenceLabel() {
    QLabel* Label = fForm->laSeqNo;
    const QColor Normal = Label->palette().color(QPalette::WindowText);
    fForm->FrameSentNotice(0, QString());
    QCOMPARE(Label->text(), QStringLiteral("Seq #: 0"));
    fForm->FrameSentNotice(255, QString());
    QCOMPARE(Label->text(), QStringLiteral("Seq #: 255"));
    fForm->FrameSentNotice(0, QString());
    QCOMPARE(Label->text(), QStringLiteral("Seq #: 0"));

    // A frame that did not go out whole says so, with the system's reason.
    const QString Reason = QStringLiteral("Network is unreachable");
    fForm->FrameSentNotice(1, Reason);
    QVERIFY2(Label->text().startsWith(QStringLiteral("Send failed")), qPrintable(Label->text()));
    QVERIFY(Label->toolTip().contains(Reason));
    QVERIFY(Label->palette().color(QPalette::WindowText) != Normal);
    // The next whole frame brings the number back.
    fForm->FrameSentNotice(2, QString());
    QCOMPARE(Label->text(), QStringLiteral("Seq #: 2"));
    QVERIFY(Label->toolTip().isEmpty());
    QCOMPARE(Label->palette().color(QPalette::WindowText), Normal);
}

// 257 real frames, one at a time: the label follows them in their order, at
// most one text per notice interval, and ends on the last frame's number.
void TWindowsTest::SequenceLabelFromFrames() {
    TSacnReceiver Receiver;
    fWindow->SendTo(Receiver.Port());
    // Output starts when the window shows; this one is never shown.
    fForm->ApplyOutputRunning();
    Receiver.Drain(100);
    // Any notice of an earlier frame shows before the trace begins.
    QTest::qWait(int(2 * TfmMain::NoticeInterval.count()));
    QLabel* Label = fForm->laSeqNo;
    LabelTrace Trace(Label);
    const auto Start = std::chrono::steady_clock::now();
    std::vector<int> Sent;
    for (int Frame = 0; Frame < 257; ++Frame) {
        fForm->UpdateFrame();
        const auto Packet = Receiver.Next(2000);
        QVERIFY2(Packet, qPrintable(QStringLiteral("frame %1").arg(Frame)));
        Sent.push_back(Packet->Sequence());
        if (Frame > 0)
            QCOMPARE(Sent[std::size_t(Frame)], (Sent[std::size_t(Frame) - 1] + 1) % 256);
        Trace.Sample();
    }
    // The frames that keep the stream alive count on by themselves: the label
    // ends on the latest frame sent, and the receiver holds every frame up to it.
    const auto Latest = [&] {
        return QStringLiteral("Seq #: %1").arg(fForm->Engine->Counters().Sequences.front());
    };
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     Trace.Sample();
                     return Label->text() == Latest();
                 },
                 2000),
             qPrintable(Latest() + QStringLiteral(" / ") + Label->text()));
    const double Ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    while (const auto Packet = Receiver.Next(100))
        Sent.push_back(Packet->Sequence());

    // In the order of the frames: each text a later frame than the one before.
    std::size_t Next = 0;
    for (const QString& Text : Trace.Texts) {
        while (Next < Sent.size() && Text != QStringLiteral("Seq #: %1").arg(Sent[Next]))
            ++Next;
        QVERIFY2(Next < Sent.size(), qPrintable(Trace.Texts.join(QLatin1Char('|'))));
        ++Next;
    }
    QVERIFY2(Trace.Texts.size() <= Ms / double(TfmMain::NoticeInterval.count()) + 2,
             qPrintable(QStringLiteral("%1 texts in %2 ms").arg(Trace.Texts.size()).arg(Ms)));
}

void TWindowsTest::FailureBetweenLooks_data() {
    QTest::addColumn<bool>("WholeAfter");
    QTest::newRow("a failed frame, then whole ones") << true;
    QTest::newRow("the newest frame failed") << false;
}

// Frames between two looks at the counters show as one text, the newest; a
// failure among them is not lost: it shows first, the newest after it.
void TWindowsTest::FailureBetweenLooks() {
    QFETCH(bool, WholeAfter);
    TSacnReceiver Receiver;
    fWindow->SendTo(Receiver.Port());
    fForm->ApplyOutputRunning();
    QLabel* Label = fForm->laSeqNo;
    QVERIFY(
        QTest::qWaitFor([&] { return Label->text().startsWith(QStringLiteral("Seq #: ")); }, 2000));
    TOutputEngine& Engine = *fForm->Engine;
    const TOutputCounters Before = Engine.Counters();
    LabelTrace Trace(Label);
    // Port 0 takes no datagram: every frame sent there fails.
    QVERIFY(Engine.SetDestination({false, "127.0.0.1", 0, 0}));
    Engine.RequestFrame();
    QVERIFY(WaitForCounters(
        Engine, [&](const TOutputCounters& C) { return C.FailedFrames > Before.FailedFrames; }));
    if (WholeAfter) {
        QVERIFY(Engine.SetDestination({false, "127.0.0.1", Receiver.Port(), 0}));
        Engine.RequestFrame();
        QVERIFY(WaitForCounters(Engine, [&](const TOutputCounters& C) {
            return C.LastFrameWhole && C.Frames > Before.Frames + 1;
        }));
    }
    QVERIFY(QTest::qWaitFor(
        [&] {
            Trace.Sample();
            return Trace.Texts.size() >= (WholeAfter ? 2 : 1);
        },
        2000));
    QTest::qWait(int(3 * TfmMain::NoticeInterval.count()));
    Trace.Sample();
    const QString Joined = Trace.Texts.join(QLatin1Char('|'));
    QVERIFY2(Trace.Texts[0].startsWith(QStringLiteral("Send failed: ")), qPrintable(Joined));
    if (WholeAfter) {
        // Then only frames that went out whole, however many came meanwhile.
        for (qsizetype i = 1; i < Trace.Texts.size(); ++i)
            QVERIFY2(Trace.Texts[i].startsWith(QStringLiteral("Seq #: ")), qPrintable(Joined));
    } else {
        QCOMPARE(Trace.Texts.size(), 1);
    }
}

void TWindowsTest::NoticeRefreshesStatusBarOnlyWhenShown() {
    TStatusBar* Bar = fmUniverseData->StatusBar;
    SetLevel(1, 77);
    fForm->FrameSentNotice(1, QString());
    QCOMPARE(Bar->PanelShownText(2), QStringLiteral("--- Dec"));

    fmUniverseData->show();
    QCOMPARE(Bar->PanelShownText(2), QStringLiteral("77 Dec"));
    SetLevel(1, 88);
    fForm->FrameSentNotice(2, QString());
    QCOMPARE(Bar->PanelShownText(2), QStringLiteral("88 Dec"));
}

void TWindowsTest::ChannelDataWindow() {
    TfmUniverseData* Window = fmUniverseData;
    QVERIFY(!Window->isVisible());
    QCOMPARE(Window->windowTitle(), QStringLiteral("Channel Data"));
    QCOMPARE(Window->parentWidget(), fForm);
    QCOMPARE(Window->windowType(), Qt::Tool);

    // The creation texts, in panels at least as wide as designed.
    const QStringList Texts{"Start Code -- Dec", "Channel ---", "--- Dec", "-- Hex", "---%", ""};
    const QList<int> Widths{105, 75, 50, 45, 40, 50};
    QCOMPARE(Window->StatusBar->PanelCount(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(Window->StatusBar->PanelShownText(i), Texts[i]);
        QVERIFY(Window->StatusBar->PanelWidth(i) >= Widths[i]);
    }

    // Only the height gives; it keeps a minimum.
    Window->show();
    const int Width = Window->width();
    Window->resize(Width + 200, 10);
    QCOMPARE(Window->width(), Width);
    QVERIFY(Window->height() > 10);
    Window->resize(Width, 600);
    QCOMPARE(Window->height(), 600);

    QTableView* Grid = Window->grUniverseData;
    QCOMPARE(Grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(Grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(Grid->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(Grid->alternatingRowColors());
    QCOMPARE(Window->CurrentRow(), 1);
    QCOMPARE(Window->CurrentCol(), 1);
}

void TWindowsTest::StatusBarPanels_data() {
    QTest::addColumn<int>("StartCode");
    QTest::addColumn<int>("Level");
    QTest::addColumn<QString>("StartCodeText");
    QTest::addColumn<bool>("Yellow");
    QTest::addColumn<QString>("Dec");
    QTest::addColumn<QString>("Hex");
    QTest::addColumn<QString>("Percent");

    QTest::newRow("null start code") << 0 << 128 << "Start Code 0 Dec" << false << "128 Dec"
                                     << "80 Hex"
                                     << "50%";
    QTest::newRow("start code 204") << 204 << 10 << "Start Code 204 Dec" << true << "10 Dec"
                                    << "0A Hex"
                                    << "4%";
}

// The current cell at row "01x", column "2" is slot 19; the start code comes
// from the last packet built.
void TWindowsTest::StatusBarPanels() {
    QFETCH(int, StartCode);
    QFETCH(int, Level);
    QFETCH(QString, StartCodeText);
    QFETCH(bool, Yellow);
    QFETCH(QString, Dec);
    QFETCH(QString, Hex);
    QFETCH(QString, Percent);

    fForm->Engine->SetStartCode(uint8_t(StartCode));
    SetLevel(19, uint8_t(Level));
    fmUniverseData->SetCurrentCell(2, 3);
    fmUniverseData->UpdateStatusBar();

    TStatusBar* Bar = fmUniverseData->StatusBar;
    QCOMPARE(Bar->PanelShownText(0), StartCodeText);
    QCOMPARE(Bar->PanelHighlighted(0), Yellow);
    QCOMPARE(Bar->PanelShownText(1), QStringLiteral("Channel 19"));
    QCOMPARE(Bar->PanelShownText(2), Dec);
    QCOMPARE(Bar->PanelShownText(3), Hex);
    QCOMPARE(Bar->PanelShownText(4), Percent);
}

// The status bar follows the current cell as the arrow keys move it, and a
// mouse release over the grid brings it up to date.
void TWindowsTest::StatusBarFollowsCurrentCell() {
    fmUniverseData->show();
    QTableView* Grid = fmUniverseData->grUniverseData;
    TStatusBar* Bar = fmUniverseData->StatusBar;
    QCOMPARE(Bar->PanelShownText(1), QStringLiteral("Channel 1"));

    SetLevel(18, 42);
    QTest::keyClick(Grid, Qt::Key_Right);
    QCOMPARE(fmUniverseData->CurrentCol(), 2);
    QCOMPARE(Bar->PanelShownText(1), QStringLiteral("Channel 2"));
    QTest::keyClick(Grid, Qt::Key_Down);
    QCOMPARE(Bar->PanelShownText(1), QStringLiteral("Channel 18"));
    QCOMPARE(Bar->PanelShownText(2), QStringLiteral("42 Dec"));
    QTest::keyClick(Grid, Qt::Key_Up);
    QTest::keyClick(Grid, Qt::Key_Left);
    QCOMPARE(Bar->PanelShownText(1), QStringLiteral("Channel 1"));

    // A right-button click on row "01x", column "3"; sent straight to the grid.
    QWidget* Viewport = Grid->viewport();
    const QPoint At = Grid->visualRect(fmUniverseData->Model->index(1, 3)).center();
    const QPoint Global = Viewport->mapToGlobal(At);
    QMouseEvent Press(QEvent::MouseButtonPress, At, Global, Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Viewport, &Press);
    SetLevel(20, 9);
    QMouseEvent Release(QEvent::MouseButtonRelease, At, Global, Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Viewport, &Release);
    QCOMPARE(Bar->PanelShownText(1), QStringLiteral("Channel 20"));
    QCOMPARE(Bar->PanelShownText(2), QStringLiteral("9 Dec"));

    // Released over a header, the button brings the status bar up to date too.
    QTest::keyClick(Grid, Qt::Key_Right);
    QCOMPARE(Bar->PanelShownText(1), QStringLiteral("Channel 21"));
    SetLevel(21, 5);
    QWidget* Header = Grid->horizontalHeader()->viewport();
    QMouseEvent HeaderRelease(QEvent::MouseButtonRelease, QPoint(5, 5),
                              Header->mapToGlobal(QPoint(5, 5)), Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier);
    QApplication::sendEvent(Header, &HeaderRelease);
    QCOMPARE(Bar->PanelShownText(2), QStringLiteral("5 Dec"));
}

void TWindowsTest::FormatChangeWhileHidden() {
    SetLevel(1, 255);
    SetLevel(512, 10);
    fForm->DisplayFormat = dfHex;
    fmUniverseData->UpdateGrid();
    QVERIFY(!fmUniverseData->isVisible());
    QCOMPARE(CellShown(1, 1), QStringLiteral("FF"));
    QCOMPARE(CellShown(32, 16), QStringLiteral("0A"));

    fForm->DisplayFormat = dfPercent;
    fmUniverseData->UpdateGrid();
    fmUniverseData->show();
    QCOMPARE(CellShown(1, 1), QStringLiteral("100%"));
    QCOMPARE(CellShown(32, 16), QStringLiteral("4%"));
    QCOMPARE(CellShown(1, 2), QStringLiteral("0%"));
}

void TWindowsTest::GridRepaintsChangedCellsOnly_data() {
    QTest::addColumn<QList<int>>("Slots");
    QTest::addColumn<bool>("NewFormat");

    QTest::newRow("one cell") << QList<int>{20} << false;
    QTest::newRow("two neighbours") << QList<int>{40, 41} << false;
    QTest::newRow("two cells apart") << QList<int>{18, 52} << false;
    QTest::newRow("chase step across a row edge")
        << QList<int>{13, 14, 15, 16, 17, 18, 19, 20} << false;
    QTest::newRow("scattered cells") << QList<int>{1, 35, 70, 100, 256} << false;
    QTest::newRow("display format") << QList<int>{} << true;
}

// With the window shown, a level change repaints the rectangle that bounds
// the changed cells and no cell outside it; a new display format repaints
// them all. Each repaint is of one rectangle: for a region of many the
// raster engine allocates megabytes, many times a second.
void TWindowsTest::GridRepaintsChangedCellsOnly() {
    QFETCH(QList<int>, Slots);
    QFETCH(bool, NewFormat);

    fmUniverseData->resize(fmUniverseData->width(), 600);
    fmUniverseData->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmUniverseData));
    QTableView* Grid = fmUniverseData->grUniverseData;
    QRegion Painted;
    int MostRects = 0;
    class TPaintWatch : public QObject {
    public:
        TPaintWatch(QRegion& Into, int& MostRects) : fInto(Into), fMostRects(MostRects) {}
        bool eventFilter(QObject* Watched, QEvent* Event) override {
            if (Event->type() == QEvent::Paint) {
                const QRegion& Region = static_cast<QPaintEvent*>(Event)->region();
                fInto += Region;
                fMostRects = qMax(fMostRects, Region.rectCount());
            }
            return QObject::eventFilter(Watched, Event);
        }
        QRegion& fInto;
        int& fMostRects;
    } Watch(Painted, MostRects);
    QCoreApplication::processEvents();
    Grid->viewport()->installEventFilter(&Watch);
    Painted = QRegion();

    for (int Slot : Slots)
        SetLevel(Slot, 99);
    if (NewFormat)
        fForm->DisplayFormat = dfPercent;
    fmUniverseData->UpdateGrid();
    QCoreApplication::processEvents();
    QCOMPARE(MostRects, 1);

    // The changed cells as (column, row), and the rectangle that bounds them.
    QRect Bounds;
    for (int Slot : Slots)
        Bounds |= QRect((Slot - 1) % 16 + 1, (Slot - 1) / 16 + 1, 1, 1);
    int Visible = 0;
    for (int Row = 1; Row <= 32; ++Row)
        for (int Col = 1; Col <= 16; ++Col) {
            const QRect Cell = Grid->visualRect(fmUniverseData->Model->index(Row - 1, Col - 1));
            if (!Grid->viewport()->rect().contains(Cell))
                continue;
            ++Visible;
            const bool Changed = NewFormat || Slots.contains(CellSlot(Row, Col));
            // A lone cell is repainted exactly; a range one pixel into the
            // cells right of and below it, whose left and top edges so do not
            // count.
            const bool Repainted = NewFormat || Bounds.contains(Col, Row);
            const QRect Probe = Slots.size() == 1 ? Cell : Cell.adjusted(1, 1, 0, 0);
            QVERIFY2(Painted.intersects(Probe) == Repainted,
                     qPrintable(QStringLiteral("slot %1").arg(CellSlot(Row, Col))));
            if (Changed)
                QCOMPARE(CellShown(Row, Col),
                         NewFormat ? QStringLiteral("0%") : QStringLiteral("99"));
        }
    // Enough of the grid is in view for the cases to mean something.
    QVERIFY(Visible >= 16 * 16);
}

void TWindowsTest::GridCellsDrawnAsDrawTextDraws_data() {
    QTest::addColumn<int>("Format");
    QTest::addColumn<int>("Font");
    QTest::newRow("decimal") << int(dfDecimal) << 0;
    QTest::newRow("hex") << int(dfHex) << 0;
    QTest::newRow("percent") << int(dfPercent) << 0;
    // Texts wider than their cells: clipped as drawText clips them.
    QTest::newRow("percent, large font") << int(dfPercent) << 20;
}

// The cells lay their texts out once and keep them: what shows is, pixel for
// pixel, what drawText puts right-aligned and centred in the cell.
void TWindowsTest::GridCellsDrawnAsDrawTextDraws() {
    QFETCH(int, Format);
    QFETCH(int, Font);
    class TDrawTextCells : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) const override {
            const bool Selected = Option.state & QStyle::State_Selected;
            if (Selected)
                Painter->fillRect(Option.rect, Option.palette.brush(QPalette::Highlight));
            Painter->setFont(Option.font);
            Painter->setPen(
                Option.palette.color(Selected ? QPalette::HighlightedText : QPalette::Text));
            Painter->drawText(Option.rect.adjusted(1, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                              Index.data(Qt::DisplayRole).toString());
        }
    };

    fmUniverseData->resize(fmUniverseData->width(), 600);
    fmUniverseData->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmUniverseData));
    QTableView* Grid = fmUniverseData->grUniverseData;
    Grid->clearSelection();
    if (Font > 0) {
        QFont Large = Grid->font();
        Large.setPointSize(Font);
        Grid->setFont(Large);
    }
    // Every level in the first 16 rows, all in view.
    for (int Slot = 1; Slot <= 512; ++Slot)
        SetLevel(Slot, uint8_t((Slot - 1) % 256));
    fForm->DisplayFormat = TDisplayFormat(Format);
    fmUniverseData->UpdateGrid();
    QCoreApplication::processEvents();
    const QModelIndex Last = fmUniverseData->Model->index(15, 15);
    QVERIFY(Grid->viewport()->rect().contains(Grid->visualRect(Last)));
    // Twice, so that the second paint draws texts laid out by the first.
    Grid->viewport()->grab();
    const QImage Shown = Grid->viewport()->grab().toImage();

    QAbstractItemDelegate* Own = Grid->itemDelegate();
    TDrawTextCells Reference;
    Grid->setItemDelegate(&Reference);
    const QImage Expected = Grid->viewport()->grab().toImage();
    Grid->setItemDelegate(Own);
    QCOMPARE(Shown.size(), Expected.size());
    int Differing = 0;
    for (int y = 0; y < Shown.height(); ++y)
        for (int x = 0; x < Shown.width(); ++x)
            Differing += Shown.pixel(x, y) != Expected.pixel(x, y);
    QCOMPARE(Differing, 0);
}

// Closing with the close box hides the window and unchecks the action: the
// next press shows it again.
void TWindowsTest::ViewChannelsAndCloseBox() {
    TAction* Action = fForm->actUniverseData;
    Action->Execute();
    QVERIFY(Action->Checked());
    QVERIFY(fmUniverseData->isVisible());
    Action->Execute();
    QVERIFY(!Action->Checked());
    QVERIFY(!fmUniverseData->isVisible());

    Action->Execute();
    QVERIFY(fmUniverseData->isVisible());
    QVERIFY(fmUniverseData->close());
    QVERIFY(!fmUniverseData->isVisible());
    QVERIFY(fmUniverseData); // only hidden
    QVERIFY(!Action->Checked());
    Action->Execute();
    QVERIFY(Action->Checked());
    QVERIFY(fmUniverseData->isVisible());
}

// The start code panel follows a new start code at once, before any packet
// is built with it, readable on its yellow in a dark theme too.
void TWindowsTest::StartCodePanelAtOnce() {
    QPalette Dark;
    Dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    Dark.setColor(QPalette::WindowText, Qt::white);
    Dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    Dark.setColor(QPalette::Text, Qt::white);
    fForm->setPalette(Dark);
    fmUniverseData->setPalette(Dark);
    fForm->show();
    fWindow->HoldFrames();
    fmUniverseData->show();
    fForm->edStartCode->SetValue(204);
    TStatusBar* Bar = fmUniverseData->StatusBar;
    QCOMPARE(Bar->PanelShownText(0), QStringLiteral("Start Code 204 Dec"));
    QVERIFY(Bar->PanelHighlighted(0));
    auto* Panel = Bar->findChildren<QLabel*>().value(0);
    QVERIFY(Panel);
    QVERIFY(Panel->palette().color(QPalette::WindowText).lightness() < 100);
    QSpinBox* Box = fForm->edStartCode->Editor();
    QCOMPARE(Box->palette().color(QPalette::Base), QColor(Qt::yellow));
    QVERIFY(Box->palette().color(QPalette::Text).lightness() < 100);
    fForm->edStartCode->SetValue(0);
    QCOMPARE(Bar->PanelShownText(0), QStringLiteral("Start Code 0 Dec"));
    QVERIFY(!Bar->PanelHighlighted(0));
    QCOMPARE(Box->palette().color(QPalette::Text), QColor(Qt::white));
}

void TWindowsTest::OffScreenPlacement_data() {
    QTest::addColumn<QPoint>("Saved");
    QTest::addColumn<QPoint>("Shown");

    QTest::newRow("on a screen") << QPoint(40, 30) << QPoint(40, 30);
    QTest::newRow("on no screen") << QPoint(-20000, -20000) << QPoint(0, 0);
    QTest::newRow("partly above the screen") << QPoint(40, -10) << QPoint(40, 0);
}

void TWindowsTest::OffScreenPlacement() {
    QFETCH(QPoint, Saved);
    QFETCH(QPoint, Shown);
    fmUniverseData->move(Saved);
    fmUniverseData->show();
    QCOMPARE(fmUniverseData->pos(), Shown);
}

// Shown modally, twice: each showing writes the labels again and centres the
// box over the main window; Esc closes it as OK does.
// Five-digit universes and the longest failure show whole, and the
// transport pictures stand out on a dark window; also run at scale 1.5
// (tst_windows_scaled), where glyphs land between pixels.
void TWindowsTest::ReadableEverywhere() {
    fForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(fForm));
    for (TSpinEdit* Edit : {fForm->edStartUniverse, fForm->edEndUniverse}) {
        Edit->SetValue(63999);
        QVERIFY2(Edit->Editor()->width() >= Edit->Editor()->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 of %2")
                                .arg(Edit->Editor()->width())
                                .arg(Edit->Editor()->sizeHint().width())));
    }
    fForm->FrameSentNotice(
        1,
        QStringLiteral("No route to the network: Network is unreachable (239.255.250.214:65535)"));
    TSendIndicator* Indicator = fForm->laSending;
    QVERIFY(Indicator->ShownText().contains(QStringLiteral("\"Network\"")));
    // Once the status line has laid the new text out.
    QTRY_VERIFY2(
        Indicator->width() >= Indicator->sizeHint().width(),
        qPrintable(
            QStringLiteral("%1 of %2").arg(Indicator->width()).arg(Indicator->sizeHint().width())));
    QVERIFY(Indicator->mapTo(fForm, QPoint(Indicator->width(), 0)).x() <= fForm->width());

    const QColor Dark(0x35, 0x35, 0x35);
    for (TIconRole Role : {TIconRole::Open, TIconRole::Close, TIconRole::Run, TIconRole::Pause,
                           TIconRole::Reset, TIconRole::StepForward, TIconRole::StepBack}) {
        const QImage Picture = RoleIcon(Role).pixmap(16, 16).toImage();
        int Contrast = 0;
        for (int y = 0; y < Picture.height(); ++y)
            for (int x = 0; x < Picture.width(); ++x)
                if (const QColor C = Picture.pixelColor(x, y); C.alpha() > 200)
                    Contrast = std::max(Contrast, std::abs(C.lightness() - Dark.lightness()));
        QVERIFY2(Contrast >= 60,
                 qPrintable(QStringLiteral("picture %1: %2").arg(int(Role)).arg(Contrast)));
    }
}

void TWindowsTest::AboutBox() {
    for (int Showing = 0; Showing < 2; ++Showing) {
        bool Modal = false;
        QString Name;
        QString Version;
        QString Cid;
        int CidWidth = 0;
        QPoint Offset;
        QTimer::singleShot(0, this, [&] {
            Modal = fmAbout && fmAbout->isVisible() && QApplication::activeModalWidget() == fmAbout;
            if (!fmAbout)
                return;
            Name = fmAbout->laProgramName->text();
            Version = fmAbout->laProgramVersion->text();
            Cid = fmAbout->laCID->text();
            CidWidth = fmAbout->laCID->sizeHint().width();
            Offset = fmAbout->frameGeometry().center() - fForm->frameGeometry().center();
            fmAbout->laProgramName->clear();
            QTest::keyClick(fmAbout, Qt::Key_Escape);
        });
        fForm->actAbout->Execute();
        QVERIFY(Modal);
        QCOMPARE(Name, TVersionInfo::ProductName());
        QCOMPARE(Version, QStringLiteral("Version ") + TVersionInfo::FileVersion());
        // The source's identity, as the packets carry it, in full.
        QCOMPARE(Cid, QStringLiteral("CID ") + CIDText(fForm->Engine->CID()));
        QVERIFY(!IsNilCID(fForm->Engine->CID()));
        QVERIFY2(CidWidth <= fmAbout->laCID->width(), qPrintable(QString::number(CidWidth)));
        QVERIFY2(Offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(Offset.x()).arg(Offset.y())));
        QCOMPARE(fmAbout->result(), int(QDialog::Accepted));
        QVERIFY(!fmAbout->isVisible());
    }
}

QTEST_MAIN(TWindowsTest)
#include "tst_Windows.moc"
