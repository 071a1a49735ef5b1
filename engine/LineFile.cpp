/*
 * Reads a file through an IByteSource by way of one reusable window buffer, finding line ends
 * forward and line starts backward in single-byte encodings and in UTF-16, and decoding each
 * line's head with CLineDecoder. filePos_ is the reading cursor that ReadLine, SkipLine and the
 * piece readers advance, while windowStart_, windowLength_ and nextReadSize_ describe the window
 * that every byte and unit lookup goes through. Open must succeed before reads return data. A
 * lookup can replace the window, so a pointer into it is only good until the next lookup.
 * CLineArray owns the lines it holds, each as a heap object.
 */
#include "LineFile.h"

#include "AnsiCodePage.h"
#include "EndOfLineScan.h"
#include "LineDecoder.h"
#include "TestHooks.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <optional>
#include <stdexcept>

namespace File {

namespace {

// The size of the first read after a jump, and what the read size falls back to when reads stop
// following each other.
constexpr std::size_t kFirstReadSize = 16 * 1024;
}  // namespace

// The capacity is at least 1, so a window can hold at least one byte. The first read is capped by
// the capacity: with a capacity of 4096 it is 4096 bytes, not 16 KiB.
CLineFile::CLineFile(std::size_t windowCapacity)
    : windowCapacity_(std::max<std::size_t>(windowCapacity, 1)),
      nextReadSize_(std::min(kFirstReadSize, windowCapacity_))
{
}

CLineFile::~CLineFile()
{
    Close();
}

// On failure the previous source is closed as well, and the failure is kept for the caller.
bool CLineFile::Open(const std::wstring& path)
{
    TOpenedSource opened = OpenByteSource(path);
    if (!opened.source) {
        Close();
        failure_ = std::move(opened.failure);
        return false;
    }
    return Open(std::move(opened.source));
}

bool CLineFile::Open(std::unique_ptr<IByteSource> source)
{
    // Closing first, and clearing the failure, means that even a null source leaves no bytes of
    // the previous file reachable. Resetting the window also keeps old bytes from being served as
    // the new file's bytes.
    Close();
    failure_ = {};
    source_ = std::move(source);
    if (!source_)
        return false;
    filePos_ = 0;
    windowStart_ = 0;
    windowLength_ = 0;
    nextReadSize_ = std::min(kFirstReadSize, windowCapacity_);
    return true;
}

void CLineFile::Close()
{
    source_.reset();
    windowLength_ = 0;
}

// The buffer is sized only when first needed and is never shrunk. The test hook runs only when a
// resize is about to happen.
void CLineFile::AllocateWindow()
{
    if (window_.size() < windowCapacity_ + kPeekPadding) {
        TestHooks::BeforeBufferAllocation();
        window_.resize(windowCapacity_ + kPeekPadding);
    }
}

// Only the first failure is kept, so a later error does not replace it. The byte count is returned
// even when the read fails and may be short.
std::size_t CLineFile::ReadAt(TPosition pos, char* buffer, std::size_t size)
{
    const TReadResult read = source_->ReadAt(pos, buffer, size);
    if (!read.Ok() && failure_.error == 0)
        failure_ = {read.error, source_->FailureText(read.error)};
    return read.bytes;
}

TPosition CLineFile::Size() const
{
    // -1 when nothing is open, which makes Seek from the end leave the position alone.
    return source_ ? source_->Size() : -1;
}

ESeek SeekOrigin(int origin)
{
    if (origin < 0 || origin > 2)
        throw std::invalid_argument("Ellende");
    return static_cast<ESeek>(origin);
}

// There is no upper bound, so the position may lie past the end of the file. Example: at 100,
// Seek(-200, eCurrent) gives -100, which is rejected, and the position stays 100.
TPosition CLineFile::Seek(TPosition distance, ESeek origin)
{
    TPosition base = 0;
    switch (origin) {
    case ESeek::eBegin: base = 0; break;
    case ESeek::eCurrent: base = filePos_; break;
    case ESeek::eEnd: base = Size(); break;
    default: throw std::invalid_argument("Ellende");
    }
    if (base < 0 || base + distance < 0)
        return filePos_;  // like the system call: an impossible position leaves the handle where it was
    filePos_ = base + distance;
    return filePos_;
}

// True when pos is inside the window afterwards. Only a position outside the current window causes
// a read.
bool CLineFile::FillWindowAt(TPosition pos)
{
    if (!source_)
        return false;
    const TPosition windowEnd = windowStart_ + static_cast<TPosition>(windowLength_);
    if (windowLength_ > 0 && pos >= windowStart_ && pos < windowEnd)
        return true;

    AllocateWindow();

    TPosition readStart = pos;
    std::size_t readSize;
    // A read right at the window's end, or shortly before its start (within half the capacity),
    // doubles the read size up to the capacity. Any other jump starts again at kFirstReadSize. So
    // a long forward scan reads 16 KiB, then 32 KiB, then 64 KiB, and so on.
    const bool forwardRun = windowLength_ > 0 && pos == windowEnd;
    const bool backwardRun = windowLength_ > 0 && pos < windowStart_ &&
                             windowStart_ - pos < static_cast<TPosition>(windowCapacity_ / 2);
    if (forwardRun || backwardRun) {
        nextReadSize_ = std::min(nextReadSize_ * 2, windowCapacity_);
    } else {
        nextReadSize_ = std::min(kFirstReadSize, windowCapacity_);
    }
    readSize = nextReadSize_;
    if (backwardRun) {
        // Reading backwards block by block: take the bytes before the old window, and a little of
        // its start, since the last line of the next block ends there.
        // More than one block (8000 bytes), so that a block's lines never run past the window.
        const std::size_t overlap = std::min<std::size_t>(16384, windowCapacity_ / 4);
        // Example: with a 1 MiB capacity the overlap is 16384. With windowStart_ 100000, pos 99999
        // and a read size of 32768, wantedEnd is 116384 and readStart is 83616, so 32768 bytes are
        // read, ending 16384 bytes into the old window.
        const TPosition wantedEnd = windowStart_ + static_cast<TPosition>(overlap);
        readStart = std::max<TPosition>(0, std::min(pos, wantedEnd - static_cast<TPosition>(readSize)));
        readSize = std::min(windowCapacity_, static_cast<std::size_t>(wantedEnd - readStart));
        // Makes sure pos lies inside the bytes that are read, even when the capacity shortens the
        // read.
        if (readStart + static_cast<TPosition>(readSize) <= pos)
            readSize = std::min(windowCapacity_, static_cast<std::size_t>(pos - readStart) + 1);
    }

    // The old window is given up even when the read fails: windowLength_ then becomes 0 and the
    // result is false.
    windowStart_ = readStart;
    windowLength_ = ReadAt(readStart, window_.data(), readSize);
    return windowLength_ > 0 && pos < windowStart_ + static_cast<TPosition>(windowLength_);
}

int CLineFile::ByteAt(TPosition pos)
{
    if (!FillWindowAt(pos))
        return -1;
    // A byte is returned as 0 to 255, and -1 means past the end or a read error.
    return static_cast<unsigned char>(window_[static_cast<std::size_t>(pos - windowStart_)]);
}

int CLineFile::UnitAt(TPosition pos)
{
    const int first = ByteAt(pos);
    const int second = first < 0 ? -1 : ByteAt(pos + 1);  // may move the window past pos
    if (second < 0)
        return -1;
    // For example, the bytes 0x0D 0x00 give 0x000D in little endian and 0x0D00 in big endian.
    return BigEndian() ? (first << 8) | second : first | (second << 8);
}

int CLineFile::EndOfLineLength(TPosition pos)
{
    // The bytes after a CR decide, also when they lie in the next window.
    const TPosition offset = pos - windowStart_;
    // The fast path is for single-byte encodings only. The lambda counts positions from p, so the
    // scan starts at 0 there.
    if (!IsUtf16(encoding_) && offset >= 0 && offset + 3 <= static_cast<TPosition>(windowLength_)) {
        // All three bytes are in the window: the common case, without a window check per byte.
        const auto* p = reinterpret_cast<const unsigned char*>(window_.data()) + offset;
        return EndOfLineLengthAt(0, [p](TPosition at) { return int(p[at]); });
    }
    if (IsUtf16(encoding_))
        return EndOfLineLengthAt(pos, [this](TPosition at) { return UnitAt(at); }, 2);
    return EndOfLineLengthAt(pos, [this](TPosition at) { return ByteAt(at); });
}

// Returns the position just after the line's end of line, or where the file ends. With text, the
// line's head is decoded into it. When the head fills and knownEnd lies beyond pos, the scan jumps
// to knownEnd instead of looking for the end. Each pass takes the rest of the window, and a pass
// that finds no end of line moves on to the window's end, which the next FillWindowAt reads as a
// forward run.
TPosition CLineFile::ScanLine(TPosition pos, std::wstring* text, std::size_t maxChars,
                              TPosition knownEnd)
{
    if (IsUtf16(encoding_))
        return ScanUnitLine(pos, text, maxChars, knownEnd);
    std::optional<CLineDecoder> decoder;
    if (text)
        decoder.emplace(encoding_, *text, maxChars);
    bool cut = false;
    for (bool first = true;; first = false) {
        const bool decoding = text && !cut;
        // A long line may run through a hole of a sparse file: zero bytes hold no end of line.
        if (!decoding && !first &&
            !(pos >= windowStart_ && pos < windowStart_ + static_cast<TPosition>(windowLength_)))
            pos = SkipHole(pos);
        if (!FillWindowAt(pos))
            break;  // end of file (or a read error, taken as the end) without an end of line
        const auto* p = reinterpret_cast<const unsigned char*>(window_.data()) + (pos - windowStart_);
        const std::size_t available = windowLength_ - static_cast<std::size_t>(pos - windowStart_);
        // eol equals available when the rest of the window holds no end-of-line byte.
        const std::size_t eol = FindEndOfLineByte(p, available);
        if (decoding && !decoder->Append(p, eol)) {
            // Once the head is full, the scan goes on only to find the line's end, or it jumps to
            // a known end.
            cut = true;
            if (knownEnd > pos) {
                pos = knownEnd;
                break;
            }
        }
        pos += static_cast<TPosition>(eol);
        if (eol < available) {
            pos += EndOfLineLength(pos);
            break;
        }
    }
    // A sequence that the line's end cut is invalid bytes, which may still overfill the head.
    if (text && !cut)
        cut = !decoder->Finish();
    // The mark follows the decoded slots, so a head that was cut shows it as its last slot.
    if (cut)
        text->push_back(kLineGoesOnMark);
    return pos;
}

TPosition CLineFile::ScanUnitLine(TPosition pos, std::wstring* text, std::size_t maxChars,
                                  TPosition knownEnd)
{
    // For example, position 7 scans from 6.
    pos -= pos & 1;  // units start at even distances from the file's start
    std::optional<CLineDecoder> decoder;
    if (text) {
        decoder.emplace(encoding_, *text, maxChars);
        if (pos == 0)
            decoder->HideByteOrderMark();
    }
    bool cut = false;
    // Keeps the head's decoding and the scan in step: false once the head is full.
    const auto decode = [&](const unsigned char* p, std::size_t n) {
        if (text && !cut && !decoder->Append(p, n))
            cut = true;
        return !cut || knownEnd <= pos;
    };
    for (bool first = true;; first = false) {
        if (!(text && !cut) && !first &&
            !(pos >= windowStart_ && pos < windowStart_ + static_cast<TPosition>(windowLength_))) {
            pos = SkipHole(pos);
            // The next data may begin at an odd position, so the position is moved back onto a
            // unit boundary.
            pos -= pos & 1;
        }
        if (!FillWindowAt(pos))
            break;
        const auto* p = reinterpret_cast<const unsigned char*>(window_.data()) + (pos - windowStart_);
        const std::size_t available = windowLength_ - static_cast<std::size_t>(pos - windowStart_);
        // This happens when the window starts at an odd position, as a backward read or a peek can
        // make it do.
        if (available < 2) {
            // The window ends inside the unit at pos: its second byte comes from the next one.
            const unsigned char unit[2] = {p[0], 0};
            const int second = ByteAt(pos + 1);
            if (second < 0) {
                decode(unit, 1);  // the file ends with half a unit
                pos += 1;
                break;
            }
            const int value = BigEndian() ? (unit[0] << 8) | second : unit[0] | (second << 8);
            if (value == '\r' || value == '\n') {
                pos += EndOfLineLength(pos);
                break;
            }
            const unsigned char whole[2] = {unit[0], static_cast<unsigned char>(second)};
            if (!decode(whole, 2)) {
                pos = knownEnd;
                break;
            }
            pos += 2;
            continue;
        }
        // An odd last byte is left for the next pass, which starts at it and takes the path for
        // half a unit above. For example, 7 available bytes give 6.
        const std::size_t units = available & ~std::size_t{1};
        const std::size_t eol = FindEndOfLineUnit(p, units, BigEndian());
        if (!decode(p, eol)) {
            pos = knownEnd;
            break;
        }
        pos += static_cast<TPosition>(eol);
        if (eol < units) {
            pos += EndOfLineLength(pos);
            break;
        }
    }
    if (text && !cut)
        cut = !decoder->Finish();
    if (cut)
        text->push_back(kLineGoesOnMark);
    return pos;
}

bool CLineFile::ReadLine(std::wstring& text, std::wstring* wholeLine, std::size_t maxChars)
{
    // The decoder writes over the text's old slots (see CLineDecoder), so a buffer that a
    // reader keeps for line after line is not cleared first.
    const TPosition start = filePos_;
    const TPosition end = ScanLine(start, &text, maxChars);
    filePos_ = end;
    // With no source or at the end of the file the scan does not move, and that is the only case
    // that returns false.
    if (end == start)
        return false;  // nothing was left to read
    if (wholeLine)
        *wholeLine = WholeLineAround(start, text, maxChars);
    return true;
}

bool CLineFile::ReadLineHead(std::wstring& text, TPosition end)
{
    const TPosition start = filePos_;
    // Decodes at most kLineHeadChars, and passes end along so that a head which fills jumps
    // straight to end.
    filePos_ = ScanLine(start, &text, kLineHeadChars, end);
    return filePos_ != start;
}

bool CLineFile::SkipLine()
{
    const TPosition start = filePos_;
    // Without text nothing is decoded, so holes inside the line are skipped.
    filePos_ = ScanLine(start, nullptr, 0);
    return filePos_ != start;
}

// Appends the line's raw bytes without its end of line, up to maxBytes and at most the window's
// rest. lineEnded is false only when the piece stopped before an end of line and the file goes on.
// maxBytes 0, or the end of the file, returns false with lineEnded true.
bool CLineFile::ReadLinePiece(std::string& bytes, std::size_t maxBytes, bool& lineEnded)
{
    if (IsUtf16(encoding_))
        return ReadUnitLinePiece(bytes, maxBytes, lineEnded);
    lineEnded = true;
    if (maxBytes == 0 || !FillWindowAt(filePos_))
        return false;
    const TPosition start = filePos_;
    const auto offset = static_cast<std::size_t>(filePos_ - windowStart_);
    const char* p = window_.data() + offset;
    const std::size_t available = std::min(windowLength_ - offset, maxBytes);
    const std::size_t eol = FindEndOfLineByte(reinterpret_cast<const unsigned char*>(p), available);
    bytes.append(p, eol);
    filePos_ += static_cast<TPosition>(eol);
    if (eol < available)
        filePos_ += EndOfLineLength(filePos_);
    else
        lineEnded = !FillWindowAt(filePos_);  // the file ends right after the piece
    return filePos_ != start;
}

// A piece is whole units, but for the lone byte a file of an odd size ends with; maxBytes below 2
// counts as one unit.
bool CLineFile::ReadUnitLinePiece(std::string& bytes, std::size_t maxBytes, bool& lineEnded)
{
    lineEnded = true;
    filePos_ -= filePos_ & 1;
    if (maxBytes == 0 || !FillWindowAt(filePos_))
        return false;
    const TPosition start = filePos_;
    const auto offset = static_cast<std::size_t>(filePos_ - windowStart_);
    const char* p = window_.data() + offset;
    // maxBytes is raised to at least one unit.
    const std::size_t available = std::min(windowLength_ - offset, std::max<std::size_t>(maxBytes, 2));
    if (available < 2) {
        const char first = p[0];
        // UnitAt may move the window, which is why the byte was copied first.
        const int value = UnitAt(filePos_);
        if (value < 0) {
            bytes.push_back(first);  // the file ends with half a unit
            filePos_ += 1;
            return true;
        }
        if (value == '\r' || value == '\n') {
            filePos_ += EndOfLineLength(filePos_);
            return true;
        }
        bytes.push_back(first);
        // UnitAt already found this byte, so it is not -1 here.
        bytes.push_back(static_cast<char>(ByteAt(filePos_ + 1)));
        filePos_ += 2;
        lineEnded = !FillWindowAt(filePos_);
        return true;
    }
    const std::size_t units = available & ~std::size_t{1};
    const std::size_t eol = FindEndOfLineUnit(reinterpret_cast<const unsigned char*>(p), units, BigEndian());
    bytes.append(p, eol);
    filePos_ += static_cast<TPosition>(eol);
    if (eol < units)
        filePos_ += EndOfLineLength(filePos_);
    else
        lineEnded = !FillWindowAt(filePos_);
    return filePos_ != start;
}

bool CLineFile::IsLineStart(TPosition pos)
{
    if (IsUtf16(encoding_))
        return pos <= 0 || ((pos & 1) == 0 && IsLineStartAt(pos, [this](TPosition at) { return UnitAt(at); }, 2));
    return IsLineStartAt(pos, [this](TPosition at) { return ByteAt(at); });
}

// Searches backwards in blocks of up to 64 KiB, read into their own buffer, so IsLineStart can
// move the window without disturbing the block. Each position after an end-of-line byte is taken
// only when IsLineStart confirms it; otherwise the search goes on before that byte. It returns 0
// when there is no source or no start is found.
TPosition CLineFile::LineStartAtOrBefore(TPosition pos)
{
    if (pos <= 0 || !source_)
        return 0;
    if (IsUtf16(encoding_))
        return UnitLineStartAtOrBefore(pos);
    if (IsLineStart(pos))
        return pos;
    std::vector<unsigned char> block(std::min<std::size_t>(64 * 1024, windowCapacity_));
    const auto blockSize = static_cast<TPosition>(block.size());
    TPosition holeStep = blockSize;
    TPosition blockEnd = pos;
    while (blockEnd > 0) {
        // A hole is passed without reading it, in steps that grow while the hole goes on.
        const TPosition probe = std::max<TPosition>(0, blockEnd - holeStep);
        // With 65536-byte blocks, probes go back 65536, then 131072, then 262144 bytes while they
        // keep landing in the hole.
        if (IsHole(probe, blockEnd)) {
            blockEnd = probe;
            holeStep *= 2;
            continue;
        }
        // A probe that found data after big steps is retried from the same blockEnd with one
        // block's step, so the hole's end is found within a block.
        if (holeStep > blockSize) {
            holeStep = blockSize;
            continue;
        }
        const TPosition blockStart = std::max<TPosition>(0, blockEnd - blockSize);
        const auto wanted = static_cast<std::size_t>(blockEnd - blockStart);
        if (ReadAt(blockStart, reinterpret_cast<char*>(block.data()), wanted) < wanted)
            return 0;  // a read error (or the file shrank): take the file's start as the line's start
        for (std::size_t n = wanted; n > 0;) {
            const std::size_t i = FindLastEndOfLineByte(block.data(), n);
            // i == n means the first n bytes hold no end-of-line byte.
            if (i == n)
                break;
            const TPosition after = blockStart + static_cast<TPosition>(i) + 1;
            if (IsLineStart(after))
                return after;
            n = i;
        }
        blockEnd = blockStart;
    }
    return 0;
}

// As for bytes, in blocks of whole units; holes are not passed over (zero units are text).
TPosition CLineFile::UnitLineStartAtOrBefore(TPosition pos)
{
    pos -= pos & 1;
    if (IsLineStart(pos))
        return pos;
    // The block size is even and at least 2. Since pos is even, every block starts on a unit
    // boundary.
    const std::size_t blockSize = std::max<std::size_t>(2, std::min<std::size_t>(64 * 1024, windowCapacity_) & ~std::size_t{1});
    std::vector<unsigned char> block(blockSize);
    TPosition blockEnd = pos;
    while (blockEnd > 0) {
        const TPosition blockStart = std::max<TPosition>(0, blockEnd - static_cast<TPosition>(blockSize));
        const auto wanted = static_cast<std::size_t>(blockEnd - blockStart);
        if (ReadAt(blockStart, reinterpret_cast<char*>(block.data()), wanted) < wanted)
            return 0;  // a read error (or the file shrank): take the file's start as the line's start
        for (std::size_t n = wanted; n > 0;) {
            const std::size_t i = FindLastEndOfLineUnit(block.data(), n, BigEndian());
            if (i == n)
                break;
            // Adding 2 steps over the whole end-of-line unit.
            const TPosition after = blockStart + static_cast<TPosition>(i) + 2;
            if (IsLineStart(after))
                return after;
            n = i;
        }
        blockEnd = blockStart;
    }
    return 0;
}

TPosition CLineFile::SkipHole(TPosition pos) const
{
    // Without a source, pos is returned unchanged.
    return source_ ? source_->DataAtOrAfter(pos) : pos;
}

bool CLineFile::IsHole(TPosition from, TPosition to) const
{
    // True when [from, to) holds no data. An empty range is never a hole.
    return from < to && SkipHole(from) >= to;
}

// The complete line that contains lineStart, read from the start that the backward scan finds.
std::wstring CLineFile::WholeLineAround(TPosition lineStart, const std::wstring& text, std::size_t maxChars)
{
    const TPosition after = filePos_;
    const TPosition from = LineStartAtOrBefore(lineStart);
    std::wstring whole;
    // When the scan confirms lineStart, the text that was already decoded is reused instead of
    // being scanned again.
    if (from == lineStart) {
        whole = text;
    } else {
        ScanLine(from, &whole, maxChars);
    }
    filePos_ = after;
    return whole;
}

// Reads [start, end) directly, without the window, and maps each byte through AnsiToWide whatever
// encoding_ is set. It stops at the first zero byte. Bad input, a range over 0x7FFFFFFF bytes, or
// a short read gives an empty result. filePos_ ends after the bytes that were read, even when the
// read was short.
std::wstring CLineFile::ReadRange(TPosition start, TPosition end)
{
    const TPosition count = end - start;
    if (!source_ || start < 0 || count <= 0 || count > 0x7FFFFFFF)
        return {};
    std::string bytes(static_cast<std::size_t>(count), '\0');
    const std::size_t n = ReadAt(start, bytes.data(), bytes.size());
    filePos_ = start + static_cast<TPosition>(n);
    if (n < bytes.size())
        return {};
    std::wstring text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '\0')
            break;
        text += AnsiToWide(static_cast<unsigned char>(c));
    }
    return text;
}

