#pragma once
// Says in the message bar why an opened path shows no lines: a folder, a FIFO, a device, a
// missing or unreadable file. No box interrupts the user; a missing file is waited for, and its
// message goes as soon as the monitor sees the file grow. It remembers whether the bar's message
// is still its own, so that it never takes away another. Framework lock held by every caller.

#include "MessageBar.h"
#include "ReadOnlyFile.h"

#include <string>

class CViewFileProblem {
public:
    // After the view started on path: tells what keeps the path from being shown, or takes
    // the previous path's message of this kind away when there is none.
    void OnOpen(IMessageBar* bar, const std::wstring& path);
    // The monitor saw the file grow (its worker): a missing file has appeared. One that was
    // deleted under the view (a delete and create rotation) is said to be there again.
    void OnFileGrown(IMessageBar* bar);
    // The monitor saw the file vanish or shrink and the view starts over on the same path (its
    // worker): a file that is gone is said to be waited for, as a missing one is at opening.
    void OnFileChanged(IMessageBar* bar, const std::wstring& path);
    // A remote file's host cannot be reached (text names it and says it is being reconnected); the
    // lines on the screen stay. When it can again, the message goes if the bar still shows it.
    void OnUnreachable(IMessageBar* bar, const std::wstring& text);
    void OnReachable(IMessageBar* bar);
    // Another message took the bar's place.
    void Forget()
    {
        m_eShown = File::EUnreadable::eNone;
        m_bUnreachableShown = false;
    }
    // The user deleted the file: its disappearance, when the monitor sees it, goes unsaid.
    void ExpectDeletion() { m_bDeletionExpected = true; }

    // The message for a reason other than eNone.
    static std::wstring Describe(const std::wstring& path, File::TUnreadable why);

    static constexpr unsigned kWaitingBitmap = TMessage::kInfoImage;
    static constexpr unsigned kProblemBitmap = TMessage::kBadImage;

private:
    File::EUnreadable m_eShown = File::EUnreadable::eNone;  // the reason the bar shows now
    bool m_bDeletionExpected = false;
    bool m_bUnreachableShown = false;  // the bar shows that the host cannot be reached
    std::wstring m_strDeletedPath;  // the waited-for file was deleted under the view
};
