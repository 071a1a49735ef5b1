#pragma once
// The view's filter commands: Add Filter (AND, OR, NOT) with the search text, the option "Filter
// out lines without tracing", "Filters Enabled", "Clear All Filters" and the display mode (Hide,
// Blur, and Block, which acts as Hide): their actions and the state their rules read, for the
// command table (ViewCommands.cpp). Every change of the set or the mode has the view apply the filters to its
// screen again; the overview, a window of the shell, is told through a hook. Every entry point
// takes the framework lock itself, under which the process's filter set lives.

#include <functional>
#include <string>

class CViewDocument;
class CViewSearch;
class IViewScreen;

class CViewFilters {
public:
    CViewFilters(CViewDocument& document, IViewScreen& screen, CViewSearch& search);

    // The filter overview brings its rows up to date (set by the frame; may be empty).
    void SetOverviewRefresh(std::function<void()> refresh) { m_refreshOverview = std::move(refresh); }

    // The commands' actions. Adds the search text as a filter of the type (CFilters::EType) and
    // puts filtering in force; with the find box's "Regular expression" switch on, the box's text
    // is an expression (a selected text stays plain), and one the engine refuses is told in the
    // message bar and adds nothing.
    void AddFilter(int type);
    void ToggleWithoutTracing();
    // Puts filtering in force or out of it.
    void SwitchOnOrOff();
    void ClearAll();
    // CViewDocument::EFilterMode.
    void SetMode(int mode);

    // The commands' rules: a filter or the rule against lines without tracing exists; filtering
    // is in force; that rule is on.
    bool HasAny() const;
    bool AreEnabled() const;
    bool FiltersOutLinesWithoutTracing() const;

private:
    void RefreshOverview();
    void AddRegexFilter(const std::wstring& expression, int type);

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    CViewSearch& m_Search;
    std::function<void()> m_refreshOverview;
};
