/*
 * Reads and writes the main window's settings as an XML file, and turns the sACN source CID into
 * UUID text and back. Loading starts from LoadDefaults. LoadSettings reads at most
 * MaxSettingsFileBytes + 1 bytes, and ParseSettingsDocument checks the depth with a stream reader
 * before the DOM is built. ReadSettingsDocument then brings each stored value into range. A file
 * that fails any step is renamed aside by SetSettingsFileAside, or else KeepSettingsFile stops the
 * save at close from replacing it. Saving goes the other way: SettingsBytes builds a DOM,
 * SettingsDocumentBytes writes it with a fixed attribute order and CRLF line breaks, and
 * SaveSettings commits it through QSaveFile.
 */
#include "app/SettingsFile.h"
#include "app/MainForm.h"
#include "output/OutputRules.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "ui/RangeCoupling.h"

#include <QDir>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

// ---- XML access functions ------------------------------------------------------

int32_t ParseStoredInteger(const QString& Text, int32_t Default) {
    // Decimal only, after trimming: " 42 " gives 42. "4.5", "0x10", empty text and values outside
    // the 32-bit range all fail toInt and give Default.
    bool Ok = false;
    const int32_t Value = Text.trimmed().toInt(&Ok, 10);
    return Ok ? Value : Default;
}

