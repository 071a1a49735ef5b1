/*
 * Asks the user on behalf of a remote connection whether to trust an unknown host key, through a
 * Yes/No box that defaults to No, and for a password or passphrase, through CDlgSecret. Both run
 * modally on parent_ and answer false on No, Cancel or closing. The secret leaves the dialog only
 * through TakeSecret, which clears the field and overwrites the temporary copies of the text.
 */
#include "CRemoteQuestions.h"

#include "CommandTable.h"
#include "ScreenPlacement.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace Ulka::Shell {

namespace {

// QString keeps its text in memory of its own: overwrite it before it is let go.
void WipeText(QString& text)
{
    // Zeros are written over the characters before clear lets the buffer go.
    text.fill(QChar(u'\0'));
    text.clear();
}

}  // namespace

CDlgSecret::CDlgSecret(const QString& host, bool refused, const QString& text, QWidget* parent)
    : QDialog(parent), prompt_(new QLabel(this)), field_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("Secret"));
    KeepOnScreen(this);
    setWindowTitle(QStringLiteral("Password for %1").arg(host));
    // The connection's own sentence says why and what was refused; without one, this says it.
    QString prompt = text;
    // An empty text from the connection gets the fallback sentence, with the refusal note
    // prepended on a retry: host "h" refused gives "That was not accepted. h needs a password, or
    // the passphrase of your key."
    if (prompt.isEmpty())
        prompt = (refused ? QStringLiteral("That was not accepted. ") : QString()) +
                 QStringLiteral("%1 needs a password, or the passphrase of your key.").arg(host);
    prompt += QStringLiteral("\n\nPassword or passphrase:");
    prompt_->setText(prompt);
    prompt_->setWordWrap(true);
    prompt_->setBuddy(field_);
    field_->setObjectName(QStringLiteral("SecretField"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setMinimumWidth(280);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgSecret::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgSecret::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(field_);
    layout->addWidget(buttons);
    // The dialog takes its layout's preferred size, wrapped prompt included, and cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    field_->setFocus();
}

CDlgSecret::~CDlgSecret()
{
    // A text that was never taken, after Cancel or when TakeSecret is not called, is still cleared
    // from the field and its copy wiped here.
    QString left = field_->text();
    field_->clear();
    WipeText(left);
}

void CDlgSecret::TakeSecret(std::string& secret)
{
    QString text = field_->text();
    field_->clear();
    QByteArray bytes = text.toUtf8();
    // Copied by length into the caller's string before the UTF-8 buffer is zeroed and the QString
    // wiped.
    secret.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytes.fill('\0');
    WipeText(text);
}

QMessageBox* CRemoteQuestions::MakeHostKeyQuestion(const QString& host, const QString& fingerprint, QWidget* parent)
{
    auto* question = new QMessageBox(
        QMessageBox::Question, QString::fromUtf8(Ulka::Resources::kDisplayName),
        QStringLiteral("The authenticity of host %1 can't be established: this computer has not "
                       "connected to it before, so it cannot tell whether it is really that host.\n\n"
                       "The host's key fingerprint is\n%2\n\n"
                       "If it is the key you expect, connect and remember it?")
            .arg(host, fingerprint),
        QMessageBox::Yes | QMessageBox::No, parent);
    question->setObjectName(QStringLiteral("HostKeyQuestion"));
    // With No as both default and escape button, Enter, Esc and closing the box all decline the
    // key.
    question->setDefaultButton(QMessageBox::No);
    question->setEscapeButton(QMessageBox::No);
    question->setTextInteractionFlags(Qt::TextSelectableByMouse);
    KeepOnScreen(question);
    return question;
}

bool CRemoteQuestions::AcceptHostKey(const std::wstring& host, const std::wstring& fingerprint)
{
    // Owned here and deleted on return, even though it is created with parent_.
    std::unique_ptr<QMessageBox> question(
        MakeHostKeyQuestion(QString::fromStdWString(host), QString::fromStdWString(fingerprint), parent_));
    return question->exec() == QMessageBox::Yes;
}

bool CRemoteQuestions::AskSecret(const std::wstring& host, bool refused, const std::wstring& text, std::string& secret)
{
    CDlgSecret dialog(QString::fromStdWString(host), refused, QString::fromStdWString(text), parent_);
    // Cancel or closing leaves secret untouched and answers false; only an accepted dialog hands
    // over the text.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.TakeSecret(secret);
    return true;
}

}  // namespace Ulka::Shell
