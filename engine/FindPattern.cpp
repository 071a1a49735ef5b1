#include "FindPattern.h"

#include "AsciiCase.h"
#include "CaseFold.h"
#include "FoldedUnitSearch.h"
#include "PatternText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace File {

namespace {

using FindKernel::TSearchFunction;

constexpr bool IsKeptForward(unsigned b) { return b == '\r' || b == '\n' || (b >= 0x20 && b <= 0x7E); }

constexpr std::array<uint8_t, 256> MakeFold(bool forward)
{
    std::array<uint8_t, 256> fold{};
    for (unsigned b = 0; b < 256; ++b) {
        if (IsAsciiUpper(b))
            fold[b] = static_cast<uint8_t>(FoldAscii(b));
        else if (forward && !IsKeptForward(b))
            fold[b] = ' ';
        else
            fold[b] = static_cast<uint8_t>(b);
    }
    return fold;
}

constexpr std::array<uint8_t, 256> MakeIdentity()
{
    std::array<uint8_t, 256> same{};
    for (unsigned b = 0; b < 256; ++b)
        same[b] = static_cast<uint8_t>(b);
    return same;
}

constexpr std::array<uint8_t, 256> kForwardFold = MakeFold(true);
// Also the byte table of UTF-8 in both directions: its other letters fold by the character.
constexpr std::array<uint8_t, 256> kBackwardFold = MakeFold(false);
// The byte table of UTF-16: a byte that reads as 'A' may be half of any unit, so no byte folds,
// and every letter is compared by its case forms.
constexpr std::array<uint8_t, 256> kUnfolded = MakeIdentity();

// A rough idea of how often a folded byte occurs in trace files: the two rarest bytes of the
// pattern are the anchors, so that few candidates need a full comparison. Only speed depends
// on it.
int CommonnessOf(uint8_t b)
{
    static constexpr char kLetters[] = "etaoinsrhldcumfpgwybvkxjqz";  // most common first
    if (b == ' ')
        return 255;
    if (b >= '0' && b <= '9')
        return 190;
    if (b == ':' || b == '.')
        return 180;
    if (IsAsciiLower(b)) {
        for (int i = 0; kLetters[i]; ++i) {
            if (kLetters[i] == b)
                return 200 - 7 * i;
        }
    }
    switch (b) {
    case '-': case '/': case '_': case '=': case ',': case '[': case ']': case '(': case ')':
        return 120;
    case '\r': case '\n':
        return 100;
    default:
        return b >= 0x20 && b <= 0x7E ? 60 : 10;
    }
}

int Commonness(uint8_t b)
{
    static const std::array<int, 256> table = [] {
        std::array<int, 256> values{};
        for (unsigned b = 0; b < 256; ++b)
            values[b] = CommonnessOf(static_cast<uint8_t>(b));
        return values;
    }();
    return table[b];
}

struct TKernels {
    TSearchFunction first;
    TSearchFunction last;
};

TKernels ChooseKernels()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return {FindKernel::FindFirstAvx2, FindKernel::FindLastAvx2};
    return {FindKernel::FindFirstSse2, FindKernel::FindLastSse2};
#else
    return {FindKernel::FindFirstScalar, FindKernel::FindLastScalar};
#endif
}

// fold: the table the block bytes go through; a lower-case letter takes in the byte that the table
// folds to it. blanks: the forward rule of bytes.
FindKernel::TAnchor MakeAnchor(const std::basic_string<uint8_t>& bytes, std::size_t offset,
                               const std::array<uint8_t, 256>& fold, bool blanks)
{
    FindKernel::TAnchor anchor;
    anchor.offset = offset;
    anchor.byte = bytes[offset];
    anchor.orMask = IsAsciiLower(anchor.byte) && fold[anchor.byte - 0x20] == anchor.byte ? 0x20 : 0x00;
    anchor.blank = blanks && anchor.byte == ' ';
    return anchor;
}

// An anchor in a character with case forms takes in the byte of every form: the bits in which
// they differ are left out of the comparison, and the full comparison sorts out the rest.
FindKernel::TAnchor MakeCaseFormsAnchor(const FindKernel::TCaseForms& character, std::size_t offset)
{
    const unsigned shift = offset == character.offset ? 8 : 0;
    const auto byteOf = [&](std::size_t k) { return static_cast<uint8_t>(character.forms[k] >> shift); };
    uint8_t differing = 0;
    for (std::size_t k = 1; k < character.count; ++k)
        differing |= static_cast<uint8_t>(byteOf(k) ^ byteOf(0));
    FindKernel::TAnchor anchor;
    anchor.offset = offset;
    anchor.orMask = differing;
    anchor.byte = static_cast<uint8_t>(byteOf(0) | differing);
    return anchor;
}

