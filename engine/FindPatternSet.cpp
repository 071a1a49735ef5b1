#include "FindPatternSet.h"

#include "TextKernel.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace File {

namespace {

constexpr std::size_t kAlonePiece = 64 * 1024;

FindKernel::TFindAllFunction ChooseSetKernel()
{
#if defined(__x86_64__) || defined(__i386__)
    if (TextKernel::HasAvx2())
        return FindKernel::FindAllAvx2;
#endif
    return nullptr;
}

// Whether block byte b can stand at offset q of a match of needle: through the fold table, or,
// inside a character with case forms, as a byte of one of its forms.
bool TakesIn(const FindKernel::TNeedle& needle, std::size_t q, uint8_t b)
{
    for (std::size_t c = 0; c < needle.caseFormCount; ++c) {
        const FindKernel::TCaseForms& character = needle.caseForms[c];
        if (q != character.offset && q != character.offset + 1)
            continue;
        const unsigned shift = q == character.offset ? 8 : 0;
        for (std::size_t k = 0; k < character.count; ++k)
            if (static_cast<uint8_t>(character.forms[k] >> shift) == b)
                return true;
        return false;
    }
    return needle.fold[b] == needle.bytes[q];
}

// The widest fingerprint weighed, and the furthest anchor: choosing costs their product for each
// text and each choice of distances, and only speed depends on it.
constexpr std::size_t kWidestFingerprint = 24;
constexpr std::size_t kFurthestAnchor = 256;

using TDistances = std::size_t[FindKernel::TNeedleSet::kBytes];

// The anchor offset in pattern of the rarest fingerprint at the distances, and how common it is.
std::pair<std::size_t, int> RarestFingerprint(const CFindPattern& pattern, const TDistances& distance)
{
    constexpr std::size_t kBytes = FindKernel::TNeedleSet::kBytes;
    std::pair<std::size_t, int> best{0, INT_MAX};
    for (std::size_t q = 0; q + distance[kBytes - 1] < pattern.Length() && q < kFurthestAnchor; ++q) {
        int commonness = 0;
        for (std::size_t j = 0; j < kBytes; ++j)
            commonness += pattern.Commonness(q + distance[j]);
        if (commonness < best.second)
            best = {q, commonness};
    }
    return best;
}

// Calls weigh(distances) for every choice of fingerprint distances up to `widest`.
template <class TWeigh>
void ForEachDistances(std::size_t widest, TDistances& distance, std::size_t j, TWeigh& weigh)
{
    if (j == FindKernel::TNeedleSet::kBytes) {
        weigh(distance);
        return;
    }
    // Past the widest, a byte repeats the last one (a needle of two bytes has no third).
    for (distance[j] = std::min(distance[j - 1] + 1, widest); distance[j] <= widest; ++distance[j])
        ForEachDistances(widest, distance, j + 1, weigh);
}

// Context of the shared pass: the set and the caller's sink.
struct TSharedHits {
    const std::vector<std::size_t>* textOfNeedle;
    FindKernel::THitSink sink;
    void* context;
};

}  // namespace

