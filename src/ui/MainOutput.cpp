// Where the packets go and how often frames repeat: the endpoint, unicast or
// multicast, the host and port with "Set", and frame repeat.
#include "output/OutputEngine.h"
#include "output/OutputRules.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/Icons.h"
#include "platform/LogFile.h"
#include "platform/SpinEdit.h"
#include "rules/ControlRanges.h"
#include "ui/MainForm.h"
#include "ui/NetworkDialog.h"
#include "ui/SendIndicator.h"
#include "ui/TimingWindow.h"
#include "ui/UniverseData.h"

#include <QLabel>
#include <QMessageBox>

#include <algorithm>
#include <array>
#include <string>

namespace {

// Told on the sequence label while unicast aims at a multicast group: the
// transmission thread sends nothing by unicast there.
QString UnicastNeededText() {
    return QStringLiteral("Unicast IP needed");
}
QString UnicastNeededDetail() {
    return QStringLiteral("Unicast needs the address of one host; the address set is a multicast "
                          "group, so nothing is sent. Set another address or choose Multicast.");
}

void ShowUnicastNeeded(QLabel* Label, bool Needed) {
    const bool Shown = Label->toolTip() == UnicastNeededDetail();
    if (Needed == Shown)
        return;
    if (Needed) {
        Label->setText(
            Label->fontMetrics().elidedText(UnicastNeededText(), Qt::ElideRight, Label->width()));
        Label->setToolTip(UnicastNeededDetail());
        QPalette Palette = Label->palette();
        Palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
        Label->setPalette(Palette);
    } else {
        // No frame has gone out to the new target yet.
        Label->setText(QStringLiteral("Seq #"));
        Label->setToolTip(QString());
        Label->setPalette(QPalette());
    }
}

} // namespace

std::array<TSpinEdit*, 4> TfmMain::HostDigitEdits() const {
    return {edIPDigit1, edIPDigit2, edIPDigit3, edIPDigit4};
}

std::array<int32_t, 4> TfmMain::EditedHostDigits() const {
    return {edIPDigit1->Value(), edIPDigit2->Value(), edIPDigit3->Value(), edIPDigit4->Value()};
}

std::string TfmMain::HostText(const std::array<int32_t, 4>& Digits) {
    return DottedHost(Digits[0], Digits[1], Digits[2], Digits[3]);
}

void TfmMain::SetHostDigits(const std::array<int32_t, 4>& Digits) {
    IPHostDigits = Digits;
    IPHost = QString::fromStdString(HostText(Digits));
}

void TfmMain::ShowHostDigits(bool Multicast) {
    // In multicast the disabled digits show the group of universe 1; the
    // operator's octets stay for a return to unicast.
    const std::array<int32_t, 4>& Shown = Multicast ? DefaultHostDigits : IPHostDigits;
    const std::array<TSpinEdit*, 4> Edits = HostDigitEdits();
    for (std::size_t i = 0; i < Edits.size(); ++i) {
        Edits[i]->SetValue(Shown[i]);
        Edits[i]->setEnabled(!Multicast);
    }
}

void TfmMain::ShowStartCode(uint8_t StartCode) {
    // Yellow warns that the levels are not dimmer levels.
    edStartCode->SetEditColor(StartCode != 0 ? QColor(Qt::yellow) : QColor());
}

void TfmMain::UpdateFrame() {
    Engine->RequestFrame();
}

void TfmMain::ApplySettings() {
    // A number typed but not finished is taken when its edit loses the focus,
    // which closing the window also does: by then the output has ended and the
    // settings are saved, so it changes nothing.
    if (fClosed || fDestroyed)
        return;
    StartUniverse = edStartUniverse->Value();
    EndUniverse = edEndUniverse->Value();
    StartChannel = edStartChannel->Value();
    EndChannel = edEndChannel->Value();
    FrameRepeatEnabled = actActive->Checked();
    FrameRepeatDelay = edFrameDelay->Value();
    UseMulticast = cbMulticast->Checked();
    // Receivers act on the start code and priority of each packet: a new one
    // goes out at once, as a change of levels does.
    const auto StartCode = uint8_t(edStartCode->Value());
    Engine->SetStartCode(StartCode);
    Engine->SetPriority(uint8_t(edPriority->Value()));
    ShowStartCode(StartCode);
    const int Format = gbDisplayFormat->ItemIndex();
    if (Format >= dfDecimal && Format <= dfPercent)
        DisplayFormat = TDisplayFormat(Format);
    ApplyOutput();
}

