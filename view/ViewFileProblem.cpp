#include "ViewFileProblem.h"

#include "MessageBar.h"
#include "PathString.h"

#include <system_error>
#include <utility>

using File::EUnreadable;

std::wstring CViewFileProblem::Describe(const std::wstring& path, File::TUnreadable why)
{
    switch (why.reason) {
    case EUnreadable::eNone: return {};
    case EUnreadable::eMissing: return L"Waiting for " + path + L" to appear";
    case EUnreadable::eFolder: return path + L" is a folder, not a file";
    case EUnreadable::eFifo: return path + L" is a pipe (FIFO), not a file";
    case EUnreadable::eDevice: return path + L" is a device, not a file";
    case EUnreadable::eSocket: return path + L" is a socket, not a file";
    case EUnreadable::eOtherKind: return path + L" is not a file";
    case EUnreadable::eDenied: return L"Permission denied: " + path;
    case EUnreadable::eError: break;
    }
    const std::string reason = std::generic_category().message(why.error);
    return L"Cannot open " + path + L": " + Qel::Ng::PathFromBytes(reason);
}

void CViewFileProblem::OnOpen(IMessageBar* bar, const std::wstring& path)
{
    const File::TUnreadable why = File::WhyUnreadable(path);
    const bool told = m_eShown != EUnreadable::eNone;
    m_bDeletionExpected = false;
    m_strDeletedPath.clear();
    m_eShown = why.reason;
    if (!bar)
        return;
    if (why.reason == EUnreadable::eNone) {
        if (told)
            bar->Hide();
        return;
    }
    const unsigned image = why.reason == EUnreadable::eMissing ? kWaitingBitmap : kProblemBitmap;
    bar->Show(TMessage::Told(image, Describe(path, why)));
}

void CViewFileProblem::OnFileGrown(IMessageBar* bar)
{
    if (m_eShown != EUnreadable::eMissing)
        return;
    m_eShown = EUnreadable::eNone;
    const std::wstring deleted = std::exchange(m_strDeletedPath, std::wstring());
    if (!bar)
        return;
    if (deleted.empty())
        bar->Hide();
    else
        bar->Show(TMessage::Told(kWaitingBitmap, deleted + L" was created again; showing it from its start"));
}

void CViewFileProblem::OnFileChanged(IMessageBar* bar, const std::wstring& path)
{
    const File::TUnreadable why = File::WhyUnreadable(path);
    const bool deletedByUser = std::exchange(m_bDeletionExpected, false);
    // A file that only shrank is read again from its end without a word.
    if (why.reason == EUnreadable::eNone || (deletedByUser && why.reason == EUnreadable::eMissing))
        return;
    m_eShown = why.reason;
    if (why.reason == EUnreadable::eMissing)
        m_strDeletedPath = path;
    if (!bar)
        return;
    if (why.reason == EUnreadable::eMissing)
        bar->Show(TMessage::Told(kWaitingBitmap, path + L" was deleted; waiting for it to appear"));
    else
        bar->Show(TMessage::Told(kProblemBitmap, Describe(path, why)));
}

void CViewFileProblem::OnUnreachable(IMessageBar* bar, const std::wstring& text)
{
    m_bUnreachableShown = bar != nullptr;
    if (bar)
        bar->Show(TMessage::Told(kWaitingBitmap, text));
}

void CViewFileProblem::OnReachable(IMessageBar* bar)
{
    if (std::exchange(m_bUnreachableShown, false) && bar)
        bar->Hide();
}
