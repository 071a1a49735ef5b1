#pragma once
// How the text of a compressed file ends, shared by every format: what follows the end of one
// member (gzip), stream (xz) or frame (zstd) -- another one, the end of the file, zeros (a file
// its writer preallocated: the end too) or other bytes (damage) -- and the sentences that tell
// the user where the readable text ends early and why. Sizes are worded as the status bar words
// them (SizeText.h).

#include "ByteSource.h"

#include <span>
#include <string>

namespace File {

enum class EAfterPart { eAnotherPart, eEnd, eOtherData, eReadFailed };

struct TAfterPart {
    EAfterPart kind = EAfterPart::eEnd;
    int error = 0;  // errno, for eReadFailed
};

// What the compressed file holds at pos, right after a part ended: another part when it starts
// with magic; the end when nothing or only zero bytes follow.
TAfterPart WhatFollows(IByteSource& compressed, TPosition pos, std::span<const unsigned char> magic);

// The sentences, each given the length of the readable text.
std::wstring CutText(TPosition text);                   // the file ends inside a part
std::wstring DamagedText(TPosition text);               // the data cannot be decoded
std::wstring CheckFailedText(TPosition text);           // decoded, but its check failed
std::wstring OtherDataText(TPosition text);             // bytes of another kind follow
std::wstring ReadFailedText(TPosition text, int error); // the file could not be read
std::wstring NoMemoryText();
// The decompressed text could not be written where it is kept (no room, say).
std::wstring CopyFailedText(TPosition text, int error);
// The sentence for what follows a part, empty for a clean end.
std::wstring AfterPartText(const TAfterPart& after, TPosition text);

}  // namespace File
