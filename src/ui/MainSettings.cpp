// The main window's settings: defaults, the file read into the state and the
// controls, and the state written back.
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "rules/ControlRanges.h"
#include "settings/SettingsFile.h"
#include "ui/MainForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

#include <algorithm>

// Resets the state to first-run values, including the start code, priority and source name held by
// the engine. It does not touch the window places, the chaser sliders, OutputRunning or the CID.
// FormCreate calls it before LoadSettings, so any group missing from the file keeps these values.
// The host digits are set through SetHostDigits, so the array and the dotted IPHost text stay in
// step.
void TfmMain::LoadDefaults() {
    StartUniverse = UniverseRange.Default;
    EndUniverse = UniverseRange.Default;
    StartChannel = StartChannelRange.Default;
    EndChannel = EndChannelRange.Default;
    FrameRepeatEnabled = false;
    FrameRepeatDelay = FrameDelayRange.Default;
    Engine->SetStartCode(uint8_t(StartCodeRange.Default));
    Engine->SetPriority(uint8_t(PriorityRange.Default));
    Engine->SetSourceName(DefaultSourceName);
    NetworkInterface.clear();
    InterfaceAddress = 0;
    DisplayFormat = dfDecimal;
    FaderStart = FaderStartRange.Default;
    UseMulticast = true;
    SetHostDigits(DefaultHostDigits);
    IPPort = PortRange.Default;
}

// Both LoadSettings and SaveSettings use this text, so it relies on fMissingLinkTarget having been
// set by the last LoadSettings.
QString TfmMain::MissingLinkText() const {
    return QStringLiteral("it is a link to \"%1\", which is not there")
        .arg(QDir::toNativeSeparators(fMissingLinkTarget));
}

// Returns true when the file is read or when there is none, and the defaults then stand. Returns
// false with a message in *Error when Error is not null. It also sets fMissingLinkTarget and
// fKeepSettingsFile, which later decide whether SaveSettings may write.
bool TfmMain::LoadSettings(QString* Error) {
    const QFileInfo Info(SettingsFileName);
    const QString Shown = QDir::toNativeSeparators(SettingsFileName);
    fMissingLinkTarget.clear();
    // QFileInfo::exists follows the link, so a link whose target is missing is a symlink that does
    // not exist. Its target is kept, and SaveSettings then refuses to write.
    if (Info.isSymLink() && !Info.exists()) {
        // Perhaps a folder not mounted yet: the link stays as the operator made it.
        fMissingLinkTarget = Info.symLinkTarget();
        if (Error)
            *Error = QStringLiteral("The settings file \"%1\" could not be read: %2.\n\nThe "
                                    "defaults are used. The link is left as it is, and the "
                                    "settings will not be saved through it when the program "
                                    "closes.")
                         .arg(Shown, MissingLinkText());
        return false;
    }
    // No file at all is a first run and not an error; FormCreate tells it apart by checking for
    // the file after this returns true.
    if (!Info.exists())
        return true;
    // What is wrong with the file, completing "The settings file "..." ".
    QString Problem;
    // Stays empty unless parsing succeeds; it is only read when Problem is still empty.
    QDomDocument Document;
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
        // An empty path means the file could not be moved aside, and Reason says why.
        // fKeepSettingsFile then makes SaveSettings leave the file as it is.
        const QString Aside = SetSettingsFileAside(SettingsFileName, &Reason);
        fKeepSettingsFile = Aside.isEmpty();
        if (Error) {
            *Error = QStringLiteral("The settings file \"%1\" %2\n\nThe defaults are used. ")
                         .arg(Shown, Problem);
            if (!fKeepSettingsFile)
                *Error += QStringLiteral("The file is kept as \"%1\".")
                              .arg(QDir::toNativeSeparators(Aside));
            else
                *Error += QStringLiteral("The file could not be set aside (%1), so the settings "
                                         "will not be saved over it when the program closes.")
                              .arg(Reason);
        }
        return false;
    }
    // Only reached with a document that parsed; groups it lacks keep the values already set by
    // LoadDefaults.
    ReadSettingsDocument(Document);
    return true;
}

