/*
 * Builds the host, user, port and path form and fills the host list from RecentHosts::Load. When
 * the list has entries, the first one is split into host, user and port. accept reads the trimmed
 * fields and checks host, port and path in that order, showing the first problem under the form.
 * It then builds the remote text, parses it back and keeps the parsed form as Path().
 */
#include "CDlgOpenRemote.h"

#include "RecentHosts.h"
#include "RemotePath.h"
#include "ScreenPlacement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ulka::Shell {

CDlgOpenRemote::CDlgOpenRemote(IViewSettings& settings, QWidget* parent)
    : QDialog(parent),
      host_(new QComboBox(this)),
      user_(new QLineEdit(this)),
      port_(new QLineEdit(this)),
      file_(new QLineEdit(this)),
      error_(new QLabel(this)),
      ok_(nullptr)
{
    setObjectName(QStringLiteral("OpenRemote"));
    KeepOnScreen(this);
    setWindowTitle(QStringLiteral("Open Remote"));

    host_->setObjectName(QStringLiteral("OpenRemoteHost"));
    host_->setEditable(true);
    // NoInsert keeps typed hosts out of the list, so it holds only the loaded entries. With no
    // completer, typing is not completed from them either.
    host_->setInsertPolicy(QComboBox::NoInsert);
    host_->setCompleter(nullptr);
    host_->setMinimumContentsLength(28);
    for (const std::wstring& host : RecentHosts::Load(settings))
        host_->addItem(QString::fromStdWString(host));
    connect(host_, &QComboBox::textActivated, this, &CDlgOpenRemote::TakeRecentHost);

    user_->setObjectName(QStringLiteral("OpenRemoteUser"));
    user_->setPlaceholderText(QStringLiteral("as the ssh configuration says"));
    port_->setObjectName(QStringLiteral("OpenRemotePort"));
    port_->setPlaceholderText(QStringLiteral("22"));
    // Only limits what can be typed. accept checks the port again, because an intermediate text
    // can remain in the field.
    port_->setValidator(new QIntValidator(1, 65535, port_));
    file_->setObjectName(QStringLiteral("OpenRemotePath"));
    file_->setPlaceholderText(QStringLiteral("/var/log/syslog"));

    error_->setObjectName(QStringLiteral("OpenRemoteError"));
    error_->setWordWrap(true);
    error_->setForegroundRole(QPalette::PlaceholderText);
    error_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgOpenRemote::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgOpenRemote::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Host:"), host_);
    form->addRow(QStringLiteral("&User:"), user_);
    form->addRow(QStringLiteral("P&ort:"), port_);
    form->addRow(QStringLiteral("&Path:"), file_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(error_);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized by the user. Showing the error
    // label later grows it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The last host is the likeliest; the path is what changes most.
    if (host_->count() > 0) {
        host_->setCurrentIndex(0);
        TakeRecentHost(host_->itemText(0));
        file_->setFocus();
    } else {
        host_->setFocus();
    }
}

// A recent entry is "user@host:port" as sentences name it, read as the host of an address to
// split it into the fields.
void CDlgOpenRemote::TakeRecentHost(const QString& entry)
{
    const File::TRemotePathParse parsed = File::ParseRemotePath(L"ssh://" + entry.toStdWString() + L"/file");  // a file is needed
    if (!parsed.ok)
        return;
    host_->setEditText(QString::fromStdWString(parsed.remote.host));
    user_->setText(QString::fromStdWString(parsed.remote.user));
    // A port of 0 empties the field, so the placeholder shows again.
    port_->setText(parsed.remote.port ? QString::number(parsed.remote.port) : QString());
}

void CDlgOpenRemote::ShowError(const QString& text, QWidget* field)
{
    error_->setText(text);
    error_->show();
    // Focus moves to the field at fault, so the user can correct it straight away.
    field->setFocus();
}

void CDlgOpenRemote::accept()
{
    File::TRemotePath remote;
    remote.host = host_->currentText().trimmed().toStdWString();
    remote.user = user_->text().trimmed().toStdWString();
    // toUInt gives 0 for an empty text. A value above 65535 would be cut short by the cast, which
    // the hasAcceptableInput check below catches.
    remote.port = static_cast<uint16_t>(port_->text().trimmed().toUInt());
    remote.path = file_->text().trimmed().toStdWString();
    // Only the first problem is shown. A later OK replaces the error text.
    if (remote.host.empty())
        return ShowError(QStringLiteral("Name the host the file is on."), host_);
    // The validator lets "0" or "99999" stand while typing; they would be taken as 22 or cut short.
    if (!port_->text().trimmed().isEmpty() && !port_->hasAcceptableInput())
        return ShowError(QStringLiteral("The port is a number from 1 to 65535; leave it empty for the one the ssh configuration names, or 22."), port_);
    if (remote.path.empty())
        return ShowError(QStringLiteral("Name the file on the host, such as /var/log/syslog."), file_);
    // Read back as the view will read it, so that a bad name is said here, by its field.
    const File::TRemotePathParse parsed = File::ParseRemotePath(File::RemotePathText(remote));
    if (!parsed.ok)
        return ShowError(QString::fromStdWString(parsed.error), host_);
    // Built from the parsed form rather than the typed one, so Path() is the text the parser
    // produces.
    path_ = File::RemotePathText(parsed.remote);
    QDialog::accept();
}

}  // namespace Ulka::Shell
