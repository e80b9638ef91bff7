// The "Network" dialog and the interfaces it lists.
#include "ui/NetworkDialog.h"

#include "acn/SACNSender.h"
#include "platform/Actions.h"
#include "settings/SettingsFile.h"
#include "ui/MainForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QSignalBlocker>

QList<TNetworkInterface> UpIPv4Interfaces() {
    QList<TNetworkInterface> Result;
    for (const QNetworkInterface& Interface : QNetworkInterface::allInterfaces()) {
        if (!Interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& Entry : Interface.addressEntries()) {
            const QHostAddress Address = Entry.ip();
            if (Address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // The system's own name when it differs from the one people read
            // (Windows names adapters "ethernet_32769" and shows "Ethernet").
            QString Shown = Interface.humanReadableName();
            if (Shown != Interface.name())
                Shown += QStringLiteral(" [%1]").arg(Interface.name());
            Result.append({Interface.name(),
                           QStringLiteral("%1 (%2)").arg(Shown, Address.toString()),
                           Address.toIPv4Address()});
            break;
        }
    }
    return Result;
}

std::optional<uint32_t> AddressOfInterface(const QString& Name) {
    for (const TNetworkInterface& Interface : UpIPv4Interfaces())
        if (Interface.Name == Name)
            return Interface.Address;
    return std::nullopt;
}

TfmNetwork::TfmNetwork(QWidget* Parent, const QString& Interface, const QString& SourceName,
                       const QString& CID)
    : QDialog(Parent) {
    setObjectName(QStringLiteral("fmNetwork"));
    setWindowTitle(QStringLiteral("Network"));
    auto* Layout = new QFormLayout(this);

    cbInterface = new QComboBox(this);
    cbInterface->setObjectName(QStringLiteral("cbInterface"));
    cbInterface->addItem(QStringLiteral("System default"), QString());
    for (const TNetworkInterface& Up : UpIPv4Interfaces())
        cbInterface->addItem(Up.Caption, Up.Name);
    int Chosen = cbInterface->findData(Interface);
    if (Chosen < 0) {
        cbInterface->addItem(QStringLiteral("%1 (not present)").arg(Interface), Interface);
        Chosen = cbInterface->count() - 1;
    }
    cbInterface->setCurrentIndex(Chosen);
    Layout->addRow(QStringLiteral("&Interface:"), cbInterface);

    edSourceName = new QLineEdit(SourceName, this);
    edSourceName->setObjectName(QStringLiteral("edSourceName"));
    edSourceName->setToolTip(
        QStringLiteral("Receivers show this name; at most 63 bytes of UTF-8."));
    connect(edSourceName, &QLineEdit::textChanged, this, &TfmNetwork::edSourceNameChange);
    Layout->addRow(QStringLiteral("&Source name:"), edSourceName);

    laCID = new QLabel(CID, this);
    laCID->setObjectName(QStringLiteral("laCID"));
    laCID->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Layout->addRow(QStringLiteral("CID:"), laCID);

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Layout->addRow(Buttons);
}

QString TfmNetwork::InterfaceName() const {
    return cbInterface->currentData().toString();
}

QString TfmNetwork::SourceName() const {
    return QString::fromStdString(CutSourceName(edSourceName->text().toStdString()));
}

void TfmNetwork::edSourceNameChange(const QString& Text) {
    // The edit never holds more than a packet carries, so what the operator
    // sees is what goes out.
    const QString Cut = QString::fromStdString(CutSourceName(Text.toStdString()));
    if (Cut != Text) {
        const QSignalBlocker Blocker(edSourceName);
        edSourceName->setText(Cut);
    }
}

// ---- the main window's side --------------------------------------------------------

void TfmMain::actNetworkExecute(QObject* /*Sender*/) {
    TfmNetwork Dialog(this, NetworkInterface, QString::fromStdString(Engine->SourceName()),
                      CIDText(Engine->CID()));
    if (Dialog.exec() != QDialog::Accepted || fClosed || fDestroyed)
        return;
    const QString Name = Dialog.SourceName();
    // An empty name tells receivers nothing: the default stands in.
    Engine->SetSourceName(Name.isEmpty() ? std::string(DefaultSourceName) : Name.toStdString());
    NetworkInterface = Dialog.InterfaceName();
    const std::optional<uint32_t> Address = AddressOfInterface(NetworkInterface);
    InterfaceAddress = Address.value_or(0);
    // A chosen interface that is not there yet is taken once it is.
    if (!NetworkInterface.isEmpty() && !Address)
        WatchInterface();
    // The endpoint opens anew, even on the same interface (a re-plugged
    // adapter); the transmission thread ends the streams of an old one.
    ApplyOutput(true);
    IpChanged(this);
    // Receivers show the new name from the next packet on.
    UpdateFrame();
}