// Each group is optional, and a missing group leaves the current values alone. Within a group that
// is present, a missing or unreadable child or attribute takes the range's default, not the
// current value.
void TfmMain::ReadSettingsDocument(const QDomDocument& Document) {
    // Stored values are brought into the ranges the rest of the program
    // relies on; a missing or unreadable one is the first-run value.
    const auto Child = [](const QDomElement& Element, const QString& Name,
                          const TControlRange& Range) {
        return Range.Clamp(ReadChildInteger(Element, Name, Range.Default));
    };
    const auto Attribute = [](const QDomElement& Element, const QString& Name,
                              const TControlRange& Range) {
        return Range.Clamp(ReadIntegerAttribute(Element, Name, Range.Default));
    };
    const QDomElement Root = Document.documentElement();

    if (const QDomElement Windows = Root.firstChildElement(QStringLiteral("Windows"));
        !Windows.isNull()) {
        if (const QDomElement Main = Windows.firstChildElement(QStringLiteral("Main"));
            !Main.isNull()) {
            // Window places are not clamped here; FormCreate moves the main window and then calls
            // KeepOnScreen.
            MainFormPos->Top = ReadIntegerAttribute(Main, QStringLiteral("Top"), 0);
            MainFormPos->Left = ReadIntegerAttribute(Main, QStringLiteral("Left"), 0);
        }
        if (const QDomElement Data = Windows.firstChildElement(QStringLiteral("UniverseData"));
            !Data.isNull()) {
            UniverseDataFormPos->Top = ReadIntegerAttribute(Data, QStringLiteral("Top"), 0);
            UniverseDataFormPos->Left = ReadIntegerAttribute(Data, QStringLiteral("Left"), 0);
            // A height of 0 marks the data window as never placed: FormShow then places it beside
            // the main window.
            UniverseDataFormPos->Height = ReadIntegerAttribute(Data, QStringLiteral("Height"), 0);
            UniverseDataFormPos->Open = ReadBooleanAttribute(Data, QStringLiteral("Open"), false);
        }
        // Files of earlier versions have none: closed, placed on first showing.
        if (const QDomElement Timing = Windows.firstChildElement(QStringLiteral("Timing"));
            !Timing.isNull()) {
            TimingFormPos->Top = ReadIntegerAttribute(Timing, QStringLiteral("Top"), 0);
            TimingFormPos->Left = ReadIntegerAttribute(Timing, QStringLiteral("Left"), 0);
            // A width or height of 0 makes FormShow place the timing window under the main window
            // on its first showing.
            TimingFormPos->Width = ReadIntegerAttribute(Timing, QStringLiteral("Width"), 0);
            TimingFormPos->Height = ReadIntegerAttribute(Timing, QStringLiteral("Height"), 0);
            TimingFormPos->Open = ReadBooleanAttribute(Timing, QStringLiteral("Open"), false);
        }
    }

    if (const QDomElement Chaser = Root.firstChildElement(QStringLiteral("Chaser"));
        !Chaser.isNull()) {
        // Chaser values go straight onto the sliders, not into fields, and SettingsBytes reads
        // them back from the sliders.
        slChaseIntensity->SetPosition(
            Child(Chaser, QStringLiteral("Intensity"), ChaseIntensityRange));
        slChaseDelay->SetPosition(Child(Chaser, QStringLiteral("Delay"), ChaseDelayStepRange));
        // Clamped before the narrowing cast, so the uint8_t keeps the value. FormCreate copies it
        // into edChaseGrouping afterwards.
        ChaseGrouping = uint8_t(Child(Chaser, QStringLiteral("Grouping"), ChaseGroupingRange));
    }

    if (const QDomElement Faders = Root.firstChildElement(QStringLiteral("Faders"));
        !Faders.isNull())
        FaderStart = Child(Faders, QStringLiteral("Start"), FaderStartRange);

    if (const QDomElement General = Root.firstChildElement(QStringLiteral("General"));
        !General.isNull()) {
        if (const QDomElement IP = General.firstChildElement(QStringLiteral("IP")); !IP.isNull()) {
            // A missing attribute means multicast, the same as LoadDefaults.
            UseMulticast = ReadBooleanAttribute(IP, QStringLiteral("Multicast"), true);
            std::array<int32_t, 4> Digits{};
            // Each octet is clamped on its own; a missing one takes the matching default octet.
            for (std::size_t i = 0; i < Digits.size(); ++i)
                Digits[i] = IPDigitRange.Clamp(ReadIntegerAttribute(
                    IP, QStringLiteral("HostDigit%1").arg(i + 1), DefaultHostDigits[i]));
            SetHostDigits(Digits);
            IPPort = Attribute(IP, QStringLiteral("Port"), PortRange);
        }
        // Start is kept; End is brought after it and, for universes, into the
        // span one frame holds: a stored 1..63999 would send 63,999 datagrams
        // per frame, and a stored 10..5 none at all.
        if (const QDomElement Universe = General.firstChildElement(QStringLiteral("Universe"));
            !Universe.isNull()) {
            const int32_t Start = Attribute(Universe, QStringLiteral("Start"), UniverseRange);
            const int32_t End = Attribute(Universe, QStringLiteral("End"), UniverseRange);
            StartUniverse = Start;
            // Example: Start 10 and End 5 give clamp(5, 10, …) = 10, a single universe. Start 1
            // and End 63999 give End = 1 + MaxUniverseSpan unless UniverseRange.Max is lower, in
            // which case End is that maximum.
            EndUniverse =
                std::clamp(End, Start, std::min(Start + MaxUniverseSpan, UniverseRange.Max));
        }
        if (const QDomElement Channels = General.firstChildElement(QStringLiteral("Channel"));
            !Channels.isNull()) {
            const int32_t Start = Attribute(Channels, QStringLiteral("Start"), StartChannelRange);
            const int32_t End = Attribute(Channels, QStringLiteral("End"), EndChannelRange);
            StartChannel = Start;
            // Channels are only put in order, not capped to a span: Start 100 and End 50 give
            // EndChannel 100.
            EndChannel = std::max(End, Start);
        }
        if (const QDomElement Repeat = General.firstChildElement(QStringLiteral("FrameRepeat"));
            !Repeat.isNull()) {
            FrameRepeatEnabled = ReadBooleanAttribute(Repeat, QStringLiteral("Enabled"), false);
            FrameRepeatDelay = Attribute(Repeat, QStringLiteral("Delay"), FrameDelayRange);
        }
        // Start code and priority live only in the engine. SettingsBytes and SettingsToControls
        // read them back from it.
        const auto StartCode = uint8_t(Child(General, QStringLiteral("StartCode"), StartCodeRange));
        const auto Priority = uint8_t(Child(General, QStringLiteral("Priority"), PriorityRange));
        Engine->SetStartCode(StartCode);
        Engine->SetPriority(Priority);
        // The display format has no TControlRange, so it is held to the enum's first and last
        // values directly.
        DisplayFormat = TDisplayFormat(std::clamp<int32_t>(
            ReadChildInteger(General, QStringLiteral("DisplayFormat"), dfDecimal), dfDecimal,
            dfPercent));
        // Files of earlier versions have neither: the default name and the
        // system's default interface. An empty name is the default as well.
        if (const QDomElement Name = General.firstChildElement(QStringLiteral("SourceName"));
            !Name.isNull() && !Name.text().isEmpty())
            Engine->SetSourceName(Name.text().toStdString());
        // Trimmed, so a name of only spaces becomes empty, which means the system default.
        // FormCreate looks the name up to get the address.
        if (const QDomElement Interface = General.firstChildElement(QStringLiteral("Interface"));
            !Interface.isNull())
            NetworkInterface = Interface.text().trimmed();
        // Files of earlier versions have none: output runs.
        if (const QDomElement Output = General.firstChildElement(QStringLiteral("Output"));
            !Output.isNull())
            OutputRunning = ReadBooleanAttribute(Output, QStringLiteral("Running"), true);
    }

    // The source's identity. Without one (a file of an earlier version) the
    // sender keeps its own, and start-up makes one if it has none.
    if (const QDomElement CID = Root.firstChildElement(QStringLiteral("CID")); !CID.isNull())
        if (const std::optional<TACNCID> Stored = ParseCID(CID.text()))
            Engine->SetCID(*Stored);
}

