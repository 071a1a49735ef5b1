#include "LineDecoder.h"

#include "TextKernel.h"
#include "Utf8Sequence.h"

#include <algorithm>
#include <cstring>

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


}  // namespace

CLineDecoder::CLineDecoder(ETextEncoding encoding, std::wstring& text, std::size_t maxSlots)
    : encoding_(encoding), text_(text), maxSlots_(maxSlots)
{
}

bool CLineDecoder::Append(const unsigned char* p, std::size_t n)
{
    bool going = false;
    if (full_)
        going = false;
    else if (encoding_ == ETextEncoding::eUtf8)
        going = AppendUtf8(p, n);
    else if (IsUtf16(encoding_))
        going = AppendUtf16(p, n);
    else
        going = AppendBytes(p, n);
    if (!going)
        text_.resize(used_);  // the line's text ends here: the old slots past it go
    return going;
}

wchar_t* CLineDecoder::SlotsFor(std::size_t slots)
{
    // Only slots that no old text covers are filled before they are written.
    if (text_.size() < used_ + slots)
        text_.resize(used_ + slots);
    return text_.data() + used_;
}

bool CLineDecoder::AppendBytes(const unsigned char* p, std::size_t n)
{
    const std::size_t take = std::min(n, maxSlots_ - used_);
    TextKernel::AsciiSlots(p, take, SlotsFor(take), TextKernel::ERule::eEveryByte);
    used_ += take;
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
    // Slots are bytes: the text grows by at most the bytes given, and by no more than the head's
    // room. Bytes past the room are still looked at to judge a sequence that starts before it.
    const std::size_t limit = std::min(n, maxSlots_ - used_);
    wchar_t* out = SlotsFor(limit);
    std::size_t i = 0;
    std::size_t blockRetryAt = 0;
    while (i < limit) {
        // Runs of ASCII, the bulk of any log, many bytes at a time; a byte from 0x80 up ends the run.
        i += TextKernel::AsciiSlots(p + i, limit - i, out + i, TextKernel::ERule::eAsciiRun);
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
            if (p[i] - 0xC2u < 0x2Eu && i >= blockRetryAt) {
                // At the lead of a two- or three-byte character (Latin, Greek, Cyrillic, CJK...):
                // the characters and the ASCII between them in blocks.
                if (const std::size_t done = TextKernel::Utf8BlockSlots(p + i, limit - i, out + i)) {
                    i += done;
                    continue;
                }
                blockRetryAt = i + 16;  // another script: byte by byte for a while
            }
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
    used_ += i;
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
                if (!PushCharacter(kFollowingByte, 2))
                    return i;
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
    if (slots > maxSlots_ - used_) {
        full_ = true;
        return false;
    }
    wchar_t* out = SlotsFor(slots);
    out[0] = character;
    for (std::size_t k = 1; k < slots; ++k)
        out[k] = kFollowingByte;
    used_ += slots;
    return true;
}

bool CLineDecoder::Finish()
{
    if (pendingCount_ > 0)
        FinishOpenBytes();
    text_.resize(used_);
    return !full_;
}

void CLineDecoder::FinishOpenBytes()
{
    if (IsUtf16(encoding_)) {
        // A high surrogate the line ends after is unpaired; a lone byte is all the file had left.
        for (std::size_t i = 0; i < pendingCount_ && !full_;) {
            const std::size_t slots = pendingCount_ - i >= 2 ? 2 : 1;
            PushCharacter(kMiddleDot, slots);
            i += slots;
        }
        pendingCount_ = 0;
        return;
    }
    // The lead of a cut sequence and the continuation bytes after it are invalid bytes each.
    for (std::size_t i = 0; i < pendingCount_ && !full_; ++i)
        PushCharacter(kMiddleDot, 1);
    pendingCount_ = 0;
}

}  // namespace File
