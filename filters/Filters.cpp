/*
 * Keeps the single filter list and what Accept needs to judge a line with it. Every change that
 * can alter a line's verdict raises generation_, which lets a screen made earlier by MakeScreen
 * find out it is stale. Plain texts keep a form folded for the current encoding. Expressions keep
 * one compiled form per encoding and are matched together through one set: RebuildRegexSet numbers
 * them after each change, and CompilePendingRegexSet builds the set when a line or a screen first
 * needs it. Accept walks the list once per line, while MakeScreen copies the active filters into a
 * CFilterScreen for block-wide screening.
 */
#include "Filters.h"

#include "AsciiCase.h"
#include "FilterScreen.h"
#include "PatternText.h"
#include "SlotTextBytes.h"
#include "TraceStamp.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>
#include <utility>

CFilters& CFilters::Instance()
{
    // A function-local static: every caller gets the same instance, made on first use.
    static CFilters filters;
    return filters;
}

void CFilters::Add(const std::wstring& text, int type)
{
    // The lowered text is kept so that SetEncoding can fold it again; heldForm is what Accept
    // searches for in a folded line.
    std::wstring lowered = File::LowerAscii(text);
    std::wstring heldForm = File::FoldedPatternSlots(lowered, encoding_);
    auto filter = std::make_unique<Filter>();
    filter->text = std::move(lowered);
    filter->type = type;
    filter->heldForm = std::move(heldForm);
    filters_.push_back(std::move(filter));
    ++generation_;
}

// The compiled forms of every expression filter not in leftOut, in list order.
std::vector<CFilters::TRegexForms> CFilters::RegexForms(const std::vector<const Filter*>& leftOut) const
{
    std::vector<TRegexForms> forms;
    for (const std::unique_ptr<Filter>& filter : filters_)
        if (filter->regex && std::find(leftOut.begin(), leftOut.end(), filter.get()) == leftOut.end())
            forms.push_back(filter->forms);
    return forms;
}

void CFilters::AddRegex(std::shared_ptr<const File::CRegexPattern> pattern, int type, TRegexForms forms,
                        TRegexSets prepared)
{
    auto filter = std::make_unique<Filter>();
    filter->text = pattern->Expression();
    filter->type = type;
    filter->regex = true;
    // The forms are taken as given if any one is non-null; otherwise all are compiled from the
    // expression.
    const bool given = std::any_of(forms.begin(), forms.end(), [](const auto& form) { return form != nullptr; });
    filter->forms = given ? std::move(forms) : File::CompileRegexForms(filter->text, pattern);
    const int k = File::RegexEncodingIndex(encoding_);
    // Null when the encoding has no regex form index, so the filter gets no regexIndex and Accept
    // passes over it.
    filter->compiled = k >= 0 ? filter->forms[std::size_t(k)] : nullptr;
    filters_.push_back(std::move(filter));
    // The prepared sets replace sets_ before the rebuild, so RebuildRegexSet can use them without
    // compiling.
    sets_ = std::move(prepared);
    RebuildRegexSet();
    ++generation_;
}

std::wstring CFilters::TakeMatchFailure() const
{
    if (matchFailure_.empty())
        return {};
    // Once a failure is taken, RegexMatches records no more until RebuildRegexSet clears the flag,
    // so the user is told once.
    matchFailureTaken_ = true;
    return std::exchange(matchFailure_, std::wstring());
}

void CFilters::RebuildRegexSet()
{
    matchFailure_.clear();
    matchFailureTaken_ = false;
    regexMatcher_.reset();
    regexSetPending_ = false;
    std::vector<std::shared_ptr<const File::CRegexPattern>> patterns;
    for (const std::unique_ptr<Filter>& filter : filters_) {
        // Only compiled expressions get indices, numbered densely in list order: expression A,
        // text B, uncompiled expression C and expression D get 0, -1, -1 and 1.
        filter->regexIndex = filter->regex && filter->compiled ? static_cast<int>(patterns.size()) : -1;
        if (filter->regexIndex >= 0)
            patterns.push_back(filter->compiled);
    }
    if (patterns.empty())
        return;
    const std::size_t k = static_cast<std::size_t>(File::RegexEncodingIndex(encoding_));  // some filter has a form
    if (File::SetHolds(sets_[k], patterns))
        regexMatcher_ = std::make_unique<File::CRegexSetMatcher>(sets_[k]);
    else
        // Compiled when a line or a screen first needs it: expressions added in a row with the
        // sets of all of them cost no compile, and without them one, not one for each.
        regexSetPending_ = true;
}

