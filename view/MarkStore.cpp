/*
 * Turns a file's marks into one settings value and back, and keeps the Recent list that bounds how
 * many files have stored marks. Write stores the encoded marks under the name NameOf gives the
 * path, moves that name to the front of Recent and erases the values of names pushed past
 * kMaxFiles. Read decodes the value under the same name and accepts it only when the path held
 * inside it is the path asked for.
 */
#include "MarkStore.h"

#include "ViewSettings.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <sstream>
#include <vector>

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

std::wstring ToHex(const std::string& bytes)
{
    std::wstring hex;
    hex.reserve(bytes.size() * 2);
    // Each byte becomes two lowercase digits, high nibble first: byte 0x3A gives "3a".
    for (unsigned char c : bytes) {
        hex.push_back(kHexDigits[c >> 4]);
        hex.push_back(kHexDigits[c & 15]);
    }
    return hex;
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Either case is accepted; an odd length or any non-hex character fails, and Read then returns no
// marks at all.
bool FromHex(std::wstring_view hex, std::string& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(char(high * 16 + low));
    }
    return true;
}

// Names are split at whitespace, which NameOf's names never contain.
std::vector<std::wstring> SplitRecent(const std::wstring& text)
{
    std::vector<std::wstring> names;
    std::wistringstream in(text);
    for (std::wstring name; in >> name;)
        names.push_back(name);
    return names;
}

// A file's value: its path, a TAB, then "start:hex" for each mark, separated by ';'. The path is
// everything before the last TAB, so a path may hold TABs of its own.
std::wstring Encode(const std::wstring& path, const MarkStore::TMarks& marks)
{
    std::wstring value = path + L"\t";
    for (const auto& [start, bytes] : marks) {
        if (value.back() != L'\t')
            value += L';';
        value += std::to_wstring(start) + L":" + ToHex(bytes);
    }
    return value;
}

bool Decode(const std::wstring& value, const std::wstring& path, MarkStore::TMarks& marks)
{
    const std::size_t tab = value.rfind(L'\t');
    // The stored path must equal path exactly, so a different path whose name hashes the same
    // reads as nothing. A value holding only the path and its TAB decodes to no marks.
    if (tab == std::wstring::npos || value.compare(0, tab, path) != 0 || tab != path.size())
        return false;
    std::wstring_view rest = std::wstring_view(value).substr(tab + 1);
    while (!rest.empty()) {
        // Example: rest "10:61;25:62" gives entry "10:61" and leaves "25:62"; the last entry has
        // no ';', so end is its size and rest empties.
        const std::size_t end = std::min(rest.find(L';'), rest.size());
        const std::wstring_view entry = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const std::size_t colon = entry.find(L':');
        // An entry needs at least one decimal digit before its colon; the hex after it may be
        // empty, giving a mark with no bytes.
        if (colon == std::wstring_view::npos || colon == 0)
            return false;
        File::TPosition start = 0;
        for (wchar_t c : entry.substr(0, colon)) {
            if (c < L'0' || c > L'9')
                return false;
            start = start * 10 + (c - L'0');
        }
        std::string bytes;
        if (!FromHex(entry.substr(colon + 1), bytes))
            return false;
        marks[start] = std::move(bytes);
    }
    return true;
}

}  // namespace

namespace MarkStore {

std::wstring NameOf(const std::wstring& path)
{
    // FNV-1a over the path's characters: short, stable and free of the separators a settings
    // file gives a meaning.
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : path) {
        hash ^= uint64_t(uint32_t(c));
        hash *= 1099511628211ull;
    }
    wchar_t name[20];
    // "F" and 16 hex digits, 17 characters plus the terminator, fit in name[20].
    std::swprintf(name, 20, L"F%016llx", static_cast<unsigned long long>(hash));
    return name;
}

TMarks Read(IViewSettings& settings, const std::wstring& path)
{
    TMarks marks;
    if (!Decode(settings.GetString(kSection, NameOf(path)), path, marks))
        return {};
    return marks;
}

void Write(IViewSettings& settings, const std::wstring& path, const TMarks& marks)
{
    const std::wstring name = NameOf(path);
    std::vector<std::wstring> recent = SplitRecent(settings.GetString(kSection, kRecentName));
    // The name is taken out first, so it appears at most once whether or not marks remain.
    recent.erase(std::remove(recent.begin(), recent.end(), name), recent.end());
    if (marks.empty()) {
        settings.SetString(kSection, name, {});
    } else {
        recent.insert(recent.begin(), name);
        settings.SetString(kSection, name, Encode(path, marks));
    }
    // Names past kMaxFiles lose their values as well as their place: with 100 names held and a new
    // one put first, the 101st is erased.
    while (recent.size() > std::size_t(kMaxFiles)) {
        settings.SetString(kSection, recent.back(), {});
        recent.pop_back();
    }
    std::wstring list;
    for (const std::wstring& each : recent)
        list += (list.empty() ? L"" : L" ") + each;
    settings.SetString(kSection, kRecentName, list);
}

}  // namespace MarkStore
