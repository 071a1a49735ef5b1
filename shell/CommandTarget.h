#pragma once
// How a command reaches its handler: the frame offers every command to its targets in order
// (the view first, whose widget asks the view's command router, then the frame, then the
// application). A command that no target handles is
// shown disabled; one whose handler has no update rule is enabled.

#include "ViewCommands.h"

namespace Ulka::Shell {

using ::TCommandState;

class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    // True when this target handles id; then state holds the command's update rule.
    virtual bool QueryCommand(unsigned id, TCommandState& state) = 0;
    // True when this target handled id.
    virtual bool ExecuteCommand(unsigned id) = 0;
};

}  // namespace Ulka::Shell
