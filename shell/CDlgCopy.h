#pragma once
// The modal "Copying..." dialog: starts the copy task for a byte range of a file, shows its
// progress (0..1000) and puts the finished text on the clipboard on the GUI thread, then closes
// by itself. Cancel (the button, Escape, the close box) stops the task at once, and the clipboard
// keeps what it had. A failure is shown in the dialog, with its reason, until the user closes it.
// The task's callbacks come on its worker with the framework lock held; the dialog only records
// and queues there, never waits for the GUI thread.

#include "CopyToClipBoard.h"

#include <QByteArray>
#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QProgressBar;

namespace Ulka::Shell {

class CDlgCopy : public QDialog, public File::ICopyToClipBoard {
    Q_OBJECT
public:
    // Puts UTF-8 text on the clipboard; false when the clipboard refused it.
    using TPutText = std::function<bool(const QByteArray& utf8)>;

    // The range in either order; lines that accept rejects are left out (none without it).
    // encoding: the one the view shows the lines in, for accept to judge them as shown.
    CDlgCopy(std::wstring path, File::TPosition start, File::TPosition end, File::TLineAccept accept,
             QWidget* parent = nullptr, File::ETextEncoding encoding = File::ETextEncoding::eBytes);
    ~CDlgCopy() override;

    // Runs the dialog modally over parent: QDialog::Accepted when the text is on the clipboard.
    static int Run(QWidget* parent, std::wstring path, File::TPosition start, File::TPosition end,
                   File::TLineAccept accept = {}, File::ETextEncoding encoding = File::ETextEncoding::eBytes);

    // The system clipboard, and the X primary selection too for a text up to kPrimaryLimit bytes
    // (what a middle click pastes); a larger text leaves the primary selection empty, never
    // holding an earlier text.
    static bool PutTextOnClipboard(const QByteArray& utf8);
    static constexpr qsizetype kPrimaryLimit = 1024 * 1024;

    // Tests put a clipboard of their own in place of the system's.
    void SetPutText(TPutText putText) { m_putText = std::move(putText); }
    QString ErrorText() const;
    int Progress() const;

    // File::ICopyToClipBoard
    void OnCopyDone(File::CCopyText text) override;
    void OnCopyFailed(std::wstring message, const File::TEnd& end) override;
    void OnCopyProgress(int perMille) override;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Start();
    void PutOnClipboard(File::CCopyText& text);
    void ShowError(const QString& message);

    std::wstring m_strPath;
    File::TPosition m_iStart;
    File::TPosition m_iEnd;
    File::TLineAccept m_accept;
    File::ETextEncoding m_eEncoding;
    TPutText m_putText = &CDlgCopy::PutTextOnClipboard;
    File::CCopyHandle m_copy;  // the running copy; framework lock
    bool m_bStarted = false;
    bool m_bCancelled = false;  // GUI thread: a text that arrives after Cancel is dropped
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pError = nullptr;
};

}  // namespace Ulka::Shell