bool ParseStoredBoolean(const QString& Text, bool Default) {
    const QString Trimmed = Text.trimmed();
    bool IsNumber = false;
    // Any finite number counts, and any nonzero one is true. So "-1" (as AddBooleanAttribute
    // writes it) is true, and "0" or "0.0" is false. Text such as "inf" or "nan" is not finite, so
    // it falls through to the words below.
    const double Number = Trimmed.toDouble(&IsNumber);
    if (IsNumber && std::isfinite(Number))
        return Number != 0.0;
    // The words match in any case, so "TRUE" and "false" are read as well. Anything else gives
    // Default.
    if (Trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (Trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return Default;
}

bool AddChildInteger(QDomElement& Element, const QString& Name, int32_t Value) {
    // A null element or an empty name adds nothing and reports false.
    if (Element.isNull() || Name.isEmpty())
        return false;
    QDomDocument Document = Element.ownerDocument();
    QDomElement Child = Document.createElement(Name);
    if (Child.isNull())
        return false;
    // The value becomes decimal text inside its own child element, as in <Delay>20</Delay>, which
    // is the form ReadChildInteger reads.
    Child.appendChild(Document.createTextNode(QString::number(Value)));
    // True only when the child was actually appended.
    return !Element.appendChild(Child).isNull();
}

int32_t ReadChildInteger(const QDomElement& Element, const QString& Name, int32_t Default) {
    // Only the first child of that name counts, so later duplicates are ignored. A missing child
    // and unreadable text both give Default.
    const QDomElement Child = Element.firstChildElement(Name);
    if (Child.isNull())
        return Default;
    return ParseStoredInteger(Child.text(), Default);
}

static void AddAttribute(QDomElement& Element, const QString& Name, const QString& Value) {
    // The attribute is made through the element's own document. setAttributeNode replaces any
    // attribute of the same name, so writing a name twice keeps the last value.
    QDomAttr Attribute = Element.ownerDocument().createAttribute(Name);
    Attribute.setValue(Value);
    Element.setAttributeNode(Attribute);
}

void AddIntegerAttribute(QDomElement& Element, const QString& Name, int32_t Value) {
    AddAttribute(Element, Name, QString::number(Value));
}

void AddBooleanAttribute(QDomElement& Element, const QString& Name, bool Value) {
    // True is written as "-1" and false as "0". ParseStoredBoolean reads any nonzero number as
    // true, so both values come back unchanged.
    AddAttribute(Element, Name, Value ? QStringLiteral("-1") : QStringLiteral("0"));
}

int32_t ReadIntegerAttribute(const QDomElement& Element, const QString& Name, int32_t Default) {
    // An absent attribute gives Default, and so does a present one that is not a decimal integer.
    if (!Element.hasAttribute(Name))
        return Default;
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
    // Built once. A tag that is not in the table gets all its attributes sorted by name.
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
    // Listed names keep the table's order and are taken only if the element has them. For example,
    // IP with Port, Multicast and Extra gives Multicast, Port, Extra.
    for (const QString& Name : Order.value(Element.tagName()))
        if (Element.hasAttribute(Name))
            Names << Name;
    QStringList Others;
    const QDomNamedNodeMap Attributes = Element.attributes();
    for (int i = 0; i < Attributes.count(); ++i) {
        const QString Name = Attributes.item(i).nodeName();
        // Every attribute not already listed is sorted, so the file does not depend on the DOM's
        // internal order.
        if (!Names.contains(Name))
            Others << Name;
    }
    Others.sort();
    return Names + Others;
}

static void WriteElement(QXmlStreamWriter& Writer, const QDomElement& Element) {
    // Child elements are tested first because text() joins all the text below the element,
    // children included.
    bool HasChildElements = !Element.firstChildElement().isNull();
    const QString Text = Element.text();
    // A leaf with text and no attributes is written in one call, as <Start>1</Start>.
    if (!HasChildElements && !Text.isEmpty() && Element.attributes().isEmpty()) {
        Writer.writeTextElement(Element.tagName(), Text);
        return;
    }
    // An element with neither children nor text becomes a self-closing tag, which can still take
    // attributes, as in <Main Top="0" Left="0"/>. It needs no end element.
    if (HasChildElements || !Text.isEmpty())
        Writer.writeStartElement(Element.tagName());
    else
        Writer.writeEmptyElement(Element.tagName());
    for (const QString& Name : AttributeOrder(Element))
        Writer.writeAttribute(Name, Element.attribute(Name));
    // Children are written recursively in document order before the closing tag. Text lying
    // directly beside child elements is not written.
    if (HasChildElements) {
        for (QDomElement Child = Element.firstChildElement(); !Child.isNull();
             Child = Child.nextSiblingElement())
            WriteElement(Writer, Child);
        Writer.writeEndElement();
    } else if (!Text.isEmpty()) {
        // A leaf with both attributes and text gets its attributes first, then its text, then the
        // end tag.
        Writer.writeCharacters(Text);
        Writer.writeEndElement();
    }
}

QByteArray SettingsDocumentBytes(const QDomDocument& Document) {
    // The writer appends straight into Bytes, starting with the XML declaration, and indents each
    // level by two spaces.
    QByteArray Bytes;
    QXmlStreamWriter Writer(&Bytes);
    Writer.setAutoFormatting(true);
    Writer.setAutoFormattingIndent(2);
    Writer.writeStartDocument();
    if (const QDomElement Root = Document.documentElement(); !Root.isNull())
        WriteElement(Writer, Root);
    Writer.writeEndDocument();
    // Values are numbers and attribute values escape their line breaks, so
    // every LF here is a line break of the layout.
    Bytes.replace("\n", "\r\n");
    return Bytes;
}

// ---- reading the file -------------------------------------------------------------

bool ParseSettingsDocument(const QByteArray& Bytes, QDomDocument& Document, QString* Error) {
    // A first pass with the stream reader knows the depth at every step and
    // stops at the first level too deep, before the DOM sees any of it.
    QXmlStreamReader Reader(Bytes);
    // As the DOM reads it: prefixes are part of the names.
    Reader.setNamespaceProcessing(false);
    // Each start element is counted before the comparison. So the first element at level
    // MaxSettingsDepth + 1 ends the pass, and nothing beyond it is read.
    int Depth = 0;
    while (!Reader.atEnd()) {
        const QXmlStreamReader::TokenType Token = Reader.readNext();
        if (Token == QXmlStreamReader::StartElement && ++Depth > MaxSettingsDepth) {
            if (Error)
                *Error = QStringLiteral("nests elements deeper than %1 levels (line %2, column "
                                        "%3), far more than a settings file holds.")
                             .arg(MaxSettingsDepth)
                             .arg(Reader.lineNumber())
                             .arg(Reader.columnNumber());
            return false;
        }
        // End elements undo the count, so siblings such as <a/><a/> stay at one level instead of
        // adding up.
        if (Token == QXmlStreamReader::EndElement)
            --Depth;
    }
    QString Message;
    int Line = 0;
    int Column = 0;
    // The DOM parses the bytes only when the stream reader found them well formed. If the DOM
    // still refuses, its own message and position are reported. Otherwise the stream reader's are
    // used.
    if (!Reader.hasError()) {
        if (Document.setContent(Bytes, &Message, &Line, &Column))
            return true;
    } else {
        Message = Reader.errorString();
        Line = int(Reader.lineNumber());
        Column = int(Reader.columnNumber());
    }
    // The text finishes the sentence "The settings file "..." " that LoadSettings builds.
    if (Error)
        *Error = QStringLiteral("is not well-formed XML (line %1, column %2): %3")
                     .arg(QString::number(Line), QString::number(Column), Message);
    return false;
}

QString SetSettingsFileAside(const QString& FileName, QString* Error) {
    // The candidates are Settings.xml.bad, then Settings.xml.bad.1 up to Settings.xml.bad.99: 100
    // names in all.
    const QString First = FileName + QStringLiteral(".bad");
    for (int Number = 0; Number < 100; ++Number) {
        const QString Name = Number == 0 ? First : First + QStringLiteral(".%1").arg(Number);
        // A name that is taken, by a file or a folder, keeps what it holds.
        if (QFileInfo::exists(Name) || QFileInfo(Name).isSymLink())
            continue;
        // Renamed, not copied: a file that cannot be read can still be moved.
        // The rename never replaces an existing name.
        if (QDir().rename(FileName, Name))
            return Name;
        // The first free name ends the search either way. A rename that fails there is not tried
        // under the next name.
        if (Error)
            *Error = QStringLiteral("it could not be renamed to \"%1\"")
                         .arg(QDir::toNativeSeparators(Name));
        // An empty result means failure. LoadSettings sets KeepSettingsFile from it.
        return QString();
    }
    // Reached only when all 100 names exist.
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
    // The 16 bytes become a QUuid and are printed as hyphenated hex without braces.
    return QUuid::fromRfc4122(QByteArrayView(Bytes, sizeof(Bytes))).toString(QUuid::WithoutBraces);
}

static TACNCID CIDFromUuid(const QUuid& Uuid) {
    // The exact inverse of CIDText: each field is read big-endian from the 16 bytes, so Byte(0) is
    // the top byte of D1.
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
    // QUuid::fromString accepts the text with or without braces. Text that is not a UUID, and the
    // all-zero UUID, both give a null QUuid, so the stored CID is ignored and the sender keeps its
    // own.
    const QUuid Uuid = QUuid::fromString(Text.trimmed());
    if (Uuid.isNull())
        return std::nullopt;
    return CIDFromUuid(Uuid);
}

// True only when all 16 bytes are zero. FormCreate replaces such a CID with NewCID.
bool IsNilCID(const TACNCID& CID) {
    return CID.D1 == 0 && CID.D2 == 0 && CID.D3 == 0 && CID.D4 == 0 &&
           std::all_of(std::begin(CID.D5), std::end(CID.D5), [](uint8_t B) { return B == 0; });
}

TACNCID NewCID() {
    // Version 4, from the system's random source.
    return CIDFromUuid(QUuid::createUuid());
}

// ---- the settings of the main window ----------------------------------------------

void TfmMain::LoadDefaults() {
    // Defaults: one universe, all 512 channels, and frame repeat off with a delay of 100.
    StartUniverse = 1;
    EndUniverse = 1;
    StartChannel = 1;
    EndChannel = 512;
    FrameRepeatEnabled = false;
    FrameRepeatDelay = 100;
    {
        // Start code and priority are set while the sender's levels lock is held, as
        // ReadSettingsDocument does too. The name below is set outside the lock.
        const auto Lock = SACNSender->LockLevels();
        SACNSender->SetStartCode(0);
        SACNSender->SetPriority(100);
    }
    SACNSender->SetName(DefaultSourceName);
    // An empty interface name with address 0 means the system's default interface.
    NetworkInterface.clear();
    InterfaceAddress = 0;
    DisplayFormat = dfDecimal;
    FaderStart = 1;
    UseMulticast = true;
    IPHostDigit1 = 239;
    IPHostDigit2 = 255;
    IPHostDigit3 = 0;
    IPHostDigit4 = 1;
    // IPHost is derived from the four digits so that the text and the digits agree.
    IPHost =
        QString::fromStdString(DottedHost(IPHostDigit1, IPHostDigit2, IPHostDigit3, IPHostDigit4));
    IPPort = 5568;
}

bool TfmMain::LoadSettings(QString* Error) {
    // A missing file is no error: the result is true, the defaults stay, and nothing is set aside.
    const QFileInfo Info(SettingsFileName);
    if (!Info.exists())
        return true;
    const QString Shown = QDir::toNativeSeparators(SettingsFileName);
    // What is wrong with the file, completing "The settings file "..." ".
    QString Problem;
    QDomDocument Document;
    // Folders and other non-files are rejected before any open.
    if (!Info.isFile()) {
        // Not even opened: a named pipe would wait for a writer.
        Problem = QStringLiteral("could not be read: it is not a file.");
    } else {
        QFile File(SettingsFileName);
        if (!File.open(QIODevice::ReadOnly)) {
            Problem = QStringLiteral("could not be read: %1.").arg(File.errorString());
        } else {
            // One byte more than allowed tells a file too large, whatever size it claims.
            const QByteArray Bytes = File.read(MaxSettingsFileBytes + 1);
            if (File.error() != QFileDevice::NoError)
                Problem = QStringLiteral("could not be read: %1.").arg(File.errorString());
            else if (Bytes.size() > MaxSettingsFileBytes)
                Problem = QStringLiteral("is larger than %1 KiB, far more than a settings file "
                                         "holds.")
                              .arg(MaxSettingsFileBytes / 1024);
            else
                ParseSettingsDocument(Bytes, Document, &Problem);
        }
    }
    if (!Problem.isEmpty()) {
        // The save at close must not replace the operator's file: move it
        // aside, or failing that, keep the close from writing over it.
        QString Reason;
        const QString Aside = SetSettingsFileAside(SettingsFileName, &Reason);
        // True only when the rename failed. SaveSettings then refuses to write, so the unreadable
        // file stays as it was.
        KeepSettingsFile = Aside.isEmpty();
        if (Error) {
            *Error = QStringLiteral("The settings file \"%1\" %2\n\nThe defaults are used. ")
                         .arg(Shown, Problem);
            if (!KeepSettingsFile)
                *Error += QStringLiteral("The file is kept as \"%1\".")
                              .arg(QDir::toNativeSeparators(Aside));
            else
                *Error += QStringLiteral("The file could not be set aside (%1), so the settings "
                                         "will not be saved over it when the program closes.")
                              .arg(Reason);
        }
        // The document is not read, so every value keeps what LoadDefaults gave it.
        return false;
    }
    ReadSettingsDocument(Document);
    return true;
}

void TfmMain::ReadSettingsDocument(const QDomDocument& Document) {
    // Stored values are brought into the ranges the rest of the program relies on.
    const auto In = [](int32_t Value, int32_t Min, int32_t Max) {
        return std::clamp(Value, Min, Max);
    };
    const QDomElement Root = Document.documentElement();

    if (const QDomElement Windows = Root.firstChildElement(QStringLiteral("Windows"));
        !Windows.isNull()) {
        if (const QDomElement Main = Windows.firstChildElement(QStringLiteral("Main"));
            !Main.isNull()) {
            // A missing position attribute gives 0.
            MainFormPos->Top = ReadIntegerAttribute(Main, QStringLiteral("Top"), 0);
            MainFormPos->Left = ReadIntegerAttribute(Main, QStringLiteral("Left"), 0);
        }
        if (const QDomElement Data = Windows.firstChildElement(QStringLiteral("UniverseData"));
            !Data.isNull()) {
            UniverseDataFormPos->Top = ReadIntegerAttribute(Data, QStringLiteral("Top"), 0);
            UniverseDataFormPos->Left = ReadIntegerAttribute(Data, QStringLiteral("Left"), 0);
            // A height of 0 (missing or stored) is what FormShow takes as "never placed", and it
            // then places the window beside the main one.
            UniverseDataFormPos->Height = ReadIntegerAttribute(Data, QStringLiteral("Height"), 0);
            UniverseDataFormPos->Open = ReadBooleanAttribute(Data, QStringLiteral("Open"), false);
        }
    }

    if (const QDomElement Chaser = Root.firstChildElement(QStringLiteral("Chaser"));
        !Chaser.isNull()) {
        // The slider positions are set directly here. Intensity is held to 0..255 (default 127)
        // and delay to 2..200 (default 20).
        slChaseIntensity->SetPosition(
            In(ReadChildInteger(Chaser, QStringLiteral("Intensity"), 127), 0, 255));
        slChaseDelay->SetPosition(
            In(ReadChildInteger(Chaser, QStringLiteral("Delay"), 20), 2, 200));
        // Held to 0..18 before the narrowing cast. FormCreate passes the value to edChaseGrouping.
        ChaseGrouping = uint8_t(In(ReadChildInteger(Chaser, QStringLiteral("Grouping"), 2), 0, 18));
    }

    if (const QDomElement Faders = Root.firstChildElement(QStringLiteral("Faders"));
        !Faders.isNull())
        FaderStart = In(ReadChildInteger(Faders, QStringLiteral("Start"), 1), 1, 501);

    if (const QDomElement General = Root.firstChildElement(QStringLiteral("General"));
        !General.isNull()) {
        if (const QDomElement IP = General.firstChildElement(QStringLiteral("IP")); !IP.isNull()) {
            // With no Multicast attribute, multicast stays on.
            UseMulticast = ReadBooleanAttribute(IP, QStringLiteral("Multicast"), true);
            IPHostDigit1 = In(ReadIntegerAttribute(IP, QStringLiteral("HostDigit1"), 239), 0, 255);
            IPHostDigit2 = In(ReadIntegerAttribute(IP, QStringLiteral("HostDigit2"), 255), 0, 255);
            IPHostDigit3 = In(ReadIntegerAttribute(IP, QStringLiteral("HostDigit3"), 0), 0, 255);
            IPHostDigit4 = In(ReadIntegerAttribute(IP, QStringLiteral("HostDigit4"), 1), 0, 255);
            // The port is held to 0..65535, so the uint16_t cast in FormCreate keeps it whole.
            IPPort = In(ReadIntegerAttribute(IP, QStringLiteral("Port"), 5568), 0, 65535);
        }
        // Start is kept; End is brought after it and, for universes, into the
        // span one frame holds: a stored 1..63999 would send 63,999 datagrams
        // per frame, and a stored 10..5 none at all.
        if (const QDomElement Universe = General.firstChildElement(QStringLiteral("Universe"));
            !Universe.isNull()) {
            // Worked cases: Start 10 with End 5 gives End 10. Start 63990 with End 1 gives End
            // 63990. Start 1 with End 63999 gives End min(1 + MaxUniverseSpan, 63999).
            const int32_t Start =
                In(ReadIntegerAttribute(Universe, QStringLiteral("Start"), 1), 1, 63999);
            const int32_t End =
                In(ReadIntegerAttribute(Universe, QStringLiteral("End"), 1), 1, 63999);
            StartUniverse = Start;
            EndUniverse = In(End, Start, std::min(Start + MaxUniverseSpan, 63999));
        }
        if (const QDomElement Channels = General.firstChildElement(QStringLiteral("Channel"));
            !Channels.isNull()) {
            const int32_t Start =
                In(ReadIntegerAttribute(Channels, QStringLiteral("Start"), 1), 1, 512);
            const int32_t End =
                In(ReadIntegerAttribute(Channels, QStringLiteral("End"), 512), 1, 512);
            StartChannel = Start;
            // Channels have no span limit, only the order rule: 300..100 becomes 300..300.
            EndChannel = std::max(End, Start);
        }
        if (const QDomElement Repeat = General.firstChildElement(QStringLiteral("FrameRepeat"));
            !Repeat.isNull()) {
            FrameRepeatEnabled = ReadBooleanAttribute(Repeat, QStringLiteral("Enabled"), false);
            // The repeat delay is held to 30..2000.
            FrameRepeatDelay =
                In(ReadIntegerAttribute(Repeat, QStringLiteral("Delay"), 100), 30, 2000);
        }
        // These are read only when General exists. Without it, the start code and priority from
        // LoadDefaults stay.
        const auto StartCode =
            uint8_t(In(ReadChildInteger(General, QStringLiteral("StartCode"), 0), 0, 255));
        const auto Priority =
            uint8_t(In(ReadChildInteger(General, QStringLiteral("Priority"), 100), 0, 200));
        {
            const auto Lock = SACNSender->LockLevels();
            SACNSender->SetStartCode(StartCode);
            SACNSender->SetPriority(Priority);
        }
        // The value is held to 0..2 before it is cast to the enumeration.
        DisplayFormat =
            TDisplayFormat(In(ReadChildInteger(General, QStringLiteral("DisplayFormat"), 0), 0, 2));
        // Files of earlier versions have neither: the default name and the
        // system's default interface. An empty name is the default as well.
        if (const QDomElement Name = General.firstChildElement(QStringLiteral("SourceName"));
            !Name.isNull() && !Name.text().isEmpty())
            SACNSender->SetName(Name.text().toStdString());
        // The name is trimmed, so text that is only white space means the system's default
        // interface.
        if (const QDomElement Interface = General.firstChildElement(QStringLiteral("Interface"));
            !Interface.isNull())
            NetworkInterface = Interface.text().trimmed();
    }

    // The source's identity. Without one (a file of an earlier version) the
    // sender keeps its own, and start-up makes one if it has none.
    if (const QDomElement CID = Root.firstChildElement(QStringLiteral("CID")); !CID.isNull())
        if (const std::optional<TACNCID> Stored = ParseCID(CID.text()))
            SACNSender->SetCID(*Stored);
}

QByteArray TfmMain::SettingsBytes() const {
    // A fresh document with the same layout that ReadSettingsDocument reads: Windows, Chaser,
    // Faders, General, then CID.
    QDomDocument Document;
    QDomElement Root = Document.createElement(QStringLiteral("Settings"));
    Document.appendChild(Root);
    // QDomElement is a handle into the document, so attributes added to the returned group land in
    // the tree.
    const auto AddGroup = [&Document](QDomElement& Parent, const QString& Name) {
        QDomElement Group = Document.createElement(Name);
        Parent.appendChild(Group);
        return Group;
    };

    QDomElement Windows = AddGroup(Root, QStringLiteral("Windows"));
    QDomElement Main = AddGroup(Windows, QStringLiteral("Main"));
    AddIntegerAttribute(Main, QStringLiteral("Top"), MainFormPos->Top);
    AddIntegerAttribute(Main, QStringLiteral("Left"), MainFormPos->Left);
    QDomElement Data = AddGroup(Windows, QStringLiteral("UniverseData"));
    AddIntegerAttribute(Data, QStringLiteral("Top"), UniverseDataFormPos->Top);
    AddIntegerAttribute(Data, QStringLiteral("Left"), UniverseDataFormPos->Left);
    AddIntegerAttribute(Data, QStringLiteral("Height"), UniverseDataFormPos->Height);
    AddBooleanAttribute(Data, QStringLiteral("Open"), UniverseDataFormPos->Open);

    QDomElement Chaser = AddGroup(Root, QStringLiteral("Chaser"));
    // The slider positions are saved as they are. Reading them back brings them into the same
    // ranges.
    AddChildInteger(Chaser, QStringLiteral("Intensity"), slChaseIntensity->Position());
    AddChildInteger(Chaser, QStringLiteral("Delay"), slChaseDelay->Position());
    AddChildInteger(Chaser, QStringLiteral("Grouping"), ChaseGrouping);

    QDomElement Faders = AddGroup(Root, QStringLiteral("Faders"));
    AddChildInteger(Faders, QStringLiteral("Start"), FaderStart);

    QDomElement General = AddGroup(Root, QStringLiteral("General"));
    QDomElement IP = AddGroup(General, QStringLiteral("IP"));
    AddBooleanAttribute(IP, QStringLiteral("Multicast"), UseMulticast);
    AddIntegerAttribute(IP, QStringLiteral("HostDigit1"), IPHostDigit1);
    AddIntegerAttribute(IP, QStringLiteral("HostDigit2"), IPHostDigit2);
    AddIntegerAttribute(IP, QStringLiteral("HostDigit3"), IPHostDigit3);
    AddIntegerAttribute(IP, QStringLiteral("HostDigit4"), IPHostDigit4);
    AddIntegerAttribute(IP, QStringLiteral("Port"), IPPort);
    QDomElement Universe = AddGroup(General, QStringLiteral("Universe"));
    AddIntegerAttribute(Universe, QStringLiteral("Start"), StartUniverse);
    AddIntegerAttribute(Universe, QStringLiteral("End"), EndUniverse);
    QDomElement Channels = AddGroup(General, QStringLiteral("Channel"));
    AddIntegerAttribute(Channels, QStringLiteral("Start"), StartChannel);
    AddIntegerAttribute(Channels, QStringLiteral("End"), EndChannel);
    QDomElement Repeat = AddGroup(General, QStringLiteral("FrameRepeat"));
    AddBooleanAttribute(Repeat, QStringLiteral("Enabled"), FrameRepeatEnabled);
    AddIntegerAttribute(Repeat, QStringLiteral("Delay"), FrameRepeatDelay);
    AddChildInteger(General, QStringLiteral("StartCode"), SACNSender->StartCode());
    AddChildInteger(General, QStringLiteral("Priority"), SACNSender->Priority());
    AddChildInteger(General, QStringLiteral("DisplayFormat"), int32_t(DisplayFormat));
    QDomElement Name = AddGroup(General, QStringLiteral("SourceName"));
    // SourceName is always written, even when empty. An empty element is read back as the default
    // name.
    Name.appendChild(Document.createTextNode(QString::fromStdString(SACNSender->Name())));
    // Empty for the system default.
    QDomElement Interface = AddGroup(General, QStringLiteral("Interface"));
    // With no interface chosen, the element is written empty.
    if (!NetworkInterface.isEmpty())
        Interface.appendChild(Document.createTextNode(NetworkInterface));
    QDomElement CID = AddGroup(Root, QStringLiteral("CID"));
    // Always written. An all-zero CID would read back as null and be ignored on the next start.
    CID.appendChild(Document.createTextNode(CIDText(SACNSender->CID())));
    return SettingsDocumentBytes(Document);
}

bool TfmMain::SaveSettings(QString* Error) {
    const QString Shown = QDir::toNativeSeparators(SettingsFileName);
    // Set by LoadSettings when an unreadable file could not be moved aside.
    if (KeepSettingsFile) {
        if (Error)
            *Error = QStringLiteral("The settings could not be saved to \"%1\": the file there "
                                    "could not be read at start-up and could not be set aside, "
                                    "so it is left as it was.")
                         .arg(Shown);
        return false;
    }
    // The folder may have gone while the program ran; start-up would make it.
    QDir().mkpath(SettingsPath);

    // Written beside the old file and renamed over it: a failed save leaves
    // the old file whole. Unbuffered, so that a short write (a full disk) is
    // seen here; a buffered one can slip through the commit unreported.
    const QByteArray Bytes = SettingsBytes();
    QSaveFile File(SettingsFileName);
    // The data goes to a temporary file beside the target. The old file is replaced only at
    // commit.
    bool Saved = File.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 Written = 0;
    // Bounded: every round writes something or ends the loop.
    while (Saved && Written < Bytes.size()) {
        const qint64 Count = File.write(Bytes.constData() + Written, Bytes.size() - Written);
        // A write of 0 or -1 bytes ends the loop as a failure instead of retrying.
        Saved = Count > 0;
        Written += std::max<qint64>(Count, 0);
    }
    // The commit is made only when every byte was written. It renames the temporary file over the
    // old one.
    Saved = Saved && File.commit();
    if (!Saved) {
        // The message is taken before cancelWriting, which discards the temporary file.
        const QString Failure = File.errorString();
        File.cancelWriting();
        if (Error)
            *Error = QStringLiteral("The settings could not be saved to \"%1\": %2\n\n%3")
                         .arg(Shown, Failure,
                              QFileInfo(SettingsFileName).isFile()
                                  ? QStringLiteral("The settings file is left as it was.")
                                  : QStringLiteral("There is no settings file there now."));
    }
    return Saved;
}

void TfmMain::SettingsToControls() {
    // Loading covers every control write below. Nothing returns early, so it is always cleared.
    Loading = true;
    edEndUniverse->SetValue(EndUniverse);
    edStartUniverse->SetValue(StartUniverse);
    edEndChannel->SetValue(EndChannel);
    edStartChannel->SetValue(StartChannel);
    actActive->SetChecked(FrameRepeatEnabled);
    edFrameDelay->SetValue(FrameRepeatDelay);
    const uint8_t StartCode = SACNSender->StartCode();
    edStartCode->SetValue(StartCode);
    // A nonzero start code shows on a yellow field. Zero keeps the default colour.
    edStartCode->SetEditColor(StartCode != 0 ? QColor(Qt::yellow) : QColor());
    edPriority->SetValue(SACNSender->Priority());
    gbDisplayFormat->SetItemIndex(int(DisplayFormat));
    const bool Multicast = UseMulticast;
    if (Multicast) {
        cbMulticast->SetChecked(true);
        edIPDigit1->SetValue(239);
        edIPDigit2->SetValue(255);
        edIPDigit3->SetValue(0);
        edIPDigit4->SetValue(1);
    } else {
        cbUnicast->SetChecked(true);
        edIPDigit1->SetValue(IPHostDigit1);
        edIPDigit2->SetValue(IPHostDigit2);
        edIPDigit3->SetValue(IPHostDigit3);
        edIPDigit4->SetValue(IPHostDigit4);
    }
    // The digits can be edited only for unicast.
    for (TSpinEdit* Digit : {edIPDigit1, edIPDigit2, edIPDigit3, edIPDigit4})
        Digit->setEnabled(!Multicast);
    edIPPort->SetValue(IPPort);
    // edIPSet is disabled after every load.
    edIPSet->setEnabled(false);
    Loading = false;
}

void TfmMain::btLoadDefaultsClick(QObject* /*Sender*/) {
    // No is the default button. Anything but Yes leaves every setting as it was.
    if (QMessageBox::warning(
            this, QStringLiteral("Warning"),
            QStringLiteral("This will reset all settings to their defaults.  Proceed?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // LoadDefaults leaves the window positions, chaser sliders, grouping, CID and KeepSettingsFile
    // alone. The output is applied before the controls are refreshed.
    LoadDefaults();
    ApplyOutput();
    SettingsToControls();
    IpChanged(this);
    UpdateActiveCaption();
    // The reset start code, priority and levels go out at once.
    UpdateFrame();
}