// Builds the document that ReadSettingsDocument reads, so element and attribute names must match
// on both sides. Every group is written on each save, so the next read finds all of them. Values
// held elsewhere come from their owners: the chaser from the sliders, and start code, priority,
// source name and CID from the engine.
QByteArray TfmMain::SettingsBytes() const {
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
    // Written even after FormClose has reset the timing place to all zeros; those zeros read back
    // as never placed.
    QDomElement Timing = AddGroup(Windows, QStringLiteral("Timing"));
    AddIntegerAttribute(Timing, QStringLiteral("Top"), TimingFormPos->Top);
    AddIntegerAttribute(Timing, QStringLiteral("Left"), TimingFormPos->Left);
    AddIntegerAttribute(Timing, QStringLiteral("Width"), TimingFormPos->Width);
    AddIntegerAttribute(Timing, QStringLiteral("Height"), TimingFormPos->Height);
    AddBooleanAttribute(Timing, QStringLiteral("Open"), TimingFormPos->Open);

    QDomElement Chaser = AddGroup(Root, QStringLiteral("Chaser"));
    AddChildInteger(Chaser, QStringLiteral("Intensity"), slChaseIntensity->Position());
    AddChildInteger(Chaser, QStringLiteral("Delay"), slChaseDelay->Position());
    AddChildInteger(Chaser, QStringLiteral("Grouping"), ChaseGrouping);

    QDomElement Faders = AddGroup(Root, QStringLiteral("Faders"));
    AddChildInteger(Faders, QStringLiteral("Start"), FaderStart);

    QDomElement General = AddGroup(Root, QStringLiteral("General"));
    QDomElement IP = AddGroup(General, QStringLiteral("IP"));
    AddBooleanAttribute(IP, QStringLiteral("Multicast"), UseMulticast);
    for (std::size_t i = 0; i < IPHostDigits.size(); ++i)
        AddIntegerAttribute(IP, QStringLiteral("HostDigit%1").arg(i + 1), IPHostDigits[i]);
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
    AddChildInteger(General, QStringLiteral("StartCode"), Engine->StartCode());
    AddChildInteger(General, QStringLiteral("Priority"), Engine->Priority());
    AddChildInteger(General, QStringLiteral("DisplayFormat"), int32_t(DisplayFormat));
    QDomElement Name = AddGroup(General, QStringLiteral("SourceName"));
    Name.appendChild(Document.createTextNode(QString::fromStdString(Engine->SourceName())));
    // Empty for the system default.
    QDomElement Interface = AddGroup(General, QStringLiteral("Interface"));
    if (!NetworkInterface.isEmpty())
        Interface.appendChild(Document.createTextNode(NetworkInterface));
    QDomElement Output = AddGroup(General, QStringLiteral("Output"));
    AddBooleanAttribute(Output, QStringLiteral("Running"), OutputRunning);
    QDomElement CID = AddGroup(Root, QStringLiteral("CID"));
    CID.appendChild(Document.createTextNode(CIDText(Engine->CID())));
    return SettingsDocumentBytes(Document);
}

