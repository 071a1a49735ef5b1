#include "SelectedText.h"

namespace File {

std::wstring SelectedSlotText(const CLineArray& held, const std::wstring& path, TPosition from, TPosition to,
                              ETextEncoding encoding)
{
    const TPosition length = to - from;
    if (length <= 0)
        return {};
    const int index = held.IsEmpty() ? -1 : held.IndexOf(from);
    if (index >= 0) {
        const CLine& line = *held[index];
        const TPosition offset = from - line.start;
        // A cut head ends in a mark that stands for no byte (a decoded character never ends in
        // it: a multi-byte one ends in following bytes).
        const bool cut = !line.text.empty() && line.text.back() == kLineGoesOnMark;
        const TPosition heldBytes = TPosition(line.text.size()) - (cut ? 1 : 0);
        if (offset >= 0 && offset + length <= heldBytes)
            return line.text.substr(std::size_t(offset), std::size_t(length));
    }
    std::wstring slots = CLineFile::ReadLineFromFile(path, from, encoding, std::size_t(length));
    if (slots.size() > std::size_t(length))
        slots.resize(std::size_t(length));  // a line cut at the length ends in a mark instead
    return slots;
}

}  // namespace File
