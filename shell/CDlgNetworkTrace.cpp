/*
 * Fills the protocol list from a table of names and link types, storing each link type as its
 * item's data. It then drops the 5-byte entry and selects the first one. OnStart checks the port
 * text itself: on a bad port it shows the error label and keeps the dialog open, otherwise it
 * stores the port and accepts. LinkType reads the current item's data.
 */
#include "CDlgNetworkTrace.h"

#include "NetworkTrace.h"
#include "ScreenPlacement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ulka::Shell {

namespace {

using Qel::Ng::Connections::TLinkType;

struct TProtocol {
    const char* text;
    TLinkType linkType;
};

// In the order of the protocol index.
constexpr TProtocol kProtocols[] = {
    {"Raw", Qel::Ng::Connections::eRawSocket},
    {"Tpkt (4 byte header, no watchdog)", Qel::Ng::Connections::eSyncSocket},
    {"Qel (5 byte header, with watchdog)", Qel::Ng::Connections::eQelAsyncSocket},
};

}  // namespace

CDlgNetworkTrace::CDlgNetworkTrace(QWidget* parent, unsigned port, int protocolIndex) : QDialog(parent)
{
    setObjectName(QStringLiteral("NetworkTraceDialog"));
    KeepOnScreen(this);
    setWindowTitle(QStringLiteral("Network Trace"));
    protocol_ = new QComboBox(this);
    protocol_->setObjectName(QStringLiteral("control1003"));
    for (const TProtocol& p : kProtocols)
        protocol_->addItem(QString::fromUtf8(p.text), int(p.linkType));
    protocol_->setCurrentIndex(protocolIndex);
    portEdit_ = new QLineEdit(QString::number(port), this);
    portEdit_->setObjectName(QStringLiteral("control1002"));
    // Loaded first, then narrowed: the 5-byte framing is for the command line.
    protocol_->removeItem(protocol_->findText(QString::fromUtf8(kProtocols[2].text), Qt::MatchStartsWith));
    protocol_->setCurrentIndex(0);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("portError"));
    error_->setVisible(false);
    auto* buttons = new QDialogButtonBox(this);
    start_ = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    start_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgNetworkTrace::OnStart);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Protocol:"), protocol_);
    form->addRow(QStringLiteral("Port:"), portEdit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(error_);
    layout->addWidget(buttons);
}

TLinkType CDlgNetworkTrace::LinkType() const
{
    return TLinkType(protocol_->currentData().toInt());
}

void CDlgNetworkTrace::OnStart()
{
    // Digits only: a sign, a blank or a port the system would choose is no port a sender can know.
    const QString text = portEdit_->text();
    bool number = !text.isEmpty();
    for (QChar c : text)
        number = number && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // Texts longer than six digits are turned into 0 before any conversion, so a huge digit string
    // never reaches toLongLong. Example: "1234567" gives 0, while the six-digit "065535" gives
    // 65535.
    const qlonglong port = number && text.size() <= 6 ? text.toLongLong() : 0;
    // Every text rejected above reaches this check as 0.
    if (!Qel::Ng::Connections::IsValidTracePort(port)) {
        error_->setText(QStringLiteral("Enter a port from 1 to 65535."));
        error_->setVisible(true);
        portEdit_->setFocus();
        portEdit_->selectAll();
        return;
    }
    // port_ changes only here, so Port() stays 0 after a dialog that was cancelled.
    port_ = int(port);
    accept();
}

}  // namespace Ulka::Shell
