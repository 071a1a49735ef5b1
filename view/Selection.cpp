#include "Selection.h"

#include "ViewFindBox.h"

using File::TPosition;

bool IsKnownOneLine(const File::CLineArray& lines, const std::wstring& path, TPosition from, TPosition to)
{
    const int first = lines.IndexOf(from);
    const int last = lines.IndexOf(to);
    if (first >= 0 && last >= 0)
        return first == last;
    // An end off the screen (a drag that scrolled, a hit not yet shown): look at the bytes, but
    // never at more than a search text may hold; a longer selection counts as spanning lines.
    if (to - from > TPosition(IFindBox::kMaxHistoryText))
        return false;
    const std::wstring bytes = File::CLineFile::ReadRangeFromFile(path, from, to);
    return TPosition(bytes.size()) == to - from && bytes.find_first_of(L"\r\n") == std::wstring::npos;
}
