#pragma once
// The display options under "Settings". The user toggles four: the file position of each line
// in the margin, a found line moved to the middle of the screen (both off when nothing is
// stored), how the text is decoded, and the overview strip (on when nothing is stored); all three are written back whenever one changes, so the
// stored values always match what the user last saw. The tab width and the strip's width are read only: the user sets it
// in the settings file (1 to 16; anything else counts as the default).

#include "LineText.h"
#include "TextColumns.h"
#include "ViewSettings.h"

// How the view decodes a file's bytes.
enum class EEncodingChoice {
    eAutomatic,  // UTF-8, or UTF-16 for a file with its mark ("Automatic (UTF-8, UTF-16 by its mark)")
    eBytes,      // printable ASCII, every other byte a dot
};

// The decoding a choice asks for (the document turns eUtf8 into UTF-16 for a file with a mark),
// and the name the status bar gives the decoding in use.
File::ETextEncoding EncodingFor(EEncodingChoice choice);
const wchar_t* EncodingName(File::ETextEncoding encoding);

// The overview strip beside the vertical scroll bar, in pixels; 2 to 64 are taken.
constexpr int kDefaultOverviewStripWidth = 12;
constexpr int kMinOverviewStripWidth = 2;
constexpr int kMaxOverviewStripWidth = 64;

struct TDisplayOptions {
    bool showFilePositions = false;          // "ShowFilePosition"
    bool keepSearchResultsCentered = false;  // "KeepSearchResultsCentered"
    EEncodingChoice encoding = EEncodingChoice::eAutomatic;  // "Encoding": 0 automatic, 1 bytes
    int tabWidth = kDefaultTabWidth;                         // "TabWidth"
    bool showOverviewStrip = true;                           // "ShowOverviewStrip"
    int overviewStripWidth = kDefaultOverviewStripWidth;     // "OverviewStripWidth", read only

    static TDisplayOptions Read(IViewSettings& settings);
    void Write(IViewSettings& settings) const;
};
