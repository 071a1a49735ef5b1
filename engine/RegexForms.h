#pragma once
// An expression the user keeps (a filter, a highlight) compiled for each byte decoding a file may
// be shown in, and the sets (RegexSet.h) of a list of them, one per decoding: made once, with the
// framework lock released, so that a change of the decoding picks what is ready instead of
// compiling. UTF-16 files match no expression (RegexPattern.h), so they have no form.

#include "RegexSet.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace File {

constexpr std::array<ETextEncoding, 2> kRegexEncodings = {ETextEncoding::eUtf8, ETextEncoding::eBytes};

// One form per entry of kRegexEncodings, null where that decoding refuses the expression (or for
// an entry of a list that is no expression).
using TRegexForms = std::array<std::shared_ptr<const CRegexPattern>, kRegexEncodings.size()>;
// One set per entry of kRegexEncodings; null where it could not be made (memory).
using TRegexSets = std::array<std::shared_ptr<const CRegexSet>, kRegexEncodings.size()>;

// The index of the encoding in kRegexEncodings, or -1 (UTF-16).
int RegexEncodingIndex(ETextEncoding encoding);

// Caseless, as every kept expression is; known, when given, is taken as the form for its own
// encoding.
TRegexForms CompileRegexForms(const std::wstring& expression, std::shared_ptr<const CRegexPattern> known = nullptr);

// The set of each decoding holds the list's forms of that decoding in the list's order, leaving
// out the null ones.
TRegexSets CompileRegexSets(const std::vector<TRegexForms>& forms);

// The forms of one decoding that its set is made of.
std::vector<std::shared_ptr<const CRegexPattern>> FormsOf(const std::vector<TRegexForms>& forms, std::size_t k);

// Whether set holds exactly patterns, in that order.
bool SetHolds(const std::shared_ptr<const CRegexSet>& set, const std::vector<std::shared_ptr<const CRegexPattern>>& patterns);

}  // namespace File
