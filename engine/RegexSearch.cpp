#include "RegexSearch.h"

#include "AsciiCase.h"
#include "EndOfLineScan.h"
#include "FindPattern.h"
#include "RegexPattern.h"
#include "Utf8Sequence.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <hs/hs.h>
#include <pcre2.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <new>
#include <stdexcept>

namespace File {

namespace {

bool IsEndOfLineByte(unsigned char c)
{
    return c == '\r' || c == '\n';
}

bool IsContinuationByte(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Calls onEnd(offset of the last byte) for every place where Vectorscan sees a match end in
// scanned[0, n), in the order it reports them, until onEnd returns false. The invalid bytes (by
// offset, ascending) are left out: the runs between them are scanned one by one, so a run's
// start and end count as a line's for the anchors, which only adds candidates.
template <class TOnEnd>
void ScanEnds(const hs_database_t* database, hs_scratch_t* scratch, const unsigned char* scanned, std::size_t n,
              const std::vector<std::size_t>& invalid, TOnEnd&& onEnd)
{
    struct TContext {
        TOnEnd& onEnd;
        std::size_t base;
    };
    auto callback = [](unsigned, unsigned long long, unsigned long long to, unsigned, void* raw) -> int {
        auto* context = static_cast<TContext*>(raw);
        return context->onEnd(context->base + static_cast<std::size_t>(to) - 1) ? 0 : 1;
    };
    std::size_t from = 0;
    for (std::size_t k = 0; k <= invalid.size(); ++k) {
        const std::size_t until = k < invalid.size() ? invalid[k] : n;
        if (until > from) {
            TContext context{onEnd, from};
            const hs_error_t rc = hs_scan(database, reinterpret_cast<const char*>(scanned + from),
                                          static_cast<unsigned>(until - from), 0, scratch, callback, &context);
            if (rc == HS_SCAN_TERMINATED)
                return;
            if (rc == HS_NOMEM)
                throw std::bad_alloc();
            if (rc != HS_SUCCESS)
                throw std::runtime_error("Vectorscan failed to scan a block (error " + std::to_string(rc) + ")");
        }
        from = until + 1;
    }
}

}  // namespace

CRegexSearch::CRegexSearch(std::shared_ptr<const CRegexPattern> pattern)
    : pattern_(std::move(pattern)), utf8_(pattern_->Encoding() == ETextEncoding::eUtf8)
{
    if (hs_alloc_scratch(pattern_->Database(), &scratch_) != HS_SUCCESS)
        throw std::bad_alloc();
    matchData_ = pcre2_match_data_create_from_pattern(pattern_->Code(), nullptr);
    if (!matchData_) {
        hs_free_scratch(scratch_);
        throw std::bad_alloc();
    }
    if (!pattern_->RequiredStart().empty())
        literal_ = std::make_unique<CFindPattern>(pattern_->RequiredStart(), CFindPattern::EDirection::eForward,
                                                  pattern_->Encoding());
}

CRegexSearch::~CRegexSearch()
{
    pcre2_match_data_free(matchData_);
    hs_free_scratch(scratch_);
}

std::size_t CRegexSearch::NoteInvalidBytes(const unsigned char* region, std::size_t n, std::size_t from,
                                           std::size_t until)
{
    std::size_t i = from;
    while (i < until) {
        if (region[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = ReadUtf8Sequence(region + i, n - i, code);
        if (length > 0) {
            i += static_cast<std::size_t>(length);
        } else {
            invalid_.push_back(i++);  // a cut sequence at the region's end is invalid as well
        }
    }
    return i;
}

const unsigned char* CRegexSearch::PrepareScan(const unsigned char* region, std::size_t n)
{
    invalid_.clear();
    // First only a look: UTF-8 sequences are judged only where a chunk holds a byte with its
    // high bit set, from where the judging stopped (most lines are ASCII).
    const bool anchored = pattern_->Anchored();
    bool anyCr = false;
    std::size_t judged = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i none = _mm_setzero_si128();
    const __m128i lookForCr = anchored ? _mm_set1_epi8(-1) : none;
    const __m128i lookForHigh = utf8_ ? _mm_set1_epi8(static_cast<char>(0x80)) : none;
    // 64 bytes a step: one test for "nothing to note", the common case.
    for (; i + 64 <= n; i += 64) {
        const __m128i* at = reinterpret_cast<const __m128i*>(region + i);
        const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
        const __m128i c = _mm_loadu_si128(at + 2), d = _mm_loadu_si128(at + 3);
        const __m128i crs = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, cr), _mm_cmpeq_epi8(b, cr)),
                                         _mm_or_si128(_mm_cmpeq_epi8(c, cr), _mm_cmpeq_epi8(d, cr)));
        const __m128i highs = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        const __m128i noted = _mm_or_si128(_mm_and_si128(crs, lookForCr), _mm_and_si128(highs, lookForHigh));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(noted, none)) == 0xFFFF)
            continue;
        anyCr = anyCr || _mm_movemask_epi8(_mm_and_si128(crs, lookForCr)) != 0;
        if (_mm_movemask_epi8(_mm_and_si128(highs, lookForHigh)) != 0 && judged < i + 64)
            judged = NoteInvalidBytes(region, n, std::max(i, judged), i + 64);
    }