// Returns a view into the window that is good until the window next changes. It is shorter than
// wanted only where the file ends, and wanted is capped at the capacity.
std::string_view CLineFile::PeekBytes(TPosition pos, std::size_t wanted)
{
    wanted = std::min(wanted, windowCapacity_);
    if (!source_ || pos < 0)
        return {};
    const TPosition windowEnd = windowStart_ + static_cast<TPosition>(windowLength_);
    const bool held = windowLength_ > 0 && pos >= windowStart_ && pos + static_cast<TPosition>(wanted) <= windowEnd;
    if (!held) {
        // A window that falls short may have been read for going backwards, or before the file
        // grew: one read from pos is all a peek costs, and it ends short only where the file does.
        AllocateWindow();
        windowStart_ = pos;
        windowLength_ = ReadAt(pos, window_.data(), windowCapacity_);
        if (windowLength_ == 0)
            return {};
    }
    const auto offset = static_cast<std::size_t>(pos - windowStart_);
    return {window_.data() + offset, std::min(windowLength_ - offset, wanted)};
}

// Makes the window hold [end - wanted, end), ending up to 16 bytes past end, without touching
// filePos_ or the read size. Example: with capacity 65536, wanted 8192 and end 100000, readEnd is
// 100016, and the window is bytes 34480 to 100016.
void CLineFile::FillWindowBefore(TPosition end, std::size_t wanted)
{
    wanted = std::min(wanted, windowCapacity_);
    const TPosition from = std::max<TPosition>(0, end - static_cast<TPosition>(wanted));
    const TPosition windowEnd = windowStart_ + static_cast<TPosition>(windowLength_);
    if (!source_ || from >= end || (windowLength_ > 0 && from >= windowStart_ && end <= windowEnd))
        return;
    AllocateWindow();
    // A few bytes past end too: the end of line of the line before end is read there.
    const TPosition readEnd = end + std::min<TPosition>(16, static_cast<TPosition>(windowCapacity_ - wanted));
    windowStart_ = std::max<TPosition>(0, readEnd - static_cast<TPosition>(windowCapacity_));
    windowLength_ = ReadAt(windowStart_, window_.data(), static_cast<std::size_t>(readEnd - windowStart_));
}

