#pragma once
// The one router of the view's commands (the numbers of resources/CommandIds.h): searching,
// highlighting, following, the display options, and the enable rules of the file commands whose
// work needs the window (Open, Delete and Copy show dialogs, so the widget carries them out).
// Menus, toolbar, keys and the find box all reach a command through here, once. Each call takes
// the framework lock itself.

#include "CommandState.h"

class CViewDocument;
class CViewFilters;
class CViewHighlight;
class CViewSearch;
class CViewTimeJump;
class IViewScreen;

class CViewCommands {
public:
    CViewCommands(CViewDocument& document, IViewScreen& screen, CViewSearch& search,
                  CViewHighlight& highlights, CViewFilters& filters, CViewTimeJump& timeJump);

    // True when the view knows id; then state holds whether it is enabled and checked.
    bool Query(unsigned id, TCommandState& state);
    // True when the view carried id out (an enabled command the view does itself).
    bool Execute(unsigned id);

private:
    bool Carry(unsigned id);

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    CViewSearch& m_Search;
    CViewHighlight& m_Highlights;
    CViewFilters& m_Filters;
    CViewTimeJump& m_TimeJump;
};