#endif
    for (std::size_t k = i; k < n; ++k)
        anyCr = anyCr || (anchored && region[k] == '\r');
    if (utf8_ && judged < n)
        NoteInvalidBytes(region, n, std::max(i, judged), n);
    if (!anyCr)
        return region;

    if (scan_.size() < n)
        scan_.resize(n);
    unsigned char* out = scan_.data();
    i = 0;
#if defined(__SSE2__)
    const __m128i toLf = _mm_set1_epi8('\r' ^ '\n');  // CR xor 7 is LF
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(region + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, cr), toLf)));
    }
#endif
    for (; i < n; ++i)
        out[i] = region[i] == '\r' ? '\n' : region[i];
    return out;
}

TRegexMatch CRegexSearch::MatchInLine(const unsigned char* region, TLine line, std::size_t from)
{
    std::size_t offset = std::max(from, line.start) - line.start;
    const std::size_t length = line.end - line.start;
    const unsigned char* subject = region + line.start;
    // A match starts at a character; PCRE2 is not asked to start inside one.
    if (utf8_)
        while (offset < length && IsContinuationByte(subject[offset]))
            ++offset;
    if (offset >= length)
        return {};
    // The JIT for valid lines, told not to check them again; the interpreter where invalid bytes lie.
    const bool valid = LineValid(region, line);
    const pcre2_code* code = valid ? pattern_->Code() : pattern_->CodeForInvalidUtf8();
    const uint32_t options = PCRE2_NOTEMPTY | (utf8_ && valid ? PCRE2_NO_UTF_CHECK : 0);
    const int rc = pcre2_match(code, subject, length, offset, options, matchData_, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return {};
    if (rc < 0) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(rc, message, sizeof message);
        throw std::runtime_error(std::string("The regular expression could not be matched on a line: ") +
                                 reinterpret_cast<const char*>(message));
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData_);
    return {line.start + ovector[0], ovector[1] - ovector[0]};
}

