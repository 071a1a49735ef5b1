#pragma once
// The message-bar sentence for an engine task that ended short of its work: a file that could
// not be opened or read, one that changed under the task, memory or a thread that could not be
// had, a failure. A task that did all its work (eEndReached) has nothing to say here; its client
// says what it found.

#include "MessageBar.h"
#include "TaskEnd.h"

#include <optional>
#include <string>

// The message for end, naming path; nothing for eEndReached.
std::optional<TMessage> EndMessage(const File::TEnd& end, const std::wstring& path);
