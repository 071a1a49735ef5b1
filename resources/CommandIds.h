#pragma once
// The numbers of the window commands that menus, toolbar buttons and keys send. They are routed
// to the view first, then to the frame and the application. Shared by the Qt shell and the
// Qt-free view logic, so this header holds nothing but numbers.

namespace Ulka::Commands {

enum : unsigned {
    // File
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,  // the 16 recent files are 57616..57631
    ID_FILE_MRU_LAST = 57631,
    ID_APP_EXIT = 57665,
    ID_FILE_DELETE = 32778,
    ID_FILE_OPEN_REMOTE = 32896,
    ID_NETWORK_TRACE = 32839,
    // Edit
    ID_EDIT_UNDO = 57643,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,  // the toolbar's place of the find box
    ID_EDIT_PASTE = 57637,
    ID_FIND_COMBO = 32776,
    ID_FIND_NEXT = 32784,
    ID_FIND_PREVIOUS = 32786,
    ID_FIND_NEXT_ACROSS_FILES = 32852,
    ID_FIND_PREVIOUS_ACROSS_FILES = 32854,
    ID_FIND_REGEX = 32880,  // the find box's "Regular expression" switch
    ID_EDIT_TOGGLE_MARK = 32891,
    ID_EDIT_NEXT_MARK = 32892,
    ID_EDIT_PREVIOUS_MARK = 32893,
    ID_EDIT_MARKS = 32894,
    ID_EDIT_COPY_MARKED_LINES = 32895,
    // View
    ID_VIEW_TOOLBARS = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_APPLOOK_WIN_2000 = 205,
    ID_VIEW_APPLOOK_OFF_XP = 206,
    ID_VIEW_APPLOOK_WIN_XP = 207,
    ID_VIEW_APPLOOK_OFF_2003 = 208,
    ID_VIEW_APPLOOK_VS_2005 = 209,
    ID_VIEW_APPLOOK_VS_2008 = 210,
    ID_VIEW_APPLOOK_OFF_2007_BLUE = 215,
    ID_VIEW_APPLOOK_OFF_2007_BLACK = 216,
    ID_VIEW_APPLOOK_OFF_2007_SILVER = 217,
    ID_VIEW_APPLOOK_OFF_2007_AQUA = 218,
    ID_VIEW_APPLOOK_WINDOWS_7 = 219,
    ID_VIEW_APPLOOK_FIRST = 205,
    ID_VIEW_APPLOOK_LAST = 219,
    ID_VIEW_FOLLOW = 32803,
    ID_VIEW_FOLLOW_FILE = 32851,
    ID_VIEW_SHOW_FILE_POSITIONS = 32846,
    ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED = 32849,
    ID_VIEW_GO_TO_TIME = 32860,
    ID_VIEW_ENCODING_AUTOMATIC = 32870,
    ID_VIEW_ENCODING_BYTES = 32871,
    ID_VIEW_OVERVIEW_STRIP = 32890,
    // Filter
    ID_FILTER_ADD_AND = 32820,
    ID_FILTER_ADD_OR = 32821,
    ID_FILTER_ADD_NOT = 32822,
    ID_FILTER_WITHOUT_TRACING = 32848,
    ID_FILTERS_ENABLED = 32816,
    ID_FILTERS_CLEAR_ALL = 32790,
    ID_FILTER_OVERVIEW = 32850,
    ID_FILTER_MODE_HIDE = 32831,
    ID_FILTER_MODE_BLUR = 32832,
    ID_FILTER_MODE_BLOCK = 32833,
    // Highlight
    ID_HIGHLIGHT_CLEAR_ALL = 32794,
    ID_HIGHLIGHT_TEXT = 32795,
    // Tools and Help
    ID_TOOLS_ASSOCIATE = 32777,
    ID_TOOLS_TRACE_PATH_SETTINGS = 32835,  // in the menu resource; removed when the frame is made
    ID_TEST_COMMAND = 32836,               // the removed "Test" popup's only entry
    ID_APP_ABOUT = 57664,
    ID_CHECK_FOR_UPDATES = 32834,
    // Frame and message bar
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_TOOLBAR_CUSTOMIZE = 126,
    ID_MESSAGE_BAR_CANCEL = 220,
};

}  // namespace Ulka::Commands
