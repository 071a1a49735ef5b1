#pragma once
// The text view's logic: holds the lines of one screen (never more), composes them from byte
// positions through the backward and forward readers, follows the file through its monitor,
// and hands CViewPainter a snapshot of the screen to paint. Free of any toolkit: the widget
// forwards its events to the On* entry points (keys, wheel and scroll bars through Input(),
// commands through Commands()) and carries out what the view asks through IViewWindow. The
// search, the highlights and the file-problem notice are objects of their own that the view
// owns; they reach its state through the public operations below, as the widget does.
// Every public operation takes the framework lock itself. Reader and monitor callbacks come on
// workers under that lock; whatever touches the window is then handed to the GUI thread as a
// queued call, never waited for. The owner calls StopAll (or destroys the view) before the
// window goes away; queued calls that arrive after the view's destruction are dropped.

#include "CommandLine.h"
#include "CommandStateObserver.h"
#include "DisplayOptions.h"
#include "Drawing.h"
#include "Find.h"
#include "Geometry.h"
#include "GuiThreadWindow.h"
#include "LineFile.h"
#include "LineScreen.h"
#include "Monitor.h"
#include "ReadBackward.h"
#include "ReadForward.h"
#include "ReadOnlyFile.h"
#include "Selection.h"
#include "ViewFileProblem.h"
#include "ViewSettings.h"
#include "ViewWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CViewCommands;
class CViewFilters;
class CViewHighlight;
class CViewInput;
class CViewSearch;
class CViewTimeJump;
class IFindBox;
class IMessageBar;
struct TMessage;

