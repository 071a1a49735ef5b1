#pragma once
// The questions opening a remote file asks, as small modal dialogs over the window: whether to
// trust a host's key not seen before (a question box showing the host and the key's fingerprint),
// and a password or passphrase (CDlgSecret, typed without echo). The answers go straight to the
// caller; nothing is kept. GUI thread.

#include "RemoteAsker.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QMessageBox;
class QWidget;

namespace Ulka::Shell {

// A password or passphrase field whose text is not shown; the text leaves it only through
// TakeSecret, which clears the field.
class CDlgSecret : public QDialog {
    Q_OBJECT
public:
    CDlgSecret(const QString& host, bool refused, const QString& text, QWidget* parent = nullptr);
    ~CDlgSecret() override;
    void TakeSecret(std::string& secret);
    QLineEdit* Field() const { return field_; }
    QLabel* Prompt() const { return prompt_; }

private:
    QLabel* prompt_;
    QLineEdit* field_;
};

class CRemoteQuestions : public IRemoteAsker {
public:
    explicit CRemoteQuestions(QWidget* parent) : parent_(parent) {}

    // The question box AcceptHostKey runs, made apart for tests (deleted by the caller).
    static QMessageBox* MakeHostKeyQuestion(const QString& host, const QString& fingerprint, QWidget* parent);

    bool AcceptHostKey(const std::wstring& host, const std::wstring& fingerprint) override;
    bool AskSecret(const std::wstring& host, bool refused, const std::wstring& text, std::string& secret) override;

private:
    QWidget* parent_;
};

}  // namespace Ulka::Shell
