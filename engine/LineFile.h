#pragma once
// What a line is, for the whole system. CLineFile is a read handle on one file that reads lines
// from any byte position; every reader, the search, the copy and the view's single-line lookups
// go through ReadLine, so a line has the same text and extent wherever it appears.
// Line ends: CR CR LF, CR LF, a lone CR, a lone LF (in UTF-16 those units, at unit boundaries:
// there a position inside a unit counts as the unit's, so an odd one lies inside its line). Text: the slot form of LineText.h in the
// handle's encoding (bytes unless told otherwise), decoded by CLineDecoder. Lines have no length
// limit: their extents are found by raw scans of the bytes, and only a head of kLineHeadChars
// slots is decoded unless the caller asks for the whole text (a longer line's text ends in
// kLineGoesOnMark). The handle never locks the file: the writer may append, truncate, rename or
// delete it at any time.
// One thread at a time. Reads go through a read-ahead window, which changes nothing of what
// Tell, Seek and ReadLine report.

#include "ByteSource.h"
#include "LineText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace File {

// Where a seek's distance counts from.
enum class ESeek { eBegin, eCurrent, eEnd };
// The origin as a number (0 start, 1 current, 2 end), for callers that still hold one; any
// other number throws std::invalid_argument("Ellende").
ESeek SeekOrigin(int origin);

// The most slots decoded of one line for the screen; a longer line's text is its head followed by
// kLineGoesOnMark, which no decoded byte gives, while its start and end stay exact. A character
// that the head would cut is left out of it whole.
constexpr std::size_t kLineHeadChars = 65536;
constexpr wchar_t kLineGoesOnMark = 0x2026;  // '…'
// Asks ReadLine for the whole text, however long (for a copy of the line, not for the screen).
constexpr std::size_t kWholeLineChars = static_cast<std::size_t>(-1);

class CLineFile {
public:
    // The window grows from a small first read to windowCapacity while reading stays
    // sequential; tests pass tiny capacities so that every window edge is hit.
    explicit CLineFile(std::size_t windowCapacity = kDefaultWindowCapacity);
    ~CLineFile();
    CLineFile(const CLineFile&) = delete;
    CLineFile& operator=(const CLineFile&) = delete;

    // Opens an existing regular file for reading through OpenByteSource; fails for anything
    // else (directories, FIFOs, sockets, devices), without ever blocking. Failure() says why.
    bool Open(const std::wstring& path);
    // Reads the given source instead; false for a null one.
    bool Open(std::unique_ptr<IByteSource> source);
    void Close();
    bool IsOpen() const { return source_ != nullptr; }
    // Why the last Open failed, or the first read that failed since it (a failed read counts as
    // the end of the file for every call below); error 0 when nothing failed.
    const TSourceError& Failure() const { return failure_; }

    // How the lines' bytes become text from the next read on.
    void SetEncoding(ETextEncoding encoding) { encoding_ = encoding; }
    ETextEncoding Encoding() const { return encoding_; }

    TPosition Tell() const { return filePos_; }
    // Returns the new position. An origin outside ESeek throws std::invalid_argument("Ellende").
    TPosition Seek(TPosition distance, ESeek origin);
    TPosition Seek(TPosition distance, int origin) { return Seek(distance, SeekOrigin(origin)); }
    // The file's size now, or -1 when it cannot be asked.
    TPosition Size() const;

    // Reads one line from the current position and leaves the position after its end of line.
    // False when nothing was left to read. With wholeLine, it also receives the complete line
    // that contains the starting position. Both texts are cut to maxChars slots (and then
    // end in kLineGoesOnMark); the position is exact whatever the length.
    bool ReadLine(std::wstring& text, std::wstring* wholeLine = nullptr,
                  std::size_t maxChars = kLineHeadChars);
    // The same for a line that starts at the current position and that a raw scan found to end
    // at end: only its head is read, not its middle again. Leaves the position at end (or where
    // the line really ends, should the file have changed meanwhile).
    bool ReadLineHead(std::wstring& text, TPosition end);
    // Moves past one line exactly as ReadLine would, without decoding it (a line of many
    // gigabytes costs no text and no memory). False when nothing was left to read.
    bool SkipLine();
    // Reads a line in pieces, for a reader that must not hold a whole long line as text: appends
    // the line's raw bytes from the current position, at most maxBytes of them and never its end
    // of line, to bytes. lineEnded tells that the line ends with this piece; the position then
    // stands after its end of line (or at the end of the file), otherwise after the piece. False
    // when nothing was left to read.
    bool ReadLinePiece(std::string& bytes, std::size_t maxBytes, bool& lineEnded);
    // Whether a line starts at pos: the file's start, or just after a whole end of line (an end
    // of line split by pos, like the LF of CR LF, does not count). Leaves the position alone.
    bool IsLineStart(TPosition pos);
    // The start of the line that holds pos (pos itself when a line starts there, found from the
    // byte before it alone), else found by scanning the bytes backwards in bounded blocks,
    // however far that is. Leaves the position.
    TPosition LineStartAtOrBefore(TPosition pos);
    // The bytes [start, end) decoded as Windows-1252, cut at the first NUL; empty when fewer
    // bytes could be read.
    std::wstring ReadRange(TPosition start, TPosition end);
    // Up to wanted bytes of the file from pos (at most the window's capacity), raw, from the
    // read-ahead window (read again from pos when it holds fewer, wherever it starts); fewer only
    // at the end of the file or on a read error. kPeekPadding bytes past them are readable. Valid
    // until the next call on the handle; leaves the position.
    std::string_view PeekBytes(TPosition pos, std::size_t wanted);
    // For a caller that goes backwards in large steps: makes the window hold the wanted bytes
    // before end, and as many before them as it can, so that the next steps find them there.
    void FillWindowBefore(TPosition end, std::size_t wanted);