std::optional<QString> TfmMain::RetargetOutput(bool Force, bool Quiet) {
    // The mode and the host of the next packet change in one step: a packet
    // never goes by unicast to the group of the last multicast frame. A closed
    // endpoint (a failed open) is tried again.
    const std::optional<std::string> Reopened = Engine->SetDestination(
        {UseMulticast, IPHost.toStdString(), uint16_t(IPPort), InterfaceAddress}, Force);
    if (!Reopened)
        return std::nullopt;
    fReopenedAt = std::chrono::steady_clock::now();
    const bool Opened = Reopened->empty();
    const QString Error = QString::fromStdString(*Reopened);
    if (!Quiet) {
        const QString Where = QStringLiteral("%1, port %2, interface %3")
                                  .arg(UseMulticast ? QStringLiteral("multicast") : IPHost)
                                  .arg(IPPort)
                                  .arg(NetworkInterface.isEmpty() ? QStringLiteral("system default")
                                                                  : NetworkInterface);
        if (Opened)
            qCInfo(lcLumora, "Output opened: %s", qUtf8Printable(Where));
        else
            qCWarning(lcLumora, "Output could not be opened (%s): %s", qUtf8Printable(Where),
                      qUtf8Printable(Error));
    }
    return Error;
}

void TfmMain::ApplyOutput(bool Reopen) {
    // Universes that left the range end now, and those that joined start now.
    Engine->SetUniverses(StartUniverse, EndUniverse);
    const std::optional<QString> Opened = RetargetOutput(Reopen, false);
    ApplyFrameRepeat();
    edFaderStart->SetValue(FaderStart);
    fmUniverseData->UpdateGrid();
    ShowUnicastNeeded(laSeqNo, !UseMulticast && IsMulticastHost(IPHost.toStdString()));
    ShowSendState();

    // Told once the state is whole: the box runs its own event loop.
    if (Opened && !Opened->isEmpty())
        QMessageBox::warning(
            this, QStringLiteral("Lumora"),
            QStringLiteral("The network output could not be opened for %1, port %2: %3\n\n"
                           "Nothing is sent until it opens. Press \"Set\" or change a setting "
                           "to try again.")
                .arg(IPHost)
                .arg(IPPort)
                .arg(*Opened));
}

bool TfmMain::ReopenOutput(bool NewFailure) {
    if (fClosed || fDestroyed)
        return false;
    if (!NetworkInterface.isEmpty()) {
        const std::optional<uint32_t> Address = AddressOfInterface(NetworkInterface);
        if (!Address) {
            WatchInterface();
            // Output tied to the chosen interface stays tied to it: it must
            // not move to another network on its own. The watch reopens it
            // once the interface is back.
            if (InterfaceAddress != 0)
                return true;
        } else {
            InterfaceAddress = *Address;
        }
    }
    // At most once a second: a failure that reopening does not mend must not
    // turn into a stream of reopens and frames.
    if (std::chrono::steady_clock::now() - fReopenedAt < ReopenInterval)
        return false;
    // A new failure is tried again at once rather than at the next
    // keep-alive, up to a second away.
    ReopenNow(!NewFailure, NewFailure);
    return false;
}

void TfmMain::ReopenNow(bool Quiet, bool SendNow) {
    RetargetOutput(true, Quiet);
    ApplyFrameRepeat();
    if (SendNow)
        UpdateFrame();
}

void TfmMain::WatchInterface() {
    if (!fInterfaceWatch->isActive())
        fInterfaceWatch->start();
}

void TfmMain::InterfaceWatchTick() {
    // "System default" chosen meanwhile: nothing to wait for.
    if (NetworkInterface.isEmpty()) {
        fInterfaceWatch->stop();
        return;
    }
    const std::optional<uint32_t> Address = AddressOfInterface(NetworkInterface);
    if (!Address)
        return;
    fInterfaceWatch->stop();
    if (fClosed || fDestroyed)
        return;
    qCInfo(lcLumora, "Network interface \"%s\" is there: output goes through it",
           qUtf8Printable(NetworkInterface));
    InterfaceAddress = *Address;
    ReopenNow(false, true);
}

