#include "app/SettingsFile.h"
#include "app/MainForm.h"
#include "output/OutputRules.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"

#include <QDir>
#include <QDomNamedNodeMap>
#include <QFile>
#include <QMessageBox>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

// ---- XML access functions ------------------------------------------------------

int32_t ParseStoredInteger(const QString& Text, int32_t Default) {
    bool Ok = false;
    const int32_t Value = Text.trimmed().toInt(&Ok, 10);
    return Ok ? Value : Default;
}

bool ParseStoredBoolean(const QString& Text, bool Default) {
    const QString Trimmed = Text.trimmed();
    bool IsNumber = false;
    const double Number = Trimmed.toDouble(&IsNumber);
    if (IsNumber && std::isfinite(Number))
        return Number != 0.0;
    if (Trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (Trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return Default;
}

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

int32_t ReadChildInteger(const QDomElement& Element, const QString& Name, int32_t Default) {
    const QDomElement Child = Element.firstChildElement(Name);
    if (Child.isNull())
        return Default;
    return ParseStoredInteger(Child.text(), Default);
}

static void AddAttribute(QDomElement& Element, const QString& Name, const QString& Value) {
    QDomAttr Attribute = Element.ownerDocument().createAttribute(Name);
    Attribute.setValue(Value);
    Element.setAttributeNode(Attribute);
}

void AddIntegerAttribute(QDomElement& Element, const QString& Name, int32_t Value) {
    AddAttribute(Element, Name, QString::number(Value));
}

void AddBooleanAttribute(QDomElement& Element, const QString& Name, bool Value) {
    AddAttribute(Element, Name, Value ? QStringLiteral("-1") : QStringLiteral("0"));
}

int32_t ReadIntegerAttribute(const QDomElement& Element, const QString& Name, int32_t Default) {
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
    Others.sort();
    return Names + Others;
}

static void WriteElement(QXmlStreamWriter& Writer, const QDomElement& Element) {
    bool HasChildElements = !Element.firstChildElement().isNull();
    const QString Text = Element.text();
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

// ---- the settings of the main window ----------------------------------------------

void TfmMain::LoadDefaults() {
    StartUniverse = 1;
    EndUniverse = 1;
    StartChannel = 1;
    EndChannel = 512;
    FrameRepeatEnabled = false;
    FrameRepeatDelay = 100;
    {
        const auto Lock = SACNSender->LockLevels();
        SACNSender->SetStartCode(0);
        SACNSender->SetPriority(100);
    }
    DisplayFormat = dfDecimal;
    FaderStart = 1;
    UseMulticast = true;
    IPHostDigit1 = 239;
    IPHostDigit2 = 255;
    IPHostDigit3 = 0;
    IPHostDigit4 = 1;
    IPHost =
        QString::fromStdString(DottedHost(IPHostDigit1, IPHostDigit2, IPHostDigit3, IPHostDigit4));
    IPPort = 5568;
}

bool TfmMain::LoadSettings(QString* Error) {
    if (!QFile::exists(SettingsFileName))
        return true;
    const QString Shown = QDir::toNativeSeparators(SettingsFileName);
    QFile File(SettingsFileName);
    if (!File.open(QIODevice::ReadOnly)) {
        if (Error)
            *Error = QStringLiteral(
                         "The settings file \"%1\" could not be read: %2\n\nThe defaults are used.")
                         .arg(Shown, File.errorString());
        return false;
    }
    QDomDocument Document;
    QString Message;
    int Line = 0;
    int Column = 0;
    if (!Document.setContent(&File, &Message, &Line, &Column)) {
        File.close();
        // Keep the operator's file: the save at close would replace it.
        const QString BadName = SettingsFileName + QStringLiteral(".bad");
        QFile::remove(BadName);
        const bool Kept = QFile::copy(SettingsFileName, BadName);
        if (Error) {
            *Error =
                QStringLiteral(
                    "The settings file \"%1\" is not well-formed XML (line %2, column %3): %4\n\n"
                    "The defaults are used.")
                    .arg(Shown, QString::number(Line), QString::number(Column), Message);
            if (Kept)
                *Error += QStringLiteral(" The unreadable file is kept as \"%1\".")
                              .arg(QDir::toNativeSeparators(BadName));
        }
        return false;
    }

    // Stored values are brought into the ranges the rest of the program relies on.
    const auto In = [](int32_t Value, int32_t Min, int32_t Max) {
        return std::clamp(Value, Min, Max);
    };
    const QDomElement Root = Document.documentElement();

    if (const QDomElement Windows = Root.firstChildElement(QStringLiteral("Windows"));
        !Windows.isNull()) {
        if (const QDomElement Main = Windows.firstChildElement(QStringLiteral("Main"));
            !Main.isNull()) {
            MainFormPos->Top = ReadIntegerAttribute(Main, QStringLiteral("Top"), 0);
            MainFormPos->Left = ReadIntegerAttribute(Main, QStringLiteral("Left"), 0);
        }
        if (const QDomElement Data = Windows.firstChildElement(QStringLiteral("UniverseData"));
            !Data.isNull()) {
            UniverseDataFormPos->Top = ReadIntegerAttribute(Data, QStringLiteral("Top"), 0);
            UniverseDataFormPos->Left = ReadIntegerAttribute(Data, QStringLiteral("Left"), 0);
            UniverseDataFormPos->Height = ReadIntegerAttribute(Data, QStringLiteral("Height"), 0);
            UniverseDataFormPos->Open = ReadBooleanAttribute(Data, QStringLiteral("Open"), false);
        }
    }

    if (const QDomElement Chaser = Root.firstChildElement(QStringLiteral("Chaser"));
        !Chaser.isNull()) {
        slChaseIntensity->SetPosition(
            In(ReadChildInteger(Chaser, QStringLiteral("Intensity"), 127), 0, 255));
        slChaseDelay->SetPosition(
            In(ReadChildInteger(Chaser, QStringLiteral("Delay"), 20), 2, 200));
        ChaseGrouping = uint8_t(In(ReadChildInteger(Chaser, QStringLiteral("Grouping"), 2), 0, 18));
    }

    if (const QDomElement Faders = Root.firstChildElement(QStringLiteral("Faders"));
        !Faders.isNull())
        FaderStart = In(ReadChildInteger(Faders, QStringLiteral("Start"), 1), 1, 501);

    if (const QDomElement General = Root.firstChildElement(QStringLiteral("General"));
        !General.isNull()) {
        if (const QDomElement IP = General.firstChildElement(QStringLiteral("IP")); !IP.isNull()) {
            UseMulticast = ReadBooleanAttribute(IP, QStringLiteral("Multicast"), true);
            IPHostDigit1 = In(ReadIntegerAttribute(IP, QStringLiteral("HostDigit1"), 239), 0, 255);
            IPHostDigit2 = In(ReadIntegerAttribute(IP, QStringLiteral("HostDigit2"), 255), 0, 255);
            IPHostDigit3 = In(ReadIntegerAttribute(IP, QStringLiteral("HostDigit3"), 0), 0, 255);
            IPHostDigit4 = In(ReadIntegerAttribute(IP, QStringLiteral("HostDigit4"), 1), 0, 255);
            IPPort = In(ReadIntegerAttribute(IP, QStringLiteral("Port"), 5568), 0, 65535);
        }
        // Each end of the universe range on its own: the stored order and width stay.
        if (const QDomElement Universe = General.firstChildElement(QStringLiteral("Universe"));
            !Universe.isNull()) {
            StartUniverse =
                In(ReadIntegerAttribute(Universe, QStringLiteral("Start"), 1), 1, 63999);
            EndUniverse = In(ReadIntegerAttribute(Universe, QStringLiteral("End"), 1), 1, 63999);
        }
        if (const QDomElement Channels = General.firstChildElement(QStringLiteral("Channel"));
            !Channels.isNull()) {
            StartChannel = In(ReadIntegerAttribute(Channels, QStringLiteral("Start"), 1), 1, 512);
            EndChannel = In(ReadIntegerAttribute(Channels, QStringLiteral("End"), 512), 1, 512);
        }
        if (const QDomElement Repeat = General.firstChildElement(QStringLiteral("FrameRepeat"));
            !Repeat.isNull()) {
            FrameRepeatEnabled = ReadBooleanAttribute(Repeat, QStringLiteral("Enabled"), false);
            FrameRepeatDelay =
                In(ReadIntegerAttribute(Repeat, QStringLiteral("Delay"), 100), 30, 2000);
        }
        const auto StartCode =
            uint8_t(In(ReadChildInteger(General, QStringLiteral("StartCode"), 0), 0, 255));
        const auto Priority =
            uint8_t(In(ReadChildInteger(General, QStringLiteral("Priority"), 100), 0, 200));
        {
            const auto Lock = SACNSender->LockLevels();
            SACNSender->SetStartCode(StartCode);
            SACNSender->SetPriority(Priority);
        }
        DisplayFormat =
            TDisplayFormat(In(ReadChildInteger(General, QStringLiteral("DisplayFormat"), 0), 0, 2));
    }
    return true;
}

bool TfmMain::SaveSettings(QString* Error) {
    QDomDocument Document;
    QDomElement Root = Document.createElement(QStringLiteral("Settings"));
    Document.appendChild(Root);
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

    // Written beside the old file and renamed over it: a failed save leaves
    // the old file whole. Unbuffered, so that a short write (a full disk) is
    // seen here; a buffered one can slip through the commit unreported.
    const QByteArray Bytes = SettingsDocumentBytes(Document);
    QSaveFile File(SettingsFileName);
    bool Saved = File.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 Written = 0;
    // Bounded: every round writes something or ends the loop.
    while (Saved && Written < Bytes.size()) {
        const qint64 Count = File.write(Bytes.constData() + Written, Bytes.size() - Written);
        Saved = Count > 0;
        Written += std::max<qint64>(Count, 0);
    }
    Saved = Saved && File.commit();
    if (!Saved) {
        if (Error)
            *Error = QStringLiteral("The settings could not be saved to \"%1\": %2\n\n"
                                    "The settings file is left as it was.")
                         .arg(QDir::toNativeSeparators(SettingsFileName), File.errorString());
        File.cancelWriting();
    }
    return Saved;
}

void TfmMain::SettingsToControls() {
    Loading = true;
    edEndUniverse->SetValue(EndUniverse);
    edStartUniverse->SetValue(StartUniverse);
    edEndChannel->SetValue(EndChannel);
    edStartChannel->SetValue(StartChannel);
    actActive->SetChecked(FrameRepeatEnabled);
    edFrameDelay->SetValue(FrameRepeatDelay);
    const uint8_t StartCode = SACNSender->StartCode();
    edStartCode->SetValue(StartCode);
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
    for (TSpinEdit* Digit : {edIPDigit1, edIPDigit2, edIPDigit3, edIPDigit4})
        Digit->setEnabled(!Multicast);
    edIPPort->SetValue(IPPort);
    edIPSet->setEnabled(false);
    Loading = false;
}

void TfmMain::btLoadDefaultsClick(QObject* /*Sender*/) {
    if (QMessageBox::warning(
            this, QStringLiteral("Warning"),
            QStringLiteral("This will reset all settings to their defaults.  Proceed?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    LoadDefaults();
    ApplyOutput();
    SettingsToControls();
    IpChanged(this);
    UpdateActiveCaption();
}
