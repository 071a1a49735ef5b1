#pragma once
// A line's bytes through the line decoder in pieces of a given size, as the windows of a line
// file hand them over, so that tests can check that no cut between pieces changes the text.

#include "LineDecoder.h"
#include "LineFile.h"

#include <algorithm>
#include <string>

namespace TestSupport {

struct TDecoded {
    std::wstring slots;
    bool full = false;
};

// pieceSize 0: in one piece. startsFile: the line starts the file (its mark is no text). oldText:
// what the buffer held before, as a reader's buffer kept from an earlier line does.
inline TDecoded DecodeInPieces(File::ETextEncoding encoding, const std::string& bytes, std::size_t pieceSize = 0,
                               std::size_t maxSlots = File::kWholeLineChars, bool startsFile = false,
                               const std::wstring& oldText = {})
{
    TDecoded decoded;
    decoded.slots = oldText;
    File::CLineDecoder decoder(encoding, decoded.slots, maxSlots);
    if (startsFile)
        decoder.HideByteOrderMark();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(bytes.size(), 1) : pieceSize;
    bool going = true;
    for (std::size_t at = 0; going && at < bytes.size(); at += step)
        going = decoder.Append(p + at, std::min(step, bytes.size() - at));
    if (going)
        decoder.Finish();
    decoded.full = decoder.Full();
    return decoded;
}

}  // namespace TestSupport
