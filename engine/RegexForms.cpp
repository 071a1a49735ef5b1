/*
 * Compiles kept expressions once per decoding in kRegexEncodings and groups them into per-decoding
 * sets: CompileRegexForms makes one form per decoding, CompileRegexSets builds each decoding's set
 * from FormsOf, and SetHolds tells whether an existing set is still made of a given list.
 */
#include "RegexForms.h"

namespace File {

int RegexEncodingIndex(ETextEncoding encoding)
{
    // A linear search; an encoding not in kRegexEncodings, such as UTF-16, gives -1.
    for (std::size_t k = 0; k < kRegexEncodings.size(); ++k)
        if (kRegexEncodings[k] == encoding)
            return static_cast<int>(k);
    return -1;
}

TRegexForms CompileRegexForms(const std::wstring& expression, std::shared_ptr<const CRegexPattern> known)
{
    TRegexForms forms;
    // known stands in only for its own encoding; every other entry is compiled, and a refused one
    // stays null.
    for (std::size_t k = 0; k < kRegexEncodings.size(); ++k)
        forms[k] = known && known->Encoding() == kRegexEncodings[k]
                       ? known
                       : CRegexPattern::Compile(expression, true, kRegexEncodings[k]).pattern;
    return forms;
}

std::vector<std::shared_ptr<const CRegexPattern>> FormsOf(const std::vector<TRegexForms>& forms, std::size_t k)
{
    std::vector<std::shared_ptr<const CRegexPattern>> patterns;
    for (const TRegexForms& form : forms)
        if (form[k])
            patterns.push_back(form[k]);
    return patterns;
}

TRegexSets CompileRegexSets(const std::vector<TRegexForms>& forms)
{
    TRegexSets sets;
    for (std::size_t k = 0; k < kRegexEncodings.size(); ++k)
        sets[k] = CRegexSet::Compile(FormsOf(forms, k), kRegexEncodings[k]).set;
    return sets;
}

bool SetHolds(const std::shared_ptr<const CRegexSet>& set, const std::vector<std::shared_ptr<const CRegexPattern>>& patterns)
{
    if (!set || set->Size() != patterns.size())
        return false;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (&set->Pattern(i) != patterns[i].get())
            return false;
    return true;
}

}  // namespace File
