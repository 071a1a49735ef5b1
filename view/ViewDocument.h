#pragma once
// The open file as the view shows it: the file's path, its monitor and readers, and the lines
// of one screen (never more), composed from byte positions by the backward and forward readers
// and counted in rows, not pixels. It follows the file's end and a moved file, moves by lines,
// pages and to places of the file, puts the filters in force on what it holds, and keeps the
// selection as a pair of byte positions. It knows of its screen only the rows it has and the
// requests IDocumentScreen takes (repaint, scroll by rows, the bar's notices).
// Every public operation takes the framework lock itself; a reference it returns stays good while
// the caller holds the lock. Reader and monitor callbacks come on workers under that lock.

#include "CompressedPass.h"
#include "DocumentScreen.h"
#include "LineFile.h"
#include "LineScreen.h"
#include "LineText.h"
#include "LogrotateConfig.h"
#include "TextColumns.h"
#include "Monitor.h"
#include "ReadBackward.h"
#include "ReadForward.h"
#include "Selection.h"
#include "ViewFileProblem.h"

#include <memory>
#include <string>
#include <vector>

class CViewDocument : public File::ReadBackward::IReadBackward,
                      public File::ReadForward::IReadForward,
                      public File::IMonitor,
                      public File::ICompressedPass {
public:
    enum EFilterMode { eHide = 0, eBlur = 1, eBlock = 2 };

    static constexpr File::TPosition kSkipAheadBytes = 1024 * 1024;
    // The text decoded for the first screen while a compressed file's pass runs.
    static constexpr std::size_t kHeadBytes = 256 * 1024;

    // The screen must outlive the document.
    explicit CViewDocument(IDocumentScreen& screen);
    ~CViewDocument();
    CViewDocument(const CViewDocument&) = delete;
    CViewDocument& operator=(const CViewDocument&) = delete;

    // ---- The file ----
    // Follows the end of path (which need not exist yet), composing the screen from its end. A
    // compressed file is first decompressed once on a worker, its progress and Cancel in the
    // message bar; it opens when that is done, and a text that ends early says why.
    void OpenFile(const std::wstring& path);
    bool IsDecompressing() const;
    // The file is compressed: the positions shown are those of its decompressed text.
    bool ShowsDecompressedText() const;
    // Stops the decompressing: the file stays named, with no line shown.
    void CancelDecompressing();
    void StopReading();
    // The readers and the monitor.
    void StopAll();
    // The file was moved to newPath, which holds the held lines at the same positions: the
    // document goes on there and reads what was written after the move.
    void GoOnInMovedFile(const std::wstring& newPath);
    // The file's lines are now in `copy` (moved there, or copied there before the file was
    // truncated) and the screen follows: it goes on in the copy, reading what was written to it
    // after the last look, while the path is watched; the file found there shows from its start
    // as soon as it holds a byte (NewFileAppeared on the screen; at once when it already does).
    void WaitInCopyForNewFile(const std::wstring& copy);
    bool IsWaitingForNewFile() const;
    // The screen shows the new file under the old path from its start and follows it.
    void ShowNewFile();
    // The screen stays with the copy: the new file is no longer waited for.
    void ForgetNewFile();
    // The file the monitor saw at its last look (during its report of a change, the one before).
    File::TFileIdentity WatchedIdentity() const;
    // Where logrotate's configuration is read, which says the folder copies are moved into.
    const std::wstring& LogrotateConfig() const;
    void SetLogrotateConfig(const std::wstring& path);
    // The file vanished or shrank: the screen is read again from the end of the same path, and a
    // vanished file is said to be waited for.
    void ReloadFromEnd();
    // After the user deleted the file: no line held, nothing waiting to be read. The monitor's
    // report of its disappearance is not announced again: the one who deleted it says so.
    void RemoveAllLines();
    // Another message took the bar's place: the file's notice is no longer there to take away.
    void ForgetFileProblem();

    // ---- Moves ----
    void LineUp();
    void LineDown();
    void PageUp();
    void PageDown();
    void GoToTop();
    void GoToEnd();
    void GoToFraction(double fraction);
    // Brings the line holding position onto the screen (centred when the options say so) and
    // its column into view.
    void ShowPosition(File::TPosition position);
    // After the filter set, its mode or its switch changed: puts filtering in force or out of it,
    // and composes the screen again so that every line it shows passes the filters; a switch in
    // Blur mode only repaints (rejected lines are greyed, not dropped). The screen is read again
    // from the end in follow mode, around the line of the selection's start (kept in its row), or
    // at the scroll bar's place.
    void ApplyFilters(bool enabled);
    // After the number of rows changed: drops the lines above the top, or reads the rows opened.
    void FitLines();
    bool CanScrollUp() const;
    bool CanScrollDown() const;

    // Following: the end of the file (Follow) and a moved file (Follow File).
    void SetFollowing(bool follow);
    void SetFollowingFile(bool followFile);
    bool IsFollowing() const;
    bool IsFollowingFile() const;

    // ---- What it holds ----
    // The held lines, top row first, and the text of each as HeldText cuts it.
    const std::wstring& FileName() const;
    const File::CLineArray& Lines() const;
    int FindLineIndex(File::TPosition position) const;
    // The indexes of the lines changed since the last call; their marks are taken away.
    std::vector<int> TakeDirtyLines();
    int RowsToFill() const;  // empty rows below the last held line
    bool IsReadingBackward() const;
    bool IsReadingForward() const;
    // The monitor's last known file size; 0 without a monitor. While a compressed file's pass
    // runs, the size of the text decoded for the first screen.
    File::TPosition KnownFileSize() const;
    // The most columns a held text seen since the file was opened may take (at least its width).
    int LongestLine() const;
    // How the file's bytes are decoded into the held lines' text: the decoding asked for, or
    // UTF-16 when it is the automatic one (eUtf8) and the file starts with a UTF-16 mark.
    File::ETextEncoding Encoding() const;
    // Decodes as encoding asks from now on (eUtf8: UTF-8, or UTF-16 by the file's mark, for this
    // file and those opened later): the held lines are read again, the top line staying in its
    // row; readings under way while nothing is held start again where they started.
    void SetEncoding(File::ETextEncoding encoding);

    // What the document holds of a line: at most File::kLineHeadChars characters, and a longer
    // line's head followed by File::kLineGoesOnMark, as the readers deliver it; its start and end
    // still cover the whole line. Cutting a cut head again changes nothing, so nothing the view
    // does (holding, painting, marking, hit-testing) grows with a line whatever hands it the text.
    static std::wstring HeldText(const std::wstring& text);

    // ---- Filters ----
    // The filter set's switch and line test. When an engine gave up on the line, the message
    // bar says so (MatchFailureText), once per change of the filters.
    bool FiltersEnabled() const;
    bool AcceptLine(const std::wstring& text) const;
    static std::wstring MatchFailureText(const std::wstring& engineWords);
    int FilterMode() const;
    void SetFilterMode(EFilterMode mode);

    // ---- Selection (none: from and to are -1) ----
    const TSelection& Selection() const;
    // Selects from start to end (either order; start -1: nothing) and repaints. A selection ends
    // follow mode; a character selection counts as spanning lines unless both ends are known to
    // lie on one line.
    void Select(File::TPosition start, File::TPosition end, bool wholeLines);
    // Sets the selection as it is given, nothing else (for tests and benchmarks).
    void SetSelection(File::TPosition start, File::TPosition end, bool wholeLines);

private:
    // IReadBackward
    void OnLineBefore(const std::wstring& text, File::TPosition start, File::TPosition end) override;
    void OnStartReached(const File::TEnd& end) override;
    // IReadForward
    void OnLine(const std::wstring& text, File::TPosition start, File::TPosition end) override;
    void OnEnd(const File::TEnd& end) override;
    // IMonitor
    void OnFileGrown(const File::TMonitor* monitor, File::TPosition oldSize, File::TPosition newSize) override;
    void OnFileChanged(const File::TMonitor* monitor) override;
    void OnFileUnreachable(const File::TMonitor* monitor, const std::wstring& text) override;
    void OnFileReachable(const File::TMonitor* monitor) override;
    // ICompressedPass
    void OnPassProgress(const File::TCompressedPass* pass, int percent) override;
    void OnPassEnd(const File::TCompressedPass* pass, const File::TEnd& end) override;

    // OpenFile once the file can be read at any position: the encoding, the readers, the monitor.
    // The file can be read (a compressed one's pass is done): its encoding, its monitor, and with
    // fromEnd its end on the screen.
    void OpenReadableFile(bool fromEnd = true);
    // While the pass runs, the first screen of the text decoded from the file's start.
    void ShowHead();
    File::TSourceOpener HeadOpener() const;
    // The held screen read again from its top line, in as many rows.
    void RereadFromTopLine();
    std::wstring DecompressingText(int percent) const;

    // findPosition: a byte whose column the read brings into view when its line comes (-1: none).
    bool StartBackwardRead(File::TPosition position, File::ESeek origin, File::TPosition findPosition = -1);
    bool StartForwardRead(File::TPosition position);
    // What lets the readers pass over the lines that Hide would drop unseen (null: none).
    std::shared_ptr<const File::ILineScreen> LineScreen();
    // Hide and Block drop the lines the filters reject; Blur keeps them.
    bool Drops(const std::wstring& text) const;
    // The screen column of position on a line; the columns a text may take, bounded from above.
    int ColumnOf(const File::CLine& line, File::TPosition position) const;
    int WidthBound(const std::wstring& text) const;
    // Composes the screen from the file's end: its last line lands in the bottom row.
    void StartReadingFromEnd();
    // The decoding of the file as it now starts, for a reading from scratch; false when it stays.
    bool TakeEncodingOfFile();
    bool TakeEncoding(File::ETextEncoding encoding);
    // Reads the lines below the held ones, taking the last held line again when it may go on.
    bool ReadOnBelow();
    // While following, a growth of more than kSkipAheadBytes beyond the screen would only scroll
    // past: the reading goes on a little before the new end instead of through all of it, so the
    // screen keeps up with a writer of hundreds of megabytes a second. False when it does not.
    bool SkipAhead(File::TPosition newSize);
    // Records whether the last held line reached the file's end when it was read.
    void NoteLastLine(bool readAtEnd);
    // At the file's start the rows above line 0 cannot be filled from above: the lines move up
    // and the rows this opens below are read. False when nothing moved.
    bool FillRowsAboveFromBelow();
    // After a forward read filled its rows with no backward read under way: empty rows above
    // are read from above, or at the file's start from below.
    void FillRowsAbove();
    // The top held line's row reaches the client's top: it is in the top row or above it.
    bool TopLineReachesTop() const;
    // It lies above the client's top, wholly or in part (in a cut-off top row).
    bool TopLinePassesTop() const;
    void StopMonitor();

    IDocumentScreen& m_Screen;
    std::wstring m_strFileName;
    File::CLineArray m_Lines;
    int m_nRowsToFill = 0;         // empty rows below the last held line
    // The start of the last held line while it may still go on: it reached the end of the file
    // as it was read, so its end of line (or the LF after its CR) may follow. -1: none.
    File::TPosition m_iOpenLineStart = -1;
    bool m_bReadingBackFromEnd = false;  // the held backward read began at the file's end
    bool m_bFollow = false;
    bool m_bFollowFile = true;
    File::ReadBackward::CReadHandle m_ReadBackward;
    File::ReadForward::CReadHandle m_ReadForward;
    File::CMonitorHandle m_Monitor;
    // While the screen shows a rotated file's copy: the path's new file, watched until it holds
    // a byte.
    File::CMonitorHandle m_NewFileMonitor;
    std::wstring m_strNewFilePath;
    std::wstring m_strLogrotateConfig = File::kSystemLogrotateConfig;
    File::CCompressedPassHandle m_CompressedPass;
    // While the pass runs: the text decoded from the file's start, which the reads read.
    std::shared_ptr<const std::string> m_pHead;
    bool m_bDecompressedText = false;
    File::TPosition m_iFindPosition = -1;  // the running backward read's findPosition
    TSelection m_Selection;
    std::shared_ptr<const File::ILineScreen> m_pLineScreen;  // the last one LineScreen made
    CViewFileProblem m_FileProblem;       // what the message bar says about the path
    int m_nLongestLine = 0;
    File::ETextEncoding m_eAskedEncoding = File::ETextEncoding::eBytes;  // as SetEncoding asked
    File::ETextEncoding m_eEncoding = File::ETextEncoding::eBytes;       // in use for this file
    EFilterMode m_eFilterMode = eHide;
};
