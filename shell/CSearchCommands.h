#pragma once
// The search and highlight commands of the view for the frame's command routing: Find Next and
// Previous (also across files), the find box's Enter, the message bar's Cancel, Highlight Text
// and Clear All Highlighting, each with its enable rule. Owned by the frame (a child object).

#include "CommandTarget.h"

#include <QObject>

class CUlkaView;

namespace Ulka::Shell {

class CSearchCommands : public QObject, public ICommandTarget {
public:
    CSearchCommands(CUlkaView& view, QObject* parent);

    bool QueryCommand(unsigned id, TCommandState& state) override;
    bool ExecuteCommand(unsigned id) override;

private:
    CUlkaView& view_;
};

}  // namespace Ulka::Shell
