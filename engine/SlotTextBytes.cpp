/*
 * Turns a line's slot text back into the bytes a regular expression is matched on, skipping slots
 * that IsFollowingByte marks and, when asked, recording the slot each byte came from.
 */
#include "SlotTextBytes.h"

#include "PathString.h"

namespace File {

std::string SlotTextBytes(std::wstring_view slots, ETextEncoding encoding, std::vector<std::size_t>* slotOfByte)
{
    std::string bytes;
    if (slotOfByte)
        slotOfByte->clear();
    if (IsUtf16(encoding)) {
        if (slotOfByte)
            slotOfByte->push_back(slots.size());
        return bytes;
    }
    bytes.reserve(slots.size());
    const bool utf8 = encoding == ETextEncoding::eUtf8;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const wchar_t c = slots[i];
        if (IsFollowingByte(c))
            continue;
        const bool followed = i + 1 < slots.size() && IsFollowingByte(slots[i + 1]);
        if (c == kMiddleDot && !followed)
            bytes += static_cast<char>(utf8 ? kUnknownUtf8Byte : kUnknownByte);
        else if (utf8)
            Qel::Ng::AppendUtf8(bytes, static_cast<char32_t>(c));
        else
            bytes += static_cast<char>(c);  // printable ASCII: every other byte is a dot
        // Each byte just added maps to slot i, so a character of three UTF-8 bytes at slot 4 adds
        // three entries of 4.
        if (slotOfByte)
            slotOfByte->resize(bytes.size(), i);
    }
    if (slotOfByte)
        slotOfByte->push_back(slots.size());
    return bytes;
}

}  // namespace File
