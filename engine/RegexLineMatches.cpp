#include "RegexLineMatches.h"

#include "LineFile.h"
#include "SlotTextBytes.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace File {

namespace {

// The slot of the character that slot i belongs to.
std::size_t CharacterStart(std::wstring_view text, std::size_t i)
{
    while (i > 0 && i < text.size() && IsFollowingByte(text[i]))
        --i;
    return i;
}

// The slot after the character that begins before slot i, or i when a character begins there.
std::size_t CharacterEnd(std::wstring_view text, std::size_t i)
{
    while (i < text.size() && IsFollowingByte(text[i]))
        ++i;
    return i;
}

}  // namespace

CRegexLineMatcher::CRegexLineMatcher(std::shared_ptr<const CRegexSet> set) : matcher_(std::move(set))
{
    matchData_ = pcre2_match_data_create(1, nullptr);
    if (!matchData_)
        throw std::bad_alloc();
}

CRegexLineMatcher::~CRegexLineMatcher()
{
    pcre2_match_data_free(matchData_);
}

void CRegexLineMatcher::Matches(std::wstring_view slots, std::size_t from, std::size_t to,
                                std::vector<TRegexMark>& matches)
{
    matches.clear();
    const CRegexSet& set = matcher_.Set();
    std::wstring_view text = slots;
    const bool cut = !text.empty() && text.back() == kLineGoesOnMark;
    if (cut)
        text.remove_suffix(1);
    to = std::min(to, text.size());
    if (set.Size() == 0 || IsUtf16(set.Encoding()) || from >= to)
        return;

    // The search starts kLookAround before the window; the subject one character earlier still,
    // so that \b there sees what precedes it, while ^ and \A, which only hold at the subject's
    // start, cannot hold there unless the line starts there.
    const std::size_t searchStart = CharacterStart(text, from > kLookAround ? from - kLookAround : 0);
    const std::size_t subjectStart = searchStart > 0 ? CharacterStart(text, searchStart - 1) : 0;
    const std::size_t subjectEnd = CharacterEnd(text, std::min(text.size(), to + kLookAround));
    bytes_ = SlotTextBytes(text.substr(subjectStart, subjectEnd - subjectStart), set.Encoding(), &slotOfByte_);
    const std::size_t startByte = std::size_t(
        std::lower_bound(slotOfByte_.begin(), slotOfByte_.end(), searchStart - subjectStart) - slotOfByte_.begin());

    const bool valid = matcher_.NameCandidates(bytes_, named_);
    const bool lineGoesOn = cut || subjectEnd < text.size();
    const uint32_t options = PCRE2_NOTEMPTY | (lineGoesOn ? PCRE2_NOTEOL : 0) |
                             (valid && set.Encoding() == ETextEncoding::eUtf8 ? PCRE2_NO_UTF_CHECK : 0);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(bytes_.data());
    for (std::size_t i = 0; i < set.Size(); ++i) {
        if (!named_[i])
            continue;
        const CRegexPattern& pattern = set.Pattern(i);
        const pcre2_code* code = valid ? pattern.Code() : pattern.CodeForInvalidUtf8();
        for (std::size_t offset = startByte; offset < bytes_.size();) {
            const int rc = pcre2_match(code, subject, bytes_.size(), offset, options, matchData_, nullptr);
            if (rc == PCRE2_ERROR_NOMATCH)
                break;
            if (rc < 0) {
                if (failure_.empty()) {
                    PCRE2_UCHAR message[256];
                    pcre2_get_error_message(rc, message, sizeof message);
                    const std::string words = reinterpret_cast<const char*>(message);
                    failure_.assign(words.begin(), words.end());
                }
                break;
            }
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData_);
            const std::size_t start = ovector[0];
            const std::size_t end = ovector[1];
            if (end <= start || end > bytes_.size())
                break;  // \K can put a match's start after its end; such an expression marks no more
            const std::size_t fromSlot = subjectStart + slotOfByte_[start];
            const std::size_t toSlot = subjectStart + slotOfByte_[end];
            if (fromSlot >= to)
                break;
            if (toSlot > from)
                matches.push_back(TRegexMark{i, fromSlot, toSlot});
            offset = end;
        }
    }
}

}  // namespace File
