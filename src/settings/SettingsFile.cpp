/*
 * Reads and writes the settings file as XML. Small helpers store integers and booleans as child
 * text or attributes, and read them back with a Default for anything missing or unreadable.
 * SettingsDocumentBytes writes a DOM tree by hand, with a fixed attribute order and CRLF line
 * ends. ParseSettingsDocument hands bytes to the DOM only after a linear byte scan and a
 * stream-reader pass have both stayed within the MaxSettings bounds. SetSettingsFileAside moves a
 * rejected file to a free ".bad" name. The CID helpers convert a source CID to and from UUID text,
 * and SettingsFolder names the folder that holds the file.
 */
#include "settings/SettingsFile.h"
#include "platform/VersionInfo.h"

#include <QDir>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

// ---- XML access functions ------------------------------------------------------

int32_t ParseStoredInteger(const QString& Text, int32_t Default) {
    bool Ok = false;
    // Trims whitespace and reads base 10 only; empty text, non-digits or a value beyond int's
    // range fail toInt and give Default. For example, " 42 " gives 42 and "0x10" gives Default.
    const int32_t Value = Text.trimmed().toInt(&Ok, 10);
    return Ok ? Value : Default;
}

bool ParseStoredBoolean(const QString& Text, bool Default) {
    const QString Trimmed = Text.trimmed();
    bool IsNumber = false;
    // A finite number wins: "0" reads false, while "-1" (as AddBooleanAttribute writes it) or
    // "2.5" read true. A non-finite value falls through to the word checks.
    const double Number = Trimmed.toDouble(&IsNumber);
    if (IsNumber && std::isfinite(Number))
        return Number != 0.0;
    // Otherwise only the words True and False, in any case, are read; anything else gives Default.
    if (Trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (Trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return Default;
}

// Appends <Name>Value</Name> as a new child even when a child of that name exists. Returns false
// for a null element, an empty name, or a failed create or append.
bool AddChildInteger(QDomElement& Element, const QString& Name, int32_t Value) {
    if (Element.isNull() || Name.isEmpty())
        return false;
    QDomDocument Document = Element.ownerDocument();
    QDomElement Child = Document.createElement(Name);
    if (Child.isNull())
        return false;
    Child.appendChild(Document.createTextNode(QString::number(Value)));
    return !Element.appendChild(Child).isNull();
}

// Only the first child of that name is read; a missing child or unparsable text gives Default.
int32_t ReadChildInteger(const QDomElement& Element, const QString& Name, int32_t Default) {
    const QDomElement Child = Element.firstChildElement(Name);
    if (Child.isNull())
        return Default;
    return ParseStoredInteger(Child.text(), Default);
}

static void AddAttribute(QDomElement& Element, const QString& Name, const QString& Value) {
    // setAttributeNode replaces an attribute of the same name, so writing it twice keeps the last
    // value.
    QDomAttr Attribute = Element.ownerDocument().createAttribute(Name);
    Attribute.setValue(Value);
    Element.setAttributeNode(Attribute);
}

void AddIntegerAttribute(QDomElement& Element, const QString& Name, int32_t Value) {
    AddAttribute(Element, Name, QString::number(Value));
}

void AddBooleanAttribute(QDomElement& Element, const QString& Name, bool Value) {
    // True is stored as -1 and false as 0; ParseStoredBoolean reads any nonzero number as true.
    AddAttribute(Element, Name, Value ? QStringLiteral("-1") : QStringLiteral("0"));
}

int32_t ReadIntegerAttribute(const QDomElement& Element, const QString& Name, int32_t Default) {
    if (!Element.hasAttribute(Name))
        return Default;
    // A present attribute that is not an integer also gives Default, the same as an absent one.
    return ParseStoredInteger(Element.attribute(Name), Default);
}

bool ReadBooleanAttribute(const QDomElement& Element, const QString& Name, bool Default) {
    if (!Element.hasAttribute(Name))
        return Default;
    return ParseStoredBoolean(Element.attribute(Name), Default);
}

// ---- serialisation ---------------------------------------------------------------

// The DOM keeps attributes in no particular order; the file lists them in the
// order of its element tree, any others after them by name.
static QStringList AttributeOrder(const QDomElement& Element) {
    // The file order of the known attributes per tag name. A tag that is not listed gets an empty
    // list, so all its attributes are sorted by name.
    static const QHash<QString, QStringList> Order{
        {QStringLiteral("Main"), {QStringLiteral("Top"), QStringLiteral("Left")}},
        {QStringLiteral("UniverseData"),
         {QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Height"),
          QStringLiteral("Open")}},
        {QStringLiteral("IP"),
         {QStringLiteral("Multicast"), QStringLiteral("HostDigit1"), QStringLiteral("HostDigit2"),
          QStringLiteral("HostDigit3"), QStringLiteral("HostDigit4"), QStringLiteral("Port")}},
        {QStringLiteral("Universe"), {QStringLiteral("Start"), QStringLiteral("End")}},
        {QStringLiteral("Channel"), {QStringLiteral("Start"), QStringLiteral("End")}},
        {QStringLiteral("FrameRepeat"), {QStringLiteral("Enabled"), QStringLiteral("Delay")}},
    };
    QStringList Names;
    // Only names the element really has are kept, so a missing attribute leaves no gap.
    for (const QString& Name : Order.value(Element.tagName()))
        if (Element.hasAttribute(Name))
            Names << Name;
    QStringList Others;
    const QDomNamedNodeMap Attributes = Element.attributes();
    for (int i = 0; i < Attributes.count(); ++i) {
        const QString Name = Attributes.item(i).nodeName();
        if (!Names.contains(Name))
            Others << Name;
    }
    // For example, an IP element holding Port, X and Multicast yields Multicast, Port, X.
    Others.sort();
    return Names + Others;
}

static void WriteElement(QXmlStreamWriter& Writer, const QDomElement& Element) {
    bool HasChildElements = !Element.firstChildElement().isNull();
    // text() joins the text of every descendant, so it is used as content only when there are no
    // child elements.
    const QString Text = Element.text();
    // A leaf with text and no attributes becomes one text element; a leaf with no text becomes an
    // empty tag. Everything else gets a start tag, its ordered attributes, then its children or
    // text.
    if (!HasChildElements && !Text.isEmpty() && Element.attributes().isEmpty()) {
        Writer.writeTextElement(Element.tagName(), Text);
        return;
    }
    if (HasChildElements || !Text.isEmpty())
        Writer.writeStartElement(Element.tagName());
    else
        Writer.writeEmptyElement(Element.tagName());
    for (const QString& Name : AttributeOrder(Element))
        Writer.writeAttribute(Name, Element.attribute(Name));
    // When child elements exist, only the children are written; loose text beside them is not.
    if (HasChildElements) {
        for (QDomElement Child = Element.firstChildElement(); !Child.isNull();
             Child = Child.nextSiblingElement())
            WriteElement(Writer, Child);
        Writer.writeEndElement();
    } else if (!Text.isEmpty()) {
        Writer.writeCharacters(Text);
        Writer.writeEndElement();
    }
}

QByteArray SettingsDocumentBytes(const QDomDocument& Document) {
    QByteArray Bytes;
    QXmlStreamWriter Writer(&Bytes);
    // Auto formatting with a two-space indent puts each element on its own line;
    // writeStartDocument adds the XML declaration.
    Writer.setAutoFormatting(true);
    Writer.setAutoFormattingIndent(2);
    Writer.writeStartDocument();
    // A document without a root element yields just the declaration.
    if (const QDomElement Root = Document.documentElement(); !Root.isNull())
        WriteElement(Writer, Root);
    Writer.writeEndDocument();
    // Values are numbers and attribute values escape their line breaks, so
    // every LF here is a line break of the layout.
    Bytes.replace("\n", "\r\n");
    return Bytes;
}

// ---- reading the file -------------------------------------------------------------

namespace {

// Completes "The settings file ... " for a bound that a file goes beyond.
QString BeyondBound(const QString& What, qint64 Line) {
    return QStringLiteral("holds %1 (line %2), far more than a settings file holds.")
        .arg(What)
        .arg(Line);
}

qint64 LineAt(const QByteArray& Bytes, qsizetype Offset) {
    return QByteArrayView(Bytes).first(Offset).count('\n') + 1;
}

QString TooDeep(qint64 Line, qint64 Column) {
    return QStringLiteral("nests elements deeper than %1 levels (line %2, column %3), far more "
                          "than a settings file holds.")
        .arg(MaxSettingsDepth)
        .arg(Line)
        .arg(Column);
}

// The offset just past the first End at or after From; the end of the bytes
// when there is none.
qsizetype After(const QByteArray& Bytes, qsizetype From, const char* End) {
    const qsizetype At = Bytes.indexOf(End, From);
    // An unclosed comment, CDATA section or instruction therefore runs to the end of the bytes and
    // ends the scan.
    return At < 0 ? Bytes.size() : At + qsizetype(qstrlen(End));
}

// The XML reader checks each attribute of an element against all those
// before it, so an element with 100,000 attributes alone takes minutes. This
// scan reads the markup of the bytes as the reader will (up to the reader's
// first error, where it stops) in one linear pass, and counts what it can
// before the reader pays for it. Empty when the bytes are within the bounds.
QString MarkupBeyondBounds(const QByteArray& Bytes) {
    const qsizetype Size = Bytes.size();
    // Nodes counts every "<", References counts only named references beyond the predefined ones,
    // and Depth counts open start tags minus end tags.
    int Nodes = 0;
    int References = 0;
    int Depth = 0;
    // An entity reference at I (just past its "&"); false once too many.
    const auto CountReference = [&](qsizetype I) {
        // Character references (&#...) and the five predefined entities cannot expand, so only
        // other names count toward MaxSettingsEntityReferences.
        static const char* const Predefined[] = {"amp;", "lt;", "gt;", "apos;", "quot;"};
        const QByteArrayView Rest = QByteArrayView(Bytes).sliced(I);
        if (Rest.startsWith('#'))
            return true;
        for (const char* Name : Predefined)
            if (Rest.startsWith(Name))
                return true;
        return ++References <= MaxSettingsEntityReferences;
    };
    const auto TooManyReferences = [&Bytes](qsizetype At) {
        return BeyondBound(
            QStringLiteral("more than %1 entity references").arg(MaxSettingsEntityReferences),
            LineAt(Bytes, At));
    };
    qsizetype i = 0;
    while (i < Size) {
        const char C = Bytes[i];
        // Counts a reference in character data; references inside quoted attribute values are
        // counted in the tag loop below.
        if (C == '&' && !CountReference(i + 1))
            return TooManyReferences(i);
        if (C != '<') {
            ++i;
            continue;
        }
        // Every markup start counts as a node, including comments, CDATA, instructions and end
        // tags.
        if (++Nodes > MaxSettingsNodes)
            return BeyondBound(QStringLiteral("more than %1 nodes").arg(MaxSettingsNodes),
                               LineAt(Bytes, i));
        const QByteArrayView Rest = QByteArrayView(Bytes).sliced(i);
        if (Rest.startsWith("<!--")) {
            // Comments, CDATA and processing instructions are skipped whole, so a "<" or "&"
            // inside them is not counted.
            i = After(Bytes, i + 4, "-->");
            continue;
        }
        if (Rest.startsWith("<![CDATA[")) {
            i = After(Bytes, i + 9, "]]>");
            continue;
        }
        if (Rest.startsWith("<?")) {
            i = After(Bytes, i + 2, "?>");
            continue;
        }
        // A tag or a declaration, to its ">" outside quoted values; a
        // document type's internal subset ("[") is read on as markup.
        const bool Declaration = Rest.startsWith("<!");
        // Start keeps the "<" so that an attribute error reports the line where the tag began.
        const qsizetype Start = i;
        int Attributes = 0;
        // Holds the opening quote while inside an attribute value, so ">" and "=" in values are
        // not mistaken for markup.
        char Quote = 0;
        for (++i; i < Size; ++i) {
            const char D = Bytes[i];
            if (Quote) {
                if (D == Quote)
                    Quote = 0;
                else if (D == '&' && !CountReference(i + 1))
                    return TooManyReferences(i);
            } else if (D == '"' || D == '\'') {
                Quote = D;
            } else if (D == '>' || (Declaration && D == '[')) {
                ++i;
                break;
            } else if (D == '=' && !Declaration && ++Attributes > MaxSettingsAttributesPerElement) {
                return BeyondBound(QStringLiteral("an element with more than %1 attributes")
                                       .arg(MaxSettingsAttributesPerElement),
                                   LineAt(Bytes, Start));
            }
        }
        // Declarations never change the depth.
        if (Declaration)
            continue;
        // A start tag opens a level unless the byte before its ">" is "/". The i - 2 > Start test
        // keeps that "/" inside the tag, so "<>" is not read as self-closing. The column is that
        // of the tag's last byte, counted from 1.
        if (Rest.startsWith("</"))
            --Depth;
        else if (!(i - 2 > Start && Bytes[i - 2] == '/') && ++Depth > MaxSettingsDepth)
            return TooDeep(LineAt(Bytes, i), i - Bytes.lastIndexOf('\n', i - 1) - 1);
    }
    return QString();
}

} // namespace

bool ParseSettingsDocument(const QByteArray& Bytes, QDomDocument& Document, QString* Error) {
    // The linear scan runs first, so a file with huge attribute lists, references or nesting is
    // refused before the stream reader spends quadratic time on it.
    if (QString Problem = MarkupBeyondBounds(Bytes); !Problem.isEmpty()) {
        if (Error)
            *Error = Problem;
        return false;
    }
    // A second pass with the stream reader sees what entities expand to, and
    // stops at the first bound passed, before the DOM sees any of it.
    QXmlStreamReader Reader(Bytes);
    // As the DOM reads it: prefixes are part of the names.
    Reader.setNamespaceProcessing(false);
    int Depth = 0;
    int Nodes = 0;
    int Elements = 0;
    qsizetype Attributes = 0;
    while (!Reader.atEnd()) {
        const QXmlStreamReader::TokenType Token = Reader.readNext();
        // On a reader error the loop ends, and hasError() below reports the error with the
        // reader's position.
        if (Token == QXmlStreamReader::Invalid)
            break;
        if (Token == QXmlStreamReader::EndElement) {
            // End elements only close a level and are not counted as nodes.
            --Depth;
            continue;
        }
        const qint64 Line = Reader.lineNumber();
        QString Problem;
        // Every other token counts as a node, whether it is text, a comment or a start element.
        if (++Nodes > MaxSettingsNodes)
            Problem = BeyondBound(QStringLiteral("more than %1 nodes").arg(MaxSettingsNodes), Line);
        if (Token == QXmlStreamReader::StartElement) {
            const qsizetype Count = Reader.attributes().size();
            Attributes += Count;
            // Checked in this order, so an element that is both too deep and has too many
            // attributes reports its depth. Attributes is a running total over the whole file.
            if (++Depth > MaxSettingsDepth)
                Problem = TooDeep(Line, Reader.columnNumber());
            else if (++Elements > MaxSettingsElements)
                Problem = BeyondBound(
                    QStringLiteral("more than %1 elements").arg(MaxSettingsElements), Line);
            else if (Count > MaxSettingsAttributesPerElement)
                Problem = BeyondBound(QStringLiteral("an element with more than %1 attributes")
                                          .arg(MaxSettingsAttributesPerElement),
                                      Line);
            else if (Attributes > MaxSettingsAttributes)
                Problem = BeyondBound(
                    QStringLiteral("more than %1 attributes").arg(MaxSettingsAttributes), Line);
        }
        // Stops at the first bound passed, so the DOM never parses these bytes.
        if (!Problem.isEmpty()) {
            if (Error)
                *Error = Problem;
            return false;
        }
    }
    QString Message;
    int Line = 0;
    int Column = 0;
    if (!Reader.hasError()) {
        // Only bytes the stream reader accepted reach setContent, which can still refuse them and
        // then supplies its own message and position.
        if (Document.setContent(Bytes, &Message, &Line, &Column))
            return true;
    } else {
        Message = Reader.errorString();
        Line = int(Reader.lineNumber());
        Column = int(Reader.columnNumber());
    }
    if (Error)
        *Error = QStringLiteral("is not well-formed XML (line %1, column %2): %3")
                     .arg(QString::number(Line), QString::number(Column), Message);
    return false;
}

QString SetSettingsFileAside(const QString& FileName, QString* Error) {
    // Tries FileName.bad, then FileName.bad.1 through FileName.bad.99, and returns the first name
    // the file was moved to. Otherwise it returns an empty string with Error set.
    const QString First = FileName + QStringLiteral(".bad");
    for (int Number = 0; Number < 100; ++Number) {
        QString Name = Number == 0 ? First : First + QStringLiteral(".%1").arg(Number);
        // A name that is taken, by a file or a folder, keeps what it holds.
        if (QFileInfo::exists(Name) || QFileInfo(Name).isSymLink())
            continue;
        // Renamed, not copied: a file that cannot be read can still be moved.
        // The rename never replaces an existing name.
        if (QDir().rename(FileName, Name))
            return Name;
        // A failed rename ends the search at once instead of trying the next name.
        if (Error)
            *Error = QStringLiteral("it could not be renamed to \"%1\"")
                         .arg(QDir::toNativeSeparators(Name));
        return QString();
    }
    if (Error)
        *Error = QStringLiteral("\"%1\" and the 99 names after it are taken")
                     .arg(QDir::toNativeSeparators(First));
    return QString();
}

// ---- the source's CID -------------------------------------------------------------

QString CIDText(const TACNCID& CID) {
    // The packet's CID field holds the UUID's bytes in this order.
    const uint8_t Bytes[16] = {uint8_t(CID.D1 >> 24),
                               uint8_t(CID.D1 >> 16),
                               uint8_t(CID.D1 >> 8),
                               uint8_t(CID.D1),
                               uint8_t(CID.D2 >> 8),
                               uint8_t(CID.D2),
                               uint8_t(CID.D3 >> 8),
                               uint8_t(CID.D3),
                               uint8_t(CID.D4 >> 8),
                               uint8_t(CID.D4),
                               CID.D5[0],
                               CID.D5[1],
                               CID.D5[2],
                               CID.D5[3],
                               CID.D5[4],
                               CID.D5[5]};
    // fromRfc4122 reads the bytes in this big-endian order; the text is lowercase hex without
    // braces.
    return QUuid::fromRfc4122(QByteArrayView(Bytes, sizeof(Bytes))).toString(QUuid::WithoutBraces);
}

// The inverse of CIDText's packing: bytes 0-3 go to D1, 4-5 to D2, 6-7 to D3, 8-9 to D4 and 10-15
// to D5.
static TACNCID CIDFromUuid(const QUuid& Uuid) {
    const QByteArray Bytes = Uuid.toRfc4122();
    const auto Byte = [&Bytes](int i) { return uint8_t(Bytes[i]); };
    TACNCID CID;
    CID.D1 = uint32_t(Byte(0)) << 24 | uint32_t(Byte(1)) << 16 | uint32_t(Byte(2)) << 8 | Byte(3);
    CID.D2 = uint16_t(Byte(4) << 8 | Byte(5));
    CID.D3 = uint16_t(Byte(6) << 8 | Byte(7));
    CID.D4 = uint16_t(Byte(8) << 8 | Byte(9));
    for (int i = 0; i < 6; ++i)
        CID.D5[i] = Byte(10 + i);
    return CID;
}

std::optional<TACNCID> ParseCID(const QString& Text) {
    const QUuid Uuid = QUuid::fromString(Text.trimmed());
    // Surrounding spaces are trimmed first; text that QUuid cannot read yields a null UUID and so
    // nullopt.
    if (Uuid.isNull())
        return std::nullopt;
    return CIDFromUuid(Uuid);
}

bool IsNilCID(const TACNCID& CID) {
    return CID.D1 == 0 && CID.D2 == 0 && CID.D3 == 0 && CID.D4 == 0 &&
           std::all_of(std::begin(CID.D5), std::end(CID.D5), [](uint8_t B) { return B == 0; });
}

TACNCID NewCID() {
    // Version 4, from the system's random source.
    return CIDFromUuid(QUuid::createUuid());
}

QString SettingsFolder() {
    QString Root;
#ifdef Q_OS_WIN
    // The roaming application-data folder, as on the desktop the program came from.
    Root = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
#endif
    // Off Windows, or when APPDATA is unset or empty, the generic config location is used.
    if (Root.isEmpty())
        Root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Trailing slashes are chopped so that exactly one separator comes before the company name.
    // The result ends in "/", so a file name can be appended directly.
    while (Root.endsWith(QLatin1Char('/')))
        Root.chop(1);
    return Root + QLatin1Char('/') + TVersionInfo::CompanyName() + QLatin1Char('/') +
           TVersionInfo::ProductName() + QLatin1Char('/');
}
