#pragma once
// The main window's commands as plain tables: one record per command (its text, keys, image and
// prompt), and the menu's and toolbar's layout of command ids, from which the Qt shell builds its
// menus, shortcuts and toolbar. Texts are UTF-8 and exactly as the user sees them ('&' marks the
// mnemonic, a tab separates the shown key). No Qt here.

#include "CommandIds.h"

#include <array>
#include <cstddef>
#include <span>

namespace Ulka::Resources {

// A text or resource path by number.
struct TCommandString {
    unsigned id;
    const char* text;
};

// One command, described once.
struct TCommand {
    unsigned id;
    const char* name;                 // the id's name in CommandIds.h
    const char* menuText;             // nullptr: in no menu
    std::array<const char*, 2> keys;  // Qt's portable key-sequence text ("Ctrl+Shift+F3"); unused are null
    const char* image;                // resource path of its 16x16 toolbar image, or nullptr
    const char* prompt;               // "prompt\ntooltip", or nullptr
};

enum class EMenuItem {
    ePopup,        // opens a submenu with `text`; closed by the next eEndPopup
    eEndPopup,
    eSeparator,
    eCommand,      // `id` with its command's menu text
    eRecentFiles,  // the "Recent File" submenu of the recent files, disabled while it is empty
    ePaneList,     // the list of toolbars and panes (command 59392)
};

struct TMenuItem {
    EMenuItem kind;
    unsigned id;
    const char* text;
};

std::span<const TCommand> Commands();
// The record of id, or nullptr.
const TCommand* FindCommand(unsigned id);
// The menu bar's layout; an eCommand's text is its command's menuText.
std::span<const TMenuItem> MainMenu();
// Toolbar buttons in order; 0 stands for a separator. ID_EDIT_FIND marks the find box's place.
std::span<const unsigned> ToolbarButtons();
// Resource path of a toolbar command's 16x16 image (":/icons/open.png"), or nullptr.
const char* ToolbarImage(unsigned id);
// The command's "prompt\ntooltip" string, or nullptr.
const char* CommandString(unsigned id);
// Resource path of a message-bar bitmap (230, 313, 314), or nullptr.
const char* MessageBarBitmap(unsigned id);

inline constexpr const char* kApplicationName = "Ulka";           // string 57344
inline constexpr const char* kRegistryKey = "Qelcorp";
inline constexpr const char* kDisplayName = "Ulka Viewer";
inline constexpr const char* kToolbarTitle = "Standard";          // string 124
inline constexpr const char* kToolbarCustomize = "Customize...";  // string 125
inline constexpr const char* kEditContextMenu = "Edit";           // string 306
inline constexpr const char* kAboutCaption = "About Ulka Viewer";
inline constexpr const char* kAboutVersion = "Version %s";
inline constexpr const char* kProgramIcon = ":/icons/ulka.png";   // icon 128
inline constexpr std::size_t kRecentFileCount = 16;

}  // namespace Ulka::Resources
