#pragma once
// What the viewer learns from logrotate's configuration, read only: the blocks that name logs by
// path patterns and the folder each block moves the rotated copies into ("olddir"). It follows
// "include" of a file or a folder (the folder's files in name order, leaving out hidden names and
// those logrotate leaves out by default: backups of package managers and editors), in the order
// logrotate reads them, so a global "olddir" reaches the blocks after it, in this file or in one
// it includes, and a block's own "olddir" or "noolddir" overrides it. Scripts (prerotate ...
// endscript) are passed over unread, so a brace or a word in them means nothing. Everything else
// is ignored. Reading is bounded (nesting, files and bytes), so a loop of includes or a huge file
// ends it; what could not be read is named in `problems`, and whatever was read stays usable.

#include <string>
#include <vector>

namespace File {

inline constexpr wchar_t kSystemLogrotateConfig[] = L"/etc/logrotate.conf";

struct TLogrotateBlock {
    // As written, quotes removed and every alternative of a brace ("/l/{a,b}.log") spelled out.
    std::vector<std::wstring> patterns;
    std::wstring oldDir;  // in effect for the block, as written; empty: none
};

struct TLogrotateConfig {
    std::vector<TLogrotateBlock> blocks;  // in the order logrotate reads them
    std::wstring globalOldDir;            // in effect at the end of the configuration; empty: none
    std::vector<std::wstring> problems;   // a file that could not be read, and why
};

TLogrotateConfig ReadLogrotateConfig(const std::wstring& path = kSystemLogrotateConfig);

// Whether a log's path matches a pattern as logrotate's glob would: '*', '?' and [...] within one
// path component, a leading dot only by a dot.
bool LogrotatePatternMatches(const std::wstring& pattern, const std::wstring& path);

}  // namespace File
