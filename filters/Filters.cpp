#include "Filters.h"

#include "AsciiCase.h"
#include "FilterScreen.h"
#include "PatternText.h"
#include "SlotTextBytes.h"
#include "TraceStamp.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

CFilters& CFilters::Instance()
{
    static CFilters filters;
    return filters;
}

void CFilters::Add(const std::wstring& text, int type)
{
    std::wstring lowered = File::LowerAscii(text);
    std::wstring heldForm = File::FoldedPatternSlots(lowered, encoding_);
    auto filter = std::make_unique<Filter>();
    filter->text = std::move(lowered);
    filter->type = type;
    filter->heldForm = std::move(heldForm);
    filters_.push_back(std::move(filter));
    ++generation_;
}

void CFilters::AddRegex(std::shared_ptr<const File::CRegexPattern> pattern, int type,
                        std::shared_ptr<const File::CRegexSet> prepared)
{
    auto filter = std::make_unique<Filter>();
    filter->text = pattern->Expression();
    filter->type = type;
    filter->regex = true;
    // Compiled for the document's encoding, which the set follows; should they differ, the set's.
    filter->compiled = pattern->Encoding() == encoding_
                           ? std::move(pattern)
                           : File::CRegexPattern::Compile(filter->text, true, encoding_).pattern;
    filters_.push_back(std::move(filter));
    RebuildRegexSet(std::move(prepared));
    ++generation_;
}

std::vector<std::shared_ptr<const File::CRegexPattern>> CFilters::RegexPatterns() const
{
    std::vector<std::shared_ptr<const File::CRegexPattern>> patterns;
    for (const std::unique_ptr<Filter>& filter : filters_)
        if (filter->regex && filter->compiled)
            patterns.push_back(filter->compiled);
    return patterns;
}

void CFilters::RebuildRegexSet(std::shared_ptr<const File::CRegexSet> prepared)
{
    regexMatcher_.reset();
    regexSetPending_ = false;
    const std::vector<std::shared_ptr<const File::CRegexPattern>> patterns = RegexPatterns();
    int index = 0;
    for (const std::unique_ptr<Filter>& filter : filters_)
        filter->regexIndex = filter->regex && filter->compiled ? index++ : -1;
    if (patterns.empty())
        return;
    bool fits = prepared && prepared->Size() == patterns.size() && prepared->Encoding() == encoding_;
    for (std::size_t i = 0; fits && i < patterns.size(); ++i)
        fits = &prepared->Pattern(i) == patterns[i].get();
    if (fits)
        regexMatcher_ = std::make_unique<File::CRegexSetMatcher>(std::move(prepared));
    else
        // Compiled when a line or a screen first needs it: adding several expressions in a row
        // then costs one compile, not one for each of them.
        regexSetPending_ = true;
}

void CFilters::CompilePendingRegexSet() const
{
    if (!regexSetPending_)
        return;
    regexSetPending_ = false;
    File::TRegexSetCompileResult compiled = File::CRegexSet::Compile(RegexPatterns(), encoding_);
    if (compiled.set) {
        regexMatcher_ = std::make_unique<File::CRegexSetMatcher>(std::move(compiled.set));
        return;
    }
    // Each expression compiled alone, so only memory can refuse them together: the walk then
    // passes over them, as over expressions the encoding refuses.
    for (const std::unique_ptr<Filter>& filter : filters_)
        filter->regexIndex = -1;
}

const std::vector<bool>& CFilters::RegexMatches(std::wstring_view line) const
{
    CompilePendingRegexSet();
    regexMatches_.clear();
    if (!regexMatcher_)
        return regexMatches_;
    try {
        regexMatcher_->Match(File::SlotTextBytes(line, encoding_), regexMatches_);
    } catch (const std::runtime_error&) {
        // An engine gave up on this line (PCRE2's match limit): it is taken to hold no match.
        regexMatches_.assign(regexMatcher_->Set().Size(), false);
    }
    return regexMatches_;
}

void CFilters::RemoveAll()
{
    filters_.clear();
    regexMatcher_.reset();
    regexSetPending_ = false;
    filterOutLinesWithoutTracing_ = false;
    ++generation_;
}

