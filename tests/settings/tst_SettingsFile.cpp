// The access functions of the settings file: how stored text reads back.
#include "settings/SettingsFile.h"

#include "SettingsShapes.h"

#include <QDir>
#include <QDomNamedNodeMap>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>

// Checks the readers and writers of settings values, the bounds that ParseSettingsDocument
// enforces, its reading time, and that the fuzz seeds and dictionary cover every name the program
// writes.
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
    void bounds_data();
    void bounds();
    void readingTimeBounded_data();
    void readingTimeBounded();
    void fuzzSeedsHoldEveryName();
};

// An element <E> carrying Text both as attribute "A" and as child element "C".
static QDomElement ElementWith(QDomDocument& Document, const QString& Text) {
    QDomElement Element = Document.createElement(QStringLiteral("E"));
    // The element becomes the document element, so each use needs a fresh QDomDocument.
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
    // Any number other than zero reads as true, whatever the default: -1, 42 and 0.5 do, while 0
    // and 0.0 read as false.
    QTest::newRow("-1") << "-1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("other number") << "42" << false << true;
    QTest::newRow("fraction") << "0.5" << false << true;
    QTest::newRow("zero as fraction") << "0.0" << true << false;
    // True and False match in any letter case.
    QTest::newRow("True") << "True" << false << true;
    QTest::newRow("true") << "true" << false << true;
    QTest::newRow("TRUE") << "TRUE" << false << true;
    QTest::newRow("tRuE") << "tRuE" << false << true;
    QTest::newRow("False") << "False" << true << false;
    QTest::newRow("false") << "false" << true << false;
    QTest::newRow("FALSE") << "FALSE" << true << false;
    // Any other text, such as yes, no, Truth or empty, leaves the default in place.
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
    // A missing attribute also yields the default.
    QCOMPARE(ReadBooleanAttribute(Element, QStringLiteral("Missing"), Default), Default);
}

void TSettingsFileTest::integerEntry_data() {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<int>("Expected");
    QTest::newRow("plain") << "5568" << 5568;
    QTest::newRow("negative") << "-12" << -12;
    QTest::newRow("zero") << "0" << 0;
    // The full 32-bit int range reads; 2147483648 is one past it and falls back to the default.
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << -7;
    // Plain text, trailing letters, digit grouping, fractions and empty text all give the default
    // -7 rather than a partial number.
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
    // Attribute A and child C carry the same text, so the attribute reader and the child reader
    // must agree on each row.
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
    // The rows include zero, a negative value and int min, so sign and full width must both
    // survive the trip.
    QTest::newRow("int min") << int(-2147483647 - 1);
}

// Written text and parsed text meet: through the bytes of the file as well.
void TSettingsFileTest::writtenValuesReadBack() {
    QFETCH(int, Value);
    QDomDocument Written;
    QDomElement Root = Written.createElement(QStringLiteral("Settings"));
    Written.appendChild(Root);
    // AddChildInteger reports success; it returns false for a null parent, as
    // firstChildOfTwoIsRead checks.
    QVERIFY(AddChildInteger(Root, QStringLiteral("V"), Value));
    AddIntegerAttribute(Root, QStringLiteral("I"), Value);
    AddBooleanAttribute(Root, QStringLiteral("T"), true);
    AddBooleanAttribute(Root, QStringLiteral("F"), false);
    // true is written as -1 and false as 0, text that booleanAttribute shows reading back
    // correctly.
    QCOMPARE(Root.attribute(QStringLiteral("T")), QStringLiteral("-1"));
    QCOMPARE(Root.attribute(QStringLiteral("F")), QStringLiteral("0"));

    QDomDocument Read;
    // SettingsDocumentBytes serialises the document and a plain setContent must accept it, so the
    // check passes through the bytes of a file and not only through the DOM.
    QVERIFY(Read.setContent(SettingsDocumentBytes(Written)));
    const QDomElement Element = Read.documentElement();
    // Defaults of 7 and the opposite boolean make any silent fallback fail the comparison.
    QCOMPARE(ReadChildInteger(Element, QStringLiteral("V"), 7), Value);
    QCOMPARE(ReadIntegerAttribute(Element, QStringLiteral("I"), 7), Value);
    QCOMPARE(ReadBooleanAttribute(Element, QStringLiteral("T"), false), true);
    QCOMPARE(ReadBooleanAttribute(Element, QStringLiteral("F"), true), false);
}

