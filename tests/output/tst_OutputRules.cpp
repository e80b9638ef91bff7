// The small rules of the output side: group addresses, dotted hosts, and the
// two comparisons against the endpoint.

#include "output/OutputRules.h"

#include <QtTest>

// Each check slot is paired with a _data slot; QtTest runs the check once for each row of that
// table and fetches its columns by name, so the names and types in both slots must match.
class TOutputRulesTest : public QObject {
    Q_OBJECT
private slots:
    void multicastHost_data();
    void multicastHost();
    void isMulticastHost_data();
    void isMulticastHost();
    void dottedHost_data();
    void dottedHost();
    void retargetNeeded_data();
    void retargetNeeded();
    void ipSetEnabled_data();
    void ipSetEnabled();
    void sentUniverses_data();
    void sentUniverses();
};

// The universes a frame carries: the data universes of the range only.
void TOutputRulesTest::sentUniverses_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    // The count includes both ends of the range: 16 - 5 + 1 = 12.
    QTest::newRow("inside") << 5 << 16 << 5 << 12;
    // Universe 0 is not a data universe, so the span starts at 1 and holds 1, 2 and 3.
    QTest::newRow("from 0") << 0 << 3 << 1 << 3;
    // The end is cut to 63999, which leaves only 63998 and 63999.
    QTest::newRow("past 63999") << 63998 << 64010 << 63998 << 2;
    // An empty span keeps the start as First and has a count of zero.
    QTest::newRow("end before start") << 10 << 9 << 10 << 0;
    // A start above 63999 also keeps First as given and has a count of zero, instead of being
    // clamped.
    QTest::newRow("wholly outside") << 64000 << 64500 << 64000 << 0;
}

void TOutputRulesTest::sentUniverses() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, first);
    QFETCH(int, count);
    const TUniverseSpan Sent = SentUniverses(start, end);
    QCOMPARE(int(Sent.First), first);
    QCOMPARE(int(Sent.Count()), count);
}

void TOutputRulesTest::multicastHost_data() {
    QTest::addColumn<int>("universe");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1") << 1 << "239.255.0.1";
    QTest::newRow("255") << 255 << "239.255.0.255";
    // The last two octets are the universe's high and low bytes: 256 is 1 * 256 + 0, which gives
    // 239.255.1.0.
    QTest::newRow("256") << 256 << "239.255.1.0";
    QTest::newRow("257") << 257 << "239.255.1.1";
    // 63999 is 249 * 256 + 255.
    QTest::newRow("63999") << 63999 << "239.255.249.255";
}

void TOutputRulesTest::multicastHost() {
    QFETCH(int, universe);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(MulticastHost(universe)), expected);
}

void TOutputRulesTest::isMulticastHost_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("expected");
    QTest::newRow("first-run octets") << "239.255.0.1" << true;
    // Group addresses are those whose first octet is 224 through 239; this row and the next mark
    // the two edges.
    QTest::newRow("lowest group") << "224.0.0.0" << true;
    QTest::newRow("highest group") << "239.255.255.255" << true;
    QTest::newRow("below the groups") << "223.255.255.255" << false;
    QTest::newRow("above the groups") << "240.0.0.1" << false;
    QTest::newRow("loopback") << "127.0.0.1" << false;
    QTest::newRow("private") << "10.1.20.7" << false;
    // The first octet is compared as a whole number, not as a text prefix, so 2 and 2390 both miss
    // the range.
    QTest::newRow("2 is not 224") << "2.0.0.1" << false;
    QTest::newRow("2390 is not 239") << "2390.0.0.1" << false;
    // Text without dotted octets is never taken as a group address.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no dot") << "239" << false;
}

void TOutputRulesTest::isMulticastHost() {
    QFETCH(QString, host);
    QFETCH(bool, expected);
    QCOMPARE(IsMulticastHost(host.toStdString()), expected);
}

void TOutputRulesTest::dottedHost_data() {
    QTest::addColumn<int>("d1");
    QTest::addColumn<int>("d2");
    QTest::addColumn<int>("d3");
    QTest::addColumn<int>("d4");
    QTest::addColumn<QString>("expected");
    QTest::newRow("defaults") << 239 << 255 << 0 << 1 << "239.255.0.1";
    QTest::newRow("zeros") << 0 << 0 << 0 << 0 << "0.0.0.0";
    // Each part is written in plain decimal with no padding.
    QTest::newRow("no leading zeros") << 10 << 1 << 20 << 7 << "10.1.20.7";
    QTest::newRow("loopback") << 127 << 0 << 0 << 1 << "127.0.0.1";
}

