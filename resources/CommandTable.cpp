/*
 * Holds the main window's command data as constant arrays and answers lookups on them by linear
 * search. The menu layout is a flat sequence in which each ePopup opens a submenu that its
 * matching eEndPopup closes, so nesting is carried by order alone. The toolbar is a flat id list
 * with 0 as separator. Both layouts name commands only by id; texts, keys, images and prompts come
 * from the kCommands records through FindCommand, which ToolbarImage and CommandString both use.
 * Message-bar bitmaps sit in a separate id-to-path table read by Lookup. All data is static and
 * handed out as spans or pointers into it, so nothing is allocated or freed.
 */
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
    {K::eCommand, ID_FILE_OPEN, nullptr},
    {K::eCommand, ID_FILE_OPEN_REMOTE, nullptr},
    {K::eCommand, ID_NETWORK_TRACE, nullptr},
    {K::eCommand, ID_FILE_SAVE_AS, nullptr},
    {K::eCommand, ID_FILE_DELETE, nullptr},
    {K::eSeparator, 0, nullptr},
    {K::eCommand, ID_FILE_PRINT, nullptr},
    {K::eCommand, ID_FILE_PRINT_PREVIEW, nullptr},
    {K::eCommand, ID_FILE_PRINT_SETUP, nullptr},
    {K::eSeparator, 0, nullptr},
    {K::eRecentFiles, ID_FILE_MRU_FILE1, "Recent File"},
    {K::eSeparator, 0, nullptr},
    {K::eCommand, ID_APP_EXIT, nullptr},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "&Edit"},
    {K::eCommand, ID_EDIT_UNDO, nullptr},
    {K::eSeparator, 0, nullptr},
    {K::eCommand, ID_EDIT_COPY, nullptr},
    {K::eCommand, ID_FIND_NEXT, nullptr},
    {K::eCommand, ID_FIND_PREVIOUS, nullptr},
    {K::eCommand, ID_FIND_NEXT_ACROSS_FILES, nullptr},
    {K::eCommand, ID_FIND_PREVIOUS_ACROSS_FILES, nullptr},
    {K::eCommand, ID_FIND_REGEX, nullptr},
    {K::eSeparator, 0, nullptr},
    {K::eCommand, ID_EDIT_TOGGLE_MARK, nullptr},
    {K::eCommand, ID_EDIT_NEXT_MARK, nullptr},
    {K::eCommand, ID_EDIT_PREVIOUS_MARK, nullptr},
    {K::eCommand, ID_EDIT_MARKS, nullptr},
    {K::eCommand, ID_EDIT_COPY_MARKED_LINES, nullptr},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "&View"},
    {K::ePopup, 0, "&Toolbars and Docking Windows"},
    {K::ePaneList, ID_VIEW_TOOLBARS, "<placeholder>"},
    {K::eEndPopup, 0, nullptr},
    {K::eCommand, ID_VIEW_STATUS_BAR, nullptr},
    {K::ePopup, 0, "&Application Look"},
    {K::eCommand, ID_VIEW_APPLOOK_WIN_2000, nullptr},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_XP, nullptr},
    {K::eCommand, ID_VIEW_APPLOOK_WIN_XP, nullptr},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2003, nullptr},
    {K::eCommand, ID_VIEW_APPLOOK_VS_2005, nullptr},
    {K::eCommand, ID_VIEW_APPLOOK_VS_2008, nullptr},
    {K::ePopup, 0, "Office 200&7"},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2007_BLUE, nullptr},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2007_BLACK, nullptr},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2007_SILVER, nullptr},
    {K::eCommand, ID_VIEW_APPLOOK_OFF_2007_AQUA, nullptr},
    {K::eEndPopup, 0, nullptr},
    {K::eEndPopup, 0, nullptr},
    {K::eCommand, ID_VIEW_FOLLOW, nullptr},
    {K::eCommand, ID_VIEW_FOLLOW_FILE, nullptr},
    {K::eCommand, ID_VIEW_GO_TO_TIME, nullptr},
    {K::eCommand, ID_VIEW_SHOW_FILE_POSITIONS, nullptr},
    {K::eCommand, ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED, nullptr},
    {K::eCommand, ID_VIEW_OVERVIEW_STRIP, nullptr},
    {K::ePopup, 0, "&Encoding"},
    {K::eCommand, ID_VIEW_ENCODING_AUTOMATIC, nullptr},
    {K::eCommand, ID_VIEW_ENCODING_BYTES, nullptr},
    {K::eEndPopup, 0, nullptr},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "Filter"},
    {K::eCommand, ID_FILTER_ADD_AND, nullptr},
    {K::eCommand, ID_FILTER_ADD_OR, nullptr},
    {K::eCommand, ID_FILTER_ADD_NOT, nullptr},
    {K::eCommand, ID_FILTER_WITHOUT_TRACING, nullptr},
    {K::eCommand, ID_FILTERS_ENABLED, nullptr},
    {K::eCommand, ID_FILTERS_CLEAR_ALL, nullptr},
    {K::eCommand, ID_FILTER_OVERVIEW, nullptr},
    {K::ePopup, 0, "Filter mode "},
    {K::eCommand, ID_FILTER_MODE_HIDE, nullptr},
    {K::eCommand, ID_FILTER_MODE_BLUR, nullptr},
    {K::eCommand, ID_FILTER_MODE_BLOCK, nullptr},
    {K::eEndPopup, 0, nullptr},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "Highlight"},
    {K::eCommand, ID_HIGHLIGHT_CLEAR_ALL, nullptr},
    {K::eCommand, ID_HIGHLIGHT_TEXT, nullptr},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "Tools"},
    {K::eCommand, ID_TOOLS_ASSOCIATE, nullptr},
    {K::eCommand, ID_TOOLS_TRACE_PATH_SETTINGS, nullptr},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "Test"},
    {K::eCommand, ID_TEST_COMMAND, nullptr},
    {K::eEndPopup, 0, nullptr},

    {K::ePopup, 0, "&Help"},
    {K::eCommand, ID_CHECK_FOR_UPDATES, nullptr},
    {K::eCommand, ID_APP_ABOUT, nullptr},
    {K::eEndPopup, 0, nullptr},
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

