/*
 * Keeps the message bar's word on why the view's path shows no lines, and shows or hides it as the
 * path is opened, changes, grows again, or its host goes and comes back. WhyPathUnreadable
 * classifies a path: a local one through File::WhyUnreadable, an SSH URL through the error and
 * kind that File::StatusOf reports. m_eShown records which reason the bar holds, so OnOpen hides
 * only a message of its own and OnFileGrown acts only while a missing file is waited for. A
 * deletion seen by OnFileChanged reaches OnFileGrown through m_strDeletedPath, and
 * m_bUnreachableShown pairs OnUnreachable with OnReachable.
 */
#include "ViewFileProblem.h"

#include "FileStatus.h"
#include "MessageBar.h"
#include "PathString.h"
#include "RemotePath.h"
#include "ShownPath.h"

#include <cerrno>

#include <system_error>
#include <utility>

using File::EUnreadable;

namespace {

// A remote file is looked at through its host: a local look at its canonical text would find
// nothing there and call it missing. A host that cannot tell now is no problem of the file (the
// monitor says that the connection is being made again).
File::TUnreadable WhyPathUnreadable(const std::wstring& path)
{
    if (!File::IsSshUrl(path))
        return File::WhyUnreadable(path);
    const File::TFileStatus status = File::StatusOf(path);
    // Errors come first: a missing path, a refusal, or an error code. ENOTCONN and EAGAIN give the
    // empty result that a regular file gives, so the file gets no message.
    switch (status.error) {
    case 0: break;
    case ENOENT: return {EUnreadable::eMissing, 0};
    case EACCES:
    case EPERM: return {EUnreadable::eDenied, 0};
    case ENOTCONN:
    case EAGAIN: return {};
    default: return {EUnreadable::eError, status.error};
    }
    // Only without an error is the kind looked at; eOther falls out of the switch to eOtherKind.
    switch (status.kind) {
    case File::EFileKind::eRegular: return {};
    case File::EFileKind::eFolder: return {EUnreadable::eFolder, 0};
    case File::EFileKind::eFifo: return {EUnreadable::eFifo, 0};
    case File::EFileKind::eDevice: return {EUnreadable::eDevice, 0};
    case File::EFileKind::eSocket: return {EUnreadable::eSocket, 0};
    case File::EFileKind::eOther: break;
    }
    return {EUnreadable::eOtherKind, 0};
}

}  // namespace

std::wstring CViewFileProblem::Describe(const std::wstring& carriedPath, File::TUnreadable why)
{
    const std::wstring path = ShownPath(carriedPath);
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
    // why.error is an errno value, so the generic category's text for it is turned from bytes into
    // the path string type and appended after the shown path.
    const std::string reason = std::generic_category().message(why.error);
    return L"Cannot open " + path + L": " + Qel::Ng::PathFromBytes(reason);
}

// The state is reset before the bar is checked, so a null bar still records the reason and drops
// any pending deletion.
void CViewFileProblem::OnOpen(IMessageBar* bar, const std::wstring& path)
{
    const File::TUnreadable why = WhyPathUnreadable(path);
    // Read before m_eShown is overwritten: it tells whether a message of this kind is on the bar
    // to be hidden.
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

// Only a shown eMissing reason is cleared; a growth report for any other state changes nothing.
void CViewFileProblem::OnFileGrown(IMessageBar* bar)
{
    if (m_eShown != EUnreadable::eMissing)
        return;
    m_eShown = EUnreadable::eNone;
    // Takes and clears the deleted path in one step: empty means the file was missing from the
    // opening, so its message just goes; otherwise the bar says the file came back.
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
    const File::TUnreadable why = WhyPathUnreadable(path);
    // The flag is cleared on every report, so an expected deletion silences only the next one.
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
    // True only when a bar got the message, so OnReachable never hides a message that was not
    // shown.
    m_bUnreachableShown = bar != nullptr;
    if (bar)
        bar->Show(TMessage::Told(kWaitingBitmap, text));
}

void CViewFileProblem::OnReachable(IMessageBar* bar)
{
    // The flag is cleared even when no bar is given.
    if (std::exchange(m_bUnreachableShown, false) && bar)
        bar->Hide();
}
