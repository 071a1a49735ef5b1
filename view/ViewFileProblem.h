#pragma once
// Says in the message bar why an opened path shows no lines: a folder, a FIFO, a device, a
// missing or unreadable file. No box interrupts the user; a missing file is waited for, and its
// message goes as soon as the monitor sees the file grow. Framework lock held by every caller.

#include "MessageBar.h"
#include "ReadOnlyFile.h"

#include <string>

class CUlkaView;

class CViewFileProblem {
public:
    // After the view started on its path: tells what keeps the path from being shown, or takes
    // the previous path's message of this kind away when there is none.
    static void OnOpen(CUlkaView& view);
    // The monitor saw the file grow (its worker): a missing file has appeared.
    static void OnFileGrown(CUlkaView& view);

    // The message for a reason other than eNone.
    static std::wstring Describe(const std::wstring& path, File::TUnreadable why);

    static constexpr unsigned kWaitingBitmap = TMessage::kInfoImage;
    static constexpr unsigned kProblemBitmap = TMessage::kBadImage;
};
