/*
 * Builds the named settings-file generators for the reading tests. Each shape is a head, a tail
 * and a unit function; its Make captures them and calls RepeatedShape with the size asked for.
 * RepeatedShape appends units for as long as the head, the units so far, the next unit and the
 * tail together fit in Size. The sizes of the resulting files therefore depend only on Size and
 * the unit lengths. SettingsShapes builds a fresh list on every call.
 */
#pragma once
// Settings files of hostile shapes, each filled to a given size with one
// construct repeated: the cases of the reading-time test and benchmark.
// Every shape is well-formed XML unless its name says otherwise; within the
// size and depth limits, each stresses one thing the reader might do more
// than linearly.

#include <QByteArray>
#include <QList>

#include <functional>

// Name labels the case in test output; Make builds the file for a given byte budget.
struct TSettingsShape {
    const char* Name;
    // The file, at most Size bytes.
    std::function<QByteArray(qsizetype Size)> Make;
};

// Head, then Unit(0), Unit(1), ... for as long as Tail still fits in Size.
inline QByteArray RepeatedShape(const QByteArray& Head, const QByteArray& Tail, qsizetype Size,
                                const std::function<QByteArray(int)>& Unit) {
    // The head counts against Size along with the units.
    QByteArray Bytes = Head;
    // Reserving Size up front keeps the appends from reallocating again and again.
    Bytes.reserve(Size);
    for (int i = 0;; ++i) {
        // The unit gets its index so that repeated attributes can have distinct names such as a0,
        // a1; an XML element with two attributes of the same name is not well-formed.
        const QByteArray Next = Unit(i);
        // With a head of 10, a tail of 5, Size 20 and a 3-byte unit: 10+3+5 = 18 fits, so one unit
        // is added; 13+3+5 = 21 does not, so the result is 18 bytes. If the head and tail alone
        // exceed Size, no unit is added and the result is longer than Size.
        if (Bytes.size() + Next.size() + Tail.size() > Size)
            break;
        Bytes += Next;
    }
    return Bytes + Tail;
}

inline QByteArray ShapeNumber(int i) {
    return QByteArray::number(i);
}

inline QList<TSettingsShape> SettingsShapes() {
    static const QByteArray Declaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    const QByteArray Open = Declaration + "<Settings><General>";
    const QByteArray Close = "</General></Settings>";
    // A unit function that ignores its index and returns the same text every time.
    const auto Same = [](const char* Unit) { return [Unit](int) { return QByteArray(Unit); }; };
    // The head, tail and unit are captured by value, so each Make still works after this
    // function's locals are gone.
    const auto Shape = [](const QByteArray& Head, const QByteArray& Tail,
                          std::function<QByteArray(int)> Unit) {
        return [=](qsizetype Size) { return RepeatedShape(Head, Tail, Size, Unit); };
    };
    // Some shapes have worked sizes: each &c; in nested entities expands to 10 × 10 × 10 = 1000
    // characters; each chain unit nests 31 L elements below Settings, which makes 32 levels; the
    // final shape ends with a bare '<' after the closing tag.
    QList<TSettingsShape> Shapes{
        {"attributes on one element",
         Shape(Open + "<IP", "/>" + Close, [](int i) { return " a" + ShapeNumber(i) + "=\"0\""; })},
        {"attributes after a comment opener in an entity",
         Shape(Declaration + "<!DOCTYPE Settings [<!ENTITY e \"<!--\">]><Settings><General><IP",
               "/><!-- -->" + Close, [](int i) { return " a" + ShapeNumber(i) + "=\"0\""; })},
        {"attributes on many elements",
         Shape(Open, Close, Same("<IP a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\"/>"))},
        {"sibling elements", Shape(Open, Close, Same("<X/>"))},
        {"siblings read by name", Shape(Open, Close, Same("<Interface>e</Interface>"))},
        {"chains 32 levels deep",
         Shape(Declaration + "<Settings>", "</Settings>",
               Same("<L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L><L>"
                    "<L><L><L><L><L><L></L></L></L></L></L></L></L></L></L></L></L></L></L></L>"
                    "</L></L></L></L></L></L></L></L></L></L></L></L></L></L></L></L></L>"))},
        {"long text", Shape(Open + "<SourceName>", "</SourceName>" + Close, Same("x"))},
        {"long element name", Shape(Open + "<I", "/>" + Close, Same("n"))},
        {"long attribute value", Shape(Open + "<IP Port=\"", "\"/>" + Close, Same("9"))},
        {"text between comments",
         Shape(Open + "<SourceName>", "</SourceName>" + Close, Same("t<!---->"))},
        {"text between elements",
         Shape(Open + "<SourceName>", "</SourceName>" + Close, Same("t<X/>"))},
        {"character references",
         Shape(Open + "<SourceName>", "</SourceName>" + Close, Same("&#65;"))},
        {"predefined entities",
         Shape(Open + "<SourceName>", "</SourceName>" + Close, Same("&amp;"))},
        {"references in an attribute", Shape(Open + "<IP Port=\"", "\"/>" + Close, Same("&#57;"))},
        {"entity references",
         Shape(Declaration + "<!DOCTYPE Settings [<!ENTITY e \"x\">]><Settings><General>"
                             "<SourceName>",
               "</SourceName>" + Close, Same("&e;"))},
        {"entity expanding to a tag", Shape(
                                          Declaration + "<!DOCTYPE Settings [<!ENTITY e \"<IP" +
                                              [] {
                                                  // The entity body is one IP tag with 400 distinct
                                                  // attributes, so every &e; reference expands to a
                                                  // whole element; this count stays the same whatever
                                                  // Size is asked for.
                                                  QByteArray Attributes;
                                                  for (int i = 0; i < 400; ++i)
                                                      Attributes += " a" + ShapeNumber(i) + "='0'";
                                                  return Attributes;
                                              }() +
                                              "/>\">]><Settings><General>",
                                          Close, Same("&e;"))},
        {"nested entities", Shape(Declaration + "<!DOCTYPE Settings [<!ENTITY a \"aaaaaaaaaa\">"
                                                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                                "<Settings><General><SourceName>",
                                  "</SourceName>" + Close, Same("&c;"))},
        {"entity declarations",
         Shape(Declaration + "<!DOCTYPE Settings [", "]><Settings/>",
               [](int i) { return "<!ENTITY e" + ShapeNumber(i) + " \"x\">"; })},
        {"CDATA sections",
         Shape(Open + "<SourceName>", "</SourceName>" + Close, Same("<![CDATA[c]]>"))},
        {"comments", Shape(Open, Close, Same("<!---->"))},
        {"processing instructions", Shape(Open, Close, Same("<?p?>"))},
        {"whitespace", Shape(Open, Close, Same(" \r\n\t"))},
        {"namespace declarations",
         Shape(Open + "<IP", "/>" + Close,
               [](int i) { return " xmlns:p" + ShapeNumber(i) + "=\"u\""; })},
        {"attributes, not well-formed at the end",
         Shape(Open + "<IP", "/>" + Close + "<",
               [](int i) { return " a" + ShapeNumber(i) + "=\"0\""; })},
    };
    // The caller gets its own list; each Make holds its own copies of its head, tail and unit.
    return Shapes;
}
