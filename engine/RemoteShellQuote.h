#pragma once
// The one rule by which a word (a path, a search text) is put on a command line that the login
// shell of another machine reads: the word's bytes in single quotes, each single quote in it
// written as '\'' (end the quotes, an escaped quote, quote again). That reads back as the same
// bytes in sh, bash, dash, zsh and ksh. A word with a NUL byte or a line end cannot be quoted so
// that every shell reads it back (csh ends a command there), and gets no quoting at all.

#include <optional>
#include <string>
#include <string_view>

namespace File {

// The word's UTF-8 bytes (a name's undecodable bytes as they were) quoted; nothing when the rule
// cannot quote it.
std::optional<std::string> QuoteForRemoteShell(std::wstring_view word);

}  // namespace File
