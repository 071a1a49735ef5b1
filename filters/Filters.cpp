#include "Filters.h"

#include "AsciiCase.h"
#include "FilterScreen.h"
#include "PatternText.h"
#include "TraceStamp.h"

#include <algorithm>
#include <cwctype>

CFilters& CFilters::Instance()
{
    static CFilters filters;
    return filters;
}

void CFilters::Add(const std::wstring& text, int type)
{
    std::wstring lowered = File::LowerAscii(text);
    std::wstring heldForm = File::FoldedPatternSlots(lowered, encoding_);
    filters_.push_back(std::make_unique<Filter>(Filter{std::move(lowered), type, true, std::move(heldForm)}));
    ++generation_;
}

void CFilters::RemoveAll()
{
    filters_.clear();
    filterOutLinesWithoutTracing_ = false;
    ++generation_;
}

void CFilters::Remove(const Filter* filter)
{
    const auto found = std::find_if(filters_.begin(), filters_.end(),
                                    [filter](const std::unique_ptr<Filter>& f) { return f.get() == filter; });
    if (found == filters_.end())
        return;
    filters_.erase(found);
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
    for (const std::unique_ptr<Filter>& filter : filters_)
        filter->heldForm = File::FoldedPatternSlots(filter->text, encoding_);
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
    File::FoldSlotText(line, encoding_);
    const std::wstring_view folded = line;
    bool result = true;
    for (const std::unique_ptr<Filter>& filter : filters_) {
        if (!filter->active)
            continue;
        const bool contains = folded.find(filter->heldForm) != std::wstring_view::npos;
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
    std::vector<CFilterScreen::TFilter> active;
    for (const std::unique_ptr<Filter>& filter : filters_) {
        if (filter->active && filter->type >= eAnd && filter->type <= eNot)
            active.push_back({filter->text, filter->type});
    }
    if (active.empty())
        return nullptr;
    return std::make_shared<const CFilterScreen>(active, generation_, encoding_);
}

void CFilters::Reset()
{
    filters_.clear();
    enabled_ = false;
    filterOutLinesWithoutTracing_ = false;
    encoding_ = File::ETextEncoding::eBytes;
    ++generation_;
}
