#include "RemotePath.h"

#include "PathString.h"

#include <string_view>

namespace File {

namespace {

constexpr std::wstring_view kUrlScheme = L"ssh://";
// After the host, this marks a path relative to the user's home folder: ParseUrl strips it, and
// RemotePathText puts it back for any path not starting with "/".
constexpr std::wstring_view kHomeRelative = L"/~/";

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of a URL's path with its %XX escapes undone; false at a broken escape.
bool PercentDecode(std::wstring_view encoded, std::wstring& decoded)
{
    // Decoding works on bytes, so an escaped multi-byte character ("%C3%A9") is rebuilt from its
    // separate escapes before the bytes become text again.
    const std::string bytes = Qel::Ng::PathToBytes(encoded);
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            out += bytes[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" gives 0x41, while a "%" in either of the
        // last two places ("a%4") fails.
        const int high = i + 2 < bytes.size() ? HexValue(bytes[i + 1]) : -1;
        const int low = i + 2 < bytes.size() ? HexValue(bytes[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    decoded = Qel::Ng::PathFromBytes(out);
    return true;
}

// Escapes "%" (so a literal "%" survives PercentDecode), space, every byte below it and DEL as %XX
// in capitals; bytes from 0x80 up pass as they are. "a b%" becomes "a%20b%25".
std::wstring PercentEncode(std::wstring_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : Qel::Ng::PathToBytes(path)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '%' || byte <= ' ' || byte == 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return Qel::Ng::PathFromBytes(out);
}

TRemotePathParse Failure(std::wstring text) { return {false, {}, std::move(text)}; }

// "[user@]host" or "[user@][v6]" up to the end of authority; fills user and host.
bool SplitUserHost(std::wstring_view authority, TRemotePath& remote, std::wstring& error)
{
    // The last "@" ends the user, so a user name may itself hold "@": "a@b@host" gives user "a@b"
    // and host "host".
    const std::size_t at = authority.rfind(L'@');
    if (at != std::wstring_view::npos) {
        remote.user = std::wstring(authority.substr(0, at));
        if (remote.user.empty()) {
            error = L"The user name before \"@\" is empty.";
            return false;
        }
        if (remote.user.find(L':') != std::wstring::npos) {
            // "user:password@host": the password would be kept in titles, the recent files and the
            // settings. It is refused without being repeated; the program asks for it instead.
            error = L"A password cannot be given in the name; leave it out and it will be asked for.";
            return false;
        }
        authority.remove_prefix(at + 1);
    }
    if (StartsWith(authority, L"[")) {
        if (authority.size() < 3 || authority.back() != L']') {
            error = L"The host address in brackets is not closed with \"]\".";
            return false;
        }
        authority = authority.substr(1, authority.size() - 2);
    } else if (authority.find(L':') != std::wstring_view::npos || authority.find(L']') != std::wstring_view::npos) {
        error = L"An IPv6 address must be written in brackets, as [::1].";
        return false;
    }
    if (authority.empty()) {
        error = L"The host name is empty.";
        return false;
    }
    remote.host = std::wstring(authority);
    return true;
}

bool ParsePort(std::wstring_view digits, uint16_t& port, std::wstring& error)
{
    unsigned value = 0;
    // At most five digits, so value cannot pass 99999; a non-digit makes good false, and its value
    // is then ignored. Port 0 is refused, since 0 means the ssh configuration's port.
    bool good = !digits.empty() && digits.size() <= 5;
    for (const wchar_t c : digits) {
        good = good && c >= L'0' && c <= L'9';
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (!good || value == 0 || value > 65535) {
        error = L"The port \"" + std::wstring(digits) + L"\" is not a number from 1 to 65535.";
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// The end of the host part of scp's spelling: the colon after it (after "]" for IPv6), or npos.
std::size_t ScpHostEnd(std::wstring_view text)
{
    const std::size_t at = text.find(L'@');
    // An "@" counts only before the first "/": in "host:/a@b" the "@" belongs to the path, and the
    // host starts at 0.
    const std::size_t hostStart = (at != std::wstring_view::npos && at < text.find(L'/')) ? at + 1 : 0;
    if (hostStart < text.size() && text[hostStart] == L'[') {
        const std::size_t close = text.find(L']', hostStart);
        if (close == std::wstring_view::npos)
            return std::wstring_view::npos;
        // A bracketed host must be followed directly by ":": "[::1]:/x" gives 5, while "[::1]/x"
        // is not scp's spelling.
        return close + 1 < text.size() && text[close + 1] == L':' ? close + 1 : std::wstring_view::npos;
    }
    const std::size_t colon = text.find(L':', hostStart);
    const std::size_t slash = text.find(L'/');
    // A colon after a slash is part of a path: "dir/a:b" is local, and "host:a" gives 4.
    if (colon == std::wstring_view::npos || (slash != std::wstring_view::npos && slash < colon))
        return std::wstring_view::npos;
    return colon;
}

TRemotePathParse ParseUrl(std::wstring_view rest)
{
    TRemotePath remote;
    std::wstring error;
    const std::size_t slash = rest.find(L'/');
    if (slash == std::wstring_view::npos || slash + 1 == rest.size())
        return Failure(L"The address names a host but no file: it needs a path after the host, as ssh://host/var/log/syslog.");
    std::wstring_view authority = rest.substr(0, slash);
    // The port follows the last colon that is neither inside brackets nor in the user part.
    const std::size_t close = authority.rfind(L']');
    const std::size_t at = authority.rfind(L'@');
    const std::size_t colon = authority.rfind(L':');
    // Example: in "u@[::1]:2222" the last "]" is at 6 and the last ":" at 7, so "2222" is the
    // port. In "[::1]" that colon is inside the brackets, and in "a:b@host" it is before the "@",
    // where SplitUserHost refuses it as a password.
    if (colon != std::wstring_view::npos && (close == std::wstring_view::npos || colon > close) &&
        (at == std::wstring_view::npos || colon > at)) {
        if (!ParsePort(authority.substr(colon + 1), remote.port, error))
            return Failure(error);
        authority = authority.substr(0, colon);
    }
    if (!SplitUserHost(authority, remote, error))
        return Failure(error);
    std::wstring_view path = rest.substr(slash);
    const bool homeRelative = StartsWith(path, kHomeRelative);
    if (homeRelative)
        path.remove_prefix(kHomeRelative.size());
    if (!PercentDecode(path, remote.path))
        return Failure(L"The path holds a \"%\" that is not followed by two hexadecimal digits.");
    // A home-relative path that decodes to a leading "/" ("/~//x", "/~/%2Fx") would read back as
    // absolute, and "/~/" alone names nothing.
    if (remote.path.empty() || (homeRelative && remote.path.front() == L'/'))
        return Failure(L"The address names a host but no file.");
    return {true, std::move(remote), {}};
}

}  // namespace

bool IsRemotePath(const std::wstring& text)
{
    if (StartsWith(text, kUrlScheme))
        return true;
    if (text.empty() || StartsWith(text, L"/") || StartsWith(text, L"./") || StartsWith(text, L"../"))
        return false;
    return ScpHostEnd(text) != std::wstring_view::npos;
}

bool IsSshUrl(const std::wstring& path) { return StartsWith(path, kUrlScheme); }

TRemotePathParse ParseRemotePath(const std::wstring& text)
{
    if (StartsWith(text, kUrlScheme))
        return ParseUrl(std::wstring_view(text).substr(kUrlScheme.size()));
    if (!IsRemotePath(text))
        return Failure(L"\"" + text + L"\" is not the name of a file on another machine (host:/path or ssh://host/path).");
    // This is not npos, since IsRemotePath has just found this colon. For "[::1]:x" it is the
    // colon after "]", and the brackets go to SplitUserHost with the host.
    const std::size_t colon = ScpHostEnd(text);
    TRemotePath remote;
    std::wstring error;
    if (!SplitUserHost(std::wstring_view(text).substr(0, colon), remote, error))
        return Failure(error);
    // The scp path is taken as written, without percent-decoding; one without a leading "/" is
    // relative to the home folder, as in TRemotePath.
    remote.path = text.substr(colon + 1);
    if (remote.path.empty())
        return Failure(L"\"" + text + L"\" names a host but no file: write the path after the colon.");
    return {true, std::move(remote), {}};
}

std::wstring RemotePathText(const TRemotePath& remote)
{
    std::wstring text(kUrlScheme);
    if (!remote.user.empty())
        text += remote.user + L"@";
    // Any ":" in the host means an IPv6 address; the brackets keep ParseUrl from taking its last
    // part for a port.
    text += remote.host.find(L':') != std::wstring::npos ? L"[" + remote.host + L"]" : remote.host;
    if (remote.port != 0)
        text += L":" + std::to_wstring(remote.port);
    text += StartsWith(remote.path, L"/") ? L"" : std::wstring(kHomeRelative);
    text += PercentEncode(remote.path);
    return text;
}

std::wstring RemoteHostText(const TRemotePath& remote)
{
    std::wstring text = remote.user.empty() ? L"" : remote.user + L"@";
    text += remote.host.find(L':') != std::wstring::npos ? L"[" + remote.host + L"]" : remote.host;
    if (remote.port != 0)
        text += L":" + std::to_wstring(remote.port);
    return text;
}

}  // namespace File
