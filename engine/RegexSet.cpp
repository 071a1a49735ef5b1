#include "RegexSet.h"

#include "SlotTextBytes.h"
#include "Utf8Sequence.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <hs/hs.h>
#include <pcre2.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace File {

namespace {

bool IsValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = ReadUtf8Sequence(p + i, bytes.size() - i, code);
        if (length <= 0)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

int OnScanMatch(unsigned int id, unsigned long long, unsigned long long, unsigned int, void* context)
{
    (*static_cast<std::vector<bool>*>(context))[id] = true;
    return 0;  // on: the other expressions may match further along
}

}  // namespace

CRegexSet::~CRegexSet()
{
    hs_free_database(database_);
    hs_free_database(lineDatabase_);
}

namespace {

struct TEndReport {
    CRegexSet::TOnEnd onEnd;
    void* context;
};

int OnBlockEnd(unsigned int id, unsigned long long, unsigned long long to, unsigned int, void* context)
{
    auto* report = static_cast<TEndReport*>(context);
    report->onEnd(report->context, id, static_cast<std::size_t>(to));
    return 0;
}

}  // namespace

namespace {

// Scans text with database on the calling thread's scratch, grown to fit every database the
// thread has scanned with; false when onMatch stopped the scan.
bool ScanOnThisThread(const hs_database* database, const unsigned char* text, std::size_t n, match_event_handler onMatch,
                      void* context)
{
    thread_local hs_scratch* scratch = nullptr;
    if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS)
        throw std::bad_alloc();
    const hs_error_t scanned =
        hs_scan(database, reinterpret_cast<const char*>(text), static_cast<unsigned>(n), 0, scratch, onMatch, context);
    if (scanned == HS_SCAN_TERMINATED)
        return false;
    if (scanned != HS_SUCCESS)
        throw std::runtime_error("Vectorscan failed to scan a block (error " + std::to_string(scanned) + ")");
    return true;
}

}  // namespace

bool CRegexSet::MayMatchIn(std::size_t index, const unsigned char* text, std::size_t n) const
{
    if (n == 0)
        return false;
    const auto stop = [](unsigned int, unsigned long long, unsigned long long, unsigned int, void*) { return 1; };
    return !ScanOnThisThread(patterns_[index]->Database(), text, n, stop, nullptr);
}

bool CRegexSet::ScanOwnEnds(std::size_t index, const unsigned char* text, std::size_t n, TOnOwnEnd onEnd,
                            void* context) const
{
    if (n == 0)
        return true;
    struct TOwnReport {
        TOnOwnEnd onEnd;
        void* context;
    } report{onEnd, context};
    const auto onMatch = [](unsigned int, unsigned long long, unsigned long long to, unsigned int, void* c) {
        auto* r = static_cast<TOwnReport*>(c);
        return r->onEnd(r->context, static_cast<std::size_t>(to)) ? 0 : 1;
    };
    return ScanOnThisThread(patterns_[index]->Database(), text, n, onMatch, &report);
}

void CRegexSet::ScanEnds(const unsigned char* text, std::size_t n, TOnEnd onEnd, void* context) const
{
    if (!database_ || n == 0)
        return;
    TEndReport report{onEnd, context};
    ScanOnThisThread(database_, text, n, OnBlockEnd, &report);
}

namespace {

// The scan text of block[i, n) sixteen bytes at a time, as BlockScanText makes it, while the bytes
// are ASCII (all bytes in a set of bytes); returns where it stopped: at a UTF-8 set's first
// chunk that holds a byte from 0x80 up, or before the last bytes that fill no chunk. Most blocks
// are nearly all ASCII, and the byte loop would cost more than the scan itself.
std::size_t AsciiScanText(const unsigned char* block, std::size_t i, std::size_t n, bool utf8, unsigned char* out)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x1F);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        if (utf8 && _mm_movemask_epi8(c) != 0)
            break;
        // Signed compares: bytes from 0x80 up are below 0x1F.
        __m128i kept = _mm_and_si128(_mm_cmpgt_epi8(c, space), _mm_cmplt_epi8(c, del));
        __m128i toLf = _mm_or_si128(_mm_cmpeq_epi8(c, lf), _mm_cmpeq_epi8(c, cr));
        if (utf8) {
            kept = _mm_or_si128(kept, _mm_cmpeq_epi8(c, tab));
            toLf = _mm_andnot_si128(kept, _mm_set1_epi8(-1));  // every other byte below 0x80
        }
        const __m128i unknown = _mm_andnot_si128(_mm_or_si128(kept, toLf), _mm_set1_epi8(static_cast<char>(kUnknownByte)));
        const __m128i text = _mm_or_si128(_mm_or_si128(_mm_and_si128(c, kept), _mm_and_si128(toLf, lf)), unknown);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), text);
    }
#else
    (void)block, (void)n, (void)utf8, (void)out;
#endif
    return i;
}

}  // namespace

