/*
 * Builds the modal about box: a coloured banner with the product and company names, labels for the
 * program's name and version, the source's CID in a small fixed-width selectable font, and an OK
 * button, all placed at fixed positions. Each time the program shows it, the dialog centres itself
 * over its parent's window and refills the name, version and CID through FormShow. fmAbout holds
 * the one instance, which the main window's About action makes on first use and reuses afterwards.
 * Esc with no modifiers accepts the dialog the same way OK does.
 */
#include "ui/About.h"

#include "platform/Actions.h"
#include "platform/Icons.h"
#include "platform/VersionInfo.h"
#include "settings/SettingsFile.h"
#include "ui/Fonts.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>

// The single about box, made by actAboutExecute on first use; the destructor clears it so that a
// later open makes a new one.
TfmAbout* fmAbout = nullptr;

TfmAbout::TfmAbout(QWidget* Parent)
    : QDialog(Parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    setFont(WindowFont());

    laAboutText = new QLabel(this);
    laAboutText->setObjectName(QStringLiteral("laAboutText"));
    laAboutText->setGeometry(0, 0, 240, 57);
    laAboutText->setWordWrap(false);
    laAboutText->setTextFormat(Qt::RichText);
    laAboutText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    laAboutText->setContentsMargins(8, 0, 4, 0);
    laAboutText->setAutoFillBackground(true);
    QPalette Banner = laAboutText->palette();
    Banner.setColor(QPalette::Window, QColor(0x1F, 0x3A, 0x5F));
    Banner.setColor(QPalette::WindowText, Qt::white);
    laAboutText->setPalette(Banner);
    // The names are HTML-escaped because the label renders rich text, where a "<" or "&" in a name
    // would otherwise be read as markup.
    laAboutText->setText(
        QStringLiteral("<div style=\"font-size:13pt; font-weight:bold;\">%1 Test Source</div>"
                       "<div style=\"font-size:8pt;\">sACN test levels by "
                       "<span style=\"color:#FFD24A;\">%2</span></div>")
            .arg(TVersionInfo::ProductName().toHtmlEscaped(),
                 TVersionInfo::CompanyName().toHtmlEscaped()));

    laProgramName = new QLabel(QStringLiteral("Program Name"), this);
    laProgramName->setObjectName(QStringLiteral("laProgramName"));
    laProgramName->setFont(ArialLikeFont(10));
    laProgramName->setGeometry(4, 72, 152, 16);
    laProgramVersion = new QLabel(QStringLiteral("Program Version"), this);
    laProgramVersion->setObjectName(QStringLiteral("laProgramVersion"));
    laProgramVersion->setFont(ArialLikeFont(10));
    laProgramVersion->setGeometry(4, 88, 152, 16);

    // Below the button, full width: the UUID is 36 characters long. It can
    // be selected and copied, to tell sources apart on the network.
    laCID = new QLabel(QStringLiteral("CID"), this);
    laCID->setObjectName(QStringLiteral("laCID"));
    laCID->setGeometry(4, 120, 232, 14);
    laCID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont CIDFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    CIDFont.setPointSize(7);
    laCID->setFont(CIDFont);

    btOK = new TButton(this, QStringLiteral("btOK"), QStringLiteral("OK"), RoleIcon(TIconRole::OK));
    btOK->setGeometry(160, 92, 75, 25);
    btOK->setDefault(true);
    btOK->setAutoDefault(true);
    connect(btOK, &TButton::OnClick, this, &QDialog::accept);

    // The children use absolute geometry inside 240 by 138, so a resizable window would leave them
    // unmoved.
    setFixedSize(240, 138);
}

TfmAbout::~TfmAbout() {
    // Cleared only when it points at this dialog, so destroying any other instance leaves the
    // global as it is.
    if (fmAbout == this)
        fmAbout = nullptr;
}

void TfmAbout::FormShow() {
    laProgramName->setText(TVersionInfo::ProductName());
    laProgramVersion->setText(QStringLiteral("Version ") + TVersionInfo::FileVersion());
    // The CID is filled only once the main window and its engine exist; until then the label keeps
    // its last text, at first "CID".
    if (fmMain && fmMain->Engine)
        laCID->setText(QStringLiteral("CID ") + CIDText(fmMain->Engine->CID()));
}

void TfmAbout::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Spontaneous show events come from the window system, for example on a restore; only the
    // program's own show recentres the dialog and refreshes the labels.
    if (Event->spontaneous())
        return;
    if (const QWidget* Owner = parentWidget()) {
        // For example, with the owner's frame centred at (500, 400) and a 240 by 138 frame, the
        // dialog moves to (380, 331).
        const QPoint Centre = Owner->window()->frameGeometry().center();
        move(Centre - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    FormShow();
}

// Esc closes like OK does.
void TfmAbout::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TfmMain::actAboutExecute(QObject* /*Sender*/) {
    // The dialog is parented to the main window and reused; exec blocks until the dialog is
    // accepted.
    if (!fmAbout)
        fmAbout = new TfmAbout(this);
    fmAbout->exec();
}
