#pragma once
// What the document asks of the screen that shows it: how many rows it has, and the requests
// that follow from a change of the held lines (repaint, scroll by rows, bring a column into
// view), of the file (title, recent list, the bar's notices) or of a command's state. The view
// implements it; every operation may be called from any thread and takes the framework lock,
// and what touches the window is queued to the GUI thread, never waited for.

#include "DisplayOptions.h"

#include <string>

class IMessageBar;
struct TMessage;

class IDocumentScreen {
public:
    // Rows the client area shows, the cut-off top row counted; at least 1.
    virtual int GetScreenLines() const = 0;
    // The client height is not a whole number of rows: the top row shows only part of a line.
    virtual bool TopRowIsCut() const = 0;
    virtual const TDisplayOptions& DisplayOptions() const = 0;
    // The vertical scroll bar's place, 0 at the top to 1 at the bottom.
    virtual double VerticalFraction() const = 0;

    virtual void Repaint() = 0;
    // Repaints the held lines marked dirty and takes their marks away.
    virtual void InvalidateDirtyLines() = 0;
    // The painted rows move down by rows (up when negative).
    virtual void ScrollRows(int rows) = 0;
    virtual void EnsureColumnVisible(int column) = 0;
    virtual void UpdateTitle() = 0;
    virtual void CommandStatesMayHaveChanged() = 0;
    // The main frame's message bar; may be null. ShowMessage puts a message of the document's
    // or a part's on it, in place of the file's notice.
    virtual IMessageBar* MessageBar() const = 0;
    virtual void ShowMessage(const TMessage& message) = 0;

    // Another file is about to be opened: what the screen did for the old one (a search, a
    // time jump, the bar's message) ends.
    virtual void FileOpening() = 0;
    // The file is open (it may not exist yet) and its reads started.
    virtual void FileOpened(const std::wstring& path, bool exists) = 0;
    // The monitor saw the file vanish or shrink (its worker).
    virtual void FileChanged() = 0;
    // The new file waited for while the screen showed the rotated file's copy holds bytes (the
    // watcher's worker, or the caller of WaitInCopyForNewFile).
    virtual void NewFileAppeared() = 0;

protected:
    ~IDocumentScreen() = default;
};