void TfmMain::UpdateActiveCaption() {
    actActive->SetCaption(FrameRepeatEnabled ? QStringLiteral("Close") : QStringLiteral("Open"));
    ShowFrameRepeatState();
}

// A new delay keeps the repeat's phase; a repeat that starts sends the
// current frame at once, then every delay. Stopped output has no repeat.
void TfmMain::ApplyFrameRepeat() {
    Engine->SetFrameRepeat(FrameRepeatEnabled, FrameRepeatDelay);
}

void TfmMain::ApplyOutputRunning() {
    actOutput->SetCaption(OutputRunning ? QStringLiteral("Stop") : QStringLiteral("Start"));
    actOutput->SetIcon(RoleIcon(OutputRunning ? TIconRole::Close : TIconRole::Open));
    actOutput->SetHint(OutputRunning
                           ? QStringLiteral("Stop all output: every stream ends at once, and "
                                            "nothing is sent until \"Start\"")
                           : QStringLiteral("Start output: the current levels go out at once"));
    // A failure seen before a stop is told again if it comes back.
    if (!OutputRunning)
        fLastFailure.clear();
    // Stopping: the streams end and then nothing is sent. Starting: the
    // levels as they stand go out at once.
    Engine->SetRunning(OutputRunning);
    // A repeat that starts sends at once; without one, a frame is asked for.
    ApplyFrameRepeat();
    if (OutputRunning && !Engine->FrameRepeating())
        UpdateFrame();
    // The counters are looked at only while there is something to see; the
    // figures say nothing while idle, and the first come once there are frames.
    laFigures->clear();
    if (OutputRunning) {
        fPolls = 0;
        fCounterPoll->start();
    } else {
        fCounterPoll->stop();
        // The timing window keeps the frames up to the stop.
        if (fmTiming && fmTiming->isVisible())
            fmTiming->Refresh();
    }
    ShowSendState();
}

void TfmMain::actOutputExecute(QObject* /*Sender*/) {
    OutputRunning = !OutputRunning;
    qCInfo(lcLumora, "Output %s", OutputRunning ? "started" : "stopped");
    ApplyOutputRunning();
}

void TfmMain::ShowSendState() {
    const TUniverseSpan Sent = Engine->Universes();
    laSending->SetState(OutputRunning, int(Sent.Count()), FrameRepeatEnabled, FrameRepeatDelay,
                        UseMulticast ? QString() : IPHost);
}

void TfmMain::actActiveExecute(QObject* /*Sender*/) {
    FrameRepeatEnabled = actActive->Checked();
    ApplyFrameRepeat();
    UpdateActiveCaption();
    ShowSendState();
}

void TfmMain::cbMulticastClick(QObject* /*Sender*/) {
    if (fLoading)
        return;
    ShowHostDigits(true);
    ApplySettings();
}

void TfmMain::cbUnicastClick(QObject* /*Sender*/) {
    if (fLoading)
        return;
    ShowHostDigits(false);
    ApplySettings();
}

void TfmMain::IpChanged(QObject* /*Sender*/) {
    if (fClosed || fDestroyed)
        return;
    const std::string Digits = HostText(EditedHostDigits());
    const TUDPClient::TEndpoint Endpoint = Engine->Endpoint();
    // A closed endpoint leaves "Set" enabled, so the operator can try again.
    edIPSet->setEnabled(!Endpoint.Active || IpSetEnabled(edIPPort->Value(), Endpoint.Port, Digits,
                                                         Endpoint.Host, cbUnicast->Checked()));
}

void TfmMain::edIPSetClick(QObject* Sender) {
    // In multicast the disabled digits show the group of universe 1, not the
    // operator's address: "Set" then applies the port and keeps the octets for
    // a return to unicast.
    if (cbUnicast->Checked())
        SetHostDigits(EditedHostDigits());
    IPPort = edIPPort->Value();
    ApplyOutput();
    IpChanged(Sender);
}