void BlockScanText(const unsigned char* block, std::size_t n, ETextEncoding encoding, std::vector<unsigned char>& out)
{
    out.resize(n);
    const bool utf8 = encoding == ETextEncoding::eUtf8;
    for (std::size_t i = 0; i < n;) {
        i = AsciiScanText(block, i, n, utf8, out.data());
        // Byte by byte over at least the chunk the fast loop stopped at.
        for (const std::size_t until = std::min(n, i + 16); i < until;) {
            const unsigned char c = block[i];
            if (c == '\r' || c == '\n') {
                out[i++] = '\n';
            } else if (c >= 0x20 && c < 0x7F) {
                out[i++] = c;
            } else if (!utf8) {
                out[i++] = kUnknownByte;
            } else if (c == '\t') {
                out[i++] = c;
            } else if (c < 0x80) {
                out[i++] = '\n';  // a control byte, shown as a dot
            } else {
                char32_t code = 0;
                const int length = ReadUtf8Sequence(block + i, n - i, code);
                if (length <= 0) {
                    out[i++] = '\n';  // invalid, or cut by the block's end (whose line is not judged)
                } else {
                    for (int k = 0; k < length; ++k, ++i)
                        out[i] = block[i];
                }
            }
        }
    }
}

TRegexSetCompileResult CRegexSet::Compile(std::vector<std::shared_ptr<const CRegexPattern>> patterns,
                                          ETextEncoding encoding)
{
    TRegexSetCompileResult result;
    std::shared_ptr<CRegexSet> set(new CRegexSet(std::move(patterns), encoding));
    if (set->patterns_.empty()) {
        result.set = std::move(set);
        return result;
    }
    // One database reports every end, for the block scans; a second reports each expression
    // once, for lines: an expression such as \w+ ends at nearly every byte of a line, and a
    // report for each would cost a line (or a screen of marks) far more than its scan.
    std::vector<const char*> expressions;
    std::vector<unsigned> flags;
    std::vector<unsigned> ids;
    for (std::size_t i = 0; i < set->patterns_.size(); ++i) {
        expressions.push_back(set->patterns_[i]->ScanExpression().c_str());
        flags.push_back(set->patterns_[i]->ScanFlags());
        ids.push_back(static_cast<unsigned>(i));
    }
    hs_compile_error_t* error = nullptr;
    if (hs_compile_multi(expressions.data(), flags.data(), ids.data(), static_cast<unsigned>(expressions.size()),
                         HS_MODE_BLOCK, nullptr, &set->database_, &error) != HS_SUCCESS) {
        const std::string message = error && error->message ? error->message : "unknown error";
        hs_free_compile_error(error);
        result.reason = L"The regular expressions cannot be searched together: " +
                        std::wstring(message.begin(), message.end());
        if (result.reason.back() != L'.')
            result.reason += L'.';
        return result;
    }
    for (unsigned& flag : flags)
        flag |= HS_FLAG_SINGLEMATCH;
    if (hs_compile_multi(expressions.data(), flags.data(), ids.data(), static_cast<unsigned>(expressions.size()),
                         HS_MODE_BLOCK, nullptr, &set->lineDatabase_, &error) != HS_SUCCESS) {
        hs_free_compile_error(error);
        set->lineDatabase_ = nullptr;  // lines are then scanned with the first database
    }
    result.set = std::move(set);
    return result;
}

CRegexSetMatcher::CRegexSetMatcher(std::shared_ptr<const CRegexSet> set) : set_(std::move(set))
{
    if (set_->LineDatabase() && hs_alloc_scratch(set_->LineDatabase(), &scratch_) != HS_SUCCESS)
        throw std::bad_alloc();
    matchData_ = pcre2_match_data_create(1, nullptr);
    if (!matchData_) {
        hs_free_scratch(scratch_);
        throw std::bad_alloc();
    }
}

CRegexSetMatcher::~CRegexSetMatcher()
{
    hs_free_scratch(scratch_);
    pcre2_match_data_free(matchData_);
}

bool CRegexSetMatcher::Pcre2Matches(const CRegexPattern& pattern, std::string_view line, bool valid)
{
    const pcre2_code* code = valid ? pattern.Code() : pattern.CodeForInvalidUtf8();
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0, matchData_,
                               nullptr);
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(rc, message, sizeof message);
    throw std::runtime_error(reinterpret_cast<const char*>(message));
}

bool CRegexSetMatcher::NameCandidates(std::string_view line, std::vector<bool>& named)
{
    const CRegexSet& set = *set_;
    const bool valid = set.Encoding() != ETextEncoding::eUtf8 || IsValidUtf8(line);
    named.assign(set.Size(), !valid);
    if (!valid || set.Size() == 0)
        return valid;
    const char* data = line.data() ? line.data() : "";
    const hs_error_t scanned =
        hs_scan(set.LineDatabase(), data, static_cast<unsigned>(line.size()), 0, scratch_, OnScanMatch, &named);
    if (scanned != HS_SUCCESS)
        throw std::runtime_error("Vectorscan failed to scan a line (error " + std::to_string(scanned) + ")");
    return true;
}

void CRegexSetMatcher::Match(std::string_view line, std::vector<bool>& matches)
{
    const CRegexSet& set = *set_;
    matches.assign(set.Size(), false);
    if (set.Size() == 0)
        return;
    const bool valid = NameCandidates(line, named_);
    for (std::size_t i = 0; i < set.Size(); ++i)
        matches[i] = named_[i] && Pcre2Matches(set.Pattern(i), line, valid);
}

}  // namespace File
