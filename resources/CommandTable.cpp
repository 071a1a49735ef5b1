#include "CommandTable.h"

#include <algorithm>
#include <iterator>

namespace Ulka::Resources {

using namespace Ulka::Commands;

namespace {

using K = EMenuItem;

// Menu resource 128. The frame removes "Qel log/trace Path settings", "Check for &updates" and
// the "Test" popup when it is created.
const TMenuItem kMainMenu[] = {
    {K::ePopup, 0, "&File"},
    {K::eCommand, ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {K::eCommand, ID_NETWORK_TRACE, "Network Trace..."},
    {K::eCommand, ID_FILE_SAVE_AS, "Save &As..."},
    {K::eCommand, ID_FILE_DELETE, "&Delete"},
    {K::eSeparator, 0, nullptr},
    {K::eCommand, ID_FILE_PRINT, "&Print...\tCtrl+P"},
    {K::eCommand, ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
    {K::eCommand, ID_FILE_PRINT_SETUP, "P&rint Setup..."},
    {K::eSeparator, 0, nullptr},
    {K::eRecentFiles, ID_FILE_MRU_FILE1, "Recent File"},
    {K::eSeparator, 0, nullptr},
    {K::eCommand, ID_APP_EXIT, "E&xit"},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "&Edit"},
    {K::eCommand, ID_EDIT_UNDO, "&Undo"},
    {K::eSeparator, 0, nullptr},
    {K::eCommand, ID_EDIT_COPY, "&Copy"},
    {K::eCommand, ID_FIND_NEXT, "Find &Next"},
    {K::eCommand, ID_FIND_PREVIOUS, "Find &Previous"},
    {K::eCommand, ID_FIND_NEXT_ACROSS_FILES, "Find Next across files"},
    {K::eCommand, ID_FIND_PREVIOUS_ACROSS_FILES, "Find Previous across files"},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "&View"},
    {K::ePopup, 0, "&Toolbars and Docking Windows"},
    {K::ePaneList, ID_VIEW_TOOLBARS, "<placeholder>"},
    {K::eEndPopup, 0, nullptr},
    {K::eCommand, ID_VIEW_STATUS_BAR, "&Status Bar"},
    {K::ePopup, 0, "&Application Look"},
    {K::eCommand, ID_VIEW_APPLOOK_WIN_2000, "Windows &2000"},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_XP, "Office &XP"},
    {K::eCommand, ID_VIEW_APPLOOK_WIN_XP, "&Windows XP"},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2003, "Office 200&3"},
    {K::eCommand, ID_VIEW_APPLOOK_VS_2005, "Visual Studio 200&5"},
    {K::eCommand, ID_VIEW_APPLOOK_VS_2008, "Visual Studio 200&8"},
    {K::ePopup, 0, "Office 200&7"},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2007_BLUE, "&Blue Style"},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2007_BLACK, "B&lack Style"},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2007_SILVER, "&Silver Style"},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2007_AQUA, "&Aqua Style"},
    {K::eEndPopup, 0, nullptr},
    {K::eEndPopup, 0, nullptr},
    {K::eCommand, ID_VIEW_FOLLOW, "Follow"},
    {K::eCommand, ID_VIEW_FOLLOW_FILE, "Follow File"},
    {K::eCommand, ID_VIEW_GO_TO_TIME, "Go to Time..."},
    {K::eCommand, ID_VIEW_SHOW_FILE_POSITIONS, "Show File Positions of Lines"},
    {K::eCommand, ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED, "Keep search result centered"},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "Filter"},
    {K::eCommand, ID_FILTER_ADD_AND, "Add Filter (AND)"},
    {K::eCommand, ID_FILTER_ADD_OR, "Add Filter (OR)"},
    {K::eCommand, ID_FILTER_ADD_NOT, "Add Filter (NOT)"},
    {K::eCommand, ID_FILTER_WITHOUT_TRACING, "Filter out lines without tracing"},
    {K::eCommand, ID_FILTERS_ENABLED, "Filters Enabled"},
    {K::eCommand, ID_FILTERS_CLEAR_ALL, "Clear All Filters"},
    {K::eCommand, ID_FILTER_OVERVIEW, "Filter Overview"},
    {K::ePopup, 0, "Filter mode "},
    {K::eCommand, ID_FILTER_MODE_HIDE, "Hide"},
    {K::eCommand, ID_FILTER_MODE_BLUR, "Blur"},
    {K::eCommand, ID_FILTER_MODE_BLOCK, "Block"},
    {K::eEndPopup, 0, nullptr},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "Highlight"},
    {K::eCommand, ID_HIGHLIGHT_CLEAR_ALL, "Clear All Highlighting"},
    {K::eCommand, ID_HIGHLIGHT_TEXT, "Highlight Text"},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "Tools"},
    {K::eCommand, ID_TOOLS_ASSOCIATE, "Associate file types (trc, log and act)"},
    {K::eCommand, ID_TOOLS_TRACE_PATH_SETTINGS, "Qel log/trace Path settings..."},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "Test"},
    {K::eCommand, ID_TEST_COMMAND, "Test"},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "&Help"},
    {K::eCommand, ID_CHECK_FOR_UPDATES, "Check for &updates"},
    {K::eCommand, ID_APP_ABOUT, "&About Ulka..."},
    {K::eEndPopup, 0, nullptr},
};