// Maps message-bar bitmap ids to Qt resource paths. MessageBarBitmap searches it through Lookup,
// so an id that is not listed gives nullptr, and with a duplicate id only the earlier entry is
// ever found.
const TCommandString kMessageBarBitmaps[] = {
    {230, ":/icons/bar230.png"},
    {313, ":/icons/bar313.png"},
    {314, ":/icons/bar314.png"},
};

// Every command once: its id and the id's name, its menu text, its keys in Qt's portable
// key-sequence text (the first is the one menus show), its toolbar image and its status-bar
// prompt with the tooltip ("prompt\ntooltip"). Texts are the program's own, kept as they are.
#define COMMAND(id) id, #id
// COMMAND fills both the id and name fields from one token, so COMMAND(ID_FIND_NEXT) becomes 32784
// and "ID_FIND_NEXT", and the name cannot drift from the enumerator. Record order is free because
// FindCommand scans the whole array, but with a duplicate id only the earlier record is found. A
// keys entry left out of the braces is null: {"F3"} gives keys[0] "F3" and keys[1] nullptr. A null
// prompt makes CommandString return nullptr for that command.
const TCommand kCommands[] = {
    {COMMAND(ID_FILE_OPEN), "&Open...\tCtrl+O", {"Ctrl+O"}, ":/icons/open.png",
     "Open an existing file\nOpen"},
    {COMMAND(ID_FILE_OPEN_REMOTE), "Open &Remote...", {}, nullptr,
     "Open a file on another machine over SSH\nOpen Remote"},
    {COMMAND(ID_FILE_SAVE_AS), "Save &As...", {}, ":/icons/saveas.png",
     "Save the file under a new name\nSave As"},
    {COMMAND(ID_FILE_PRINT_SETUP), "P&rint Setup...", {}, nullptr,
     "Change the printer and printing options\nPrint Setup"},
    {COMMAND(ID_FILE_PRINT), "&Print...\tCtrl+P", {}, ":/icons/print.png",
     "Print the file\nPrint"},
    {COMMAND(ID_FILE_PRINT_PREVIEW), "Print Pre&view", {}, nullptr,
     "Display full pages\nPrint Preview"},
    {COMMAND(ID_FILE_MRU_FILE1), nullptr, {}, nullptr,
     nullptr},
    {COMMAND(ID_APP_EXIT), "E&xit", {}, nullptr,
     "Quit the application\nExit"},
    {COMMAND(ID_FILE_DELETE), "&Delete", {}, ":/icons/delete.png",
     "Delete the file that is shown\nDelete"},
    {COMMAND(ID_NETWORK_TRACE), "Network Trace...", {}, nullptr,
     "Receive a network trace on a TCP port and show it\nNetwork Trace"},
    {COMMAND(ID_EDIT_UNDO), "&Undo", {"Alt+Backspace", "Ctrl+Z"}, nullptr,
     "Undo the last action\nUndo"},
    {COMMAND(ID_EDIT_COPY), "&Copy", {"Ctrl+C", "Ctrl+Ins"}, ":/icons/copy.png",
     "Copy the selection to the clipboard\nCopy"},
    {COMMAND(ID_EDIT_CUT), nullptr, {"Shift+Del", "Ctrl+X"}, nullptr,
     "Cut the selection and put it on the clipboard\nCut"},
    {COMMAND(ID_EDIT_FIND), nullptr, {}, ":/icons/find.png",
     "Find the specified text\nFind"},
    {COMMAND(ID_EDIT_PASTE), nullptr, {"Ctrl+V", "Shift+Ins"}, nullptr,
     "Insert the clipboard contents\nPaste"},
    {COMMAND(ID_FIND_COMBO), nullptr, {}, nullptr,
     "Find the specified text\nFind"},
    {COMMAND(ID_FIND_NEXT), "Find &Next", {"F3"}, ":/icons/findnext.png",
     "Find the next occurrence of the text\nFind Next"},
    {COMMAND(ID_FIND_PREVIOUS), "Find &Previous", {"Shift+F3"}, ":/icons/findprev.png",
     "Find the previous occurrence of the text\nFind Previous"},
    {COMMAND(ID_FIND_NEXT_ACROSS_FILES), "Find Next across files", {"Ctrl+F3"}, nullptr,
     "Find the next occurrence, continuing in the next trace file\nFind Next across files"},
    {COMMAND(ID_FIND_PREVIOUS_ACROSS_FILES), "Find Previous across files", {"Ctrl+Shift+F3"}, nullptr,
     "Find the previous occurrence, continuing in the previous trace file\nFind Previous across files"},
    {COMMAND(ID_FIND_REGEX), "&Regular expression", {"Alt+R"}, nullptr,
     "Search for the find box's text as a regular expression\nRegular expression (Alt+R)"},
    {COMMAND(ID_EDIT_TOGGLE_MARK), "Toggle &Mark", {"Ctrl+F2"}, nullptr,
     "Mark the selected lines, or clear their marks\nToggle Mark"},
    {COMMAND(ID_EDIT_NEXT_MARK), "Next Mar&k", {"F2"}, nullptr,
     "Go to the next marked line\nNext Mark"},
    {COMMAND(ID_EDIT_PREVIOUS_MARK), "Previous M&ark", {"Shift+F2"}, nullptr,
     "Go to the previous marked line\nPrevious Mark"},
    {COMMAND(ID_EDIT_MARKS), "Mark&s...", {}, nullptr,
     "List the marked lines and go to one\nMarks"},
    {COMMAND(ID_EDIT_COPY_MARKED_LINES), "Copy Marked &Lines", {}, nullptr,
     "Copy the marked lines to the clipboard\nCopy Marked Lines"},
    {COMMAND(ID_VIEW_TOOLBARS), nullptr, {}, nullptr,
     "Show or hide the toolbars\nToolbars"},
    {COMMAND(ID_VIEW_STATUS_BAR), "&Status Bar", {}, nullptr,
     "Show or hide the status bar\nToggle Status Bar"},
    {COMMAND(ID_VIEW_APPLOOK_WIN_2000), "Windows &2000", {}, nullptr,
     "Activate the Windows 2000 look\nWindows 2000"},
    {COMMAND(ID_VIEW_APPLOOK_OFF_XP), "Office &XP", {}, nullptr,
     "Activate the Office XP look\nOffice XP"},
    {COMMAND(ID_VIEW_APPLOOK_WIN_XP), "&Windows XP", {}, nullptr,
     "Activate the Windows XP look\nWindows XP"},
    {COMMAND(ID_VIEW_APPLOOK_OFF_2003), "Office 200&3", {}, nullptr,
     "Activate the Office 2003 look\nOffice 2003"},
    {COMMAND(ID_VIEW_APPLOOK_VS_2005), "Visual Studio 200&5", {}, nullptr,
     "Activate the Visual Studio 2005 look\nVisual Studio 2005"},
    {COMMAND(ID_VIEW_APPLOOK_VS_2008), "Visual Studio 200&8", {}, nullptr,
     "Activate the Visual Studio 2008 look\nVisual Studio 2008"},
    {COMMAND(ID_VIEW_APPLOOK_OFF_2007_BLUE), "&Blue Style", {}, nullptr,
     "Activate the Office 2007 look, blue style\nBlue Style"},
    {COMMAND(ID_VIEW_APPLOOK_OFF_2007_BLACK), "B&lack Style", {}, nullptr,
     "Activate the Office 2007 look, black style\nBlack Style"},
    {COMMAND(ID_VIEW_APPLOOK_OFF_2007_SILVER), "&Silver Style", {}, nullptr,
     "Activate the Office 2007 look, silver style\nSilver Style"},
    {COMMAND(ID_VIEW_APPLOOK_OFF_2007_AQUA), "&Aqua Style", {}, nullptr,
     "Activate the Office 2007 look, aqua style\nAqua Style"},
    {COMMAND(ID_VIEW_APPLOOK_WINDOWS_7), nullptr, {}, nullptr,
     nullptr},
    {COMMAND(ID_VIEW_FOLLOW), "Follow", {"End"}, ":/icons/follow.png",
     "Scroll to the bottom and follow changes\nFollow"},
    {COMMAND(ID_VIEW_FOLLOW_FILE), "Follow File", {}, ":/icons/followfile.png",
     "Keep showing a trace file after it was moved to the backup folder\nFollow File"},
    {COMMAND(ID_VIEW_SHOW_FILE_POSITIONS), "Show File Positions of Lines", {}, nullptr,
     "Show the file position of every line in the margin\nShow File Positions"},
    {COMMAND(ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED), "Keep search result centered", {}, nullptr,
     "Scroll search results to the middle of the window\nKeep search result centered"},
    {COMMAND(ID_VIEW_OVERVIEW_STRIP), "Overview Strip", {}, nullptr,
     "Show beside the scroll bar where the search text and the highlights occur in the whole file\nOverview Strip"},
    {COMMAND(ID_VIEW_ENCODING_AUTOMATIC), "Automatic (UTF-8, UTF-16 by its mark)", {}, nullptr,
     "Show the text as UTF-8 characters, or UTF-16 when the file starts with its mark\nAutomatic encoding"},
    {COMMAND(ID_VIEW_ENCODING_BYTES), "Bytes (printable ASCII, every other byte a dot)", {}, nullptr,
     "Show printable ASCII and every other byte as a dot\nBytes"},
    {COMMAND(ID_VIEW_GO_TO_TIME), "Go to Time...", {"Ctrl+G"}, ":/icons/gototime.png",
     "Show the first line at or after a time stamp\nGo to Time"},
    {COMMAND(ID_FILTER_ADD_AND), "Add Filter (AND)", {"Ctrl+Alt+A"}, ":/icons/filterand.png",
     "Show only lines that also contain the text\nAdd Filter (AND)"},
    {COMMAND(ID_FILTER_ADD_OR), "Add Filter (OR)", {"Ctrl+Alt+O"}, ":/icons/filteror.png",
     "Show lines that contain the text as well\nAdd Filter (OR)"},
    {COMMAND(ID_FILTER_ADD_NOT), "Add Filter (NOT)", {"Ctrl+Alt+N"}, ":/icons/filternot.png",
     "Hide lines that contain the text\nAdd Filter (NOT)"},
    {COMMAND(ID_FILTER_WITHOUT_TRACING), "Filter out lines without tracing", {}, nullptr,
     "Hide lines that hold only a trace time stamp\nFilter out lines without tracing"},
    {COMMAND(ID_FILTERS_ENABLED), "Filters Enabled", {}, ":/icons/filterson.png",
     "Switch the filters on or off\nFilters Enabled"},
    {COMMAND(ID_FILTERS_CLEAR_ALL), "Clear All Filters", {}, ":/icons/filtersclear.png",
     "Remove all filters\nClear All Filters"},
    {COMMAND(ID_FILTER_OVERVIEW), "Filter Overview", {}, ":/icons/filteroverview.png",
     "Show the list of filters\nFilter Overview"},
    {COMMAND(ID_FILTER_MODE_HIDE), "Hide", {}, ":/icons/hide.png",
     "Hide the lines that the filters reject\nHide"},
    {COMMAND(ID_FILTER_MODE_BLUR), "Blur", {}, ":/icons/blur.png",
     "Show the lines that the filters reject in grey\nBlur"},
    {COMMAND(ID_FILTER_MODE_BLOCK), "Block", {}, nullptr,
     "Block\nBlock"},
    {COMMAND(ID_HIGHLIGHT_CLEAR_ALL), "Clear All Highlighting", {}, nullptr,
     "Remove all highlighting\nClear All Highlighting"},
    {COMMAND(ID_HIGHLIGHT_TEXT), "Highlight Text", {"Ctrl+Alt+H"}, ":/icons/highlight.png",
     "Highlight the text in a colour of its own\nHighlight Text"},
    {COMMAND(ID_TOOLS_ASSOCIATE), "Associate file types (trc, log and act)", {}, nullptr,
     "Open .trc, .log and .act files with this viewer\nAssociate file types"},
    {COMMAND(ID_TOOLS_TRACE_PATH_SETTINGS), "Qel log/trace Path settings...", {}, nullptr,
     nullptr},
    {COMMAND(ID_TEST_COMMAND), "Test", {}, nullptr,
     nullptr},
    {COMMAND(ID_APP_ABOUT), "&About Ulka...", {}, nullptr,
     "Display program information, version number and copyright\nAbout"},
    {COMMAND(ID_CHECK_FOR_UPDATES), "Check for &updates", {}, ":/icons/update.png",
     "Check whether a newer version is available\nCheck for updates"},
    {COMMAND(ID_NEXT_PANE), nullptr, {"F6"}, nullptr,
     "Switch to the next window pane\nNext Pane"},
    {COMMAND(ID_PREV_PANE), nullptr, {"Shift+F6"}, nullptr,
     "Switch back to the previous window pane\nPrevious Pane"},
    {COMMAND(ID_TOOLBAR_CUSTOMIZE), nullptr, {}, nullptr,
     "Customize the toolbar\nCustomize"},
    {COMMAND(ID_MESSAGE_BAR_CANCEL), nullptr, {}, nullptr,
     nullptr},
};
#undef COMMAND

