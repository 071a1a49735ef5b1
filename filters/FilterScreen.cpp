#include "FilterScreen.h"

#include "EndOfLineScan.h"
#include "Filters.h"

#include <algorithm>
#include <exception>

CFilterScreen::CFilterScreen(const std::vector<TFilter>& filters, uint64_t generation, File::ETextEncoding encoding,
                             std::shared_ptr<const File::CRegexSet> regexSet)
    : regexSet_(regexSet && regexSet->CanScanBlocks() ? std::move(regexSet) : nullptr), encoding_(encoding),
      generation_(generation), units_(File::IsUtf16(encoding)),
      bigEndian_(encoding == File::ETextEncoding::eUtf16Be), endWidth_(units_ ? 2 : 1)
{
    filters_.reserve(filters.size());
    for (const TFilter& filter : filters) {
        TPattern pattern;
        pattern.type = filter.type;
        pattern.empty = !filter.regex && filter.text.empty();
        pattern.regexIndex = regexSet_ && !units_ ? filter.regexIndex : -1;
        pattern.unknown = (filter.regex && pattern.regexIndex < 0) ||
                          (units_ && filter.text.find(File::kMiddleDot) != std::wstring::npos);
        if (!pattern.empty && !pattern.unknown && !filter.regex)
            pattern.pattern = std::make_unique<File::CFindPattern>(
                filter.text, File::CFindPattern::EDirection::eForward, encoding);
        filters_.push_back(std::move(pattern));
    }
    // The first expression that no line lacking it can pass with, whatever the others say.
    for (std::size_t k = 0; k < filters_.size() && requiredRegex_ < 0; ++k) {
        if (filters_[k].regexIndex >= 0 && !CanPass([&](std::size_t i) -> uint8_t {
                return i == k ? kMayLack : filters_[i].empty ? kMayHold : kMayHold | kMayLack;
            }))
            requiredRegex_ = filters_[k].regexIndex;
    }
}

bool CFilterScreen::IsCurrent() const
{
    return CFilters::Instance().Generation() == generation_;
}

std::size_t CFilterScreen::FirstEnd(const unsigned char* block, std::size_t n) const
{
    return units_ ? File::FindEndOfLineUnit(block, n, bigEndian_) : File::FindEndOfLineByte(block, n);
}

std::size_t CFilterScreen::LastEnd(const unsigned char* block, std::size_t n) const
{
    return units_ ? File::FindLastEndOfLineUnit(block, n, bigEndian_) : File::FindLastEndOfLineByte(block, n);
}

template <class TContainment>
bool CFilterScreen::CanPass(TContainment containment, std::size_t* visited) const
{
    // Each filter that does not end the walk leaves a result that depends only on its type, so
    // the walk goes on along one path; it branches only into "ended here" and "goes on".
    bool goesOn = true;
    bool result = true;
    bool mayAccept = false;
    std::size_t i = 0;
    for (; i < filters_.size() && goesOn; ++i) {
        const uint8_t c = containment(i);
        switch (filters_[i].type) {
        case CFilters::eAnd:
            goesOn = c & kMayHold;
            result = true;
            break;
        case CFilters::eOr:
            mayAccept = mayAccept || (c & kMayHold);
            goesOn = c & kMayLack;
            result = false;
            break;
        default:  // eNot
            goesOn = c & kMayLack;
            result = true;
            break;
        }
    }
    if (visited)
        *visited = i;
    return mayAccept || (goesOn && result);
}

