#pragma once
// The text view: lays the document's rows out in client pixels (bottom-anchored, the last held
// line above the rows still to be filled), owns the font, the margin, the scroll bars and the
// display options, and hands CViewPainter a snapshot of the screen to paint. The document
// (CViewDocument) holds the file, its readers and monitor and the lines of one screen. Free of any
// toolkit: the widget forwards its events to the On* entry points (keys, wheel and scroll bars
// through Input(), commands through Commands()) and carries out what the view asks through
// IViewWindow. The parts (search, highlights, filters, time jumps, input, commands) see the
// document and IViewScreen, never this class.
// Every public operation takes the framework lock itself. Whatever touches the window from a
// worker is handed to the GUI thread as a queued call, never waited for. The owner calls StopAll
// (or destroys the view) before the window goes away; queued calls that arrive after the view's
// destruction are dropped.

#include "CommandLine.h"
#include "CommandStateObserver.h"
#include "DisplayOptions.h"
#include "Drawing.h"
#include "Geometry.h"
#include "GuiThreadWindow.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "ViewSettings.h"
#include "ViewTimers.h"
#include "ViewWindow.h"

#include <memory>
#include <string>

class CViewCommands;
class CViewFilters;
class CViewHighlight;
class CViewInput;
class CViewMarks;
class CViewOverviewStrip;
class CRemoteOpen;
class CViewSearch;
class CViewTimeJump;
class IFindBox;
class IMessageBar;
class IViewShell;
struct TMessage;

class CUlkaView : public IViewScreen {
public:
    using enum EViewTimer;
    static constexpr int kDefaultFontHeight = -11;
    static constexpr int kDefaultMarginWidth = 20;
    static constexpr wchar_t kDecompressedPositionsTip[] =
        L"Positions count the bytes of the decompressed text, not of the compressed file";

    // Construct on the GUI thread: it becomes the view's GUI thread. Reads the display options from
    // settings and measures the font through the window. Both references must outlive the view.
    CUlkaView(IViewWindow& window, IViewSettings& settings);
    ~CUlkaView();
    CUlkaView(const CUlkaView&) = delete;
    CUlkaView& operator=(const CUlkaView&) = delete;

    // The document it shows, and the parts that act on both: the command router, the keyboard,
    // wheel and scroll bar input, the search, the highlights, the filter commands and going to a
    // time, and the marked lines. Each lives as long as the view.
    CViewDocument& Document() { return m_Document; }
    const CViewDocument& Document() const { return m_Document; }
    CViewCommands& Commands() { return *m_pCommands; }
    CViewInput& Input() { return *m_pInput; }
    CViewSearch& Search() { return *m_pSearch; }
    CViewHighlight& Highlights() { return *m_pHighlights; }
    const CViewHighlight& Highlights() const { return *m_pHighlights; }
    CViewFilters& Filters() { return *m_pFilters; }
    CViewTimeJump& TimeJump() { return *m_pTimeJump; }
    CViewMarks& Marks() { return *m_pMarks; }
    CViewOverviewStrip& OverviewStrip() { return *m_pOverviewStrip; }
    // Connects to a remote file's host, asking what that needs, before the file is opened.
    CRemoteOpen& RemoteOpen() { return *m_pRemoteOpen; }

    // Opens a path the user chose (command line, recent files, a dialog): a local one at once, a
    // remote one (its canonical text) once its host is connected. GUI thread.
    void OpenPath(const std::wstring& path);

    // ---- Window events (GUI thread) ----
    // Opens the command line's file and starts what its switches ask for; the search waits for
    // timer 7, the live update for timer 8.
    void OnCreate(const TCommandLine& commandLine);
    void OnSize();                       // after the client size changed: re-reads it and refits
    // Paints the screen through CViewPainter and the overview strip over its right edge, then takes the margin width it needed (painting
    // again) or brings the scroll bars up to date.
    void OnPaint(IDrawing& drawing);
    void OnTimer(int id);
    // A command of resources/CommandIds.h, through the router (commands the view does not handle
    // do nothing).
    void OnCommand(int id);
    bool IsCommandChecked(int id) const;

