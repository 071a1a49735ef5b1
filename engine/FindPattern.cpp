#include "FindPattern.h"

#include "AnsiCodePage.h"
#include "AsciiCase.h"

#include <algorithm>
#include <array>
#include <cstring>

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

constexpr std::array<uint8_t, 256> kForwardFold = MakeFold(true);
constexpr std::array<uint8_t, 256> kBackwardFold = MakeFold(false);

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

FindKernel::TAnchor MakeAnchor(const std::basic_string<uint8_t>& bytes, std::size_t offset, bool forward)
{
    FindKernel::TAnchor anchor;
    anchor.offset = offset;
    anchor.byte = bytes[offset];
    anchor.orMask = IsAsciiLower(anchor.byte) ? 0x20 : 0x00;
    anchor.blank = forward && anchor.byte == ' ';
    return anchor;
}

}  // namespace

CFindPattern::CFindPattern(const std::wstring& text, EDirection direction)
    : direction_(direction)
{
    const bool forward = direction == EDirection::eForward;
    const std::string ansi = WideToAnsi(text);
    bytes_.reserve(ansi.size());
    const std::array<uint8_t, 256>& fold = forward ? kForwardFold : kBackwardFold;
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(ansi[i]);
        // The code page writes '?' for a character it lacks; such a text must not match a '?'.
        if (b == '?' && text[i] != L'?')
            canMatch_ = false;
        // The text folds as the file's bytes do, so a text taken from the file (a selection with
        // a TAB, say) is found in it in both directions.
        bytes_ += fold[b];
    }

    reversed_.assign(bytes_.rbegin(), bytes_.rend());
    needle_.bytes = bytes_.data();
    needle_.length = bytes_.size();
    needle_.fold = forward ? kForwardFold.data() : kBackwardFold.data();
    if (bytes_.empty())
        return;
    std::size_t rarest = 0;
    for (std::size_t i = 1; i < bytes_.size(); ++i) {
        if (Commonness(bytes_[i]) < Commonness(bytes_[rarest]))
            rarest = i;
    }
    std::size_t second = rarest == 0 && bytes_.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i != rarest && Commonness(bytes_[i]) < Commonness(bytes_[second]))
            second = i;
    }
    needle_.first = MakeAnchor(bytes_, rarest, forward);
    needle_.second = MakeAnchor(bytes_, second, forward);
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
    const uint8_t* fold = needle_.fold;
    const std::size_t length = bytes_.size();
    // The bytes the open starts can reach: forward from `resume` to the end, backward from the
    // start up to the last byte of a match that starts before `resume`.
    const std::size_t from = isForward ? resume : 0;
    const std::size_t to = isForward ? n : std::min(n, resume + length - 1);
    if (to < from + length)
        return npos;
    const std::size_t m = to - from;
    // A buffer of this call's own, so that one pattern may search on several threads at once
    // (a filter screen serves a forward and a backward reader); the scans rarely give up.
    std::basic_string<uint8_t> scratch(m, 0);
    const auto folded = [fold](uint8_t b) { return fold[b]; };
    if (isForward)
        std::transform(block + from, block + to, scratch.begin(), folded);
    else
        std::transform(block + from, block + to, scratch.rbegin(), folded);
    const std::basic_string<uint8_t>& pattern = isForward ? bytes_ : reversed_;
    const void* hit = ::memmem(scratch.data(), m, pattern.data(), length);
    if (!hit)
        return npos;
    const std::size_t k = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - scratch.data());
    return isForward ? from + k : from + m - k - length;
}

}  // namespace File
