#pragma once
// The view's filter commands: Add Filter (AND, OR, NOT) with the search text, the option "Filter
// out lines without tracing", "Filters Enabled", "Clear All Filters" and the display mode (Hide,
// Blur, and Block, which is listed but never enabled and acts as Hide), each with its enable
// rule and mark. Every change of the set or the mode has the view apply the filters to its
// screen again; the overview, a window of the shell, is told through a hook. Every entry point
// takes the framework lock itself, under which the process's filter set lives.

#include "CommandIds.h"
#include "CommandState.h"

#include <functional>

class CViewDocument;
class CViewSearch;
class IViewScreen;

class CViewFilters {
public:
    CViewFilters(CViewDocument& document, IViewScreen& screen, CViewSearch& search);

    // The filter overview brings its rows up to date (set by the frame; may be empty).
    void SetOverviewRefresh(std::function<void()> refresh) { m_refreshOverview = std::move(refresh); }

    // The commands above (not the overview's own, which the frame shows); false for any other id.
    static bool HandlesCommand(unsigned id);
    void Query(unsigned id, TCommandState& state) const;
    bool OnCommand(unsigned id);

private:
    // Adds the search text as a filter of the type and puts filtering in force.
    void AddFilter(int type);
    void ToggleWithoutTracing();
    void ClearAll();
    void SetMode(int mode);
    void RefreshOverview();

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    CViewSearch& m_Search;
    std::function<void()> m_refreshOverview;
};
