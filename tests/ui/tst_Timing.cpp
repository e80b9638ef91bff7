// The status bar's figures and the timing window on a real main window: what
// they show against a loopback receiver, the keys, the copied CSV, when the
// plot repaints and where the window comes back. Sends packets: run inside
// scripts/isolated-net.

#include "Isolation.h"
#include "MainWindowFixture.h"
#include "PaintCounter.h"
#include "SacnReceiver.h"
#include "TempSettings.h"
#include "output/FrameFigures.h"
#include "platform/Actions.h"
#include "ui/MainForm.h"
#include "ui/TimingWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <vector>

namespace {

double Ms(std::chrono::nanoseconds D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

// Frames a second over the receiver's last 2 s, from the system's arrival
// stamps of the first universe's datagrams.
double ReceivedFps(const std::vector<TReceivedPacket>& Packets) {
    std::vector<std::chrono::nanoseconds> Stamps;
    for (const TReceivedPacket& P : Packets)
        if (P.Universe() == 1 && !P.Terminated())
            Stamps.push_back(P.Stamp);
    if (Stamps.size() < 2)
        return 0;
    const auto Last = Stamps.back();
    std::size_t First = 0;
    while (Stamps[First] < Last - std::chrono::nanoseconds(RateWindow))
        ++First;
    return 1000.0 * double(Stamps.size() - 1 - First) / Ms(Last - Stamps[First]);
}

// Makes W the active window, which a window shortcut needs: the offscreen
// platform hands activation to no one when a window hides, and a request
// made meanwhile may be lost.
bool Activate(QWidget* W) {
    for (int Try = 0; Try < 20 && QApplication::activeWindow() != W; ++Try) {
        W->activateWindow();
        QTest::qWait(20);
    }
    return QApplication::activeWindow() == W;
}

// Everything the receiver holds now, without waiting for more.
std::vector<TReceivedPacket> Waiting(TSacnReceiver& Receiver) {
    std::vector<TReceivedPacket> Packets;
    while (auto P = Receiver.Next(0))
        Packets.push_back(std::move(*P));
    return Packets;
}

} // namespace

class TTimingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void StatusBarFigures();
    void Keys();
    void CopyCsv_data();
    void CopyCsv();
    void RepaintsOnlyWhileShown();
    void EarlierSettingsFile();

private:
    // 12 universes every 30 ms, by the operator's controls.
    void RepeatTwelveAt30();

    std::unique_ptr<TMainWindowFixture> fWindow;
    TfmMain* fForm = nullptr;
    std::unique_ptr<TSacnReceiver> fReceiver;
};

void TTimingTest::initTestCase() {
    REQUIRE_ISOLATED_NETWORK();
}

void TTimingTest::init() {
    fWindow = std::make_unique<TMainWindowFixture>();
    fForm = &fWindow->Form();
    QVERIFY(QTest::qWaitForWindowActive(fForm));
    fReceiver = std::make_unique<TSacnReceiver>();
    QVERIFY(fReceiver->Port() != 0);
    fWindow->SendTo(fReceiver->Port());
}

void TTimingTest::cleanup() {
    fWindow.reset();
    fForm = nullptr;
    fReceiver.reset();
}

void TTimingTest::RepeatTwelveAt30() {
    fForm->edEndUniverse->SetValue(12);
    fForm->edFrameDelay->SetValue(30);
    QTest::keyClick(fForm, Qt::Key_F5);
    QVERIFY(fForm->Engine->FrameRepeating());
}

// While output runs the figures agree with the receiver; stopped, none show.
void TTimingTest::StatusBarFigures() {
    QVERIFY(fForm->laFigures->isVisibleTo(fForm));
    RepeatTwelveAt30();
    Waiting(*fReceiver);
    QTest::qWait(2600);
    const QString Text = fForm->laFigures->text();
    const double Fps = ReceivedFps(Waiting(*fReceiver));
    const QRegularExpressionMatch Match =
        QRegularExpression(QStringLiteral("^([0-9.]+) frames/s \u00B7 ([0-9]+) datagrams/s "
                                          "\u00B7 p99 \u00B1([0-9.]+) ms$"))
            .match(Text);
    QVERIFY2(Match.hasMatch(), qPrintable(Text));
    const QString Report = Text + QStringLiteral("; receiver %1 frames/s").arg(Fps);
    QVERIFY2(qAbs(Match.captured(1).toDouble() / Fps - 1) < 0.01, qPrintable(Report));
    QVERIFY2(qAbs(Match.captured(2).toDouble() / (12 * Fps) - 1) < 0.01, qPrintable(Report));
    // The sequence label is still there beside them.
    QVERIFY(fForm->laSeqNo->text().startsWith(QStringLiteral("Seq #")));

    QTest::keyClick(fForm, Qt::Key_F6);
    QVERIFY(!fForm->OutputRunning);
    QCOMPARE(fForm->laFigures->text(), QString());
    QTest::qWait(700);
    QCOMPARE(fForm->laFigures->text(), QString());
}

