#pragma once
// The slot text of a selection within one line, as the screen shows it, for a search text taken
// from the selection: from the held line when the screen holds all of it, else read again from
// the file by the line rule (a selection that scrolled away, or that reaches into the trailing
// blanks a held line drops). Either way the same decoding gives it, so a selected word is found
// again. Reads the file only in the second case; the caller holds what guards `held`.

#include "LineFile.h"

#include <string>

namespace File {

// [from, to): byte positions on one line. Slot i of the result is the byte at from + i; shorter
// only when the file no longer holds the bytes.
// encoding: the one the held lines were decoded in.
std::wstring SelectedSlotText(const CLineArray& held, const std::wstring& path, TPosition from, TPosition to,
                              ETextEncoding encoding);

}  // namespace File
