// The "Network" dialog, the interface output leaves through, the source name
// and the end of the streams when the window closes. Sends packets: run
// inside scripts/isolated-net. There the test makes a network namespace of its
// own with two veth pairs, lma0 10.77.1.1/24 and lmb0 10.77.2.1/24, which goes
// with the process; without the right to make one, the interface cases skip.

#include "Isolation.h"
#include "MainWindowFixture.h"
#include "MessageBoxAnswer.h"
#include "SacnReceiver.h"
#include "output/OutputEngine.h"
#include "settings/SettingsFile.h"
#include "ui/NetworkDialog.h"
#include "ui/SendIndicator.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <net/if.h>
#include <sched.h>

namespace {

constexpr int WaitMs = 3000;

// Runs Act on the dialog once it is shown modally, then closes it with Ok or
// Cancel.
void OnDialog(std::function<void(TfmNetwork&)> Act, bool Accept) {
    auto* Poll = new QTimer;
    Poll->setInterval(10);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Act, Accept] {
        auto* Dialog = qobject_cast<TfmNetwork*>(QApplication::activeModalWidget());
        if (!Dialog)
            return;
        Poll->stop();
        Poll->deleteLater();
        Act(*Dialog);
        if (Accept)
            Dialog->accept();
        else
            Dialog->reject();
    });
    Poll->start();
}

// Multicast on Port through Interface, frame repeat on (every DelayMs) or off.
void WriteMulticastSettings(const TTempSettings& Temp, uint16_t Port, bool Repeat, int DelayMs,
                            const QString& Interface) {
    Temp.WriteSettings(QStringLiteral("<Settings><General><IP Multicast=\"-1\" Port=\"%1\"/>"
                                      "<FrameRepeat Enabled=\"%2\" Delay=\"%3\"/>"
                                      "<Interface>%4</Interface></General></Settings>")
                           .arg(Port)
                           .arg(Repeat ? -1 : 0)
                           .arg(DelayMs)
                           .arg(Interface)
                           .toUtf8());
}

// A veth pair Name0 / Name1, Name0 up with Address/24: an adapter plugged in.
bool PlugVeth(const QString& Name, const QString& Address) {
    const QString Near = Name + QLatin1Char('0');
    const QString Far = Name + QLatin1Char('1');
    const QString Command = QStringLiteral("{ ip link add %1 type veth peer name %2 && "
                                           "ip addr add %3/24 dev %1 && "
                                           "ip link set %1 up && ip link set %2 up; } 2>/dev/null")
                                .arg(Near, Far, Address);
    return std::system(Command.toLatin1().constData()) == 0;
}

QByteArray NameField(const TReceivedPacket& P) {
    return QByteArray(reinterpret_cast<const char*>(P.Bytes.data()) + SACNOffset::UTFSourceName,
                      64);
}

} // namespace

class TNetworkTest : public QObject {
    Q_OBJECT
public:
    TNetworkTest(bool Isolated, bool Veth) : fIsolated(Isolated), fVeth(Veth) {}

private slots:
    void initTestCase();
    void interfaceChoice_data();
    void interfaceChoice();
    void missingStoredInterface();
    void replugged_data();
    void replugged();
    void interfaceAppearsLater();
    void dialog();
    void closeEndsStreams();

private:
    bool fIsolated;
    bool fVeth;
};

void TNetworkTest::initTestCase() {
    if (!fIsolated)
        QSKIP("run inside scripts/isolated-net: this test sends packets");
}

void TNetworkTest::interfaceChoice_data() {
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<bool>("Multicast");
    QTest::addColumn<QString>("Expected"); // multicast: the interface; unicast: the source
    QTest::newRow("multicast, system default") << QString() << true << QStringLiteral("lo");
    QTest::newRow("multicast through lma0")
        << QStringLiteral("lma0") << true << QStringLiteral("lma0");
    QTest::newRow("multicast through lmb0")
        << QStringLiteral("lmb0") << true << QStringLiteral("lmb0");
    QTest::newRow("unicast, system default") << QString() << false << QStringLiteral("10.77.2.1");
    QTest::newRow("unicast from lma0")
        << QStringLiteral("lma0") << false << QStringLiteral("10.77.1.1");
}

