#pragma once
// A regular expression the user gave, compiled for the search of one file encoding. Two engines
// share the work: Vectorscan scans whole blocks fast and names the places where a match may end,
// and PCRE2 (JIT compiled) decides each such line and gives the match's exact start and end, so
// the syntax and the meaning are PCRE2's (classes, alternation, repetition, \b, ^ and $ at the
// start and end of a line; a match never crosses a line end). An expression is refused, with a
// sentence the user can read, when PCRE2 cannot compile it (with the column it failed at), when
// Vectorscan cannot (back-references, look-behind and the like; its own words), when it matches
// an empty text, or for a UTF-16 file. Nothing here throws for what the user typed.
//   eBytes  the expression's characters as Windows-1252 bytes, matched byte by byte; caseless
//           folds A to Z only, as the plain search does.
//   eUtf8   PCRE2 in UTF mode that passes over invalid bytes (no match holds one); \w, \d, \s
//           and \b stay ASCII; caseless folds every letter that Unicode gives a simple case
//           partner (so Latin, Greek and Cyrillic as the plain search, and more).
// A compiled pattern is immutable and may be shared by searches on several threads.

#include "LineText.h"

#include <memory>
#include <string>

struct hs_database;
struct pcre2_real_code_8;

namespace File {

class CRegexPattern;

struct TRegexCompileResult {
    std::shared_ptr<const CRegexPattern> pattern;  // null when refused
    std::wstring reason;                           // why it was refused, as a sentence
    int column = 0;                                // 1-based character of the expression, 0 for none

    bool Ok() const { return pattern != nullptr; }
};

class CRegexPattern {
public:
    static TRegexCompileResult Compile(const std::wstring& expression, bool caseless, ETextEncoding encoding);

    ~CRegexPattern();
    CRegexPattern(const CRegexPattern&) = delete;
    CRegexPattern& operator=(const CRegexPattern&) = delete;

    ETextEncoding Encoding() const { return encoding_; }
    const std::wstring& Expression() const { return expression_; }
    bool Caseless() const { return caseless_; }

    // For the block search (RegexSearch.h).
    const hs_database* Database() const { return database_; }
    // Whether a match depends on where lines end (^, $, \A, \Z, \z): only then must Vectorscan
    // see a CR as the LF its multiline anchors know.
    bool Anchored() const { return anchored_; }
    // The expression and the flags as Vectorscan is given them (multiline, caseless, UTF-8), so
    // that a database of several expressions (RegexSet.h) reads each one as this one does.
    const std::string& ScanExpression() const { return scanExpression_; }
    unsigned ScanFlags() const { return scanFlags_; }
    // A plain text (ASCII) that every match starts with, up to case, or empty: the search then
    // looks for it with the plain search's kernels and asks PCRE2 about its lines only.
    const std::wstring& RequiredStart() const { return requiredStart_; }
    // For lines in valid UTF-8 (JIT compiled) and, in UTF-8 only, for lines that hold invalid
    // bytes: PCRE2 10.42's JIT mismatches with PCRE2_MATCH_INVALID_UTF (Σ\S* stops after Σ), so
    // those few lines are interpreted.
    const pcre2_real_code_8* Code() const { return code_; }
    const pcre2_real_code_8* CodeForInvalidUtf8() const { return codeForInvalid_; }

private:
    static TRegexCompileResult CompileUnguarded(const std::wstring& expression, bool caseless, ETextEncoding encoding);

    CRegexPattern(const std::wstring& expression, bool caseless, ETextEncoding encoding)
        : expression_(expression), caseless_(caseless), encoding_(encoding)
    {
    }

    std::wstring expression_;
    bool caseless_;
    ETextEncoding encoding_;
    bool anchored_ = true;
    std::wstring requiredStart_;
    std::string scanExpression_;
    unsigned scanFlags_ = 0;
    hs_database* database_ = nullptr;
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_code_8* codeForInvalid_ = nullptr;
};

}  // namespace File