// Whether the pattern's byte at offset is the high byte of a UTF-16 unit (units start at even
// offsets of a pattern).
bool IsHighByteOfUnit(std::size_t offset, ETextEncoding encoding)
{
    return IsUtf16(encoding) && offset % 2 == (encoding == ETextEncoding::eUtf16Le ? 1 : 0);
}

// How often the block bytes an anchor takes in occur, roughly; lower is rarer. A script's letters
// share their leading byte in UTF-8 and their high byte in UTF-16 (zero for all of ASCII, the
// most common of all), so the other byte tells more.
int AnchorCommonness(const FindKernel::TAnchor& anchor, ETextEncoding encoding)
{
    int base = Commonness(anchor.byte);
    if (encoding == ETextEncoding::eUtf8 && anchor.byte >= 0xC0)
        base = 40;
    else if (IsHighByteOfUnit(anchor.offset, encoding))
        base = anchor.byte == 0 ? 255 : 100;
    return base + (anchor.orMask == 0x20 ? 0 : 8 * __builtin_popcount(anchor.orMask));
}

void WriteTwoByteUtf8(uint8_t* out, char32_t c)
{
    out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
}

// The case forms of the text's characters that are two bytes long in the encoding and have more
// than one form, with their offsets in bytes; the forms of a character are as long as it is
// (CaseFold.h). In UTF-8 that leaves ASCII letters to the byte table; in UTF-16 it takes in
// every letter that folds, ASCII among them.
std::vector<FindKernel::TCaseForms> CaseFormsIn(const std::wstring& text, ETextEncoding encoding)
{
    std::vector<FindKernel::TCaseForms> found;
    std::size_t offset = 0;
    for (wchar_t c : text) {
        const std::size_t length = PatternBytes(std::wstring_view(&c, 1), encoding).bytes.size();
        const std::wstring forms = length == 2 ? CaseFormsOf(c) : std::wstring();
        if (forms.size() > FindKernel::TCaseForms::kMost)
            throw std::logic_error("a letter has more case forms than the search compares");
        if (forms.size() > 1) {
            FindKernel::TCaseForms character;
            character.offset = offset;
            character.count = forms.size();
            for (std::size_t k = 0; k < character.count; ++k) {
                // The pair as it lies in memory, its first byte in the high half.
                const std::string pair = PatternBytes(std::wstring_view(&forms[k], 1), encoding).bytes;
                character.forms[k] =
                    static_cast<uint16_t>(static_cast<uint8_t>(pair.at(0)) << 8 | static_cast<uint8_t>(pair.at(1)));
            }
            found.push_back(character);
        }
        offset += length;
    }
    return found;
}

}  // namespace

CFindPattern::CFindPattern(const std::wstring& text, EDirection direction, ETextEncoding encoding)
    : direction_(direction), encoding_(encoding)
{
    const bool forward = direction == EDirection::eForward;
    const bool spacesForward = forward && encoding == ETextEncoding::eBytes;
    const std::array<uint8_t, 256>& fold = spacesForward ? kForwardFold
                                           : IsUtf16(encoding) ? kUnfolded
                                                               : kBackwardFold;
    std::wstring folded = text;
    FoldSlotText(folded, encoding);
    // Folding keeps every character's length in UTF-8 and UTF-16, so the bytes of the folded text
    // lie where those of the text do.
    const TPatternBytes pattern = PatternBytes(folded, encoding);
    canMatch_ = pattern.matchable;
    bytes_.reserve(pattern.bytes.size());
    // The text folds as the file's bytes do, so a text taken from the file (a selection with a
    // TAB, say) is found in it in both directions.
    for (char b : pattern.bytes)
        bytes_ += fold[static_cast<uint8_t>(b)];
    if (encoding != ETextEncoding::eBytes && canMatch_)
        caseForms_ = CaseFormsIn(text, encoding);

    reversed_.assign(bytes_.rbegin(), bytes_.rend());
    needle_.bytes = bytes_.data();
    needle_.length = bytes_.size();
    needle_.fold = fold.data();
    needle_.caseForms = caseForms_.data();
    needle_.caseFormCount = caseForms_.size();
    if (bytes_.empty())
        return;
    std::vector<FindKernel::TAnchor> anchors;
    anchors.reserve(bytes_.size());
    for (std::size_t i = 0; i < bytes_.size(); ++i)
        anchors.push_back(MakeAnchor(bytes_, i, fold, spacesForward));
    for (const FindKernel::TCaseForms& character : caseForms_) {
        anchors[character.offset] = MakeCaseFormsAnchor(character, character.offset);
        anchors[character.offset + 1] = MakeCaseFormsAnchor(character, character.offset + 1);
    }
    const auto commonness = [&](std::size_t i) { return AnchorCommonness(anchors[i], encoding); };
    std::size_t rarest = 0;
    for (std::size_t i = 1; i < bytes_.size(); ++i) {
        if (commonness(i) < commonness(rarest))
            rarest = i;
    }
    std::size_t second = rarest == 0 && bytes_.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i != rarest && commonness(i) < commonness(second))
            second = i;
    }
    needle_.first = anchors[rarest];
    needle_.second = anchors[second];
}