void TSettingsFileTest::firstChildOfTwoIsRead() {
    QDomDocument Document;
    QVERIFY(Document.setContent(QByteArray("<S><Start>3</Start><Start>4</Start></S>")));
    // Of two children with the same tag, the first, 3, is the one read.
    QCOMPARE(ReadChildInteger(Document.documentElement(), QStringLiteral("Start"), 0), 3);
    QDomElement Null;
    // A null parent gets no child, and the call returns false.
    QVERIFY(!AddChildInteger(Null, QStringLiteral("Start"), 1));
}

// ---- bounds of the reading pass ----------------------------------------------------

static const QByteArray Declaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");

// <IP> with Count attributes; Value is each one's value.
static QByteArray ElementWithAttributes(int Count, const QByteArray& Value = "0") {
    // For Count 2 this builds <IP a0="0" a1="0"/>; each name is distinct, so the element stays
    // well formed.
    QByteArray Element = "<IP";
    for (int i = 0; i < Count; ++i)
        Element += " a" + QByteArray::number(i) + "=\"" + Value + "\"";
    return Element + "/>";
}

static QByteArray InGeneral(const QByteArray& Content) {
    return Declaration + "<Settings><General>" + Content + "</General></Settings>";
}

static QByteArray Repeated(const QByteArray& Unit, int Count) {
    return Unit.repeated(Count);
}

void TSettingsFileTest::bounds_data() {
    QTest::addColumn<QByteArray>("Content");
    QTest::addColumn<QString>("Refusal"); // empty: read
    const int PerElement = MaxSettingsAttributesPerElement;
    QTest::newRow("attributes on one element at the bound")
        << InGeneral(ElementWithAttributes(PerElement)) << QString();
    QTest::newRow("one attribute more")
        << InGeneral(ElementWithAttributes(PerElement + 1))
        << QStringLiteral("holds an element with more than %1 attributes (line 2)").arg(PerElement);
    // Values holding = and > leave the count unchanged, so the bound counts real attributes, not
    // characters inside values.
    QTest::newRow("\"=\" and \">\" inside values are not attributes")
        << InGeneral(ElementWithAttributes(PerElement, "a=b>c'd")) << QString();
    // An over-limit element inside a comment, a CDATA section or a processing instruction is only
    // text there, so the file still reads.
    QTest::newRow("markup inside comments, CDATA and instructions is not counted")
        << InGeneral("<!--" + ElementWithAttributes(PerElement + 1) + "--><SourceName><![CDATA[" +
                     ElementWithAttributes(PerElement + 1) + "]]></SourceName><?p " +
                     ElementWithAttributes(PerElement + 1) + "?>")
        << QString();
    // MaxSettingsElements - 2 <X/> elements plus Settings and General make exactly the bound; one
    // more <X/> exceeds it.
    QTest::newRow("elements at the bound")
        << InGeneral(Repeated("<X/>", MaxSettingsElements - 2)) << QString();
    QTest::newRow("one element more")
        << InGeneral(Repeated("<X/>", MaxSettingsElements - 1))
        << QStringLiteral("holds more than %1 elements").arg(MaxSettingsElements);
    // Integer division keeps Elements * PerElement at or below MaxSettingsAttributes while each
    // element stays within its own bound, so only the total is tested.
    const int Elements = MaxSettingsAttributes / PerElement;
    QTest::newRow("attributes in all at the bound")
        << InGeneral(Repeated(ElementWithAttributes(PerElement), Elements)) << QString();
    QTest::newRow("one attribute more in all")
        << InGeneral(Repeated(ElementWithAttributes(PerElement), Elements) + "<X a=\"0\"/>")
        << QStringLiteral("holds more than %1 attributes").arg(MaxSettingsAttributes);
    // MaxSettingsNodes empty comments, together with the two enclosing elements, exceed the node
    // bound although no element is added.
    QTest::newRow("comments beyond the nodes")
        << InGeneral(Repeated("<!---->", MaxSettingsNodes))
        << QStringLiteral("holds more than %1 nodes").arg(MaxSettingsNodes);
    // An internal DTD declares entity e, so each &e; is a user entity reference.
    const QByteArray Entity = Declaration + "<!DOCTYPE Settings [<!ENTITY e \"x\">]>";
    // Predefined entities and character references, 700 of them here, must not count toward
    // MaxSettingsEntityReferences, or this row would be refused.
    QTest::newRow("entity references at the bound")
        << Entity + "<Settings>" + Repeated("&e;", MaxSettingsEntityReferences) +
               Repeated("&amp;&lt;&gt;&apos;&quot;&#49;&#x31;", 100) + "</Settings>"
        << QString();
    // The one extra reference sits in an attribute value, so references inside attributes count
    // too.
    QTest::newRow("one entity reference more")
        << Entity + "<Settings a=\"&e;\">" + Repeated("&e;", MaxSettingsEntityReferences) +
               "</Settings>"
        << QStringLiteral("holds more than %1 entity references").arg(MaxSettingsEntityReferences);
    // Double quotes become single quotes so the element fits inside the double-quoted entity
    // value; the attributes it brings on expansion are counted like written ones.
    QTest::newRow("an entity expanding to too many attributes")
        << Declaration + "<!DOCTYPE Settings [<!ENTITY e \"" +
               ElementWithAttributes(PerElement + 1).replace('"', '\'') +
               "\">]>\r\n<Settings>&e;</Settings>"
        << QStringLiteral("holds an element with more than %1 attributes").arg(PerElement);
    // MaxSettingsDepth nested L elements inside Settings make MaxSettingsDepth + 1 levels, one
    // past the bound, reached only through the entity.
    QTest::newRow("levels beyond the bound in an entity")
        << Declaration + "<!DOCTYPE Settings [<!ENTITY e \"" + Repeated("<L>", MaxSettingsDepth) +
               Repeated("</L>", MaxSettingsDepth) + "\">]><Settings>&e;</Settings>"
        << QStringLiteral("nests elements deeper than %1 levels").arg(MaxSettingsDepth);

    // What earlier versions wrote, and the hand-edited files the fuzzer starts from.
    const QDir Corpus(QStringLiteral(LUMORA_FUZZ_CORPUS));
    const QStringList Seeds = Corpus.entryList(QDir::Files);
    // An empty corpus would add no rows at all, so it fails here instead.
    QVERIFY(!Seeds.isEmpty());
    for (const QString& Name : Seeds) {
        QFile File(Corpus.filePath(Name));
        QVERIFY(File.open(QIODevice::ReadOnly));
        // Every seed must read with no refusal.
        QTest::addRow("seed %s", qPrintable(Name)) << File.readAll() << QString();
    }
}