void TNetworkTest::interfaceChoice() {
    QFETCH(QString, Stored);
    QFETCH(bool, Multicast);
    QFETCH(QString, Expected);
    if (!fVeth)
        QSKIP("no network namespace with veth pairs could be made here");
    TSacnReceiver Receiver;
    QVERIFY(Receiver.Port() != 0);
    for (const char* Address : {"127.0.0.1", "10.77.1.1", "10.77.2.1"})
        QVERIFY(Receiver.JoinGroup("239.255.0.1", Address));
    TTempSettings Temp;
    // Unicast goes to lmb0's address, which is this machine's own.
    Temp.WriteSettings(QStringLiteral("<Settings><General><IP Multicast=\"%1\" HostDigit1=\"10\" "
                                      "HostDigit2=\"77\" HostDigit3=\"2\" HostDigit4=\"1\" "
                                      "Port=\"%2\"/><Interface>%3</Interface></General></Settings>")
                           .arg(Multicast ? -1 : 0)
                           .arg(Receiver.Port())
                           .arg(Stored)
                           .toUtf8());
    TfmMain Main;
    Main.show();
    Main.UpdateFrame();
    const std::vector<TReceivedPacket> Packets = Receiver.Receive(4, 500);
    QVERIFY(!Packets.empty());
    const int Index = int(if_nametoindex(Expected.toLatin1().constData()));
    for (const TReceivedPacket& P : Packets) {
        if (Multicast)
            QCOMPARE(P.Interface, Index);
        else
            QCOMPARE(QString::fromStdString(P.Source), Expected);
    }
    Main.close();
}

// A stored interface that is missing is told without holding anything back:
// no modal box, and frame repeat runs through the system default while the
// message shows.
void TNetworkTest::missingStoredInterface() {
    TSacnReceiver Receiver;
    QVERIFY(Receiver.JoinGroup("239.255.0.1"));
    TTempSettings Temp;
    WriteMulticastSettings(Temp, Receiver.Port(), true, 50, QStringLiteral("nosuch9"));
    {
        TMessageBoxAnswer Answering(QMessageBox::Ok);
        TfmMain Main;
        Main.show();
        auto* Box = Main.findChild<QMessageBox*>(QStringLiteral("InterfaceMissingBox"));
        QVERIFY(Box);
        QVERIFY(Box->isVisible());
        QVERIFY(!Box->isModal());
        QVERIFY2(Box->text().contains(QStringLiteral("\"nosuch9\"")), qPrintable(Box->text()));
        // The system's default carries the output meanwhile, repeat frames
        // and all, with nobody touching the box.
        QCOMPARE(Main.Engine->Endpoint().Interface, uint32_t(0));
        QCOMPARE(Main.NetworkInterface, QStringLiteral("nosuch9"));
        QVERIFY(Receiver.Receive(5, WaitMs).size() == 5);
        QVERIFY(Box->isVisible());
        QVERIFY(Answering.Texts.isEmpty());
        Box->close();
        // The dialog shows the stored choice as missing, and Ok keeps it.
        OnDialog(
            [](TfmNetwork& Dialog) {
                QCOMPARE(Dialog.cbInterface->currentText(),
                         QStringLiteral("nosuch9 (not present)"));
            },
            true);
        Main.actNetwork->Execute();
        QCOMPARE(Main.NetworkInterface, QStringLiteral("nosuch9"));
        QVERIFY(Answering.Texts.isEmpty());
        Main.close();
    }
    // Kept for the next run.
    QVERIFY(Temp.ReadSettings().contains("<Interface>nosuch9</Interface>"));
}

void TNetworkTest::replugged_data() {
    QTest::addColumn<bool>("Repeat");
    QTest::newRow("keep-alive") << false;
    QTest::newRow("frame repeat") << true;
}

