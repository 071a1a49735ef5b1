#pragma once
// The one decoder of line text: turns a line's bytes into the slot form of LineText.h, in the
// given encoding, as they come in pieces of any size (window by window). A sequence split between
// two pieces decodes as if it were whole, so the text never depends on where the pieces were
// cut. The caller hands over only a line's content (never its end of line) and says when the
// line is done. In UTF-16 the pieces start at a unit boundary of the line (a line starts at
// one), and the first unit of a line that starts the file is its byte-order mark when
// HideByteOrderMark was called. It writes only into the text it was given, and holds at most maxSlots slots of it.
// The text is replaced, not appended to: its old slots are written over rather than cleared first
// (a reader that keeps one buffer for line after line fills no slot twice); once Finish is called
// or an Append returns false, it holds exactly the line's slots.

#include "LineText.h"

#include <cstddef>
#include <string>

namespace File {

class CLineDecoder {
public:
    // Decodes into text from its first slot on, up to maxSlots slots.
    CLineDecoder(ETextEncoding encoding, std::wstring& text, std::size_t maxSlots);

    // Decodes the line's next n bytes. False once the head is full: a character that would take
    // a slot beyond maxSlots is left out whole (never shown as dots) and nothing after it counts.
    bool Append(const unsigned char* p, std::size_t n);
    // The line ended: a sequence that its last piece left open was cut by the end of the line,
    // and its bytes are invalid bytes. False when they did not fit in the head.
    bool Finish();
    // Some of the line's bytes did not fit in the head.
    bool Full() const { return full_; }
    // In UTF-16, a mark as the line's first unit takes two following-byte slots: the line
    // starts the file, where the mark tells the byte order and is no text.
    void HideByteOrderMark() { hideMark_ = true; }

private:
    bool AppendBytes(const unsigned char* p, std::size_t n);
    bool AppendUtf8(const unsigned char* p, std::size_t n);
    bool AppendUtf16(const unsigned char* p, std::size_t n);
    // Decodes the units that start in [p, p + until) of the n bytes at p; returns where it
    // stopped: at until or after it, at a unit (or surrogate pair) that the n bytes cut, or
    // where the head became full.
    std::size_t DecodeUtf16Units(const unsigned char* p, std::size_t n, std::size_t until);
    // Decodes the open sequence with the first bytes of the next piece; returns how many of them
    // it took.
    std::size_t ResolvePending(const unsigned char* p, std::size_t n);
    // The open bytes followed by up to four of the new ones, enough to finish any character they
    // start, in joined; returns how many bytes joined holds.
    std::size_t JoinPending(const unsigned char* p, std::size_t n, unsigned char (&joined)[8]) const;
    // Appends one character of slots slots, or marks the head full when they do not fit.
    bool PushCharacter(wchar_t character, std::size_t slots);
    // Where the next slots slots go: the text is made at least that long.
    wchar_t* SlotsFor(std::size_t slots);
    // The bytes a line's last piece left open, as invalid bytes.
    void FinishOpenBytes();

    ETextEncoding encoding_;
    std::wstring& text_;
    std::size_t maxSlots_;
    std::size_t used_ = 0;  // slots of text_ decoded; those after them are old text
    bool full_ = false;
    bool hideMark_ = false;  // the next unit, when it is the mark, is no text
    // The bytes at the end of the last piece that start a sequence not yet complete; their slots
    // are not in the text yet. At most 3 (a sequence is at most 4 bytes; in UTF-16 one byte of a
    // unit, or a high surrogate and up to one byte of the unit after it).
    unsigned char pending_[4] = {};
    std::size_t pendingCount_ = 0;
};

}  // namespace File