void TSettingsFileTest::bounds() {
    QFETCH(QByteArray, Content);
    QFETCH(QString, Refusal);
    // Each row fits the size limit, so any refusal comes from the count bounds and not from the
    // size check.
    QVERIFY(Content.size() <= MaxSettingsFileBytes);
    QDomDocument Document;
    QString Error;
    const bool Read = ParseSettingsDocument(Content, Document, &Error);
    if (Refusal.isEmpty()) {
        QVERIFY2(Read, qPrintable(Error));
        QVERIFY(!Document.documentElement().isNull());
    } else {
        QVERIFY(!Read);
        // Only part of the message is compared, so the refusal may add context such as a line
        // number.
        QVERIFY2(Error.contains(Refusal), qPrintable(Error));
    }
}

void TSettingsFileTest::readingTimeBounded_data() {
    QTest::addColumn<QByteArray>("Content");
    for (const TSettingsShape& Shape : SettingsShapes())
        QTest::newRow(Shape.Name) << Shape.Make(MaxSettingsFileBytes);
}

// Any file within the size limit is read or refused in a time that grows no
// faster than the file: well under half a second on a quiet machine; the
// bound allows for a loaded one.
void TSettingsFileTest::readingTimeBounded() {
    QFETCH(QByteArray, Content);
    // Shapes must come within 1024 bytes of the limit, so the timing runs at nearly full size.
    QVERIFY(Content.size() > MaxSettingsFileBytes - 1024);
    QVERIFY(Content.size() <= MaxSettingsFileBytes);
    QDomDocument Document;
    QString Error;
    QElapsedTimer Timer;
    Timer.start();
    const bool Read = ParseSettingsDocument(Content, Document, &Error);
    const qint64 Ms = Timer.elapsed();
    // The failure message gives the time and whether the file was read or why it was refused.
    QVERIFY2(Ms < 2000, qPrintable(QStringLiteral("%1 ms to be %2")
                                       .arg(Ms)
                                       .arg(Read ? QStringLiteral("read")
                                                 : QStringLiteral("refused: ") + Error)));
    // Either outcome must be complete: a read gives a document element, and a refusal gives an
    // error text.
    QVERIFY(Read ? !Document.documentElement().isNull() : !Error.isEmpty());
}

