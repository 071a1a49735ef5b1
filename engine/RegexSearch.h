#pragma once
// One search's use of a compiled regular expression (RegexPattern.h) on regions of whole lines:
// the first or the last match whose start lies in a given range. A line is a longest run of
// bytes without CR or LF, so a match never holds a line end, whichever of CR CR LF, CR LF, CR or
// LF it is. Vectorscan scans the region for the lines worth a look; PCRE2 then matches each such
// line alone, on the file's own bytes, and gives the match. Vectorscan may name extra lines, never
// miss one: its multiline anchors know only LF, so for an expression with anchors it scans a copy
// in which every CR is an LF (made only when the region holds a CR; without anchors a CR decides
// nothing); in UTF-8, whose mode in Vectorscan needs valid UTF-8, it scans the runs between the
// invalid bytes one by one, which loses nothing since no PCRE2 match holds an invalid byte.
// When every match starts with a plain text (RegexPattern.h), the plain search's kernels look for
// it instead of Vectorscan, and PCRE2 decides the lines that hold it.
// Holds the Vectorscan scratch, the PCRE2 match data and the copy, allocated once per search;
// one thread at a time.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct hs_scratch;
struct pcre2_real_match_data_8;

namespace File {

class CFindPattern;
class CRegexPattern;

struct TRegexMatch {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t start = npos;  // in the region
    std::size_t length = 0;

    bool Found() const { return start != npos; }
};

class CRegexSearch {
public:
    // Throws std::bad_alloc when the scratch or the match data cannot be had.
    explicit CRegexSearch(std::shared_ptr<const CRegexPattern> pattern);
    ~CRegexSearch();
    CRegexSearch(const CRegexSearch&) = delete;
    CRegexSearch& operator=(const CRegexSearch&) = delete;

    // region[0, n), readable for CFindPattern::kPadding bytes past n, begins at a line's start and ends at a line's end (or where a line too long
    // to be read whole was cut). First: the match PCRE2 finds searching from `from` (the leftmost
    // that starts at or after it), if it starts before `to`. Last: of each line's successive
    // matches (each searched from the end of the one before, from the line's start, as a list of
    // all matches gives them), the last that starts in [from, to). Throws std::runtime_error when
    // an engine fails (PCRE2's match limit on a pathological line, for one), with its words.
    TRegexMatch First(const unsigned char* region, std::size_t n, std::size_t from, std::size_t to);
    TRegexMatch Last(const unsigned char* region, std::size_t n, std::size_t from, std::size_t to);
    // Whether a match may start in block[0, n) (readable for CFindPattern::kPadding bytes past
    // n), judged from the block alone: false only when the expression has a plain start and it
    // neither occurs in the block nor can begin in its last bytes and go on past its end. Spares
    // the search the lines around a block that cannot hold a match's start.
    bool MayStartIn(const unsigned char* block, std::size_t n) const;

private:
    struct TLine {
        std::size_t start;
        std::size_t end;
    };
    // What Vectorscan scans: region itself, or for an anchored expression where the region holds a
    // CR, a copy in scan_ with every CR as LF. Notes the invalid UTF-8 bytes in invalid_.
    const unsigned char* PrepareScan(const unsigned char* region, std::size_t n);
    // Notes the invalid bytes of the sequences that start in [from, until); returns where the
    // judging stopped (past until when a sequence reaches beyond it).
    std::size_t NoteInvalidBytes(const unsigned char* region, std::size_t n, std::size_t from, std::size_t until);
    // Calls onCandidate(a byte of a line worth asking PCRE2 about), line by line in ascending order
    // for the plain text, in Vectorscan's order otherwise, until it returns false.
    template <class TOnCandidate>
    void Candidates(const unsigned char* region, std::size_t n, TOnCandidate&& onCandidate);
    // Whether the line is valid UTF-8 (always in bytes), which lets PCRE2 use its JIT.
    bool LineValid(const unsigned char* region, TLine line) const;
    // PCRE2's first match in the line starting at or after `from` (region offsets).
    TRegexMatch MatchInLine(const unsigned char* region, TLine line, std::size_t from);

    std::shared_ptr<const CRegexPattern> pattern_;
    const bool utf8_;
    hs_scratch* scratch_ = nullptr;
    pcre2_real_match_data_8* matchData_ = nullptr;
    std::vector<unsigned char> scan_;
    std::vector<TLine> lines_;  // Last's candidate lines, in the order found
    std::unique_ptr<CFindPattern> literal_;  // the required start, when there is one
    bool invalidKnown_ = false;  // invalid_ holds every invalid byte of the region (after a scan)
    std::vector<std::size_t> invalid_;  // UTF-8: the region's invalid bytes, ascending, left out of the scan
};

}  // namespace File
