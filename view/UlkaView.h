#pragma once
// The text view's logic: holds the lines of one screen (never more), composes them from byte
// positions through the backward and forward readers, follows the file through its monitor,
// and hands CViewPainter a snapshot of the screen to paint. Free of any toolkit: the widget
// forwards its events to the On* entry points and carries out what the view asks through
// IViewWindow.
// Every public operation takes the framework lock itself. Reader and monitor callbacks come on
// workers under that lock; whatever touches the window is then handed to the GUI thread as a
// queued call, never waited for. The owner calls StopAll (or destroys the view) before the
// window goes away; queued calls that arrive after the view's destruction are dropped.

#include "CommandLine.h"
#include "DisplayOptions.h"
#include "Drawing.h"
#include "Find.h"
#include "Geometry.h"
#include "LineFile.h"
#include "Monitor.h"
#include "ReadBackward.h"
#include "ReadForward.h"
#include "ReadOnlyFile.h"
#include "ViewSettings.h"
#include "ViewWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class IFindBox;
class IMessageBar;
struct TScreenSnapshot;

class CUlkaView : public File::ReadBackward::IReadBackward,
                  public File::ReadForward::IReadForward,
                  public File::IMonitor,
                  public File::IFind {
    // Selection with the mouse, the file commands and following moved files work on the view's
    // state directly.
    friend class CViewSelection;
    friend class CViewFileCommands;
    friend class CViewFollow;
    // Searching and highlighting: the commands, the engine's reports and the painter's marks.
    friend class CViewSearch;
    friend class CViewHighlight;
    // Why the opened path shows nothing.
    friend class CViewFileProblem;

public:
    struct TColorPair {
        TColor first = 0;   // unused by the marking
        TColor second = 0;  // fill colour of a highlight mark
    };

    enum EFilterMode { eHide = 0, eBlur = 1, eBlock = 2 };

    // Keys the view acts on; the widget maps the toolkit's key codes onto them.
    enum class EKey { ePageUp, ePageDown, eHome, eEnd, eLeft, eUp, eRight, eDown };
    // The arrow keys held down when a key went down (each held one acts).
    struct TArrowKeys {
        bool down = false;
        bool up = false;
        bool left = false;
        bool right = false;
    };
    // Scroll bar actions; for the horizontal bar eLineUp/eLineDown mean left/right and
    // eTop/eBottom the left/right edge.
    enum class EScrollAction { eLineUp, eLineDown, ePageUp, ePageDown, eTop, eBottom, eThumbTrack,
                               eThumbPosition, eEndScroll };

    enum ETimer { eTimerTitle = 2, eTimerAutoUp = 3, eTimerAutoDown = 4, eTimerAutoLeft = 5,
                  eTimerAutoRight = 6, eTimerStartupSearch = 7, eTimerLiveUpdate = 8 };
    static constexpr int kCommandShowFilePositions = 32846;
    static constexpr int kCommandKeepSearchResultsCentered = 32849;
    static constexpr int kDefaultFontHeight = -11;
    static constexpr int kDefaultMarginWidth = 20;
    static constexpr int kScrollRange = 10000;

    // Construct on the GUI thread: it becomes the view's GUI thread. Reads the display options from
    // settings and measures the font through the window. Both references must outlive the view.
    CUlkaView(IViewWindow& window, IViewSettings& settings);
    ~CUlkaView();
    CUlkaView(const CUlkaView&) = delete;
    CUlkaView& operator=(const CUlkaView&) = delete;

    // The one view of the process (null when none exists).
    static CUlkaView* Instance();

    // ---- Window events (GUI thread) ----
    // Opens the command line's file and starts what its switches ask for; the search waits for
    // timer 7, the live update for timer 8.
    void OnCreate(const TCommandLine& commandLine);
    void OnSize();                       // after the client size changed: re-reads it and refits
    // Paints the screen through CViewPainter, then takes the margin width it needed (painting
    // again) or brings the scroll bars up to date.
    void OnPaint(IDrawing& drawing);
    void OnTimer(int id);
    // False for keys the view leaves to the default handling.
    bool OnKeyDown(EKey key, bool ctrl, TArrowKeys held);
    void OnMouseWheel(int delta, bool ctrl, bool shift);
    void OnVScroll(EScrollAction action, int trackPos);
    void OnHScroll(EScrollAction action, int trackPos);
    // Also the two display options' commands, each of which writes both options back.
    void OnCommand(int id);
    bool IsCommandChecked(int id) const;

    // ---- Operations ----
    void OpenFile(const std::wstring& path);
    void StopReading();
    void StopAll();
    void LineUp();
    void LineDown();
    void PageUp();
    void PageDown();
    void GoToTop();
    void GoToEnd();
    void GoToFraction(double fraction);
    void ShowPosition(File::TPosition position);
    // Arrives with the filters; until then there is nothing to re-compose: repaints only.
    void ApplyFilters(bool enabled);
    void FitLines();
    void EnsureColumnVisible(int column);
    void UpdateTitle();
    void InvalidateDirtyLines();
    void UpdateScrollBars();
    void ScrollLeft();
    void ScrollRight();
    void ScrollToLeftEdge();
    void ScrollToRightEdge();
    void ZoomIn();
    void ZoomOut();
    bool CanScrollUp() const;
    bool CanScrollDown() const;
    int FindLineIndex(File::TPosition position) const;

    // ---- Geometry (client pixels, bottom-anchored rows) ----
    int GetLineHeight() const;
    int GetCharWidth() const;
    int GetScreenLines() const;
    TRect GetLineRect(int index) const;

    // What the view holds of a line: at most File::kLineHeadChars characters, and a longer line's
    // head followed by File::kLineGoesOnMark, as the readers deliver it; its start and end still
    // cover the whole line. Cutting a cut head again changes nothing, so nothing the view does
    // (holding, painting, marking, hit-testing) grows with a line whatever hands it the text.
    static std::wstring HeldText(const std::wstring& text);

    // ---- State, for the widget, other commands and tests (framework lock held by caller) ----
    const std::wstring& FileName() const { return m_strFileName; }
    const File::CLineArray& Lines() const { return m_Lines; }
    int RowsToFill() const { return m_nRowsToFill; }
    bool IsFollowing() const { return m_bFollow; }
    bool IsReadingBackward() const { return m_pReadBackward != nullptr; }
    bool IsReadingForward() const { return m_pReadForward != nullptr; }
    // The monitor's last known file size; 0 without a monitor.
    File::TPosition KnownFileSize() const;
    int MarginWidth() const { return m_nMarginWidth; }
    int FontHeight() const { return m_nFontHeight; }
    int LongestLine() const { return m_nLongestLine; }
    const TFont& Font() const { return m_Font; }
    // A selection (byte positions in either order, -1 none); the mouse handling sets it later.
    void SetSelection(File::TPosition start, File::TPosition end, bool wholeLines);
    void SetApplicationInfo(std::wstring displayName, std::wstring versionText);

    // Highlights (lower-cased texts, in the order added) and their seven colours.
    std::vector<std::wstring> m_Highlights;
    std::vector<TColorPair> m_ColorPairs;
    int filterMode = eHide;

    // Hooks for the parts built around the view (called on the GUI thread, lock held).
    std::function<void()> onLiveUpdateCheck;                       // timer 8
    std::function<void(int port)> onNetworkTrace;                  // the command line's trace port
    std::function<std::wstring()> titleSuffix;                     // network trace state

    // The main frame's message bar (set by the frame when it creates its bars); may be null.
    IMessageBar* m_pCaptionBar = nullptr;
    // The toolbar's find box (set by the frame with its toolbar); may be null.
    IFindBox* m_pFindBox = nullptr;

    // Auto-scroll step counts of the mouse selection (timers 3 to 6).
    int m_nAutoScrollStepsV = 1;
    int m_nAutoScrollStepsH = 1;

private:
    // IReadBackward
    void OnLine(void* context, const std::wstring& text, File::TPosition start,
                File::TPosition end) override;
    void OnEnd(void* context) override;
    // IReadForward
    void OnLine(const std::wstring& text, File::TPosition start, File::TPosition end) override;
    void OnEnd() override;
    // IMonitor
    void OnFileGrown(File::TMonitor* monitor, void* context, File::TPosition oldSize,
                     File::TPosition newSize) override;
    void OnFileChanged(File::TMonitor* monitor, void* context) override;
    // IFind: the running search's reports
    void OnNotFound(File::TFind* find, void* context) override;
    void OnFound(File::TFind* find, void* context, const std::wstring& path, File::TPosition matchStart,
                 File::TPosition matchEnd) override;
    void OnProgress(File::TFind* find, void* context, const std::wstring& path, int percent) override;

    bool IsGuiThread() const { return std::this_thread::get_id() == m_dwGuiThreadId; }
    // Runs call now on the GUI thread, otherwise queues it there (under the framework lock, and
    // only while this view still exists).
    void OnGuiThread(std::function<void()> call);
    void Repaint();
    void ScrollWindowBy(int dx, int dy);
    void GiveFocus();
    void SetScrollPosition(EScrollBar bar, int pos);
    void AddToRecentFiles(const std::wstring& path);

    bool StartBackwardRead(File::TPosition position, int origin, void* context = nullptr);
    bool StartForwardRead(File::TPosition position);
    // Composes the screen from the file's end: its last line lands in the bottom row.
    void StartReadingFromEnd();
    // Reads the lines below the held ones, taking the last held line again when it may go on.
    bool ReadOnBelow();
    // Records whether the last held line reached the file's end when it was read.
    void NoteLastLine(bool readAtEnd);
    // At the file's start the rows above line 0 cannot be filled from above: the lines move up
    // and the rows this opens below are read. False when nothing moved.
    bool FillRowsAboveFromBelow();
    void StopMonitor();
    void SetFontHeight(int height);
    int HorizontalPosition() const;
    int HorizontalMaximum() const;
    int StepWidth() const;
    // The filter test; everything passes until the filters exist.
    bool FiltersEnabled() const { return false; }
    bool AcceptLine(const std::wstring& text) const;

    // What the painter needs of the screen; its texts are the held lines', so it is painted under
    // the lock hold that took it.
    TScreenSnapshot Snapshot() const;

    IViewWindow& m_Window;
    IViewSettings& m_Settings;
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);  // queued calls check it

    std::wstring m_strFileName;
    File::CLineArray m_Lines;
    int m_nRowsToFill = 0;         // empty rows below the last held line
    // The start of the last held line while it may still go on: it reached the end of the file
    // as it was read, so its end of line (or the LF after its CR) may follow. -1: none.
    File::TPosition m_iOpenLineStart = -1;
    bool m_bReadingBackFromEnd = false;  // the held backward read began at the file's end
    bool m_bFollow = false;
    bool m_bFollowFile = true;
    File::ReadBackward::TRequest* m_pReadBackward = nullptr;
    File::ReadForward::TRequest* m_pReadForward = nullptr;
    File::TMonitor* m_pMonitor = nullptr;
    File::TFind* m_pFind = nullptr;       // the running search; the engine frees it
    bool m_bFindTextCut = false;          // its text was cut from a longer selection
    // What the message bar says about the path, until another message takes its place.
    File::EUnreadable m_eFileProblem = File::EUnreadable::eNone;
    File::TPosition m_iFindPosition = 0;  // its address is the backward reader's context
    TFont m_Font;
    int m_nFontHeight = kDefaultFontHeight;
    mutable int m_nLineHeight = 0;  // 0: not measured
    mutable int m_nCharWidth = 0;   // 0: not measured
    int m_nMarginWidth = kDefaultMarginWidth;
    int m_nLongestLine = 0;
    TDisplayOptions m_DisplayOptions;
    std::thread::id m_dwGuiThreadId;
    TSize m_szClient;  // cached on the GUI thread, so that callbacks on workers can lay out rows
    int64_t m_iWheelRemainder = 0;        // wheel delta short of a whole notch, in its direction
    bool m_bWheelRemainderShift = false;  // the remainder is Shift's (horizontal)

public:
    File::TPosition m_iSelectionStart = -1;
    File::TPosition m_iSelectionEnd = -1;
    File::TPosition m_iSelectingStart = -1;
    File::TPosition m_iSelectingEnd = -1;
    bool m_bWholeLines = false;
    bool m_bMultiLine = false;

private:
    std::wstring m_strDisplayName;
    std::wstring m_strVersionText;
    std::wstring m_strStartupSearch;  // the "search" option, started by timer 7
};
