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
// for (SlotTextBytes.h). All of them are compiled into one set (RegexSet.h) whenever the list
// or the encoding changes, so that a line costs one scan for all; an expression the encoding
// refuses (UTF-16) is passed over by the walk, as an inactive filter is.
// Every call, read or write, is made with the framework lock held: readers judge lines on
// workers while the GUI thread changes the set. The set never saves itself.

#include "LineText.h"
#include "RegexSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFilterScreen;

class CFilters {
public:
    enum EType { eAnd = 0, eOr = 1, eNot = 2 };

    // One filter. Owned by the set; a pointer stays valid until Remove or RemoveAll takes it.
    // Change `active` only through SetActive, which tells the readers' screens they are stale.
    struct Filter {
        std::wstring text;  // lower-cased (A to Z); may be empty
        int type = eAnd;    // a type outside 0..2 is skipped by Accept
        bool active = true;
        // text folded and in slot form by the set's encoding: what a folded line holds where
        // the text occurs in it.
        std::wstring heldForm;
        // A regular expression: text is the expression as typed, compiled for the set's
        // encoding (null where the encoding refuses it), at index regexIndex of the set.
        bool regex = false;
        std::shared_ptr<const File::CRegexPattern> compiled;
        int regexIndex = -1;
    };

    static CFilters& Instance();

    void Add(const std::wstring& text, int type);
    // A regular expression compiled for Encoding(). prepared: the set of RegexPatterns() and
    // pattern, made outside the framework lock (compiling many expressions takes longer than the
    // lock may be held); used when the list's expressions are still those it was made of, else
    // the set is compiled anew when a line or a screen first needs it (under the lock then), so
    // that expressions added in a row cost one compile.
    void AddRegex(std::shared_ptr<const File::CRegexPattern> pattern, int type,
                  std::shared_ptr<const File::CRegexSet> prepared = nullptr);
    // The compiled expressions of the list, in order: with a new one after them, what a set
    // prepared for AddRegex is made of.
    std::vector<std::shared_ptr<const File::CRegexPattern>> RegexPatterns() const;
    // Empties the list and switches the option off; `enabled` stays as it is.
    void RemoveAll();
    // Takes the first entry equal to filter out of the list and destroys it; an unknown pointer
    // is ignored.
    void Remove(const Filter* filter);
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
    // Numbers the list's expressions and takes prepared as their set when it holds exactly them;
    // else their set is compiled when first needed (CompilePendingRegexSet).
    void RebuildRegexSet(std::shared_ptr<const File::CRegexSet> prepared = nullptr);
    void CompilePendingRegexSet() const;
    // Which of the set's expressions match the line (slot text); empty when there is no set.
    const std::vector<bool>& RegexMatches(std::wstring_view line) const;

    bool enabled_ = false;
    bool filterOutLinesWithoutTracing_ = false;
    File::ETextEncoding encoding_ = File::ETextEncoding::eBytes;
    std::vector<std::unique_ptr<Filter>> filters_;  // in the order of adding
    uint64_t generation_ = 0;
    // The matcher of the set of the list's expressions (null when none). Accept is called under
    // the framework lock only, one thread at a time, which the matcher's scratch needs.
    mutable std::unique_ptr<File::CRegexSetMatcher> regexMatcher_;
    mutable bool regexSetPending_ = false;  // the expressions have changed since regexMatcher_
    mutable std::vector<bool> regexMatches_;
};