// The chosen interface goes away and comes back as a new device (a USB
// adapter re-plugged): output finds it again by name within 2 s, with no
// operator action, and the indicator clears.
void TNetworkTest::replugged() {
    QFETCH(bool, Repeat);
    if (!fVeth)
        QSKIP("no network namespace with veth pairs could be made here");
    const auto Plug = [] { return PlugVeth(QStringLiteral("lmc"), QStringLiteral("10.77.3.1")); };
    QVERIFY(Plug());
    TSacnReceiver Receiver;
    QVERIFY(Receiver.JoinGroup("239.255.0.1", "10.77.3.1"));
    TTempSettings Temp;
    WriteMulticastSettings(Temp, Receiver.Port(), Repeat, 100, QStringLiteral("lmc0"));
    TfmMain Main;
    Main.show();
    const auto Before = Receiver.Next(WaitMs);
    QVERIFY(Before.has_value());
    const int OldIndex = int(if_nametoindex("lmc0"));
    QCOMPARE(Before->Interface, OldIndex);

    QCOMPARE(std::system("ip link del lmc0"), 0);
    // Failures show while it is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!Main.laSending->Failure().isEmpty(), 3000);
    QVERIFY2(Main.laSending->ShownText().contains(QStringLiteral("interface is gone")),
             qPrintable(Main.laSending->ShownText()));
    QTest::qWait(300);
    QVERIFY(Plug());
    QElapsedTimer Back;
    Back.start();
    QVERIFY(Receiver.JoinGroup("239.255.0.1", "10.77.3.1"));
    Receiver.Drain(0);
    std::optional<TReceivedPacket> After;
    while (Back.elapsed() < 2500 && !After) {
        QCoreApplication::processEvents();
        After = Receiver.Next(20);
    }
    QVERIFY(After.has_value());
    qInfo("output back %lld ms after the interface", Back.elapsed());
    QVERIFY(Back.elapsed() < 2000);
    QCOMPARE(After->Interface, int(if_nametoindex("lmc0")));
    QTRY_VERIFY_WITH_TIMEOUT(Main.laSending->Failure().isEmpty(), 2000);
    Main.close();
    QCOMPARE(std::system("ip link del lmc0"), 0);
}

// A stored interface missing at start-up is taken once it appears: output
// moves from the system default to it by itself.
void TNetworkTest::interfaceAppearsLater() {
    if (!fVeth)
        QSKIP("no network namespace with veth pairs could be made here");
    TSacnReceiver Receiver;
    QVERIFY(Receiver.JoinGroup("239.255.0.1"));
    TTempSettings Temp;
    WriteMulticastSettings(Temp, Receiver.Port(), true, 100, QStringLiteral("lmd0"));
    TfmMain Main;
    Main.show();
    const auto Before = Receiver.Next(WaitMs);
    QVERIFY(Before.has_value());
    QCOMPARE(Before->Interface, int(if_nametoindex("lo")));

    QVERIFY(PlugVeth(QStringLiteral("lmd"), QStringLiteral("10.77.4.1")));
    QVERIFY(Receiver.JoinGroup("239.255.0.1", "10.77.4.1"));
    const int Index = int(if_nametoindex("lmd0"));
    bool Moved = false;
    QElapsedTimer Clock;
    Clock.start();
    while (!Moved && Clock.elapsed() < 3000) {
        QCoreApplication::processEvents();
        if (const auto Packet = Receiver.Next(20))
            Moved = Packet->Interface == Index;
    }
    QVERIFY(Moved);
    QCOMPARE(Main.Engine->Endpoint().Interface, uint32_t(0x0A4D0401));
    Main.close();
    QCOMPARE(std::system("ip link del lmd0"), 0);
}

