#pragma once
// The "Network" dialog: the interface output leaves through, the source name
// every packet carries, and the source's CID (shown, never edited).

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// An interface that is up with an IPv4 address, as the system tells it now.
struct TNetworkInterface {
    QString Name;     // the system's name, as stored in the settings
    QString Caption;  // what the list shows: the name and the address
    uint32_t Address; // its first IPv4 address, host order
};

// Every interface that is up with an IPv4 address, read from the system at
// each call: interfaces come and go while the program runs.
QList<TNetworkInterface> UpIPv4Interfaces();
// The address of the interface Name when it is up with an IPv4 address.
std::optional<uint32_t> AddressOfInterface(const QString& Name);

class TfmNetwork : public QDialog {
    Q_OBJECT
public:
    // Interface: the stored choice, "" for the system default. A stored
    // interface that is not there now is listed as missing and stays chosen
    // until the operator picks another.
    TfmNetwork(QWidget* Parent, const QString& Interface, const QString& SourceName,
               const QString& CID);

    // The chosen interface's name; "" for the system default.
    QString InterfaceName() const;
    // The name as edited, already cut to what a packet holds.
    QString SourceName() const;

    QComboBox* cbInterface = nullptr;
    QLineEdit* edSourceName = nullptr;
    QLabel* laCID = nullptr;

private:
    void edSourceNameChange(const QString& Text);
};
