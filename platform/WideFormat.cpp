#include "WideFormat.h"

#include <cwchar>
#include <vector>

namespace Qel::Ng {

bool FormatWide(std::wstring& out, const wchar_t* format, va_list args)
{
    out.clear();
    if (!format)
        return false;
    // vswprintf reports "too small" and "cannot convert" alike (-1), so the buffer grows up to a
    // limit and a failure there counts as unformattable.
    constexpr std::size_t limit = std::size_t{1} << 20;
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0) {
            out.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        if (buffer.size() >= limit)
            return false;
        buffer.resize(buffer.size() * 4);
    }
}

}  // namespace Qel::Ng
