#pragma once
// The matches of a set's regular expressions (RegexSet.h) in a window of one line held as slot
// text (LineText.h), for marking them on the screen: one scan of the window for all expressions
// names those that may match, and PCRE2 lists the matches of each one named, left to right,
// each search going on where the last match ended, as the find box walks from match to match.
// Only a window is read, so that a line of any length costs what its visible part costs:
// kLookAround slots on either side of it are read too, so that \b, ^ and $ judge the window's
// edges by the characters beyond them, and a match that starts in the window ends where it
// would in the whole line as long as it ends within them. The slots are rebuilt as the bytes
// they stand for (SlotTextBytes.h), so a dot that stands for an invalid byte is never matched as
// a "·"; a trailing kLineGoesOnMark is the cut line's mark, not text. UTF-16 sets are never
// compiled (RegexPattern.h). Serves one thread at a time.

#include "RegexSet.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pcre2_real_match_data_8;

namespace File {

struct TRegexMark {
    std::size_t index = 0;  // the expression's index in the set
    std::size_t from = 0;   // slots [from, to) of the line's text
    std::size_t to = 0;

    bool operator==(const TRegexMark&) const = default;
};

class CRegexLineMatcher {
public:
    static constexpr std::size_t kLookAround = 1024;

    // Throws std::bad_alloc when the scratch or the match data cannot be had.
    explicit CRegexLineMatcher(std::shared_ptr<const CRegexSet> set);
    ~CRegexLineMatcher();
    CRegexLineMatcher(const CRegexLineMatcher&) = delete;
    CRegexLineMatcher& operator=(const CRegexLineMatcher&) = delete;

    const CRegexSet& Set() const { return matcher_.Set(); }

    // matches: cleared, then the matches of every expression that start in slots [from, to) of
    // slots (the whole line's text), in the set's order and, within one expression, left to
    // right; a match's end may lie up to kLookAround slots past to. An expression an engine
    // gives up on (PCRE2's match limit on a pathological line) keeps the matches found before,
    // and TakeFailure tells why; the other expressions go on. Throws std::runtime_error only
    // when Vectorscan fails, std::bad_alloc without memory.
    void Matches(std::wstring_view slots, std::size_t from, std::size_t to, std::vector<TRegexMark>& matches);
    // The engine's words for the first expression it gave up on since the last call, or empty.
    std::wstring TakeFailure() { return std::exchange(failure_, std::wstring()); }

private:
    CRegexSetMatcher matcher_;
    pcre2_real_match_data_8* matchData_ = nullptr;
    // Kept between calls to spare allocations a line.
    std::vector<bool> named_;
    std::string bytes_;
    std::vector<std::size_t> slotOfByte_;
    std::wstring failure_;
};

}  // namespace File
