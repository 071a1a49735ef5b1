#pragma once
// A size as a user reads it in a sentence, worded as the view's status bar words sizes (powers of
// 1024, one decimal, "KB", "MB", "GB", "TB"; "bytes" below one KB), so that a note and the status
// bar give the same figure for the same size. No Qt: engine messages are built with it.

#include "ByteSource.h"

#include <string>

namespace File {

// "1.2 GB", "512 bytes".
std::wstring SizeText(TPosition bytes);

}  // namespace File