// The paths below the document element of every element and attribute in
// Bytes: "General/IP", "General/IP@Port".
static QSet<QString> NamePaths(const QByteArray& Bytes) {
    QSet<QString> Paths;
    QDomDocument Document;
    // A file that does not parse yields no paths.
    if (!ParseSettingsDocument(Bytes, Document, nullptr))
        return Paths;
    const std::function<void(const QDomElement&, const QString&)> Walk =
        [&](const QDomElement& Element, const QString& Path) {
            const QDomNamedNodeMap Attributes = Element.attributes();
            for (int i = 0; i < Attributes.count(); ++i)
                Paths << Path + QLatin1Char('@') + Attributes.item(i).nodeName();
            for (QDomElement Child = Element.firstChildElement(); !Child.isNull();
                 Child = Child.nextSiblingElement()) {
                // Child paths are joined by '/', and the document element's own name is left out,
                // as in General/IP.
                const QString ChildPath =
                    Path.isEmpty() ? Child.tagName() : Path + QLatin1Char('/') + Child.tagName();
                Paths << ChildPath;
                // Walk is a std::function captured by reference, which lets the lambda call
                // itself.
                Walk(Child, ChildPath);
            }
        };
    Walk(Document.documentElement(), QString());
    return Paths;
}

static QByteArray ReadAll(const QString& Name) {
    QFile File(Name);
    // A file that cannot be opened reads as empty bytes.
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// The fuzzer starts from seeds that hold every element and attribute the
// program writes (what it writes is what it reads), and its dictionary names
// them all: an element no seed holds is code the fuzzer hardly reaches.
void TSettingsFileTest::fuzzSeedsHoldEveryName() {
    const QSet<QString> Written = NamePaths(ReadAll(QStringLiteral(LUMORA_FIRST_RUN_SETTINGS)));
    // Guards against an empty or unread first-run file, which would make the later checks pass
    // with nothing to check.
    QVERIFY(Written.contains(QStringLiteral("General/Interface")));
    const QDir Corpus(QStringLiteral(LUMORA_FUZZ_CORPUS));
    QSet<QString> Seeded;
    for (const QString& Name : Corpus.entryList(QDir::Files))
        Seeded += NamePaths(ReadAll(Corpus.filePath(Name)));
    // Names the program writes that no seed holds are listed, sorted, in the failure message.
    QStringList Missing = (Written - Seeded).values();
    Missing.sort();
    QVERIFY2(Missing.isEmpty(), qPrintable(Missing.join(QStringLiteral(", "))));

    // The dictionary lies one level above the corpus folder.
    const QByteArray Dictionary = ReadAll(QStringLiteral(LUMORA_FUZZ_CORPUS "/../settings.dict"));
    QStringList NotNamed;
    for (const QString& Path : Written) {
        const qsizetype At = Path.indexOf(QLatin1Char('@'));
        // The bare name follows the last '@' or '/': "General/IP@Port" gives Port, "General/IP"
        // gives IP, and a path with neither is kept whole.
        const QString Name = Path.mid(std::max(At, Path.lastIndexOf(QLatin1Char('/'))) + 1);
        const QByteArray Entry =
            At >= 0 ? "\" " + Name.toUtf8() + "=\\\"\"" : "\"<" + Name.toUtf8();
        if (!Dictionary.contains(Entry))
            NotNamed << Path;
    }
    NotNamed.sort();
    QVERIFY2(NotNamed.isEmpty(), qPrintable(NotNamed.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(TSettingsFileTest)
#include "tst_SettingsFile.moc"