int CFindPattern::Commonness(std::size_t offset) const
{
    FindKernel::TAnchor anchor;
    anchor.offset = offset;
    anchor.byte = bytes_[offset];
    return AnchorCommonness(anchor, encoding_);
}

std::size_t CFindPattern::Search(const unsigned char* block, std::size_t n) const
{
    static const TKernels kernels = ChooseKernels();
    // Enough for the few short comparisons that a text of any length costs at its rare
    // candidates in ordinary text; only a block that repeats the text's own repetitions spends it.
    FindKernel::TBudget budget;
    budget.limit = n / 2 + bytes_.size();
    return Run(kernels.first, kernels.last, block, n, &budget);
}

std::size_t CFindPattern::SearchScalar(const unsigned char* block, std::size_t n) const
{
    return Run(FindKernel::FindFirstScalar, FindKernel::FindLastScalar, block, n, nullptr);
}

std::size_t CFindPattern::Run(TSearchFunction forward, TSearchFunction backward, const unsigned char* block,
                              std::size_t n, FindKernel::TBudget* budget) const
{
    if (!canMatch_)
        return npos;
    const bool isForward = direction_ == EDirection::eForward;
    if (bytes_.empty())
        return isForward ? 0 : n;
    const std::size_t at = (isForward ? forward : backward)(needle_, block, n, budget);
    if (at != FindKernel::kGaveUp)
        return at;
    return SearchFolded(block, n, budget->resume);
}

std::size_t CFindPattern::SearchFolded(const unsigned char* block, std::size_t n, std::size_t resume) const
{
    const bool isForward = direction_ == EDirection::eForward;
    const std::size_t length = bytes_.size();
    // The bytes the open starts can reach: forward from `resume` to the end, backward from the
    // start up to the last byte of a match that starts before `resume`.
    const std::size_t from = isForward ? resume : 0;
    const std::size_t to = isForward ? n : std::min(n, resume + length - 1);
    if (to < from + length)
        return npos;
    const std::size_t m = to - from;
    if (IsUtf16(encoding_)) {
        const std::size_t k = SearchFoldedUnits(block + from, m, bytes_.data(), length,
                                                encoding_ == ETextEncoding::eUtf16Be, isForward);
        return k == FindKernel::kNotFound ? npos : from + k;
    }
    // A buffer of this call's own, so that one pattern may search on several threads at once
    // (a filter screen serves a forward and a backward reader); the scans rarely give up.
    std::basic_string<uint8_t> scratch(m, 0);
    FoldBlock(block + from, m, scratch.data());
    if (!isForward)
        std::reverse(scratch.begin(), scratch.end());
    const std::basic_string<uint8_t>& pattern = isForward ? bytes_ : reversed_;
    const void* hit = ::memmem(scratch.data(), m, pattern.data(), length);
    if (!hit)
        return npos;
    const std::size_t k = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - scratch.data());
    return isForward ? from + k : from + m - k - length;
}

}  // namespace File

namespace File {

void CFindPattern::FoldBlock(const unsigned char* block, std::size_t n, uint8_t* out) const
{
    const uint8_t* fold = needle_.fold;
    if (caseForms_.empty()) {
        std::transform(block, block + n, out, [fold](uint8_t b) { return fold[b]; });
        return;
    }
    // By the character, as the comparison of a candidate does: a two-byte sequence becomes its
    // folded character's (as long), every other byte goes through the table. A match always
    // starts at a byte that is no continuation byte, so it meets the sequences as they were cut.
    for (std::size_t i = 0; i < n;) {
        const uint8_t b = block[i];
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (block[i + 1] & 0xC0) == 0x80) {
            const auto c = static_cast<char32_t>((b & 0x1F) << 6 | (block[i + 1] & 0x3F));
            WriteTwoByteUtf8(out + i, static_cast<char32_t>(FoldCase(static_cast<wchar_t>(c))));
            i += 2;
        } else {
            out[i] = fold[b];
            ++i;
        }
    }
}

}  // namespace File
