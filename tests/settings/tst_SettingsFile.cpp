// The access functions of the settings file: how stored text reads back.
#include "settings/SettingsFile.h"

#include <QTest>

class TSettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void booleanAttribute_data();
    void booleanAttribute();
    void integerEntry_data();
    void integerEntry();
    void writtenValuesReadBack_data();
    void writtenValuesReadBack();
    void firstChildOfTwoIsRead();
};

// An element <E> carrying Text both as attribute "A" and as child element "C".
static QDomElement ElementWith(QDomDocument& Document, const QString& Text) {
    QDomElement Element = Document.createElement(QStringLiteral("E"));
    Document.appendChild(Element);
    Element.setAttribute(QStringLiteral("A"), Text);
    QDomElement Child = Document.createElement(QStringLiteral("C"));
    Child.appendChild(Document.createTextNode(Text));
    Element.appendChild(Child);
    return Element;
}

void TSettingsFileTest::booleanAttribute_data() {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<bool>("Default");
    QTest::addColumn<bool>("Expected");
    QTest::newRow("-1") << "-1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("other number") << "42" << false << true;
    QTest::newRow("fraction") << "0.5" << false << true;
    QTest::newRow("zero as fraction") << "0.0" << true << false;
    QTest::newRow("True") << "True" << false << true;
    QTest::newRow("true") << "true" << false << true;
    QTest::newRow("TRUE") << "TRUE" << false << true;
    QTest::newRow("tRuE") << "tRuE" << false << true;
    QTest::newRow("False") << "False" << true << false;
    QTest::newRow("false") << "false" << true << false;
    QTest::newRow("FALSE") << "FALSE" << true << false;
    QTest::newRow("yes, default false") << "yes" << false << false;
    QTest::newRow("yes, default true") << "yes" << true << true;
    QTest::newRow("no, default true") << "no" << true << true;
    QTest::newRow("empty, default true") << "" << true << true;
    QTest::newRow("Truth") << "Truth" << false << false;
    QTest::newRow("nan") << "nan" << true << true;
}

void TSettingsFileTest::booleanAttribute() {
    QFETCH(QString, Text);
    QFETCH(bool, Default);
    QFETCH(bool, Expected);
    QDomDocument Document;
    const QDomElement Element = ElementWith(Document, Text);
    QCOMPARE(ReadBooleanAttribute(Element, QStringLiteral("A"), Default), Expected);
    QCOMPARE(ReadBooleanAttribute(Element, QStringLiteral("Missing"), Default), Default);
}

void TSettingsFileTest::integerEntry_data() {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<int>("Expected");
    QTest::newRow("plain") << "5568" << 5568;
    QTest::newRow("negative") << "-12" << -12;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << -7;
    QTest::newRow("text") << "port" << -7;
    QTest::newRow("trailing text") << "12abc" << -7;
    QTest::newRow("grouped") << "1,000" << -7;
    QTest::newRow("fraction") << "1.5" << -7;
    QTest::newRow("empty") << "" << -7;
}

// The same parse for a value element and for an attribute.
void TSettingsFileTest::integerEntry() {
    QFETCH(QString, Text);
    QFETCH(int, Expected);
    QDomDocument Document;
    const QDomElement Element = ElementWith(Document, Text);
    QCOMPARE(ReadIntegerAttribute(Element, QStringLiteral("A"), -7), Expected);
    QCOMPARE(ReadChildInteger(Element, QStringLiteral("C"), -7), Expected);
    QCOMPARE(ReadIntegerAttribute(Element, QStringLiteral("Missing"), -7), -7);
    QCOMPARE(ReadChildInteger(Element, QStringLiteral("Missing"), -7), -7);
}

void TSettingsFileTest::writtenValuesReadBack_data() {
    QTest::addColumn<int>("Value");
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
    QTest::newRow("63999") << 63999;
    QTest::newRow("int min") << int(-2147483647 - 1);
}

// Written text and parsed text meet: through the bytes of the file as well.
void TSettingsFileTest::writtenValuesReadBack() {
    QFETCH(int, Value);
    QDomDocument Written;
    QDomElement Root = Written.createElement(QStringLiteral("Settings"));
    Written.appendChild(Root);
    QVERIFY(AddChildInteger(Root, QStringLiteral("V"), Value));
    AddIntegerAttribute(Root, QStringLiteral("I"), Value);
    AddBooleanAttribute(Root, QStringLiteral("T"), true);
    AddBooleanAttribute(Root, QStringLiteral("F"), false);
    QCOMPARE(Root.attribute(QStringLiteral("T")), QStringLiteral("-1"));
    QCOMPARE(Root.attribute(QStringLiteral("F")), QStringLiteral("0"));

    QDomDocument Read;
    QVERIFY(Read.setContent(SettingsDocumentBytes(Written)));
    const QDomElement Element = Read.documentElement();
    QCOMPARE(ReadChildInteger(Element, QStringLiteral("V"), 7), Value);
    QCOMPARE(ReadIntegerAttribute(Element, QStringLiteral("I"), 7), Value);
    QCOMPARE(ReadBooleanAttribute(Element, QStringLiteral("T"), false), true);
    QCOMPARE(ReadBooleanAttribute(Element, QStringLiteral("F"), true), false);
}

void TSettingsFileTest::firstChildOfTwoIsRead() {
    QDomDocument Document;
    QVERIFY(Document.setContent(QByteArray("<S><Start>3</Start><Start>4</Start></S>")));
    QCOMPARE(ReadChildInteger(Document.documentElement(), QStringLiteral("Start"), 0), 3);
    QDomElement Null;
    QVERIFY(!AddChildInteger(Null, QStringLiteral("Start"), 1));
}

QTEST_GUILESS_MAIN(TSettingsFileTest)
#include "tst_SettingsFile.moc"
