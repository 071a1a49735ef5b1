#include "CDlgCopy.h"

#include "EndMessage.h"
#include "FrameworkLock.h"
#include "GuiThread.h"
#include "ScreenPlacement.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace Ulka::Shell {

namespace {

QMimeData* TextData(const QByteArray& utf8)
{
    auto* data = new QMimeData;
    // Both names, so that X clients asking for UTF8_STRING and for the MIME type get the bytes
    // as they are (the byte array is shared, not copied).
    data->setData(QStringLiteral("text/plain"), utf8);
    data->setData(QStringLiteral("text/plain;charset=utf-8"), utf8);
    return data;
}

// The copy's own words, then why it failed, as the message bar would say it of the same end.
QString FailureText(const std::wstring& message, const File::TEnd& end, const std::wstring& path)
{
    // A refused range's words already name its size and the memory there is.
    const std::optional<TMessage> why =
        end.reason == File::EEndReason::eOutOfMemory ? std::nullopt : EndMessage(end, path);
    if (!why)
        return QString::fromStdWString(message);
    if (why->text.starts_with(message))
        return QString::fromStdWString(why->text);
    return QString::fromStdWString(message + L"\n" + why->text);
}

}  // namespace

CDlgCopy::CDlgCopy(std::wstring path, File::TPosition start, File::TPosition end, File::TLineAccept accept,
                   QWidget* parent, File::ETextEncoding encoding)
    : QDialog(parent), m_strPath(std::move(path)), m_iStart(start), m_iEnd(end), m_accept(std::move(accept)),
      m_eEncoding(encoding)
{
    setObjectName(QStringLiteral("DlgCopy"));
    KeepOnScreen(this);
    setWindowTitle(tr("Copying..."));
    setModal(true);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, 1000);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    m_pError = new QLabel(this);
    m_pError->setWordWrap(true);
    m_pError->hide();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &CDlgCopy::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pProgress);
    layout->addWidget(m_pError);
    layout->addLayout(buttons);
    setMinimumWidth(470);
}

CDlgCopy::~CDlgCopy()
{
    // The task's report resets the handle first and goes on using the dialog, all under the
    // framework lock: without the lock here, an empty handle would not wait for that report.
    CFrameworkLockGuard lock;
    m_copy.Reset();
}

int CDlgCopy::Run(QWidget* parent, std::wstring path, File::TPosition start, File::TPosition end,
                  File::TLineAccept accept, File::ETextEncoding encoding)
{
    CDlgCopy dialog(std::move(path), start, end, std::move(accept), parent, encoding);
    return dialog.exec();
}

bool CDlgCopy::PutTextOnClipboard(const QByteArray& utf8)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    QMimeData* data = TextData(utf8);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // The clipboard keeps the data only when this process became the clipboard's owner.
    if (clipboard->mimeData(QClipboard::Clipboard) != data)
        return false;
    if (!clipboard->supportsSelection())
        return true;
    // The primary selection stands for the latest copy: a text too large for it takes an earlier
    // one out, so that a middle click never pastes that.
    if (utf8.size() <= kPrimaryLimit)
        clipboard->setMimeData(TextData(utf8), QClipboard::Selection);
    else
        clipboard->clear(QClipboard::Selection);
    return true;
}

QString CDlgCopy::ErrorText() const
{
    return m_pError->isVisible() ? m_pError->text() : QString();
}

int CDlgCopy::Progress() const
{
    return m_pProgress->value();
}

void CDlgCopy::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Started once the dialog is up, so that the outcome always finds a running dialog to close.
    if (!m_bStarted) {
        m_bStarted = true;
        Start();
    }
}

void CDlgCopy::Start()
{
    CFrameworkLockGuard lock;
    m_copy = File::StartCopyToClipBoard(m_strPath, m_iStart, m_iEnd, *this, m_accept, m_eEncoding);
}

void CDlgCopy::reject()
{
    m_copy.Reset();
    m_bCancelled = true;
    QDialog::reject();
}

void CDlgCopy::OnCopyProgress(int perMille)
{
    RunOnGuiThread(this, [this, perMille] { m_pProgress->setValue(perMille); });
}

void CDlgCopy::OnCopyDone(File::CCopyText text)
{
    m_copy.Reset();
    auto handed = std::make_shared<File::CCopyText>(std::move(text));
    RunOnGuiThread(this, [this, handed] { PutOnClipboard(*handed); });
}

void CDlgCopy::OnCopyFailed(std::wstring message, const File::TEnd& end)
{
    m_copy.Reset();
    const QString text = FailureText(message, end, m_strPath);
    RunOnGuiThread(this, [this, text] { ShowError(text); });
}

void CDlgCopy::PutOnClipboard(File::CCopyText& text)
{
    if (m_bCancelled)
        return;
    // The blocks are given back as they are joined, so the text is held about once, not twice.
    QByteArray utf8;
    utf8.reserve(static_cast<qsizetype>(text.Size()));
    for (File::CCopyText::TBlock& block : text.Blocks()) {
        utf8.append(block.bytes.get(), static_cast<qsizetype>(block.size));
        block.bytes.reset();
    }
    if (!m_putText(utf8)) {
        ShowError(QString::fromWCharArray(File::kCopyClipboardFailed));
        return;
    }
    m_pProgress->setValue(1000);
    accept();
}

void CDlgCopy::ShowError(const QString& message)
{
    if (m_bCancelled)
        return;
    m_pError->setText(message);
    m_pError->show();
}

}  // namespace Ulka::Shell
