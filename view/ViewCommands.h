#pragma once
// The one command router, owned by the view, with the view's own commands in it: opening,
// deleting and copying the file, searching, highlighting, filtering, following, going to a time
// and the display options, each row its enable rule, check rule and action. The frame and the
// application add their commands to the same router. The view's rules and actions run under the
// framework lock; the four that ask the user first go to the window's dialogs without it, and
// do nothing until the window has given them (SetDialogs).

#include "CommandRouter.h"

class CUlkaView;
class IViewDialogs;

class CViewCommands : public CCommandRouter {
public:
    explicit CViewCommands(CUlkaView& view);

    // The window's dialogs (may be null); set on the GUI thread.
    void SetDialogs(IViewDialogs* dialogs) { m_pDialogs = dialogs; }

private:
    CUlkaView& m_View;
    IViewDialogs* m_pDialogs = nullptr;
};
