#pragma once
// The view's file commands that act on the open file and the selection: Delete (ten attempts,
// no question) and the enabled rules of Delete and Copy. Each takes the framework lock; Delete
// returns with the lock released, so that the caller can show its message without holding up
// the readers.

#include "LineFile.h"

#include <string>

class CViewDocument;

class CViewFileCommands {
public:
    // A monitor is held, the file it last saw is not empty and is on this machine.
    static bool CanDelete(CViewDocument& document);
    // A selection exists.
    static bool CanCopy(CViewDocument& document);
    // What Copy copies: the file and the selection, smaller end first. False without a selection.
    static bool CopyRange(CViewDocument& document, std::wstring& path, File::TPosition& start, File::TPosition& end);
    // Stops the reads and deletes the file; on success the screen is emptied and the monitor
    // reports the disappearance. False when the tenth attempt failed (the view is unchanged).
    static bool Delete(CViewDocument& document);

    static constexpr int kDeleteAttempts = 10;
    static constexpr int kDeleteRetryMs = 5;
};