// F4 (named in the tooltip) shows and hides the window from either window;
// Escape closes it as the close box does.
void TTimingTest::Keys() {
    QCOMPARE(fForm->btTiming->toolTip().right(4), QStringLiteral("(F4)"));
    QTest::keyClick(fForm, Qt::Key_F4);
    QVERIFY(fmTiming->isVisible());
    QVERIFY(fForm->actTiming->Checked());
    QVERIFY(Activate(fmTiming));
    QTest::keyClick(fmTiming, Qt::Key_F4);
    QVERIFY(!fmTiming->isVisible());
    QVERIFY(!fForm->actTiming->Checked());

    QVERIFY(Activate(fForm));
    QTest::keyClick(fForm, Qt::Key_F4);
    QVERIFY(Activate(fmTiming));
    QTest::keyClick(fmTiming, Qt::Key_Escape);
    QVERIFY(!fmTiming->isVisible());
    QVERIFY(!fForm->actTiming->Checked());
}

void TTimingTest::CopyCsv_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Alt+C, the mnemonic") << int(Qt::Key_C) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier);
}

// The copy holds a header and one row per frame of the last 30 s.
void TTimingTest::CopyCsv() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QCOMPARE(fmTiming->btCopy->text(), QStringLiteral("&Copy"));
    RepeatTwelveAt30();
    QTest::keyClick(fForm, Qt::Key_F4);
    QTest::qWait(400);
    // Stopped, the log stays as it is while it is compared.
    QTest::keyClick(fForm, Qt::Key_F6);
    const TFrameLog Log = fForm->Engine->FrameLog();
    QVERIFY(Log.size() > 5);
    QVERIFY(Activate(fmTiming));
    QApplication::clipboard()->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A mnemonic presses its button the way a click looks: a moment later.
    QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
    const QStringList Lines = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(Lines.value(0), QStringLiteral("time_s,interval_ms,cause,datagrams"));
    QCOMPARE(std::size_t(Lines.size() - 1), Log.size());
    for (qsizetype i = 1; i < Lines.size(); ++i)
        QCOMPARE(Lines[i].split(u',').size(), 4);
    QCOMPARE(Lines.last().section(u',', 3), QStringLiteral("12"));
}

// The plot repaints a few times a second while shown and output runs, and
// never while hidden.
void TTimingTest::RepaintsOnlyWhileShown() {
    RepeatTwelveAt30();
    TPaintCounter Paints(fmTiming->Plot);
    QTest::qWait(1500);
    QCOMPARE(Paints.Paints, 0);
    QTest::keyClick(fForm, Qt::Key_F4);
    QVERIFY(QTest::qWaitForWindowExposed(fmTiming));
    Paints.Paints = 0;
    QTest::qWait(3000);
    // 6 refreshes in 3 s at 500 ms; a frame every 30 ms would be 100 paints.
    QVERIFY2(Paints.Paints >= 4 && Paints.Paints <= 8, qPrintable(QString::number(Paints.Paints)));
}

// A file of an earlier version has no place for the window: it stays closed
// and its first showing stands under the main window; the close keeps its
// place and that it was open.
void TTimingTest::EarlierSettingsFile() {
    fWindow.reset();
    fForm = nullptr;
    auto Settings = std::make_unique<TTempSettings>();
    {
        TfmMain Main;
        QByteArray Bytes = Main.SettingsBytes();
        const qsizetype From = Bytes.indexOf("<Timing ");
        QVERIFY(From > 0);
        Bytes.remove(From, Bytes.indexOf("/>", From) + 2 - From);
        Settings->WriteSettings(Bytes);
    }
    QPoint Place;
    QSize Size;
    {
        TfmMain Main;
        Main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Main));
        QVERIFY(!fmTiming->isVisible());
        QTest::keyClick(&Main, Qt::Key_F4);
        QVERIFY(fmTiming->isVisible());
        QVERIFY2(fmTiming->y() > Main.y() + Main.height(),
                 qPrintable(QStringLiteral("%1 under %2").arg(fmTiming->y()).arg(Main.y())));
        fmTiming->resize(fmTiming->width() + 30, fmTiming->height() + 20);
        Place = fmTiming->pos();
        Size = fmTiming->size();
        Main.close();
    }
    TfmMain Main;
    Main.show();
    QVERIFY(fmTiming->isVisible());
    QVERIFY(Main.actTiming->Checked());
    QCOMPARE(fmTiming->size(), Size);
    QCOMPARE(fmTiming->pos(), Place);
}

QTEST_MAIN(TTimingTest)
#include "tst_Timing.moc"
