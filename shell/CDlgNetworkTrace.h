#pragma once
// The "Network Trace" dialog: a framing and a port for the network trace receiver. It only asks;
// the caller starts the receiver with LinkType() and Port() once exec() returned Accepted. A port
// that is not a whole number from 1 to 65535 keeps the dialog open with a message under it.

#include "ReceiveParser.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ulka::Shell {

class CDlgNetworkTrace : public QDialog {
    Q_OBJECT
public:
    // protocolIndex: 0 "Raw", 1 "Tpkt (4 byte header, no watchdog)", 2 "Qel (5 byte header, with
    // watchdog)"; the 5-byte framing is offered on the command line only, so the list opens
    // without it and with "Raw" chosen whatever the index.
    explicit CDlgNetworkTrace(QWidget* parent, unsigned port = 7600, int protocolIndex = 2);

    // The chosen entry's framing: eRawSocket or eSyncSocket (eQelAsyncSocket is not offered).
    Qel::Ng::Connections::TLinkType LinkType() const;
    int Port() const { return port_; }

    QPushButton* StartButton() const { return start_; }

private:
    void OnStart();

    QComboBox* protocol_;
    QLineEdit* portEdit_;
    QLabel* error_;
    QPushButton* start_;
    int port_ = 0;
};

}  // namespace Ulka::Shell
