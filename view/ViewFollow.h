#pragma once
// Follow mode and following a rotated trace file. The Follow command toggles following the end
// of the file; Follow File decides what happens when the file vanishes or shrinks: with it on,
// a moved copy in the backup folder whose line at the top line's position matches the screen
// takes the file's place (and the message bar says so); otherwise the view starts over at the
// end of the same path. Every entry point runs with the framework lock held.

#include "MessageBar.h"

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
    // The moved copy of the open file that holds the screen's top line; false when none.
    static bool FindMovedFile(CViewDocument& document, std::wstring& newPath);

    static constexpr unsigned kMovedFileBitmap = TMessage::kInfoImage;
};
