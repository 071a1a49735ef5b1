#pragma once
// The one command router, owned by the view, with the view's own commands in it: opening,
// deleting and copying the file, searching, highlighting, filtering, following, going to a time
// the display options and the marked lines, each row its enable rule, check rule and action. The frame and the
// application add their commands to the same router. The view's rules and actions run under the
// framework lock; those that ask the window first go to the window's dialogs without it, and
// do nothing until the window has given them (SetDialogs).

#include "CommandRouter.h"

class CRemoteOpen;
class CViewDocument;
class CViewFilters;
class CViewHighlight;
class CViewMarks;
class CViewSearch;
class CViewTimeJump;
class IViewDialogs;
class IViewScreen;

// What the view's commands act on: the document, the screen and the view's parts.
struct TViewCommandParts {
    CViewDocument& document;
    IViewScreen& screen;
    CViewSearch& search;
    CViewHighlight& highlights;
    CViewFilters& filters;
    CViewTimeJump& timeJump;
    CViewMarks& marks;
    CRemoteOpen& remoteOpen;
};

class CViewCommands : public CCommandRouter {
public:
    explicit CViewCommands(TViewCommandParts parts);

    // The window's dialogs (may be null); set on the GUI thread.
    void SetDialogs(IViewDialogs* dialogs) { m_pDialogs = dialogs; }

private:
    TViewCommandParts m_Parts;
    IViewDialogs* m_pDialogs = nullptr;
};