    // Whether the open file is still the one that path names: not removed, not replaced by
    // another file of that name.
    bool IsStillAt(const std::wstring& path) const;

    static std::wstring ReadLineFromFile(const std::wstring& path, TPosition position, ETextEncoding encoding,
                                         std::size_t maxChars = kLineHeadChars);
    static std::wstring ReadRangeFromFile(const std::wstring& path, TPosition start, TPosition end);

    static constexpr std::size_t kDefaultWindowCapacity = 256 * 1024;
    static constexpr std::size_t kPeekPadding = 64;

private:
    // Makes the window hold pos and some bytes beside it: those after it (fewer at the end of the
    // file), or when reading backwards, mostly those before it. False at the end of the file or on
    // a read error.
    bool FillWindowAt(TPosition pos);
    // The byte at pos, or -1 past the end of the file.
    int ByteAt(TPosition pos);
    // Where the line that starts at pos ends (just after its end of line, or at the end of the
    // file), without decoding it; text, when given, receives its first maxChars characters
    // decoded (and the mark when there are more). A knownEnd >= 0 is taken as the end once the
    // head is full instead of scanning on.
    TPosition ScanLine(TPosition pos, std::wstring* text, std::size_t maxChars,
                       TPosition knownEnd = -1);
    // The first position at or after pos that may hold a byte other than zero: the end of the
    // hole of a sparse file that pos lies in, without reading it.
    TPosition SkipHole(TPosition pos) const;
    // Whether [from, to) lies in a hole (only zero bytes), without reading it.
    bool IsHole(TPosition from, TPosition to) const;
    // ScanLine for UTF-16: the line that holds the unit at pos.
    TPosition ScanUnitLine(TPosition pos, std::wstring* text, std::size_t maxChars, TPosition knownEnd);
    bool ReadUnitLinePiece(std::string& bytes, std::size_t maxBytes, bool& lineEnded);
    TPosition UnitLineStartAtOrBefore(TPosition pos);
    // The UTF-16 unit at the even pos, or -1 when the file ends before its second byte.
    int UnitAt(TPosition pos);
    bool BigEndian() const { return encoding_ == ETextEncoding::eUtf16Be; }
    // Length of the end of line whose first byte (CR or LF) is at pos: 1, 2 or 3 (units in
    // UTF-16).
    int EndOfLineLength(TPosition pos);
    std::wstring WholeLineAround(TPosition lineStart, const std::wstring& text, std::size_t maxChars);

    // The window's buffer at its full capacity (std::bad_alloc when it cannot be had).
    void AllocateWindow();
    // Reads up to size bytes at pos; a read error ends the count and is kept in failure_.
    std::size_t ReadAt(TPosition pos, char* buffer, std::size_t size);

    std::unique_ptr<IByteSource> source_;
    TSourceError failure_;
    TPosition filePos_ = 0;              // the logical position: Tell() and the next ReadLine
    std::vector<char> window_;           // bytes [windowStart_, windowStart_ + windowLength_),
                                         // then kPeekPadding bytes of no meaning
    TPosition windowStart_ = 0;
    std::size_t windowLength_ = 0;
    std::size_t windowCapacity_;
    std::size_t nextReadSize_;           // grows while reads stay sequential
    ETextEncoding encoding_ = ETextEncoding::eBytes;
};

// How many leading slots of a line's text take one column each in the screen's font: printable
// ASCII, middle dots and the mark of a cut line. Known once per held line, so that a paint need
// not look through a long line's text to lay out the part of it on the screen.
std::size_t OneColumnPrefix(std::wstring_view text);

// One line on the view's screen. text is trimmed of trailing spaces; start and end still cover
// them. dirty: the view must repaint the line. oneColumnSlots: OneColumnPrefix of text, kept by
// whoever sets text.
struct CLine {
    std::wstring text;
    TPosition start = 0;
    TPosition end = 0;
    bool dirty = true;
    std::size_t oneColumnSlots = 0;
};

// The view's screen lines, index 0 at the top, in file order. Owns its lines. Indexes outside the
// array and position queries on an empty array throw std::invalid_argument.
class CLineArray {
public:
    CLineArray() = default;
    ~CLineArray();
    CLineArray(const CLineArray&) = delete;
    CLineArray& operator=(const CLineArray&) = delete;

    void InsertLineAtTop(std::wstring text, TPosition start, TPosition end);
    void AddLine(std::wstring text, TPosition start, TPosition end);
    void RemoveAll();
    void RemoveLine(int index);
    void RemoveLines(int index, int count);
    TPosition FirstLineStart() const;
    TPosition LastLineEnd() const;
    // The index of the held line that holds the byte at position, or -1.
    int IndexOf(TPosition position) const;

    int GetCount() const { return static_cast<int>(lines_.size()); }
    bool IsEmpty() const { return lines_.empty(); }
    CLine* GetAt(int index) const;
    CLine* operator[](int index) const { return GetAt(index); }

private:
    std::vector<CLine*> lines_;
};

}  // namespace File