bool CLineFile::IsStillAt(const std::wstring& path) const
{
    return source_ && SourceIsAt(*source_, path);
}

std::wstring CLineFile::ReadLineFromFile(const std::wstring& path, TPosition position, ETextEncoding encoding,
                                         std::size_t maxChars)
{
    // A file of its own with its own window, so the caller's files keep their positions. A
    // negative position leaves the read at the start.
    CLineFile file;
    if (!file.Open(path))
        return {};
    file.SetEncoding(encoding);
    file.Seek(position, ESeek::eBegin);
    std::wstring text;
    file.ReadLine(text, nullptr, maxChars);
    return text;
}

std::wstring CLineFile::ReadRangeFromFile(const std::wstring& path, TPosition start, TPosition end)
{
    CLineFile file;
    if (!file.Open(path))
        return {};
    return file.ReadRange(start, end);
}

// ---------------------------------------------------------------------------------------------

namespace {

std::wstring TrimTrailingWhiteSpace(std::wstring text)
{
    std::size_t n = text.size();
    // What counts as white space is decided by std::iswspace under the current C locale.
    while (n > 0 && std::iswspace(static_cast<wint_t>(text[n - 1])))
        --n;
    text.resize(n);
    return text;
}

}  // namespace

CLineArray::~CLineArray()
{
    // The array owns its lines, so this deletes each of them.
    RemoveAll();
}

