#pragma once
// Follow mode and following a rotated file. The Follow command toggles following the end of the
// file; Follow File decides what happens when the file vanishes, shrinks or is replaced, and the
// message bar says what happened:
//  - A trace file (its path has a "trace" folder): a moved copy in the backup folder whose line at
//    the top line's position matches the screen takes the file's place.
//  - Any other log, rotated by logrotate or its like: the copy that holds the screen's lines is
//    found in the log's rotated set (the moved file by its identity, a copy made before a
//    truncation by its top line). A screen that follows the end reads the copy's last lines and
//    then shows the new file from its start as soon as it holds a byte; a screen the user moved
//    up stays with the copy. With no copy found, the new file or the truncated one is shown from
//    its start.
// Otherwise (Follow File off, nothing found) the view starts over at the end of the same path.
// Every entry point runs with the framework lock held.

#include "MessageBar.h"

#include <optional>
#include <string>

class CViewDocument;
class CViewSearch;
class IViewScreen;

class CViewFollow {
public:
    static void OnFollowCommand(CViewDocument& document);
    static bool IsFollowing(CViewDocument& document);
    static void OnFollowFileCommand(CViewDocument& document);
    static bool IsFollowingFile(CViewDocument& document);

    // The monitor's report that the file vanished or became shorter (monitor's worker thread).
    static void OnFileChanged(CViewDocument& document, IViewScreen& screen, CViewSearch& search);
    // The new file waited for after a rotation holds bytes (its watcher's worker).
    static void OnNewFileAppeared(CViewDocument& document, CViewSearch& search);
    // The moved copy of a trace file that holds the screen's top line; false when none.
    static bool FindMovedFile(CViewDocument& document, std::wstring& newPath);

    static constexpr unsigned kMovedFileBitmap = TMessage::kInfoImage;

private:
    static void FollowTraceFile(CViewDocument& document, IViewScreen& screen, CViewSearch& search);
    static void StartOver(CViewDocument& document, IViewScreen& screen, CViewSearch& search);
    // Where the file's lines went: a member of its rotated set, or a copy the trace rule finds.
    static std::optional<std::wstring> FindCopy(CViewDocument& document, bool truncated);
    static bool HoldsTopLine(CViewDocument& document, const std::wstring& candidate);
};