void CFilters::Remove(const Filter* filter)
{
    const auto found = std::find_if(filters_.begin(), filters_.end(),
                                    [filter](const std::unique_ptr<Filter>& f) { return f.get() == filter; });
    if (found == filters_.end())
        return;
    const bool regex = (*found)->regex;
    filters_.erase(found);
    if (regex)
        RebuildRegexSet();
    ++generation_;
}

void CFilters::SetActive(Filter* filter, bool active)
{
    if (filter && filter->active != active) {
        filter->active = active;
        ++generation_;
    }
}

void CFilters::SetEnabled(bool enabled)
{
    if (enabled_ != enabled) {
        enabled_ = enabled;
        ++generation_;
    }
}

void CFilters::SetFilterOutLinesWithoutTracing(bool on)
{
    if (filterOutLinesWithoutTracing_ != on) {
        filterOutLinesWithoutTracing_ = on;
        ++generation_;
    }
}

void CFilters::SetEncoding(File::ETextEncoding encoding)
{
    if (encoding_ == encoding)
        return;
    encoding_ = encoding;
    for (const std::unique_ptr<Filter>& filter : filters_) {
        if (!filter->regex) {
            filter->heldForm = File::FoldedPatternSlots(filter->text, encoding_);
            continue;
        }
        // Null where the new encoding refuses the expression (UTF-16): the walk passes over it.
        filter->compiled = File::CRegexPattern::Compile(filter->text, true, encoding_).pattern;
    }
    RebuildRegexSet();
    ++generation_;
}

CFilters::Filter* CFilters::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return filters_[static_cast<std::size_t>(index)].get();
}

bool CFilters::AnyActive() const
{
    return std::any_of(filters_.begin(), filters_.end(), [](const std::unique_ptr<Filter>& f) { return f->active; });
}

bool CFilters::Accept(std::wstring line) const
{
    if (!enabled_)
        return true;
    if (filterOutLinesWithoutTracing_) {
        if (IsLineWithoutTracing(line))
            return false;
        // The texts are looked for in the trimmed line.
        auto white = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
        line.erase(std::find_if_not(line.rbegin(), line.rend(), white).base(), line.end());
        line.erase(line.begin(), std::find_if_not(line.begin(), line.end(), white));
    }
    if (filters_.empty())
        return true;
    // The expressions see the line as its bytes were, before the plain texts' folding.
    const std::vector<bool>& regexMatches = RegexMatches(line);
    File::FoldSlotText(line, encoding_);
    const std::wstring_view folded = line;
    bool result = true;
    for (const std::unique_ptr<Filter>& filter : filters_) {
        if (!filter->active || (filter->regex && filter->regexIndex < 0))
            continue;
        const bool contains = filter->regex ? regexMatches[static_cast<std::size_t>(filter->regexIndex)]
                                            : folded.find(filter->heldForm) != std::wstring_view::npos;
        switch (filter->type) {
        case eAnd:
            if (!contains)
                return false;
            result = true;
            break;
        case eOr:
            if (contains)
                return true;
            result = false;
            break;
        case eNot:
            if (contains)
                return false;
            result = true;
            break;
        default:
            break;
        }
    }
    return result;
}

std::shared_ptr<const CFilterScreen> CFilters::MakeScreen() const
{
    if (!enabled_)
        return nullptr;
    CompilePendingRegexSet();
    std::vector<CFilterScreen::TFilter> active;
    for (const std::unique_ptr<Filter>& filter : filters_) {
        if (filter->active && filter->type >= eAnd && filter->type <= eNot)
            // Trimmed lines (the option) have their anchors elsewhere than the bytes: such an
            // expression stays unknown to the screen.
            active.push_back({filter->text, filter->type, filter->regex,
                              filterOutLinesWithoutTracing_ ? -1 : filter->regexIndex});
    }
    if (active.empty())
        return nullptr;
    return std::make_shared<const CFilterScreen>(active, generation_, encoding_,
                                                 regexMatcher_ ? regexMatcher_->SharedSet() : nullptr);
}

void CFilters::Reset()
{
    filters_.clear();
    regexMatcher_.reset();
    regexSetPending_ = false;
    enabled_ = false;
    filterOutLinesWithoutTracing_ = false;
    encoding_ = File::ETextEncoding::eBytes;
    ++generation_;
}