bool CRegexSearch::LineValid(const unsigned char* region, TLine line) const
{
    if (!utf8_)
        return true;
    if (invalidKnown_) {
        const auto invalid = std::lower_bound(invalid_.begin(), invalid_.end(), line.start);
        return invalid == invalid_.end() || *invalid >= line.end;
    }
    for (std::size_t i = line.start; i < line.end;) {
        if (region[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = ReadUtf8Sequence(region + i, line.end - i, code);
        if (length <= 0)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

template <class TOnCandidate>
void CRegexSearch::Candidates(const unsigned char* region, std::size_t n, TOnCandidate&& onCandidate)
{
    if (!literal_) {
        const unsigned char* scanned = PrepareScan(region, n);
        invalidKnown_ = true;
        ScanEnds(pattern_->Database(), scratch_, scanned, n, invalid_, onCandidate);
        return;
    }
    invalidKnown_ = false;
    for (std::size_t from = 0; from < n;) {
        const std::size_t at = literal_->Search(region + from, n - from);
        if (at == CFindPattern::npos)
            return;
        const std::size_t start = from + at;
        if (!onCandidate(start))
            return;
        // The rest of that line has been decided with it.
        from = start + FindEndOfLineByte(region + start, n - start) + 1;
    }
}

bool CRegexSearch::MayStartIn(const unsigned char* block, std::size_t n) const
{
    if (!literal_)
        return true;
    if (literal_->Search(block, n) != CFindPattern::npos)
        return true;
    // The plain start may begin in the block's last bytes and end past it. The bytes are
    // compared as the search folds them only for printable ASCII; any other byte may stand for a
    // letter of the text (a byte read as a space, a character that folds to an ASCII letter), so
    // it is taken to be one.
    const std::wstring& start = pattern_->RequiredStart();
    const std::size_t longest = std::min(n, start.size() - 1);
    for (std::size_t k = 1; k <= longest; ++k) {
        bool same = true;
        for (std::size_t i = 0; same && i < k; ++i) {
            const unsigned char c = block[n - k + i];
            same = c < 0x20 || c >= 0x7F || FoldAscii(wchar_t(c)) == FoldAscii(start[i]);
        }
        if (same)
            return true;
    }
    return false;
}

TRegexMatch CRegexSearch::First(const unsigned char* region, std::size_t n, std::size_t from, std::size_t to)
{
    TRegexMatch best;
    // Lines at or after `bound` cannot hold a better match: one of them has been decided, or
    // holds no match that starts before `to`. Vectorscan reports ends in ascending order, which
    // makes the first confirmed line the answer, but the search does not rely on it.
    std::size_t bound = n;
    TLine checked{0, 0};  // the last line PCRE2 looked at
    Candidates(region, n, [&](std::size_t last) {
        if (last >= bound)
            return true;
        if (IsEndOfLineByte(region[last]) || (last >= checked.start && last < checked.end))
            return true;
        const std::size_t before = FindLastEndOfLineByte(region, last);
        const TLine line{before == last ? 0 : before + 1, last + FindEndOfLineByte(region + last, n - last)};
        checked = line;
        if (line.end <= from || line.start >= to)
            return true;
        const TRegexMatch match = MatchInLine(region, line, from);
        if (!match.Found())
            return true;
        bound = line.start;
        if (match.start < to)
            best = match;
        return false;
    });
    return best;
}

TRegexMatch CRegexSearch::Last(const unsigned char* region, std::size_t n, std::size_t from, std::size_t to)
{
    lines_.clear();
    TLine current{0, 0};
    Candidates(region, n, [&](std::size_t last) {
        if (IsEndOfLineByte(region[last]) || (last >= current.start && last < current.end))
            return true;
        const std::size_t before = FindLastEndOfLineByte(region, last);
        current = {before == last ? 0 : before + 1, last + FindEndOfLineByte(region + last, n - last)};
        if (current.end > from && current.start < to)
            lines_.push_back(current);
        return true;
    });
    // The later a line starts, the later its matches; Vectorscan's order is not relied on.
    std::sort(lines_.begin(), lines_.end(), [](const TLine& a, const TLine& b) { return a.start < b.start; });
    lines_.erase(std::unique(lines_.begin(), lines_.end(),
                             [](const TLine& a, const TLine& b) { return a.start == b.start; }),
                 lines_.end());
    for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
        // The line's successive matches, each searched from where the one before it ended, as a
        // list of all of them would give; linear in the line's length, where trying every start
        // would not be on a long line.
        TRegexMatch best;
        for (std::size_t at = line->start; at < line->end;) {
            const TRegexMatch match = MatchInLine(region, *line, at);
            if (!match.Found() || match.start >= to)
                break;
            if (match.start >= from)
                best = match;
            at = match.start + match.length;
        }
        if (best.Found())
            return best;
    }
    return {};
}

}  // namespace File