void TNetworkTest::dialog() {
    TSacnReceiver Receiver;
    TMainWindowFixture Fixture;
    Fixture.SendTo(Receiver.Port());
    const QString Cid = CIDText(Fixture->Engine->CID());
    QStringList Listed;
    QString Typed;
    const QString Name = QString(62, QLatin1Char('a'));
    OnDialog(
        [&](TfmNetwork& Dialog) {
            for (int i = 0; i < Dialog.cbInterface->count(); ++i)
                Listed << Dialog.cbInterface->itemText(i);
            QCOMPARE(Dialog.laCID->text(), Cid);
            QCOMPARE(Dialog.edSourceName->text(), QStringLiteral("Quillomar ACN Test Sender"));
            Dialog.edSourceName->selectAll();
            // The euro sign would be bytes 63..65: it does not go in.
            QTest::keyClicks(Dialog.edSourceName, Name);
            // QTest types ASCII only: the key event a keyboard layout with
            // the euro sign gives.
            QKeyEvent Euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                           QString(QChar(0x20AC)));
            QApplication::sendEvent(Dialog.edSourceName, &Euro);
            Typed = Dialog.edSourceName->text();
            Dialog.cbInterface->setCurrentIndex(
                Dialog.cbInterface->findText(QStringLiteral("lo (127.0.0.1)")));
        },
        true);
    Fixture->actNetwork->Execute();
    QCOMPARE(Listed.value(0), QStringLiteral("System default"));
    QVERIFY2(Listed.contains(QStringLiteral("lo (127.0.0.1)")), qPrintable(Listed.join(u'|')));
    if (fVeth)
        QVERIFY2(Listed.contains(QStringLiteral("lma0 (10.77.1.1)")) &&
                     Listed.contains(QStringLiteral("lmb0 (10.77.2.1)")),
                 qPrintable(Listed.join(u'|')));
    QCOMPARE(Typed, Name);
    QCOMPARE(Fixture->NetworkInterface, QStringLiteral("lo"));
    QCOMPARE(Fixture->Engine->Endpoint().Interface, uint32_t(0x7F000001));
    // The new name goes out at once.
    std::optional<TReceivedPacket> Packet;
    const QByteArray Expected = Name.toUtf8() + QByteArray(2, '\0');
    for (int i = 0; i < 20 && (Packet = Receiver.Next(WaitMs)); ++i)
        if (NameField(*Packet) == Expected)
            break;
    QVERIFY(Packet.has_value());
    QCOMPARE(NameField(*Packet), Expected);

    // Cancel changes nothing.
    OnDialog([](TfmNetwork& Dialog) { Dialog.edSourceName->setText(QStringLiteral("x")); }, false);
    Fixture->actNetwork->Execute();
    QCOMPARE(QString::fromStdString(Fixture->Engine->SourceName()), Name);
}

// Closing ends every universe's stream with its last levels before the
// settings are saved, and the close does not wait long for it.
void TNetworkTest::closeEndsStreams() {
    TSacnReceiver Receiver;
    TMainWindowFixture Fixture;
    Fixture.SendTo(Receiver.Port());
    Fixture->edEndUniverse->SetValue(3);
    TDMXArray Levels{};
    Levels.fill(0x33);
    Fixture->Engine->SetLevels(Levels);
    Fixture->UpdateFrame();
    QCOMPARE(Receiver.Receive(3, WaitMs).size(), std::size_t(3));
    Receiver.Drain(100);

    QElapsedTimer Clock;
    Clock.start();
    Fixture->close();
    const qint64 CloseMs = Clock.elapsed();
    qInfo("the close took %lld ms", CloseMs);
    QVERIFY(CloseMs < 1000);

    const std::vector<TReceivedPacket> Ends = Receiver.Drain(300);
    QCOMPARE(Ends.size(), std::size_t(9));
    // Each universe's three ends go on from its own numbers, one round of
    // all universes after another.
    for (std::size_t i = 0; i < Ends.size(); ++i) {
        QVERIFY(Ends[i].Terminated());
        QCOMPARE(int(Ends[i].Universe()), int(1 + i % 3));
        QCOMPARE(int(Ends[i].Sequence()), int(uint8_t(Ends[i % 3].Sequence() + i / 3)));
        QCOMPARE(int(Ends[i].Slot(1)), 0x33);
        QCOMPARE(int(Ends[i].Slot(512)), 0x33);
    }
}

int main(int argc, char** argv) {
    // Made before any thread starts: a namespace belongs to the thread that
    // makes it, and the "ip" commands run in it as its children.
    const bool Isolated = NetworkIsIsolated();
    bool Veth = false;
    if (Isolated && ::unshare(CLONE_NEWNET) == 0) {
        Veth = std::system("ip link set lo up && "
                           "ip route add 224.0.0.0/4 dev lo src 127.0.0.1") == 0 &&
               std::system("{ ip link add lma0 type veth peer name lma1 && "
                           "ip addr add 10.77.1.1/24 dev lma0 && "
                           "ip link set lma0 up && ip link set lma1 up && "
                           "ip link add lmb0 type veth peer name lmb1 && "
                           "ip addr add 10.77.2.1/24 dev lmb0 && "
                           "ip link set lmb0 up && ip link set lmb1 up; } 2>/dev/null") == 0;
    }
    QApplication App(argc, argv);
    TNetworkTest Test(Isolated, Veth);
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_Network.moc"