// Accelerator table 128.
const TAccelerator kAccelerators[] = {
    {"End", ID_VIEW_FOLLOW},
    {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+Ins", ID_EDIT_COPY},
    {"Shift+Del", ID_EDIT_CUT},
    {"Ctrl+X", ID_EDIT_CUT},
    {"F3", ID_FIND_NEXT},
    {"Shift+F3", ID_FIND_PREVIOUS},
    {"Ctrl+F3", ID_FIND_NEXT_ACROSS_FILES},
    {"Ctrl+Shift+F3", ID_FIND_PREVIOUS_ACROSS_FILES},
    {"Ctrl+V", ID_EDIT_PASTE},
    {"Shift+Ins", ID_EDIT_PASTE},
    {"Alt+Backspace", ID_EDIT_UNDO},
    {"Ctrl+Z", ID_EDIT_UNDO},
    {"Ctrl+O", ID_FILE_OPEN},
    {"Ctrl+G", ID_VIEW_GO_TO_TIME},
    {"Ctrl+Alt+A", ID_FILTER_ADD_AND},
    {"Ctrl+Alt+O", ID_FILTER_ADD_OR},
    {"Ctrl+Alt+N", ID_FILTER_ADD_NOT},
    {"Ctrl+Alt+H", ID_HIGHLIGHT_TEXT},
    {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},
};

// Toolbar resource 128.
const unsigned kToolbar[] = {
    ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_FILE_DELETE, 0,
    ID_FILE_PRINT, 0,
    ID_EDIT_COPY, 0,
    ID_EDIT_FIND, 0,
    ID_FIND_NEXT, ID_FIND_PREVIOUS, 0,
    ID_HIGHLIGHT_TEXT, 0,
    ID_FILTER_ADD_AND, ID_FILTER_ADD_OR, ID_FILTER_ADD_NOT, ID_FILTERS_ENABLED, ID_FILTERS_CLEAR_ALL,
    ID_FILTER_OVERVIEW, 0,
    ID_FILTER_MODE_HIDE, ID_FILTER_MODE_BLUR, 0,
    ID_VIEW_FOLLOW, ID_VIEW_GO_TO_TIME, 0,
    ID_VIEW_FOLLOW_FILE, 0,
    ID_CHECK_FOR_UPDATES,
};

const TCommandString kImages[] = {
    {ID_FILE_OPEN, ":/icons/open.png"},
    {ID_FILE_SAVE_AS, ":/icons/saveas.png"},
    {ID_FILE_DELETE, ":/icons/delete.png"},
    {ID_FILE_PRINT, ":/icons/print.png"},
    {ID_EDIT_COPY, ":/icons/copy.png"},
    {ID_EDIT_FIND, ":/icons/find.png"},
    {ID_FIND_NEXT, ":/icons/findnext.png"},
    {ID_FIND_PREVIOUS, ":/icons/findprev.png"},
    {ID_HIGHLIGHT_TEXT, ":/icons/highlight.png"},
    {ID_FILTER_ADD_AND, ":/icons/filterand.png"},
    {ID_FILTER_ADD_OR, ":/icons/filteror.png"},
    {ID_FILTER_ADD_NOT, ":/icons/filternot.png"},
    {ID_FILTERS_ENABLED, ":/icons/filterson.png"},
    {ID_FILTERS_CLEAR_ALL, ":/icons/filtersclear.png"},
    {ID_FILTER_OVERVIEW, ":/icons/filteroverview.png"},
    {ID_FILTER_MODE_HIDE, ":/icons/hide.png"},
    {ID_FILTER_MODE_BLUR, ":/icons/blur.png"},
    {ID_VIEW_FOLLOW, ":/icons/follow.png"},
    {ID_VIEW_GO_TO_TIME, ":/icons/gototime.png"},
    {ID_VIEW_FOLLOW_FILE, ":/icons/followfile.png"},
    {ID_CHECK_FOR_UPDATES, ":/icons/update.png"},
};

const TCommandString kMessageBarBitmaps[] = {
    {230, ":/icons/bar230.png"},
    {313, ":/icons/bar313.png"},
    {314, ":/icons/bar314.png"},
};

// String table entries of the commands: status-bar prompt, newline, tooltip.
const TCommandString kStrings[] = {
    {ID_FILE_OPEN, "Open an existing file\nOpen"},
    {ID_NETWORK_TRACE, "Receive a network trace on a TCP port and show it\nNetwork Trace"},
    {ID_FILE_SAVE_AS, "Save the file under a new name\nSave As"},
    {ID_FILE_DELETE, "Delete the file that is shown\nDelete"},
    {ID_FILE_PRINT, "Print the file\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
    {ID_APP_EXIT, "Quit the application\nExit"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_COPY, "Copy the selection to the clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the clipboard\nCut"},
    {ID_EDIT_PASTE, "Insert the clipboard contents\nPaste"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_FIND_COMBO, "Find the specified text\nFind"},
    {ID_FIND_NEXT, "Find the next occurrence of the text\nFind Next"},
    {ID_FIND_PREVIOUS, "Find the previous occurrence of the text\nFind Previous"},
    {ID_FIND_NEXT_ACROSS_FILES, "Find the next occurrence, continuing in the next trace file\nFind Next across files"},
    {ID_FIND_PREVIOUS_ACROSS_FILES, "Find the previous occurrence, continuing in the previous trace file\nFind Previous across files"},
    {ID_VIEW_TOOLBARS, "Show or hide the toolbars\nToolbars"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle Status Bar"},
    {ID_VIEW_FOLLOW, "Scroll to the bottom and follow changes\nFollow"},
    {ID_VIEW_GO_TO_TIME, "Show the first line at or after a time stamp\nGo to Time"},
    {ID_VIEW_FOLLOW_FILE, "Keep showing a trace file after it was moved to the backup folder\nFollow File"},
    {ID_VIEW_SHOW_FILE_POSITIONS, "Show the file position of every line in the margin\nShow File Positions"},
    {ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED, "Scroll search results to the middle of the window\nKeep search result centered"},
    {ID_FILTER_ADD_AND, "Show only lines that also contain the text\nAdd Filter (AND)"},
    {ID_FILTER_ADD_OR, "Show lines that contain the text as well\nAdd Filter (OR)"},
    {ID_FILTER_ADD_NOT, "Hide lines that contain the text\nAdd Filter (NOT)"},
    {ID_FILTER_WITHOUT_TRACING, "Hide lines that hold only a trace time stamp\nFilter out lines without tracing"},
    {ID_FILTERS_ENABLED, "Switch the filters on or off\nFilters Enabled"},
    {ID_FILTERS_CLEAR_ALL, "Remove all filters\nClear All Filters"},
    {ID_FILTER_OVERVIEW, "Show the list of filters\nFilter Overview"},
    {ID_FILTER_MODE_HIDE, "Hide the lines that the filters reject\nHide"},
    {ID_FILTER_MODE_BLUR, "Show the lines that the filters reject in grey\nBlur"},
    {ID_FILTER_MODE_BLOCK, "Block\nBlock"},
    {ID_HIGHLIGHT_CLEAR_ALL, "Remove all highlighting\nClear All Highlighting"},
    {ID_HIGHLIGHT_TEXT, "Highlight the text in a colour of its own\nHighlight Text"},
    {ID_TOOLS_ASSOCIATE, "Open .trc, .log and .act files with this viewer\nAssociate file types"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_CHECK_FOR_UPDATES, "Check whether a newer version is available\nCheck for updates"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_TOOLBAR_CUSTOMIZE, "Customize the toolbar\nCustomize"},
    {ID_VIEW_APPLOOK_WIN_2000, "Activate the Windows 2000 look\nWindows 2000"},
    {ID_VIEW_APPLOOK_OFF_XP, "Activate the Office XP look\nOffice XP"},
    {ID_VIEW_APPLOOK_WIN_XP, "Activate the Windows XP look\nWindows XP"},
    {ID_VIEW_APPLOOK_OFF_2003, "Activate the Office 2003 look\nOffice 2003"},
    {ID_VIEW_APPLOOK_VS_2005, "Activate the Visual Studio 2005 look\nVisual Studio 2005"},
    {ID_VIEW_APPLOOK_VS_2008, "Activate the Visual Studio 2008 look\nVisual Studio 2008"},
    {ID_VIEW_APPLOOK_OFF_2007_BLUE, "Activate the Office 2007 look, blue style\nBlue Style"},
    {ID_VIEW_APPLOOK_OFF_2007_BLACK, "Activate the Office 2007 look, black style\nBlack Style"},
    {ID_VIEW_APPLOOK_OFF_2007_SILVER, "Activate the Office 2007 look, silver style\nSilver Style"},
    {ID_VIEW_APPLOOK_OFF_2007_AQUA, "Activate the Office 2007 look, aqua style\nAqua Style"},
};

const char* Lookup(std::span<const TCommandString> table, unsigned id)
{
    auto it = std::find_if(table.begin(), table.end(), [id](const TCommandString& s) { return s.id == id; });
    return it == table.end() ? nullptr : it->text;
}

}  // namespace

std::span<const TMenuItem> MainMenu() { return kMainMenu; }
std::span<const TAccelerator> Accelerators() { return kAccelerators; }
std::span<const unsigned> ToolbarButtons() { return kToolbar; }
const char* ToolbarImage(unsigned id) { return Lookup(kImages, id); }
const char* CommandString(unsigned id) { return Lookup(kStrings, id); }
const char* MessageBarBitmap(unsigned id) { return Lookup(kMessageBarBitmaps, id); }

}  // namespace Ulka::Resources