void CFilterScreen::RegexPieces(const unsigned char* block, const unsigned char* text, std::size_t judged,
                                std::vector<std::vector<std::size_t>>& pieces) const
{
    struct TCollect {
        std::vector<std::size_t> lineEnds;  // ascending
        std::vector<std::vector<std::size_t>>* pieces;
    } collect{{}, &pieces};
    for (std::size_t at = 0; at < judged;) {
        at += FirstEnd(block + at, judged - at);
        collect.lineEnds.push_back(at);
        ++at;
    }
    pieces.assign(regexSet_->Size(), {});
    regexSet_->ScanEnds(text, judged, [](void* context, unsigned index, std::size_t end) {
        auto* c = static_cast<TCollect*>(context);
        // The piece that holds the match's last byte.
        const auto after = std::lower_bound(c->lineEnds.begin(), c->lineEnds.end(), end - 1);
        const std::size_t pieceStart = after == c->lineEnds.begin() ? 0 : *(after - 1) + 1;
        std::vector<std::size_t>& starts = (*c->pieces)[index];
        if (starts.empty() || starts.back() != pieceStart)
            starts.push_back(pieceStart);
    }, &collect);
    for (std::vector<std::size_t>& starts : pieces) {
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
}

void CFilterScreen::MayPass(const unsigned char* block, std::size_t n, std::vector<std::size_t>& mayPass) const
{
    const std::size_t lastEnd = LastEnd(block, n);
    if (lastEnd == n) {
        mayPass.push_back(0);
        return;
    }
    // Pieces that end in [0, judged) are judged; a match found in it lies in one of them.
    const std::size_t judged = lastEnd + endWidth_;
    if (requiredRegex_ < 0 || !JudgePiecesWithRequired(block, judged, mayPass))
        JudgePieces(block, judged, 0, mayPass);
    mayPass.push_back(judged);
}

bool CFilterScreen::JudgePiecesWithRequired(const unsigned char* block, std::size_t judged,
                                            std::vector<std::size_t>& mayPass) const
{
    // More runs than this cost more judged one by one than the block judged at once.
    constexpr std::size_t kMostRuns = 64;
    constexpr std::size_t kMostEnds = 4096;
    std::vector<unsigned char> text;
    File::BlockScanText(block, judged, encoding_, text);
    std::vector<std::size_t> ends;
    try {
        const bool whole = regexSet_->ScanOwnEnds(
            static_cast<std::size_t>(requiredRegex_), text.data(), judged,
            [](void* context, std::size_t end) {
                auto* e = static_cast<std::vector<std::size_t>*>(context);
                e->push_back(end);
                return e->size() <= kMostEnds;
            },
            &ends);
        if (!whole)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    std::sort(ends.begin(), ends.end());
    // The runs of whole pieces that hold a match's last byte, adjacent pieces joined.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t end : ends) {
        const std::size_t last = end - 1;
        if (!runs.empty() && last < runs.back().second)
            continue;
        const std::size_t before = LastEnd(block, last);
        const std::size_t start = before == last ? 0 : before + endWidth_;
        const std::size_t after = last + FirstEnd(block + last, judged - last) + endWidth_;
        if (!runs.empty() && start == runs.back().second)
            runs.back().second = after;
        else
            runs.push_back({start, after});
        if (runs.size() > kMostRuns)
            return false;
    }
    for (const auto& [start, after] : runs)
        JudgePieces(block + start, after - start, start, mayPass);
    return true;
}

void CFilterScreen::JudgePieces(const unsigned char* block, std::size_t judged, std::size_t offset,
                                std::vector<std::size_t>& mayPass) const
{
    constexpr std::size_t npos = File::CFindPattern::npos;

    // Whether each text occurs anywhere in the block, asked only as far as the walk goes: a
    // first AND text that the block lacks settles every line with one search.
    std::vector<std::size_t> firstHit(filters_.size(), npos);
    std::vector<bool> searched(filters_.size(), false);
    // The expressions' text (the block as the line test rebuilds its lines) and their pieces,
    // from one scan of it for all of them, each made when first needed; the block's walk asks
    // each expression's own database first, which settles most blocks with one cheap scan. A
    // scan that fails leaves every expression unknown.
    std::vector<unsigned char> regexText;
    auto textOfExpressions = [&] {
        if (regexText.empty())
            File::BlockScanText(block, judged, encoding_, regexText);
        return regexText.data();
    };
    std::vector<std::vector<std::size_t>> regexPieces;
    bool regexScanned = false;
    bool regexFailed = false;
    auto piecesOf = [&](const TPattern& filter) -> const std::vector<std::size_t>* {
        if (!regexScanned && !regexFailed) {
            regexScanned = true;
            try {
                RegexPieces(block, textOfExpressions(), judged, regexPieces);
            } catch (const std::exception&) {
                regexFailed = true;
            }
        }
        return regexFailed ? nullptr : &regexPieces[static_cast<std::size_t>(filter.regexIndex)];
    };
    int ownScans = 0;
    auto inBlock = [&](std::size_t i) -> uint8_t {
        const TPattern& filter = filters_[i];
        if (filter.empty)
            return kMayHold;
        if (filter.unknown)
            return kMayHold | kMayLack;
        if (filter.regexIndex >= 0) {
            // The first expression asked gets its own database's scan, which alone settles a
            // block that a leading AND expression rules out; once a second one is asked, one scan
            // for all of them costs less than one each.
            if (ownScans++ > 0) {
                const std::vector<std::size_t>* pieces = piecesOf(filter);
                return !pieces || !pieces->empty() ? kMayHold | kMayLack : kMayLack;
            }
            try {
                const auto index = static_cast<std::size_t>(filter.regexIndex);
                return regexSet_->MayMatchIn(index, textOfExpressions(), judged) ? kMayHold | kMayLack : kMayLack;
            } catch (const std::exception&) {
                regexFailed = true;
                return kMayHold | kMayLack;
            }
        }
        if (!filter.pattern->CanMatch())
            return kMayLack;
        if (!searched[i]) {
            firstHit[i] = filter.pattern->Search(block, judged);
            searched[i] = true;
        }
        return firstHit[i] == npos ? kMayLack : kMayHold | kMayLack;
    };
    std::size_t visited = 0;
    if (!CanPass(inBlock, &visited))
        return;

    // The pieces in which each text occurs. A line's walk never looks further than the block's,
    // since what may be true of a line may be true of the block.
    std::vector<std::vector<std::size_t>> hitPieces(visited);
    std::vector<std::size_t> anyHit;
    for (std::size_t i = 0; i < visited; ++i) {
        if (filters_[i].regexIndex >= 0 && !filters_[i].empty) {
            if (const std::vector<std::size_t>* pieces = piecesOf(filters_[i]))
                hitPieces[i] = *pieces;
            anyHit.insert(anyHit.end(), hitPieces[i].begin(), hitPieces[i].end());
            continue;
        }
        for (std::size_t hit = firstHit[i]; hit != npos;) {
            // In UTF-16 the piece of the unit the hit starts in.
            const std::size_t at = units_ ? hit & ~std::size_t{1} : hit;
            const std::size_t before = LastEnd(block, at);
            const std::size_t pieceStart = before == at ? 0 : before + endWidth_;
            hitPieces[i].push_back(pieceStart);
            const std::size_t from = at + FirstEnd(block + at, judged - at) + endWidth_;
            if (from >= judged)
                break;
            const std::size_t next = filters_[i].pattern->Search(block + from, judged - from);
            hit = next == npos ? npos : from + next;
        }
        anyHit.insert(anyHit.end(), hitPieces[i].begin(), hitPieces[i].end());
    }
    std::sort(anyHit.begin(), anyHit.end());
    anyHit.erase(std::unique(anyHit.begin(), anyHit.end()), anyHit.end());

    auto unknown = [&](const TPattern& filter) { return filter.unknown || (filter.regexIndex >= 0 && regexFailed); };
    auto canPieceWithoutHitsPass = [&] {
        return CanPass([&](std::size_t i) -> uint8_t {
            const TPattern& filter = filters_[i];
            return filter.empty ? kMayHold : unknown(filter) ? kMayHold | kMayLack : kMayLack;
        });
    };
    auto canPiecePass = [&](std::size_t pieceStart) {
        return CanPass([&](std::size_t i) -> uint8_t {
            const TPattern& filter = filters_[i];
            if (filter.empty)
                return kMayHold;
            if (i >= visited || unknown(filter))
                return kMayHold | kMayLack;
            const std::vector<std::size_t>& hits = hitPieces[i];
            return std::binary_search(hits.begin(), hits.end(), pieceStart) ? kMayHold | kMayLack : kMayLack;
        });
    };

    if (!canPieceWithoutHitsPass()) {
        for (std::size_t pieceStart : anyHit)
            if (canPiecePass(pieceStart))
                mayPass.push_back(offset + pieceStart);
    } else {
        auto hit = anyHit.begin();
        for (std::size_t pieceStart = 0; pieceStart < judged;) {
            const bool hasHit = hit != anyHit.end() && *hit == pieceStart;
            if (hasHit)
                ++hit;
            if (!hasHit || canPiecePass(pieceStart))
                mayPass.push_back(offset + pieceStart);
            pieceStart += FirstEnd(block + pieceStart, judged - pieceStart) + endWidth_;
        }
    }
}