void TOutputRulesTest::dottedHost() {
    QFETCH(int, d1);
    QFETCH(int, d2);
    QFETCH(int, d3);
    QFETCH(int, d4);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(DottedHost(d1, d2, d3, d4)), expected);
}

void TOutputRulesTest::retargetNeeded_data() {
    QTest::addColumn<QString>("endpointHost");
    QTest::addColumn<int>("endpointPort");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("expected");
    // A re-target is needed when either the host text or the port differs from the endpoint's.
    QTest::newRow("same") << "239.255.0.1" << 5568 << "239.255.0.1" << 5568 << false;
    QTest::newRow("other port") << "239.255.0.1" << 5568 << "239.255.0.1" << 5569 << true;
    QTest::newRow("other host") << "239.255.0.1" << 5568 << "239.255.0.2" << 5568 << true;
    // Exact text: an equal address written differently still re-targets.
    QTest::newRow("other text, same address") << "10.0.0.1" << 5568 << "10.0.0.01" << 5568 << true;
    // The endpoint holds only the low 16 bits of the port.
    QTest::newRow("port above 16 bits, same low bits")
        << "239.255.0.1" << 5568 << "239.255.0.1" << 5568 + 65536 << false;
    // 65536 has low 16 bits of 0, which differ from 5568.
    QTest::newRow("port above 16 bits, other low bits")
        << "239.255.0.1" << 5568 << "239.255.0.1" << 65536 << true;
}

void TOutputRulesTest::retargetNeeded() {
    QFETCH(QString, endpointHost);
    QFETCH(int, endpointPort);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, expected);
    // The endpoint port is narrowed to 16 bits as the endpoint holds it, while the new port goes
    // in as an int, so the function's own narrowing is what the last two rows check.
    QCOMPARE(RetargetNeeded(endpointHost.toStdString(), uint16_t(endpointPort), host.toStdString(),
                            port),
             expected);
}

void TOutputRulesTest::ipSetEnabled_data() {
    QTest::addColumn<int>("portEdit");
    QTest::addColumn<int>("endpointPort");
    QTest::addColumn<QString>("digitsText");
    QTest::addColumn<QString>("endpointHost");
    QTest::addColumn<bool>("unicast");
    QTest::addColumn<bool>("expected");
    // In unicast, any difference in the host digits or the port turns it on; when all are equal it
    // stays off.
    QTest::newRow("unicast, all equal") << 5568 << 5568 << "10.0.0.1"
                                        << "10.0.0.1" << true << false;
    QTest::newRow("unicast, host differs") << 5568 << 5568 << "10.0.0.2"
                                           << "10.0.0.1" << true << true;
    QTest::newRow("unicast, port differs") << 6000 << 5568 << "10.0.0.1"
                                           << "10.0.0.1" << true << true;
    // In multicast, host differences are ignored, so only a port change turns it on.
    QTest::newRow("multicast, host differs") << 5568 << 5568 << "239.255.0.1"
                                             << "239.255.0.7" << false << false;
    QTest::newRow("multicast, port differs") << 6000 << 5568 << "239.255.0.1"
                                             << "239.255.0.7" << false << true;
    // The edit is compared as it is, not as the endpoint would keep it.
    QTest::newRow("port edit above 16 bits") << 5568 + 65536 << 5568 << "10.0.0.1"
                                             << "10.0.0.1" << true << true;
}

void TOutputRulesTest::ipSetEnabled() {
    QFETCH(int, portEdit);
    QFETCH(int, endpointPort);
    QFETCH(QString, digitsText);
    QFETCH(QString, endpointHost);
    QFETCH(bool, unicast);
    QFETCH(bool, expected);
    // digitsText is the host as edited and endpointHost is the host in use; unicast decides
    // whether the two are compared at all.
    QCOMPARE(IpSetEnabled(portEdit, uint16_t(endpointPort), digitsText.toStdString(),
                          endpointHost.toStdString(), unicast),
             expected);
}

// QTEST_APPLESS_MAIN creates no application object, because these rules need neither an event loop
// nor a GUI.
QTEST_APPLESS_MAIN(TOutputRulesTest)
#include "tst_OutputRules.moc"
