#pragma once
// The two display options the user toggles: the file position of each line in the margin, and a
// found line moved to the middle of the screen. Both are off when nothing is stored, and both are
// written back under "Settings" whenever either changes, so the stored pair always matches what
// the user last saw.

#include "ViewSettings.h"

struct TDisplayOptions {
    bool showFilePositions = false;          // "ShowFilePosition"
    bool keepSearchResultsCentered = false;  // "KeepSearchResultsCentered"

    static TDisplayOptions Read(IViewSettings& settings);
    void Write(IViewSettings& settings) const;
};
