/*
 * Looks past the end of one compressed part and tells apart another part, a clean end, zero
 * padding and foreign bytes. It also builds the sentences that tell the user where the readable
 * text stops and why. AfterPartText turns a WhatFollows verdict into its sentence.
 */
#include "CompressedEnd.h"

#include "SizeText.h"

#include <algorithm>
#include <vector>

namespace File {

namespace {

// The zero scan reads 256 KiB at a time, so a long preallocated tail costs few reads.
constexpr std::size_t kZeroScanBytes = 256 * 1024;

}  // namespace

TAfterPart WhatFollows(IByteSource& compressed, TPosition pos, std::span<const unsigned char> magic)
{
    std::vector<unsigned char> buffer(kZeroScanBytes);
    // First only magic.size() bytes are read: enough to tell another part or the end without a
    // scan.
    TReadResult read = compressed.ReadAt(pos, buffer.data(), magic.size());
    if (!read.Ok())
        return {EAfterPart::eReadFailed, read.error};
    if (read.bytes == 0)
        return {EAfterPart::eEnd};
    // A read shorter than the magic falls through to the zero scan, so a few trailing zero bytes
    // still count as the end.
    if (read.bytes == magic.size() && std::equal(magic.begin(), magic.end(), buffer.begin()))
        return {EAfterPart::eAnotherPart};
    for (;;) {
        // The scan starts again at pos, so the bytes just compared with the magic are checked for
        // zeros too. For example, 300 KiB of zeros gives a full 256 KiB read, then a 44 KiB read,
        // then an empty read, which means eEnd.
        read = compressed.ReadAt(pos, buffer.data(), buffer.size());
        if (!read.Ok())
            return {EAfterPart::eReadFailed, read.error};
        if (read.bytes == 0)
            return {EAfterPart::eEnd};
        if (std::any_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read.bytes),
                        [](unsigned char c) { return c != 0; }))
            return {EAfterPart::eOtherData};
        pos += static_cast<TPosition>(read.bytes);
    }
}

std::wstring CutText(TPosition text)
{
    return L"The compressed file ends early: only the first " + SizeText(text) + L" of its text can be read.";
}

std::wstring DamagedText(TPosition text)
{
    return L"The compressed data is damaged after " + SizeText(text) + L" of text; what follows cannot be read.";
}

std::wstring CheckFailedText(TPosition text)
{
    return L"The compressed data fails its check at " + SizeText(text) + L" of text: some of the text before it may be wrong.";
}

std::wstring OtherDataText(TPosition text)
{
    return L"The compressed file holds data of another kind after " + SizeText(text) + L" of text; it is not shown.";
}

std::wstring ReadFailedText(TPosition text, int error)
{
    return L"The compressed file could not be read after " + SizeText(text) + L" of text: " + ErrorText(error) + L".";
}

std::wstring NoMemoryText()
{
    return L"There is not enough memory to decompress the file.";
}

std::wstring CopyFailedText(TPosition text, int error)
{
    return L"The decompressed text could not be kept after " + SizeText(text) + L" of text: " + ErrorText(error) + L".";
}

// Another part and a clean end have no sentence, so an empty string means nothing to tell.
std::wstring AfterPartText(const TAfterPart& after, TPosition text)
{
    switch (after.kind) {
    case EAfterPart::eOtherData:
        return OtherDataText(text);
    case EAfterPart::eReadFailed:
        return ReadFailedText(text, after.error);
    case EAfterPart::eAnotherPart:
    case EAfterPart::eEnd:
        break;
    }
    return {};
}

}  // namespace File