void CFilters::CompilePendingRegexSet() const
{
    if (!regexSetPending_)
        return;
    // The flag is cleared before compiling, so a failed compile is not tried again for every line.
    regexSetPending_ = false;
    std::vector<std::shared_ptr<const File::CRegexPattern>> patterns;
    for (const std::unique_ptr<Filter>& filter : filters_)
        if (filter->regexIndex >= 0)
            patterns.push_back(filter->compiled);
    const std::size_t k = static_cast<std::size_t>(File::RegexEncodingIndex(encoding_));
    sets_[k] = File::CRegexSet::Compile(patterns, encoding_).set;
    if (sets_[k]) {
        regexMatcher_ = std::make_unique<File::CRegexSetMatcher>(sets_[k]);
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
    // The result lives in a member and is overwritten by the next call. It is left empty only when
    // there is no matcher, which after CompilePendingRegexSet means no filter has a regexIndex.
    regexMatches_.clear();
    if (!regexMatcher_)
        return regexMatches_;
    try {
        regexMatcher_->Match(File::SlotTextBytes(line, encoding_), regexMatches_);
    } catch (const std::runtime_error& error) {
        // An engine gave up on this line (PCRE2's match limit): it is taken to hold no match,
        // and the user is told once.
        regexMatches_.assign(regexMatcher_->Set().Size(), false);
        // Only the first failure's text is kept, and none after it has been taken.
        if (!matchFailureTaken_ && matchFailure_.empty()) {
            const std::string words = error.what();
            matchFailure_.assign(words.begin(), words.end());
        }
    }
    return regexMatches_;
}

void CFilters::RemoveAll()
{
    filters_.clear();
    regexMatcher_.reset();
    regexSetPending_ = false;
    sets_ = {};
    // Unlike Reset, this keeps enabled_ and the encoding.
    filterOutLinesWithoutTracing_ = false;
    ++generation_;
}

void CFilters::Remove(const Filter* filter)
{
    Remove(std::vector<const Filter*>{filter});
}

void CFilters::Remove(const std::vector<const Filter*>& filters, TRegexSets prepared)
{
    // The set is rebuilt, and prepared replaces sets_, only if an expression was among those
    // removed; filters that are not in the list are skipped and raise no generation.
    bool regex = false;
    for (const Filter* filter : filters) {
        const auto found = std::find_if(filters_.begin(), filters_.end(),
                                        [filter](const std::unique_ptr<Filter>& f) { return f.get() == filter; });
        if (found == filters_.end())
            continue;
        regex = regex || (*found)->regex;
        filters_.erase(found);
        ++generation_;
    }
    if (regex) {
        sets_ = std::move(prepared);
        RebuildRegexSet();
    }
}

void CFilters::SetActive(Filter* filter, bool active)
{
    // A null filter, or one already in that state, changes nothing.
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
        const int k = File::RegexEncodingIndex(encoding_);
        filter->compiled = k >= 0 ? filter->forms[std::size_t(k)] : nullptr;
    }
    // sets_ keeps a slot per encoding, so a set compiled earlier for the new encoding may serve
    // again.
    RebuildRegexSet();
    ++generation_;
}

CFilters::Filter* CFilters::GetAt(int index) const
{
    // Out-of-range indices give null instead of failing.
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
    // With filtering off every line passes.
    if (!enabled_)
        return true;
    if (filterOutLinesWithoutTracing_) {
        if (IsLineWithoutTracing(line))
            return false;
        // The texts are looked for in the trimmed line.
        auto white = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
        // Trailing white space is erased first, then leading.
        line.erase(std::find_if_not(line.rbegin(), line.rend(), white).base(), line.end());
        line.erase(line.begin(), std::find_if_not(line.begin(), line.end(), white));
    }
    if (filters_.empty())
        return true;
    // The expressions see the line as its bytes were, before the plain texts' folding.
    const std::vector<bool>& regexMatches = RegexMatches(line);
    // Folding comes after the expressions are matched, so they see the unfolded line.
    File::FoldSlotText(line, encoding_);
    const std::wstring_view folded = line;
    bool result = true;
    for (const std::unique_ptr<Filter>& filter : filters_) {
        // Skipped filters leave result as it was: with no filter active, the line passes.
        if (!filter->active || (filter->regex && filter->regexIndex < 0))
            continue;
        const bool contains = filter->regex ? regexMatches[static_cast<std::size_t>(filter->regexIndex)]
                                            : folded.find(filter->heldForm) != std::wstring_view::npos;
        // An AND filter fails a line without its text and a NOT filter fails a line with it, while
        // an OR filter accepts a line with it. Otherwise the last filter judged decides: [OR "a"]
        // rejects a line without "a", and [AND "a"] accepts a line with it.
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
        // Only the three types the walk knows are copied; other types were already ignored by
        // Accept.
        if (filter->active && filter->type >= eAnd && filter->type <= eNot)
            // Trimmed lines (the option) have their anchors elsewhere than the bytes: such an
            // expression stays unknown to the screen.
            active.push_back({filter->text, filter->type, filter->regex,
                              filterOutLinesWithoutTracing_ ? -1 : filter->regexIndex});
    }
    if (active.empty())
        return nullptr;
    // The screen gets the set only when a matcher exists, and records generation_ so IsCurrent can
    // compare against it later.
    return std::make_shared<const CFilterScreen>(active, generation_, encoding_,
                                                 regexMatcher_ ? regexMatcher_->SharedSet() : nullptr);
}

void CFilters::Reset()
{
    filters_.clear();
    regexMatcher_.reset();
    regexSetPending_ = false;
    sets_ = {};
    enabled_ = false;
    filterOutLinesWithoutTracing_ = false;
    // Unlike RemoveAll, this also turns filtering off and returns the encoding to plain bytes.
    encoding_ = File::ETextEncoding::eBytes;
    ++generation_;
}