CFindPatternSet::CFindPatternSet(const std::vector<std::wstring>& texts, ETextEncoding encoding, std::size_t longest,
                                 bool shared)
    : longest_(longest)
{
    static const FindKernel::TFindAllFunction kKernel = ChooseSetKernel();
    kernel_ = shared ? kKernel : nullptr;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        patterns_.push_back(std::make_unique<CFindPattern>(texts[i], CFindPattern::EDirection::eForward, encoding));
        if (!CanMatch(i))
            continue;
        if (kernel_ && !IsUtf16(encoding) && Length(i) >= 2 && candidates.size() < FindKernel::TNeedleSet::kMost)
            candidates.push_back(i);
        else
            alone_.push_back(i);
    }
    // One text alone is searched faster by the single-text kernel.
    if (candidates.size() < 2) {
        alone_.insert(alone_.end(), candidates.begin(), candidates.end());
        std::sort(alone_.begin(), alone_.end());
        return;
    }
    // The distances whose rarest fingerprints are rarest in all the texts together, so that the
    // pass stops at few places that are no hit.
    std::size_t shortest = SIZE_MAX;
    for (std::size_t text : candidates)
        shortest = std::min(shortest, Length(text));
    const std::size_t widest = std::min(shortest - 1, kWidestFingerprint);
    long bestSum = LONG_MAX;
    TDistances distance = {};
    auto weigh = [&](const TDistances& tried) {
        long sum = 0;
        for (std::size_t text : candidates)
            sum += RarestFingerprint(*patterns_[text], tried).second;
        if (sum < bestSum) {
            bestSum = sum;
            std::copy(std::begin(tried), std::end(tried), std::begin(set_.distance));
        }
    };
    ForEachDistances(widest, distance, 1, weigh);
    for (std::size_t text : candidates) {
        const std::size_t k = set_.count++;
        const FindKernel::TNeedle& needle = patterns_[text]->Needle();
        set_.needles[k] = &needle;
        set_.anchorOffset[k] = RarestFingerprint(*patterns_[text], set_.distance).first;
        for (std::size_t j = 0; j < FindKernel::TNeedleSet::kBytes; ++j) {
            for (unsigned b = 0; b < 256; ++b) {
                if (!TakesIn(needle, set_.anchorOffset[k] + set_.distance[j], static_cast<uint8_t>(b)))
                    continue;
                set_.low[j][b & 15] |= static_cast<uint8_t>(1u << k);
                set_.high[j][b >> 4] |= static_cast<uint8_t>(1u << k);
            }
        }
        textOfNeedle_.push_back(text);
    }
    set_.ascii = true;
    for (const auto& high : set_.high)
        set_.ascii = set_.ascii && std::all_of(high + 8, high + 16, [](uint8_t bits) { return bits == 0; });
}

bool CFindPatternSet::CanMatch(std::size_t text) const
{
    return patterns_[text]->CanMatch() && patterns_[text]->Length() > 0 && patterns_[text]->Length() <= longest_;
}

void CFindPatternSet::OnSharedHit(void* context, std::size_t needle, std::size_t start)
{
    const auto* hits = static_cast<const TSharedHits*>(context);
    hits->sink(hits->context, (*hits->textOfNeedle)[needle], start);
}

void CFindPatternSet::SearchAll(const unsigned char* block, std::size_t n, THitSink sink, void* context) const
{
    if (set_.count != 0) {
        // As much as a single text's scan may spend: only a block that repeats a text's own
        // repetitions spends it, and the texts then finish the block one after another.
        FindKernel::TBudget budget;
        budget.limit = n / 2;
        for (std::size_t k = 0; k < set_.count; ++k)
            budget.limit += set_.needles[k]->length;
        TSharedHits hits{&textOfNeedle_, sink, context};
        if (kernel_(set_, block, n, &OnSharedHit, &hits, &budget) == FindKernel::kGaveUp) {
            for (std::size_t k = 0; k < set_.count; ++k) {
                const std::size_t from = budget.resume > set_.anchorOffset[k] ? budget.resume - set_.anchorOffset[k] : 0;
                SearchOne(textOfNeedle_[k], block, from, n, n, sink, context);
            }
        }
    }
    // Piece by piece, every text over a piece while it is still in the processor's cache.
    for (std::size_t piece = 0; piece < n && !alone_.empty(); piece += kAlonePiece) {
        const std::size_t pieceEnd = std::min(n, piece + kAlonePiece);
        for (std::size_t text : alone_)
            SearchOne(text, block, piece, pieceEnd, n, sink, context);
    }
}

void CFindPatternSet::SearchOne(std::size_t text, const unsigned char* block, std::size_t from, std::size_t to,
                                std::size_t n, THitSink sink, void* context) const
{
    const CFindPattern& pattern = *patterns_[text];
    const std::size_t length = pattern.Length();
    // Hits that start in [from, to); the last ones reach past `to`.
    const std::size_t searchEnd = std::min(n, to + length - 1);
    for (std::size_t at = from; at + length <= searchEnd;) {
        const std::size_t found = pattern.Search(block + at, searchEnd - at);
        if (found == CFindPattern::npos)
            break;
        sink(context, text, at + found);
        at += found + 1;
    }
}

}  // namespace File
