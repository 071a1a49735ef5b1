#include "SizeText.h"

#include <cstdio>

namespace File {

std::wstring SizeText(TPosition bytes)
{
    static const wchar_t* const kUnits[] = {L"KB", L"MB", L"GB", L"TB", L"PB", L"EB"};
    if (bytes < 1024)
        return std::to_wstring(bytes) + L" bytes";
    double value = static_cast<double>(bytes);
    int unit = -1;
    // 1023.96 KB would show as "1024.0 KB": such a value is worded in the next unit.
    while (value >= 1023.95 && unit + 1 < static_cast<int>(std::size(kUnits))) {
        value /= 1024;
        ++unit;
    }
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%.1f %ls", value, kUnits[unit]);
    return text;
}

}  // namespace File
