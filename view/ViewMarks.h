#pragma once
// The lines the user marked in the open file: each by the byte position of its start and the
// first bytes of the line (at most kCheckBytes), so that a file replaced under the same path is
// noticed when the marks come back. Marks are stored per path in the settings (MarkStore.h) at
// every change and loaded when the file opens, and checked again when the open file is
// truncated or replaced under its path; those whose line no longer starts there with its bytes
// are dropped, and the message bar says how many. A moved file (a rotation followed) takes
// its marks along; what was stored under the old path stays there. Without a caret of its own,
// the view's selection says which lines a command means.
// Reads the file itself for the lines it needs (a mark, a copy, the dialog's list), never the
// readers. GUI thread; every public operation takes the framework lock.

#include "LineFile.h"
#include "MarkStore.h"

#include <cstddef>
#include <string>
#include <vector>

class CViewDocument;
class IViewScreen;
class IViewSettings;

class CViewMarks {
public:
    static constexpr std::size_t kCheckBytes = 32;
    static constexpr std::size_t kMaxMarks = 1000;  // per file
    static constexpr std::size_t kListedChars = 80;

    static constexpr const wchar_t* kNoMarks = L"No line is marked. Ctrl+F2 marks the selected line.";
    static constexpr const wchar_t* kNothingSelected = L"Select a line first: Ctrl+F2 marks the selected lines.";
    static constexpr const wchar_t* kWrappedToFirst = L"Passed the end of the file; went to the first mark.";
    static constexpr const wchar_t* kWrappedToLast = L"Passed the start of the file; went to the last mark.";
    static std::wstring DroppedText(std::size_t count);
    static std::wstring TooManyText();

    CViewMarks(CViewDocument& document, IViewScreen& screen, IViewSettings& settings);

    // ---- The file ----
    // Another file is about to open: no mark is held until it is open.
    void Forget();
    // The document's file is open: its stored marks come back, those that no longer match dropped.
    void Load();
    // After the file changed under the document (it was truncated, replaced or moved): the held
    // marks go on under the path it shows now, stored there too, and those whose lines no longer
    // match the file there are dropped, as when it opens.
    void FollowDocument();
    // The document shows a new file under its path: the held marks were the old file's.
    void StartAfresh();

    // ---- Commands ----
    // Marks every line of the selection, or clears them when each of them is marked already.
    void Toggle();
    // Selects the next (previous) marked line after (before) the selection's line, from the
    // file's start (end) without one, and wraps around with a word in the message bar.
    void GoToNext();
    void GoToPrevious();
    // Selects the marked line that starts at lineStart and brings it onto the screen.
    void GoTo(File::TPosition lineStart);

    bool HasAny() const;
    bool IsMarked(File::TPosition lineStart) const;
    // Line starts in file order.
    std::vector<File::TPosition> Positions() const;

    struct TListedMark {
        File::TPosition start = 0;
        std::wstring text;  // the first kListedChars characters of the line, as the screen shows them
    };
    std::vector<TListedMark> List() const;

    // The marked lines in file order as UTF-8, each ending with LF, in the file's own text as Copy
    // makes it. False with the reason in why when the file cannot be read.
    bool MarkedLinesText(std::string& text, std::wstring& why) const;

private:
    struct TLineExtent {
        File::TPosition start = -1;
        File::TPosition end = -1;
    };
    // The lines the selection touches (whole-line selections: the lines starting in it).
    std::vector<TLineExtent> SelectedLines(File::CLineFile& file) const;
    bool OpenFile(File::CLineFile& file) const;
    std::string CheckBytesOf(File::CLineFile& file, const TLineExtent& line) const;
    // Drops the held marks whose line no longer starts at its position with its first bytes in
    // file (all of them without a file), then stores them and says how many went, if any.
    void DropMismatched(File::CLineFile* file);
    void Go(bool forward);
    void Store();
    void Changed();

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    IViewSettings& m_Settings;
    std::wstring m_strPath;  // the file the marks belong to; empty: none held
    MarkStore::TMarks m_Marks;
};
