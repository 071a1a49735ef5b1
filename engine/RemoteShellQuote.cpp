/*
 * Turns a word into one single-quoted shell word over its bytes, or nothing.
 */
#include "RemoteShellQuote.h"

#include "PathString.h"

namespace File {

std::optional<std::string> QuoteForRemoteShell(std::wstring_view word)
{
    const std::string bytes = Qel::Ng::PathToBytes(word);
    // The explicit length keeps the NUL in the set; the literal alone would end at it.
    if (bytes.find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos)
        return std::nullopt;
    std::string quoted = "'";
    for (const char c : bytes) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace File
