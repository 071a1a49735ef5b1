#pragma once
// The process's filter set: an ordered list of texts with a type (AND, OR, NOT), the switch that
// puts filtering in force, and the option that drops lines holding nothing but a trace time
// stamp. Accept answers whether one line passes, by a strict left-to-right walk of the list with
// early exits (no precedence between the types). Texts are lower-cased (A to Z only) once, when a
// filter is made; a text is matched as it stands, '%' and all. Lines are the slot texts of the
// set's encoding (LineText.h), and their case folds by its rule (PatternText.h): A to Z only in
// bytes, the letters of FoldCase in UTF-8 and UTF-16; the document tells the set its encoding.
// A filter may instead be a regular expression (RegexPattern.h, caseless, kept as typed): it
// holds for a line when the expression matches somewhere in the bytes the line's slots stand
// for (SlotTextBytes.h). Each is kept compiled for both byte encodings, and all of them in one
// set (RegexSet.h) per encoding, so that a line costs one scan for all and a change of the
// encoding compiles nothing; the commands compile the forms and the sets with the framework lock
// released and hand them over (compiling many expressions takes far longer than the lock may
// be held). An expression the encoding refuses (UTF-16) is passed over by the walk, as an
// inactive filter is.
// Every call, read or write, is made with the framework lock held: readers judge lines on
// workers while the GUI thread changes the set. The set never saves itself.

#include "LineText.h"
#include "RegexForms.h"
#include "RegexSet.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFilterScreen;

class CFilters {
public:
    enum EType { eAnd = 0, eOr = 1, eNot = 2 };

    // Each expression kept compiled for both byte decodings, and the list's sets (RegexForms.h).
    using TRegexForms = File::TRegexForms;
    using TRegexSets = File::TRegexSets;

    // One filter. Owned by the set; a pointer stays valid until Remove or RemoveAll takes it.
    // Change `active` only through SetActive, which tells the readers' screens they are stale.
    struct Filter {
        std::wstring text;  // lower-cased (A to Z); may be empty
        int type = eAnd;    // a type outside 0..2 is skipped by Accept
        bool active = true;
        // text folded and in slot form by the set's encoding: what a folded line holds where
        // the text occurs in it.
        std::wstring heldForm;
        // A regular expression: text is the expression as typed, compiled for each byte encoding
        // and, as compiled, for the set's encoding (null where the encoding refuses it), at
        // index regexIndex of the set.
        bool regex = false;
        TRegexForms forms;
        std::shared_ptr<const File::CRegexPattern> compiled;
        int regexIndex = -1;
    };

    static CFilters& Instance();

    void Add(const std::wstring& text, int type);
    // The forms of the list's expressions in order, but those of the filters left out.
    std::vector<TRegexForms> RegexForms(const std::vector<const Filter*>& leftOut = {}) const;
    // A regular expression, given as compiled for one encoding (its text is the expression as
    // typed). forms: all its forms (File::CompileRegexForms, with the lock released), or none
    // to compile them here; prepared: the sets of RegexForms() and forms
    // (File::CompileRegexSets), used while the list's expressions are still those they were
    // made of, else the set is compiled under the lock when first needed (tests add filters
    // so; several added in a row with the sets of them all compile nothing).
    void AddRegex(std::shared_ptr<const File::CRegexPattern> pattern, int type, TRegexForms forms = {},
                  TRegexSets prepared = {});
    // Empties the list and switches the option off; `enabled` stays as it is.
    void RemoveAll();
    // Takes the first entry equal to filter out of the list and destroys it; an unknown pointer
    // is ignored. prepared: the sets of RegexForms(the filters), as for AddRegex.
    void Remove(const Filter* filter);
    void Remove(const std::vector<const Filter*>& filters, TRegexSets prepared = {});
    void SetActive(Filter* filter, bool active);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool FilterOutLinesWithoutTracing() const { return filterOutLinesWithoutTracing_; }
    void SetFilterOutLinesWithoutTracing(bool on);
    // How the lines that Accept and the screens judge were read from the file's bytes.
    File::ETextEncoding Encoding() const { return encoding_; }
    void SetEncoding(File::ETextEncoding encoding);

    int GetCount() const { return static_cast<int>(filters_.size()); }
    bool IsEmpty() const { return filters_.empty(); }
    // Index outside 0..GetCount()-1: null.
    Filter* GetAt(int index) const;
    bool AnyActive() const;

    // Whether the line passes (true whenever filtering is off). Works on its own copy.
    bool Accept(std::wstring line) const;
    // Why an engine gave up on a line that Accept judged (PCRE2's match limit on a pathological
    // line, which then counts as holding no match of any expression), in the engine's words;
    // once per change of the list, empty otherwise. The caller says it.
    std::wstring TakeMatchFailure() const;

    // Counts every change that can make a line pass that did not before (or the reverse); a
    // screen made at one count is stale at another.
    uint64_t Generation() const { return generation_; }
    // A screen that rules out lines from their raw bytes with the filters as they are now, or
    // null when it could rule out nothing (filtering off, no active filter).
    std::shared_ptr<const CFilterScreen> MakeScreen() const;

    // For tests: back to the state of a new process (the encoding included).
    void Reset();

private:
    CFilters() = default;
    // Numbers the list's expressions and takes their set for the encoding, the one of sets_ that
    // holds exactly them; else it is compiled when first needed (CompilePendingRegexSet).
    void RebuildRegexSet();
    void CompilePendingRegexSet() const;
    // Which of the set's expressions match the line (slot text); empty when there is no set.
    const std::vector<bool>& RegexMatches(std::wstring_view line) const;

    bool enabled_ = false;
    bool filterOutLinesWithoutTracing_ = false;
    File::ETextEncoding encoding_ = File::ETextEncoding::eBytes;
    std::vector<std::unique_ptr<Filter>> filters_;  // in the order of adding
    uint64_t generation_ = 0;
    // Of the list's expressions, as handed over or compiled; an entry may be stale or null.
    mutable TRegexSets sets_;
    mutable bool regexSetPending_ = false;  // the expressions have changed since regexMatcher_
    mutable std::wstring matchFailure_;      // to be said
    mutable bool matchFailureTaken_ = false;  // said since the list last changed
    // The matcher of the set of the list's expressions (null when none). Accept is called under
    // the framework lock only, one thread at a time, which the matcher's scratch needs.
    mutable std::unique_ptr<File::CRegexSetMatcher> regexMatcher_;
    mutable std::vector<bool> regexMatches_;
};

