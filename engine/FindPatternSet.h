#pragma once
// Several search texts looked for together in the same blocks, every occurrence of each counted:
// caseless as Find is (each text is a forward CFindPattern, so a hit here is a hit of Find). Up to
// TNeedleSet::kMost texts share one vector pass (FindSetKernel.h) where the processor has AVX2;
// the others, and all of them elsewhere, are searched one after another, a piece of the block at a
// time while it is in the processor's cache. UTF-16 texts always go one after another (their hits
// must lie on unit boundaries, which the caller checks). Immutable once made; safe on several
// threads at once.

#include "FindPattern.h"
#include "FindSetKernel.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace File {

class CFindPatternSet {
public:
    // Hands out the start of one occurrence of text `text` in the block.
    using THitSink = FindKernel::THitSink;

    // texts: counted as texts 0, 1, ...; one that cannot match, is empty or is longer than
    // `longest` bytes is never found. shared: false keeps every text out of the shared pass (for
    // tests: the reference).
    CFindPatternSet(const std::vector<std::wstring>& texts, ETextEncoding encoding, std::size_t longest,
                    bool shared = true);
    CFindPatternSet(const CFindPatternSet&) = delete;  // the needle set points into the patterns
    CFindPatternSet& operator=(const CFindPatternSet&) = delete;

    // Whether text i can be found at all, and its length in bytes (that of every hit).
    bool CanMatch(std::size_t text) const;
    std::size_t Length(std::size_t text) const { return patterns_[text]->Length(); }

    // How many texts the shared pass takes.
    std::size_t SharedCount() const { return set_.count; }

    // Every occurrence of every text that starts in block[0, n), in no particular order. The
    // block must be readable for CFindPattern::kPadding bytes past n.
    void SearchAll(const unsigned char* block, std::size_t n, THitSink sink, void* context) const;

private:
    // The occurrences of text that start in [from, n), one search after another.
    void SearchOne(std::size_t text, const unsigned char* block, std::size_t from, std::size_t to, std::size_t n,
                   THitSink sink, void* context) const;
    static void OnSharedHit(void* context, std::size_t needle, std::size_t start);

    std::vector<std::unique_ptr<CFindPattern>> patterns_;
    std::size_t longest_;
    FindKernel::TFindAllFunction kernel_ = nullptr;  // of the shared pass, where the processor has one
    FindKernel::TNeedleSet set_;
    std::vector<std::size_t> textOfNeedle_;  // the text of each needle of set_
    std::vector<std::size_t> alone_;          // the texts searched one after another
};

}  // namespace File