class CUlkaView : public File::ReadBackward::IReadBackward,
                  public File::ReadForward::IReadForward,
                  public File::IMonitor {
public:
    enum EFilterMode { eHide = 0, eBlur = 1, eBlock = 2 };

    enum ETimer { eTimerTitle = 2, eTimerAutoUp = 3, eTimerAutoDown = 4, eTimerAutoLeft = 5,
                  eTimerAutoRight = 6, eTimerStartupSearch = 7, eTimerLiveUpdate = 8 };
    static constexpr int kDefaultFontHeight = -11;
    static constexpr int kDefaultMarginWidth = 20;
    static constexpr int kScrollRange = 10000;
    static constexpr File::TPosition kSkipAheadBytes = 1024 * 1024;

    // Construct on the GUI thread: it becomes the view's GUI thread. Reads the display options from
    // settings and measures the font through the window. Both references must outlive the view.
    CUlkaView(IViewWindow& window, IViewSettings& settings);
    ~CUlkaView();
    CUlkaView(const CUlkaView&) = delete;
    CUlkaView& operator=(const CUlkaView&) = delete;

    // The one view of the process (null when none exists).
    static CUlkaView* Instance();

    // The parts that act on the view: its command router, the keyboard, wheel and scroll bar
    // input, the search, the highlights, the filter commands and going to a time. Each lives as
    // long as the view.
    CViewCommands& Commands() { return *m_pCommands; }
    CViewInput& Input() { return *m_pInput; }
    CViewSearch& Search() { return *m_pSearch; }
    CViewHighlight& Highlights() { return *m_pHighlights; }
    const CViewHighlight& Highlights() const { return *m_pHighlights; }
    CViewFilters& Filters() { return *m_pFilters; }
    CViewTimeJump& TimeJump() { return *m_pTimeJump; }

    // ---- Window events (GUI thread) ----
    // Opens the command line's file and starts what its switches ask for; the search waits for
    // timer 7, the live update for timer 8.
    void OnCreate(const TCommandLine& commandLine);
    void OnSize();                       // after the client size changed: re-reads it and refits
    // Paints the screen through CViewPainter, then takes the margin width it needed (painting
    // again) or brings the scroll bars up to date.
    void OnPaint(IDrawing& drawing);
    void OnTimer(int id);
    // A command of resources/CommandIds.h, through the router (commands the view does not handle
    // do nothing).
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
    // After the filter set, its mode or its switch changed: puts filtering in force or out of it,
    // and composes the screen again so that every line it shows passes the filters; a switch in
    // Blur mode only repaints (rejected lines are greyed, not dropped). The screen is read again
    // from the end in follow mode, around the line of the selection's start (kept in its row), or
    // at the scroll bar's place.
    void ApplyFilters(bool enabled);
    void FitLines();
    void EnsureColumnVisible(int column);
    void UpdateTitle();
    void InvalidateDirtyLines();
    void UpdateScrollBars();
    // Scrolls the text sideways to pos pixels (clamped by the bar) and repaints, from any thread.
    void SetHorizontalPosition(int pos);
    // Rows of a font this high (negative: pixels of the characters, as the zoom counts them).
    void SetFontHeight(int height);
    bool CanScrollUp() const;
    bool CanScrollDown() const;
    int FindLineIndex(File::TPosition position) const;
    // Asks the window to paint everything again, from whatever thread.
    void Repaint() { m_Gui.InvalidateAll(); }
    // Gives the keyboard focus to the view's window, from whatever thread.
    void GiveFocus() { m_Gui.SetFocus(); }

    // Following: the end of the file (Follow) and a moved file (Follow File); the setters with
    // the framework lock held by the caller.
    void SetFollowing(bool follow);
    void SetFollowingFile(bool followFile);
    // The file was moved to newPath, which holds the held lines at the same positions: the view
    // goes on there and reads what was written after the move.
    void GoOnInMovedFile(const std::wstring& newPath);
    // The file vanished or shrank: the screen is read again from the end of the same path, and a
    // vanished file is said to be waited for.
    void ReloadFromEnd();
    // After the user deleted the file: no line held, nothing waiting to be read. The monitor's
    // report of its disappearance is not announced again: the one who deleted it says so.
    void RemoveAllLines();

    // ---- Geometry (client pixels, bottom-anchored rows) ----
    int GetLineHeight() const;
    int GetCharWidth() const;
    int GetScreenLines() const;
    TRect GetLineRect(int index) const;
    TSize ClientSize() const { return m_szClient; }
    int HorizontalPosition() const;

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
    bool IsFollowingFile() const { return m_bFollowFile; }
    bool IsReadingBackward() const { return bool(m_ReadBackward); }
    bool IsReadingForward() const { return bool(m_ReadForward); }
    // The monitor's last known file size; 0 without a monitor.
    File::TPosition KnownFileSize() const;
    int MarginWidth() const { return m_nMarginWidth; }
    int FontHeight() const { return m_nFontHeight; }
    int LongestLine() const { return m_nLongestLine; }
    const TFont& Font() const { return m_Font; }
    const TDisplayOptions& DisplayOptions() const { return m_DisplayOptions; }
    // Takes both options and writes them to the settings; without file positions the margin
    // goes back to its narrow default.
    void SetDisplayOptions(const TDisplayOptions& options);
    // The filter set's switch and line test (framework lock held).
    bool FiltersEnabled() const;
    bool AcceptLine(const std::wstring& text) const;
    int FilterMode() const { return m_eFilterMode; }
    void SetFilterMode(EFilterMode mode);

    // The selection (none: from and to are -1).
    const TSelection& Selection() const { return m_Selection; }
    // Selects from start to end (either order; start -1: nothing) and repaints. A selection ends
    // follow mode; a character selection counts as spanning lines unless both ends are known to
    // lie on one line.
    void Select(File::TPosition start, File::TPosition end, bool wholeLines);
    // Sets the selection as it is given, nothing else (for tests and benchmarks).
    void SetSelection(File::TPosition start, File::TPosition end, bool wholeLines);
    void SetApplicationInfo(std::wstring displayName, std::wstring versionText);

    // The main frame's message bar and the toolbar's find box, set by the frame with its bars;
    // either may be null. Show takes the bar from a notice about the path.
    IMessageBar* MessageBar() const { return m_pMessageBar; }
    void SetMessageBar(IMessageBar* bar) { m_pMessageBar = bar; }
    IFindBox* FindBox() const { return m_pFindBox; }
    void SetFindBox(IFindBox* box) { m_pFindBox = box; }
    // The frame's listener for command states (may be null); CommandStatesMayHaveChanged tells it,
    // after whatever changed a state an enable or check rule reads.
    void SetCommandStateObserver(ICommandStateObserver* observer) { m_pCommandStates = observer; }
    void CommandStatesMayHaveChanged();
    void ShowMessage(const TMessage& message);
    void HideMessage();

    // Hooks for the parts built around the view (called on the GUI thread, lock held).
    void SetLiveUpdateCheck(std::function<void()> check) { m_onLiveUpdateCheck = std::move(check); }
    void SetNetworkTraceStarter(std::function<void(int port)> start) { m_onNetworkTrace = std::move(start); }
    void SetTitleSuffix(std::function<std::wstring()> suffix) { m_titleSuffix = std::move(suffix); }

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


    // findPosition: a byte whose column the read brings into view when its line comes (-1: none).
    bool StartBackwardRead(File::TPosition position, File::ESeek origin, File::TPosition findPosition = -1);
    bool StartForwardRead(File::TPosition position);
    // What lets the readers pass over the lines that Hide would drop unseen (null: none).
    std::shared_ptr<const File::ILineScreen> LineScreen();
    // Composes the screen from the file's end: its last line lands in the bottom row.
    void StartReadingFromEnd();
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
    // The client height is not a whole number of rows: the top row shows only part of a line.
    bool TopRowIsCut() const;
    void StopMonitor();
    int HorizontalMaximum() const;

    IViewWindow& m_Window;
    IViewSettings& m_Settings;
    CGuiThreadWindow m_Gui;  // the window's requests from whatever thread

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
    File::TPosition m_iFindPosition = -1;  // the running backward read's findPosition
    TSelection m_Selection;
    std::shared_ptr<const File::ILineScreen> m_pLineScreen;  // the last one LineScreen made
    CViewFileProblem m_FileProblem;       // what the message bar says about the path
    TFont m_Font;
    int m_nFontHeight = kDefaultFontHeight;
    mutable int m_nLineHeight = 0;  // 0: not measured
    mutable int m_nCharWidth = 0;   // 0: not measured
    int m_nMarginWidth = kDefaultMarginWidth;
    int m_nLongestLine = 0;
    TDisplayOptions m_DisplayOptions;
    EFilterMode m_eFilterMode = eHide;
    TSize m_szClient;  // cached on the GUI thread, so that callbacks on workers can lay out rows

    IMessageBar* m_pMessageBar = nullptr;
    IFindBox* m_pFindBox = nullptr;
    ICommandStateObserver* m_pCommandStates = nullptr;
    std::function<void()> m_onLiveUpdateCheck;           // timer 8
    std::function<void(int port)> m_onNetworkTrace;      // the command line's trace port
    std::function<std::wstring()> m_titleSuffix;         // network trace state

    std::wstring m_strDisplayName;
    std::wstring m_strVersionText;
    std::wstring m_strStartupSearch;  // the "search" option, started by timer 7

    std::unique_ptr<CViewSearch> m_pSearch;
    std::unique_ptr<CViewHighlight> m_pHighlights;
    std::unique_ptr<CViewFilters> m_pFilters;
    std::unique_ptr<CViewTimeJump> m_pTimeJump;
    std::unique_ptr<CViewInput> m_pInput;
    std::unique_ptr<CViewCommands> m_pCommands;
};
