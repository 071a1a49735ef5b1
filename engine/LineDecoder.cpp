#include "LineDecoder.h"

#include "Utf8Sequence.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace File {

namespace {

constexpr bool IsPrintableAscii(unsigned c)
{
    return c >= 0x20 && c <= 0x7E;
}

// The slot of one byte below 0x80 in UTF-8: printable ASCII and TAB as themselves, every other
// control byte (and DEL) a middle dot.
constexpr wchar_t Utf8AsciiSlot(unsigned c)
{
    return IsPrintableAscii(c) || c == '\t' ? static_cast<wchar_t>(c) : kMiddleDot;
}

// ReadUtf8Sequence, with the valid two- and three-byte sequences of European and Asian scripts
// taken first, in a few tests.
inline int FastUtf8Sequence(const unsigned char* p, std::size_t available, char32_t& code)
{
    const unsigned lead = p[0];
    if (available >= 3) {
        const unsigned second = p[1];
        if (lead - 0xC2 < 0x1E && (second ^ 0x80) < 0x40) {
            code = ((lead & 0x1F) << 6) | (second & 0x3F);
            return 2;
        }
        const unsigned third = p[2];
        // E1..EC and EE..EF: every continuation byte fits; E0 and ED have ranges of their own.
        if ((lead & 0xF0) == 0xE0 && lead != 0xE0 && lead != 0xED && (second ^ 0x80) < 0x40 && (third ^ 0x80) < 0x40) {
            code = ((lead & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F);
            return 3;
        }
    }
    return ReadUtf8Sequence(p, available, code);
}

#if defined(__SSE2__)
static_assert(sizeof(wchar_t) == 4, "text is decoded into 32-bit slots");

// Widens the 16 bytes of v to 16 slots at out. Bytes from 0x80 up must have been replaced.
inline void StoreWidened(wchar_t* out, __m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(v, zero);
    const __m128i high = _mm_unpackhi_epi8(v, zero);
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(high, zero));
}

inline __m128i Load16(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The mask of the bytes from 0x80 up among the 16.
inline unsigned HighBytes(__m128i v)
{
    return static_cast<unsigned>(_mm_movemask_epi8(v));
}

// The 16 bytes as 16 slots: printable ASCII (and TAB when kept) as itself, every other byte a
// middle dot, also those from 0x80 up.
inline void StoreAsciiSlots(__m128i v, wchar_t* out, bool tabKept)
{
    // Signed compares: bytes from 0x80 up are negative and fail the first test.
    __m128i kept = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
    if (tabKept)
        kept = _mm_or_si128(kept, _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    const __m128i dot = _mm_set1_epi8(static_cast<char>(kMiddleDot));
    StoreWidened(out, _mm_or_si128(_mm_and_si128(kept, v), _mm_andnot_si128(kept, dot)));
}
#endif

}  // namespace

CLineDecoder::CLineDecoder(ETextEncoding encoding, std::wstring& text, std::size_t maxSlots)
    : encoding_(encoding), text_(text), maxSlots_(maxSlots)
{
}

bool CLineDecoder::Append(const unsigned char* p, std::size_t n)
{
    if (full_)
        return false;
    if (encoding_ == ETextEncoding::eUtf8)
        return AppendUtf8(p, n);
    if (IsUtf16(encoding_))
        return AppendUtf16(p, n);
    return AppendBytes(p, n);
}

bool CLineDecoder::AppendBytes(const unsigned char* p, std::size_t n)
{
    const std::size_t old = text_.size();
    const std::size_t take = std::min(n, maxSlots_ - old);
    text_.resize(old + take);
    wchar_t* out = text_.data() + old;
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= take; i += 16)
        StoreAsciiSlots(Load16(p + i), out + i, false);
#endif
    for (; i < take; ++i)
        out[i] = IsPrintableAscii(p[i]) ? static_cast<wchar_t>(p[i]) : kMiddleDot;
    full_ = take < n;
    return !full_;
}

bool CLineDecoder::AppendUtf8(const unsigned char* p, std::size_t n)
{
    if (pendingCount_ > 0) {
        const std::size_t taken = ResolvePending(p, n);
        if (full_ || pendingCount_ > 0)
            return !full_;
        p += taken;
        n -= taken;
    }
    const std::size_t old = text_.size();
    // Slots are bytes: the text grows by at most the bytes given, and by no more than the head's
    // room. Bytes past the room are still looked at to judge a sequence that starts before it.
    const std::size_t limit = std::min(n, maxSlots_ - old);
    text_.resize(old + limit);
    wchar_t* out = text_.data() + old;
    std::size_t i = 0;
    while (i < limit) {
#if defined(__SSE2__)
        // Runs of ASCII, the bulk of any log, 16 bytes at a time; a byte from 0x80 up ends the run.
        while (i + 16 <= limit) {
            const __m128i v = Load16(p + i);
            StoreAsciiSlots(v, out + i, true);
            const unsigned high = HighBytes(v);
            if (high != 0) {
                i += static_cast<std::size_t>(__builtin_ctz(high));
                break;
            }
            i += 16;
        }
        if (i + 16 > limit && i < limit && limit >= 16) {
            // The run's last bytes in one step that overlaps the bytes before them, when all 16
            // are ASCII: those decoded already come out the same again.
            const __m128i v = Load16(p + limit - 16);
            if (HighBytes(v) == 0) {
                StoreAsciiSlots(v, out + limit - 16, true);
                i = limit;
                break;
            }
        }
#endif
        // Other scripts sequence by sequence, through the blanks and signs between their words,
        // until a few ASCII bytes in a row may begin a run again.
        for (int asciiInRow = 0; i < limit && asciiInRow < 4;) {
            if (p[i] < 0x80) {
                out[i] = Utf8AsciiSlot(p[i]);
                ++i;
                ++asciiInRow;
                continue;
            }
            asciiInRow = 0;
            char32_t code = 0;
            const int length = FastUtf8Sequence(p + i, n - i, code);
            if (length == 0) {
                // Cut by the end of the piece: the next piece, or the line's end, decides.
                pendingCount_ = n - i;
                std::memcpy(pending_, p + i, pendingCount_);
                break;
            }
            if (length < 0) {
                out[i++] = kMiddleDot;
                continue;
            }
            const auto end = i + static_cast<std::size_t>(length);
            if (end > limit) {
                full_ = true;  // the head ends before a character it would cut
                break;
            }
            out[i] = static_cast<wchar_t>(code);
            if (i + 4 <= limit) {
                // As many following bytes as the longest character, in place of a loop whose
                // count changes from one character to the next; the slots past this one's are
                // written again by the bytes that own them.
                out[i + 1] = kFollowingByte;
                out[i + 2] = kFollowingByte;
                out[i + 3] = kFollowingByte;
                i = end;
            } else {
                for (++i; i < end; ++i)
                    out[i] = kFollowingByte;
            }
        }
        if (full_ || pendingCount_ > 0)
            break;
    }
    text_.resize(old + i);
    // Bytes beyond the room: the next character cannot fit, whatever it is.
    if (pendingCount_ == 0 && i == limit && limit < n)
        full_ = true;
    if (full_)
        pendingCount_ = 0;
    return !full_;
}

std::size_t CLineDecoder::JoinPending(const unsigned char* p, std::size_t n, unsigned char (&joined)[8]) const
{
    std::memcpy(joined, pending_, pendingCount_);
    const std::size_t added = std::min<std::size_t>(n, 4);
    std::memcpy(joined + pendingCount_, p, added);
    return pendingCount_ + added;
}

std::size_t CLineDecoder::ResolvePending(const unsigned char* p, std::size_t n)
{
    unsigned char joined[8];
    const std::size_t open = pendingCount_;
    const std::size_t count = JoinPending(p, n, joined);
    std::size_t i = 0;
    while (i < open) {
        char32_t code = 0;
        const int length = ReadUtf8Sequence(joined + i, count - i, code);
        if (length == 0) {
            // Still open: the new bytes were too few to decide (a tiny piece), and all join it.
            pendingCount_ = count - i;
            std::memmove(pending_, joined + i, pendingCount_);
            return n;
        }
        const bool valid = length > 0;
        const std::size_t slots = valid ? static_cast<std::size_t>(length) : 1;
        if (!PushCharacter(valid ? static_cast<wchar_t>(code) : kMiddleDot, slots)) {
            pendingCount_ = 0;
            return n;
        }
        i += slots;
    }
    pendingCount_ = 0;
    return i - open;
}

bool CLineDecoder::AppendUtf16(const unsigned char* p, std::size_t n)
{
    if (pendingCount_ > 0) {
        unsigned char joined[8];
        const std::size_t open = pendingCount_;
        const std::size_t count = JoinPending(p, n, joined);
        const std::size_t stop = DecodeUtf16Units(joined, count, open);
        if (full_) {
            pendingCount_ = 0;
            return false;
        }
        if (stop < open) {
            // Still cut: the new bytes were too few (a tiny piece), and all join the open ones.
            pendingCount_ = count - stop;
            std::memmove(pending_, joined + stop, pendingCount_);
            return true;
        }
        pendingCount_ = 0;
        p += stop - open;
        n -= stop - open;
    }
    const std::size_t stop = DecodeUtf16Units(p, n, n);
    if (full_)
        return false;
    pendingCount_ = n - stop;
    std::memcpy(pending_, p + stop, pendingCount_);
    return true;
}

std::size_t CLineDecoder::DecodeUtf16Units(const unsigned char* p, std::size_t n, std::size_t until)
{
    const bool bigEndian = encoding_ == ETextEncoding::eUtf16Be;
    const auto unitAt = [bigEndian](const unsigned char* q) -> unsigned {
        return bigEndian ? (q[0] << 8) | q[1] : q[0] | (q[1] << 8);
    };
    std::size_t i = 0;
    while (i < until && i + 2 <= n) {
        const unsigned unit = unitAt(p + i);
        if (hideMark_) {
            hideMark_ = false;
            if (unit == 0xFEFF) {
                if (maxSlots_ - text_.size() < 2) {
                    full_ = true;
                    return i;
                }
                text_.append(2, kFollowingByte);
                i += 2;
                continue;
            }
        }
        if (unit - 0xD800 < 0x400) {
            if (i + 4 > n)
                return i;  // the unit after it decides, and it is not here yet
            const unsigned next = unitAt(p + i + 2);
            if (next - 0xDC00 < 0x400) {
                const auto code = static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                if (!PushCharacter(code, 4))
                    return i;
                i += 4;
                continue;
            }
        }
        wchar_t character = static_cast<wchar_t>(unit);
        if (unit - 0xD800 < 0x800 || (unit < 0x20 && unit != '\t') || unit == 0x7F)
            character = kMiddleDot;  // an unpaired surrogate, or a control unit
        if (!PushCharacter(character, 2))
            return i;
        i += 2;
    }
    return i;
}

bool CLineDecoder::PushCharacter(wchar_t character, std::size_t slots)
{
    if (slots > maxSlots_ - text_.size()) {
        full_ = true;
        return false;
    }
    text_.push_back(character);
    text_.append(slots - 1, kFollowingByte);
    return true;
}

bool CLineDecoder::Finish()
{
    if (IsUtf16(encoding_)) {
        // A high surrogate the line ends after is unpaired; a lone byte is all the file had left.
        for (std::size_t i = 0; i < pendingCount_ && !full_;) {
            const std::size_t slots = pendingCount_ - i >= 2 ? 2 : 1;
            PushCharacter(kMiddleDot, slots);
            i += slots;
        }
        pendingCount_ = 0;
        return !full_;
    }
    // The lead of a cut sequence and the continuation bytes after it are invalid bytes each.
    for (std::size_t i = 0; i < pendingCount_ && !full_; ++i)
        PushCharacter(kMiddleDot, 1);
    pendingCount_ = 0;
    return !full_;
}

}  // namespace File
