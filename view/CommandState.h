#pragma once
// Whether a command can be chosen now, and whether its menu item carries a check mark.

struct TCommandState {
    bool enabled = true;
    bool checked = false;
};
