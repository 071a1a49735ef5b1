#pragma once
// The one table of handlers behind the window commands (the ids of resources/CommandIds.h): each
// command's enable rule, check rule and action, registered once by the part that owns it (the
// view's logic, the frame, the application). Menus, keys, toolbar, find box and message bar all
// ask and carry out a command here. A second handler for an id is refused. The router takes no
// lock: a handler that reads shared state takes the framework lock itself. GUI thread only.

#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <vector>

struct TCommandState {
    bool enabled = true;
    bool checked = false;
};

struct TCommandHandler {
    unsigned id = 0;
    std::function<bool()> enabled;  // empty: always enabled
    std::function<bool()> checked;  // empty: never checked
    std::function<void()> execute;  // required; AddWithoutAction stands for a command that has none
};

class CCommandRouter {
public:
    // Throws std::invalid_argument for an id that has a handler already, or a handler without
    // an action.
    void Add(TCommandHandler handler);
    void Add(std::initializer_list<TCommandHandler> handlers);
    // Commands that are listed in menus, keys or toolbar but do nothing yet: always disabled.
    void AddWithoutAction(std::initializer_list<unsigned> ids);

    bool Handles(unsigned id) const { return m_Handlers.count(id) > 0; }
    // The ids that have a handler, in no particular order.
    std::vector<unsigned> Ids() const;
    // True when id has a handler; then state holds its enabled and checked rules' answers.
    bool Query(unsigned id, TCommandState& state) const;
    // The state by the rules; disabled and unchecked without a handler.
    TCommandState State(unsigned id) const;
    // Runs the action of an enabled command; false when it has no handler or is disabled.
    bool Execute(unsigned id);

private:
    std::unordered_map<unsigned, TCommandHandler> m_Handlers;
};
