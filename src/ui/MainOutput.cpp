// Where the packets go and how often frames repeat: the endpoint, unicast or
// multicast, the host and port with "Set", and frame repeat.
#include "output/OutputRules.h"
#include "output/SendFrame.h"
#include "output/UDPClient.h"
#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "rules/ControlRanges.h"
#include "ui/MainForm.h"
#include "ui/UniverseData.h"

#include <QLabel>
#include <QMessageBox>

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
    FrameRequested = true;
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
    {
        // The mode and the host of the next packet change in one step: a
        // packet never goes by unicast to the group of the last multicast frame.
        const bool Multicast = cbMulticast->Checked();
        auto Lock = UDPClient->Lock();
        if (!Multicast && UseMulticast.load())
            UDPClient->SetHost(IPHost.toStdString());
        UseMulticast = Multicast;
    }
    const auto StartCode = uint8_t(edStartCode->Value());
    const auto Priority = uint8_t(edPriority->Value());
    bool NewStartCodeOrPriority = false;
    {
        auto Lock = SACNSender->LockLevels();
        NewStartCodeOrPriority =
            SACNSender->StartCode() != StartCode || SACNSender->Priority() != Priority;
        SACNSender->SetStartCode(StartCode);
        SACNSender->SetPriority(Priority);
    }
    ShowStartCode(StartCode);
    const int Format = gbDisplayFormat->ItemIndex();
    if (Format >= dfDecimal && Format <= dfPercent)
        DisplayFormat = TDisplayFormat(Format);
    ApplyOutput();
    // Receivers act on the start code and priority of each packet: a new one
    // goes out at once, as a change of levels does.
    if (NewStartCodeOrPriority)
        UpdateFrame();
}

void TfmMain::ApplyOutput() {
    const std::string Host = IPHost.toStdString();
    bool Retarget = false;
    {
        auto Lock = UDPClient->Lock();
        // A closed endpoint (a failed open) is tried again.
        Retarget = !UDPClient->Active() || UDPClient->Interface() != InterfaceAddress ||
                   RetargetNeeded(UDPClient->Host(), UDPClient->Port(), Host, IPPort);
    }
    bool Opened = true;
    QString OpenError;
    if (Retarget) {
        FrameTimer->Stop();
        auto Lock = UDPClient->Lock();
        UDPClient->SetActive(false);
        UDPClient->SetPort(uint16_t(IPPort));
        UDPClient->SetHost(Host);
        UDPClient->SetInterface(InterfaceAddress);
        Opened = UDPClient->SetActive(true);
        if (!Opened)
            OpenError = QString::fromStdString(UDPClient->LastError());
    }

    ApplyFrameRepeat();
    edFaderStart->SetValue(FaderStart);
    fmUniverseData->UpdateGrid();
    ShowUnicastNeeded(laSeqNo, !UseMulticast.load() && IsMulticastHost(Host));
    // Universes that left the range and streams of an old destination end now.
    if (SendFrameThread)
        SendFrameThread->TargetChanged();

    // Told once the state is whole: the box runs its own event loop.
    if (!Opened)
        QMessageBox::warning(
            this, QStringLiteral("Lumora"),
            QStringLiteral("The network output could not be opened for %1, port %2: %3\n\n"
                           "Nothing is sent until it opens. Press \"Set\" or change a setting "
                           "to try again.")
                .arg(IPHost)
                .arg(IPPort)
                .arg(OpenError));
}

void TfmMain::UpdateActiveCaption() {
    actActive->SetCaption(FrameTimer->Enabled() ? QStringLiteral("Close") : QStringLiteral("Open"));
    ShowFrameRepeatState();
}

// A new delay keeps the repeat's phase; a repeat that starts sends the
// current frame at once, then every delay.
void TfmMain::ApplyFrameRepeat() {
    FrameTimer->SetInterval(FrameRepeatDelay);
    if (!FrameRepeatEnabled) {
        FrameTimer->Stop();
    } else if (!FrameTimer->Enabled()) {
        FrameTimer->Start();
        UpdateFrame();
    }
}

void TfmMain::actActiveExecute(QObject* /*Sender*/) {
    FrameRepeatEnabled = actActive->Checked();
    ApplyFrameRepeat();
    UpdateActiveCaption();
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
    std::string EndpointHost;
    uint16_t EndpointPort = 0;
    bool Active = false;
    {
        auto Lock = UDPClient->Lock();
        EndpointHost = UDPClient->Host();
        EndpointPort = UDPClient->Port();
        Active = UDPClient->Active();
    }
    // A closed endpoint leaves "Set" enabled, so the operator can try again.
    edIPSet->setEnabled(!Active || IpSetEnabled(edIPPort->Value(), EndpointPort, Digits,
                                                EndpointHost, cbUnicast->Checked()));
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
