#pragma once
// Several compiled regular expressions (RegexPattern.h) of one encoding asked together about one
// line at a time: which of them match somewhere in it. Their Vectorscan forms share one database
// (one id each, every match end reported, which block scans need) and another that reports each
// id once (for lines), so a line costs one scan for all of them. Vectorscan may name an expression that PCRE2 would not match (its
// anchors, its case rules and the translation in RegexPattern.cpp are close to PCRE2's, not proven
// equal), never leave out one that PCRE2 matches, so PCRE2 decides each expression the scan names:
// the meaning stays PCRE2's, as in the find box. In UTF-8, a line that is not valid UTF-8 skips
// the scan (Vectorscan's UTF-8 mode needs valid input) and PCRE2 alone decides every expression,
// passing over the invalid bytes, as the search does; such lines are rare.
// A set is immutable and may be shared by threads; a CRegexSetMatcher serves one thread at a time.

#include "RegexPattern.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hs_database;
struct hs_scratch;
struct pcre2_real_match_data_8;

namespace File {

class CRegexSet;

struct TRegexSetCompileResult {
    std::shared_ptr<const CRegexSet> set;  // null when refused
    std::wstring reason;                   // why, as a sentence

    bool Ok() const { return set != nullptr; }
};

class CRegexSet {
public:
    // patterns: compiled, all for encoding; may be empty (then nothing ever matches). Refused only
    // when Vectorscan cannot build the shared database (memory), which it says in a sentence.
    static TRegexSetCompileResult Compile(std::vector<std::shared_ptr<const CRegexPattern>> patterns,
                                          ETextEncoding encoding);

    ~CRegexSet();
    CRegexSet(const CRegexSet&) = delete;
    CRegexSet& operator=(const CRegexSet&) = delete;

    std::size_t Size() const { return patterns_.size(); }

    // For screens that judge a block of lines from its bytes at once, on any thread: calls
    // onEnd(context, index, end) for every offset of text[0, n) at which a match of the
    // expression's Vectorscan form ends, which covers the end of every match PCRE2 would find in
    // a line of text (lines end at LF; multiline anchors); ends may repeat and may be extra.
    // text: valid UTF-8 in a UTF-8 set (BlockScanText makes it). Throws std::runtime_error when
    // Vectorscan fails, std::bad_alloc without memory for its scratch.
    // Whether expression index may match somewhere in text[0, n) (the same text as ScanEnds
    // reads), from its own database alone: cheaper than ScanEnds when one answer settles a block.
    bool MayMatchIn(std::size_t index, const unsigned char* text, std::size_t n) const;
    // The ends ScanEnds would report for expression index alone, from its own database; onEnd
    // returns false to stop the scan, and then so does this. Throws as ScanEnds does.
    using TOnOwnEnd = bool (*)(void* context, std::size_t end);
    bool ScanOwnEnds(std::size_t index, const unsigned char* text, std::size_t n, TOnOwnEnd onEnd, void* context) const;
    using TOnEnd = void (*)(void* context, unsigned index, std::size_t end);
    bool CanScanBlocks() const { return database_ != nullptr; }
    void ScanEnds(const unsigned char* text, std::size_t n, TOnEnd onEnd, void* context) const;
    const CRegexPattern& Pattern(std::size_t i) const { return *patterns_[i]; }
    ETextEncoding Encoding() const { return encoding_; }
    const hs_database* Database() const { return database_; }
    // Reports each expression once: for the scan of one line.
    const hs_database* LineDatabase() const { return lineDatabase_ ? lineDatabase_ : database_; }

private:
    CRegexSet(std::vector<std::shared_ptr<const CRegexPattern>> patterns, ETextEncoding encoding)
        : patterns_(std::move(patterns)), encoding_(encoding)
    {
    }

    std::vector<std::shared_ptr<const CRegexPattern>> patterns_;
    ETextEncoding encoding_;
    hs_database* database_ = nullptr;      // every end reported; null for an empty set
    hs_database* lineDatabase_ = nullptr;  // each expression reported once
};

// The bytes the set's block scan reads for raw bytes of the encoding (eBytes or eUtf8): what
// SlotTextBytes rebuilds for each line, except that every line end and, in UTF-8, every byte
// it rebuilds as 0xFF (which no match holds) is an LF, so that the result is valid UTF-8.
void BlockScanText(const unsigned char* block, std::size_t n, ETextEncoding encoding, std::vector<unsigned char>& out);

class CRegexSetMatcher {
public:
    // Throws std::bad_alloc when the scratch or the match data cannot be had.
    explicit CRegexSetMatcher(std::shared_ptr<const CRegexSet> set);
    ~CRegexSetMatcher();
    CRegexSetMatcher(const CRegexSetMatcher&) = delete;
    CRegexSetMatcher& operator=(const CRegexSetMatcher&) = delete;

    const CRegexSet& Set() const { return *set_; }
    const std::shared_ptr<const CRegexSet>& SharedSet() const { return set_; }

    // line: one line's bytes, without its end. matches: Size() flags afterwards, true for each
    // expression that matches somewhere in the line. Throws std::runtime_error when an engine
    // fails (PCRE2's match limit on a pathological line, for one), with its words.
    void Match(std::string_view line, std::vector<bool>& matches);
    // Only the scan: named gets Size() flags, true for each expression that may match somewhere
    // in line (every expression PCRE2 matches is named, some others may be), all of them when
    // line is not valid UTF-8 in a UTF-8 set. Returns whether line is valid (PCRE2 then takes
    // Code(), otherwise CodeForInvalidUtf8()). Throws as Match does.
    bool NameCandidates(std::string_view line, std::vector<bool>& named);

private:
    bool Pcre2Matches(const CRegexPattern& pattern, std::string_view line, bool valid);

    std::shared_ptr<const CRegexSet> set_;
    hs_scratch* scratch_ = nullptr;
    pcre2_real_match_data_8* matchData_ = nullptr;
    std::vector<bool> named_;  // the expressions the scan named, kept to spare an allocation a line
};

}  // namespace File