// Returns the text of the first entry whose id equals id, or nullptr when none matches, which
// includes an empty table. The pointer is the table's static string, valid for the program's whole
// run.
const char* Lookup(std::span<const TCommandString> table, unsigned id)
{
    // find_if stops at the first match, so the entry nearest the front decides when ids repeat.
    auto it = std::find_if(table.begin(), table.end(), [id](const TCommandString& s) { return s.id == id; });
    // Comparing with end() tells a miss apart from a found entry whose text could itself be null.
    return it == table.end() ? nullptr : it->text;
}

}  // namespace

// The span views the static array in declaration order and stays valid for the program's whole
// run.
std::span<const TCommand> Commands() { return kCommands; }

// Scans kCommands from the front on each call, so the cost grows with the table. The result points
// into the static array rather than to a copy. An id with no record gives nullptr; for example 0,
// the toolbar's separator value, matches no command.
const TCommand* FindCommand(unsigned id)
{
    auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const TCommand& c) { return c.id == id; });
    // &*it turns the iterator into a pointer to the array element itself.
    return it == std::end(kCommands) ? nullptr : &*it;
}

// A consumer must keep a stack of open submenus, pushing at ePopup and popping at eEndPopup,
// because depth is carried only by order. The popups are balanced, including the nested Toolbars,
// Application Look, Office 2007, Encoding and Filter mode submenus. The eRecentFiles entry carries
// ID_FILE_MRU_FILE1, the first of the recent-file ids.
std::span<const TMenuItem> MainMenu() { return kMainMenu; }
// Every non-zero id in this list has an image path in its kCommands record, so ToolbarImage finds
// a picture for each button. A 0 entry has no record and would give nullptr.
std::span<const unsigned> ToolbarButtons() { return kToolbar; }

// Reads the image field of the command's record, so a button's picture is changed in kCommands and
// not here. For example, ID_FILE_OPEN gives ":/icons/open.png", while ID_FILE_PRINT_SETUP, which
// has a record but no image, gives nullptr, just as an unknown id does.
const char* ToolbarImage(unsigned id)
{
    const TCommand* command = FindCommand(id);
    return command ? command->image : nullptr;
}

// Returns the record's prompt whole; the part before the newline is the status-bar prompt and the
// part after it is the tooltip, and splitting them is left to the caller. ID_FIND_NEXT yields
// "Find the next occurrence of the text", a newline, then "Find Next". ID_MESSAGE_BAR_CANCEL and
// unknown ids yield nullptr.
const char* CommandString(unsigned id)
{
    const TCommand* command = FindCommand(id);
    return command ? command->prompt : nullptr;
}

// These bitmap ids have no record in kCommands, so they are looked up in their own table. Any id
// other than the three listed gives nullptr.
const char* MessageBarBitmap(unsigned id) { return Lookup(kMessageBarBitmaps, id); }

}  // namespace Ulka::Resources