    // The document's reads and monitor, the search and the time jump.
    void StopAll();
    void UpdateScrollBars();

    // ---- IViewScreen ----
    int GetScreenLines() const override;
    bool TopRowIsCut() const override;
    const TDisplayOptions& DisplayOptions() const override;
    double VerticalFraction() const override;
    void Repaint() override;
    void InvalidateDirtyLines() override;
    void ScrollRows(int rows) override;
    void EnsureColumnVisible(int column) override;
    void UpdateTitle() override;
    void CommandStatesMayHaveChanged() override;
    IMessageBar* MessageBar() const override;
    void FileOpening() override;
    void FileOpened(const std::wstring& path, bool exists) override;
    void FileChanged() override;
    void NewFileAppeared() override;
    int GetLineHeight() const override;
    int GetCharWidth() const override;
    TRect GetLineRect(int index) const override;
    TSize ClientSize() const override;
    int HorizontalPosition() const override;
    void SetHorizontalPosition(int pos) override;
    int MarginWidth() const override;
    // What a tooltip says at point in the client area; empty for none. Over the margin of a
    // compressed file: what its positions count; over the overview strip: the hits of its row.
    std::wstring ToolTipAt(TPoint point) const;
    const TFont& Font() const override;
    int FontHeight() const override;
    void SetFontHeight(int height) override;
    // Without file positions the margin goes back to its narrow default.
    void SetDisplayOptions(const TDisplayOptions& options) override;
    void GiveFocus() override;
    IFindBox* FindBox() const override;
    void ShowMessage(const TMessage& message) override;
    void HideMessage() override;

    // ---- What the frame gives it ----
    void SetApplicationInfo(std::wstring displayName, std::wstring versionText);
    // The main frame's message bar and the toolbar's find box, set by the frame with its bars;
    // either may be null.
    void SetMessageBar(IMessageBar* bar);
    void SetFindBox(IFindBox* box);
    // The frame's listener for command states (may be null); CommandStatesMayHaveChanged tells it,
    // after whatever changed a state an enable or check rule reads.
    void SetCommandStateObserver(ICommandStateObserver* observer);
    // The live update, the network trace and the title's suffix (may be null: none of them).
    void SetShell(IViewShell* shell);

private:
    int HorizontalMaximum() const;

    IViewWindow& m_Window;
    IViewSettings& m_Settings;
    CGuiThreadWindow m_Gui;  // the window's requests from whatever thread

    TFont m_Font;
    int m_nFontHeight = kDefaultFontHeight;
    mutable int m_nLineHeight = 0;  // 0: not measured
    mutable int m_nCharWidth = 0;   // 0: not measured
    int m_nMarginWidth = kDefaultMarginWidth;
    TDisplayOptions m_DisplayOptions;
    TSize m_szClient;  // cached on the GUI thread, so that callbacks on workers can lay out rows

    IMessageBar* m_pMessageBar = nullptr;
    IFindBox* m_pFindBox = nullptr;
    ICommandStateObserver* m_pCommandStates = nullptr;
    IViewShell* m_pShell = nullptr;

    std::wstring m_strDisplayName;
    std::wstring m_strVersionText;
    std::wstring m_strStartupSearch;  // the "search" option, started by timer 7
    bool m_bStartupSearchIsRegex = false;  // it was the "regex" option

    CViewDocument m_Document{*this};
    std::unique_ptr<CViewSearch> m_pSearch;
    std::unique_ptr<CViewHighlight> m_pHighlights;
    std::unique_ptr<CViewFilters> m_pFilters;
    std::unique_ptr<CViewTimeJump> m_pTimeJump;
    std::unique_ptr<CViewMarks> m_pMarks;
    std::unique_ptr<CViewOverviewStrip> m_pOverviewStrip;
    std::unique_ptr<CViewInput> m_pInput;
    std::unique_ptr<CRemoteOpen> m_pRemoteOpen;
    std::unique_ptr<CViewCommands> m_pCommands;
};
