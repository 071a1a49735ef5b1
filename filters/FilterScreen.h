#pragma once
// The filter set's line test judged for a block of raw bytes (text of the set's encoding as it
// lies in the file) at once, so that a reader decodes only the lines that might pass. Each filter
// text is looked for in the whole block with the engine's vector search, folded as the forward
// search of that encoding folds, which finds it in the bytes of every line whose held text holds
// it; a line in which a text cannot occur is known not to contain it, and the list is walked
// for such a line as Accept walks it. A line in which a text does occur, or that the block holds
// only in part, is left to Accept. The option "Filter out lines without tracing" only ever
// rejects, so the screen leaves it to Accept too. Regular expression filters are looked for
// together with their set's block scan (RegexSet.h) in a copy of the block that holds each
// line's bytes as Accept rebuilds them (BlockScanText): a line in which no expression's match
// ends is known to lack it. Without the set (or while that option trims the lines, which moves
// their anchors) an expression is taken as maybe held, maybe not, in every line. When the walk
// rejects every line that lacks some expression (an AND before any OR, say), that expression's
// own database finds the few lines worth judging, and the rest of a block is ruled out unread.
// Immutable once made: a reader may use it on its worker without the framework lock; IsCurrent
// asks the filter set under that lock whether it has changed since.

#include "FindPattern.h"
#include "LineScreen.h"
#include "RegexSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFilterScreen final : public File::ILineScreen {
public:
    struct TFilter {
        std::wstring text;  // folded (A to Z)
        int type = 0;       // 0 and, 1 or, 2 not
        bool regex = false;  // text is a regular expression
        int regexIndex = -1;  // its index in the set, or -1 when it is not looked for
    };

    // filters: the active filters of types 0..2, in list order. generation: the filter set's
    // Generation when they were taken. encoding: how the lines' bytes are read.
    // regexSet: the set the filters' regexIndex name, or null.
    CFilterScreen(const std::vector<TFilter>& filters, uint64_t generation, File::ETextEncoding encoding,
                  std::shared_ptr<const File::CRegexSet> regexSet = nullptr);

    void MayPass(const unsigned char* block, std::size_t n, std::vector<std::size_t>& mayPass) const override;
    bool IsCurrent() const override;

private:
    // What can be said of a line's containing a text: bit kMayHold, bit kMayLack, or both.
    enum : uint8_t { kMayHold = 1, kMayLack = 2 };

    struct TPattern {
        int type = 0;
        bool empty = false;  // contained in every line
        // In UTF-16 a middle dot in a line's text stands for any control unit or unpaired
        // surrogate, so the bytes cannot tell whether a text with one occurs; nor are regular
        // expressions looked for here.
        bool unknown = false;
        std::unique_ptr<File::CFindPattern> pattern;  // null for an empty text
        int regexIndex = -1;  // a regular expression looked for with the set
    };
    // Appends to mayPass the starts (plus offset) of the pieces of block[0, judged), which ends
    // with an end of line, whose lines may pass.
    void JudgePieces(const unsigned char* block, std::size_t judged, std::size_t offset,
                     std::vector<std::size_t>& mayPass) const;
    // The same for a block whose lines must hold requiredRegex_: only the runs of pieces in
    // which its own scan finds a match's end are judged further. False, with nothing appended,
    // when its matches are too many for that to pay, or its scan failed.
    bool JudgePiecesWithRequired(const unsigned char* block, std::size_t judged, std::vector<std::size_t>& mayPass) const;
    // The pieces (their starts) in which each of the set's expressions may match.
    // block: the raw bytes (for the line ends); text: their BlockScanText copy.
    void RegexPieces(const unsigned char* block, const unsigned char* text, std::size_t judged,
                     std::vector<std::vector<std::size_t>>& pieces) const;

    // The walk of Accept over what may be known: whether the line can come out accepted.
    // containment(i) gives the kMayHold / kMayLack bits of filter i; visited, when given,
    // receives how many filters the walk looked at.
    template <class TContainment>
    bool CanPass(TContainment containment, std::size_t* visited = nullptr) const;
    // The index of the first (last) end-of-line byte, or unit in UTF-16, in block[0, n), or n.
    std::size_t FirstEnd(const unsigned char* block, std::size_t n) const;
    std::size_t LastEnd(const unsigned char* block, std::size_t n) const;

    std::vector<TPattern> filters_;
    // The index in the set of an expression that every line that passes holds (its absence
    // alone settles the walk), or -1.
    int requiredRegex_ = -1;
    std::shared_ptr<const File::CRegexSet> regexSet_;
    File::ETextEncoding encoding_;
    uint64_t generation_;
    // UTF-16: pieces end at CR and LF units (a hit, which may lie across two units, only ever
    // lets a line through); endWidth_ is the width of one CR or LF.
    bool units_ = false;
    bool bigEndian_ = false;
    std::size_t endWidth_ = 1;
};