// Counts the leading characters that take one column: printable ASCII, kMiddleDot and
// kLineGoesOnMark. For example, "ab\tc" gives 2.
std::size_t OneColumnPrefix(std::wstring_view text)
{
    const auto oneColumn = [](wchar_t c) {
        return (c >= 0x20 && c < 0x7F) || c == kMiddleDot || c == kLineGoesOnMark;
    };
    return std::size_t(std::find_if_not(text.begin(), text.end(), oneColumn) - text.begin());
}

void CLineArray::InsertLineAtTop(std::wstring text, TPosition start, TPosition end)
{
    // The text is trimmed before oneColumnSlots is counted, so the count is always taken from the
    // stored text.
    auto* line = new CLine{TrimTrailingWhiteSpace(std::move(text)), start, end, true};
    line->oneColumnSlots = OneColumnPrefix(line->text);
    // Inserting at the front shifts every pointer that follows.
    lines_.insert(lines_.begin(), line);
}

void CLineArray::AddLine(std::wstring text, TPosition start, TPosition end)
{
    auto* line = new CLine{TrimTrailingWhiteSpace(std::move(text)), start, end, true};
    line->oneColumnSlots = OneColumnPrefix(line->text);
    lines_.push_back(line);
}

void CLineArray::RemoveAll()
{
    for (CLine* line : lines_)
        delete line;
    lines_.clear();
}