// Refuses in the two cases LoadSettings recorded: a link to a missing target, and an unreadable
// file that could not be moved aside. Otherwise it writes the whole document and reports failure
// in *Error when Error is not null.
bool TfmMain::SaveSettings(QString* Error) {
    const QString Shown = QDir::toNativeSeparators(SettingsFileName);
    if (!fMissingLinkTarget.isEmpty()) {
        if (Error)
            *Error = QStringLiteral("The settings could not be saved to \"%1\": %2.\n\nThe link "
                                    "is left as it was.")
                         .arg(Shown, MissingLinkText());
        return false;
    }
    if (fKeepSettingsFile) {
        if (Error)
            *Error = QStringLiteral("The settings could not be saved to \"%1\": the file there "
                                    "could not be read at start-up and could not be set aside, "
                                    "so it is left as it was.")
                         .arg(Shown);
        return false;
    }
    // The folder may have gone while the program ran; start-up would make it.
    QDir().mkpath(fSettingsPath);

    // Written beside the old file and renamed over it: a failed save leaves
    // the old file whole. Unbuffered, so that a short write (a full disk) is
    // seen here; a buffered one can slip through the commit unreported.
    const QByteArray Bytes = SettingsBytes();
    // QSaveFile writes to a temporary file, and commit replaces the target with it only when
    // everything succeeded.
    QSaveFile File(SettingsFileName);
    bool Saved = File.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 Written = 0;
    // Bounded: every round writes something or ends the loop.
    while (Saved && Written < Bytes.size()) {
        const qint64 Count = File.write(Bytes.constData() + Written, Bytes.size() - Written);
        Saved = Count > 0;
        Written += std::max<qint64>(Count, 0);
    }
    // commit is only tried when every byte was written; otherwise the temporary file is discarded
    // below.
    Saved = Saved && File.commit();
    if (!Saved) {
        // Taken before cancelWriting so the message carries the failure itself.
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

// Copies the state into the controls without acting on it. While fLoading is set, the multicast
// and unicast click handlers return at once, so selecting a button here does not run ApplySettings
// on half-filled controls.
void TfmMain::SettingsToControls() {
    fLoading = true;
    edEndUniverse->SetValue(EndUniverse);
    edStartUniverse->SetValue(StartUniverse);
    edEndChannel->SetValue(EndChannel);
    edStartChannel->SetValue(StartChannel);
    actActive->SetChecked(FrameRepeatEnabled);
    edFrameDelay->SetValue(FrameRepeatDelay);
    const uint8_t StartCode = Engine->StartCode();
    edStartCode->SetValue(StartCode);
    ShowStartCode(StartCode);
    edPriority->SetValue(Engine->Priority());
    gbDisplayFormat->SetItemIndex(int(DisplayFormat));
    const bool Multicast = UseMulticast;
    if (Multicast)
        cbMulticast->SetSelected(true);
    else
        cbUnicast->SetSelected(true);
    // In multicast the digits show the default group and are disabled, while IPHostDigits keeps
    // the operator's octets.
    ShowHostDigits(Multicast);
    edIPPort->SetValue(IPPort);
    // The controls now match the endpoint in use, so there is nothing to set; IpChanged enables
    // the button again once an edit differs.
    edIPSet->setEnabled(false);
    fLoading = false;
}

// Resets only after a Yes. LoadDefaults clears the interface and its address, so ApplyOutput
// retargets to the system default, and an active interface watch stops at its next tick. The
// controls are filled only after the output has been applied. IpChanged then works out whether
// "Set" is enabled, and the caption follows frame repeat, which is now off.
void TfmMain::btLoadDefaultsClick(QObject* /*Sender*/) {
    if (QMessageBox::warning(
            this, QStringLiteral("Warning"),
            QStringLiteral("This will reset all settings to their defaults: the universe and "
                           "channel ranges, frame repeat (off) and its delay, start code, "
                           "priority, display format, multicast, the unicast host and port, the "
                           "network interface (to the system default), the source name and the "
                           "faders' start. The levels, the chaser, Start/Stop and the CID stay."
                           "\n\nProceed?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    LoadDefaults();
    ApplyOutput();
    SettingsToControls();
    IpChanged(this);
    UpdateActiveCaption();
    // The reset start code, priority and levels go out at once.
    UpdateFrame();
}