void CLineArray::RemoveLine(int index)
{
    if (index < 0 || index >= GetCount())
        throw std::invalid_argument("CLineArray::RemoveLine: index out of range");
    // The line is deleted before its pointer leaves the array.
    delete lines_[static_cast<std::size_t>(index)];
    lines_.erase(lines_.begin() + index);
}

void CLineArray::RemoveLines(int index, int count)
{
    // The whole range is checked before anything is removed. Each removal then shifts the lines
    // after it down onto index.
    if (count < 0 || index < 0 || index + count > GetCount())
        throw std::invalid_argument("CLineArray::RemoveLines: range out of the array");
    for (int i = 0; i < count; ++i)
        RemoveLine(index);
}

TPosition CLineArray::FirstLineStart() const
{
    if (lines_.empty())
        throw std::invalid_argument("CLineArray::FirstLineStart: no lines");
    return lines_.front()->start;
}

TPosition CLineArray::LastLineEnd() const
{
    if (lines_.empty())
        throw std::invalid_argument("CLineArray::LastLineEnd: no lines");
    return lines_.back()->end;
}

int CLineArray::IndexOf(TPosition position) const
{
    // A linear search that returns the first line whose [start, end) holds position. A line with
    // no bytes never matches.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i]->start <= position && position < lines_[i]->end)
            return int(i);
    return -1;
}

// The array keeps ownership. The pointer becomes dangling once that line is removed.
CLine* CLineArray::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        throw std::invalid_argument("CLineArray::GetAt: index out of range");
    return lines_[static_cast<std::size_t>(index)];
}

}  // namespace File
