#pragma once
// The name of a file on another machine, reached over SSH, as the user types it and as the
// program carries it. Three spellings are read: scp's `[user@]host:path` (a colon before the first
// slash makes a name remote; one that starts with `/` or `./` is always local), the URL
// `ssh://[user@]host[:port]/path` (its path percent-decoded) and either with an IPv6 address in
// brackets. Every one is carried on as one canonical text, `ssh://user@host:port/path`, which is
// the open file's path everywhere else (titles, recent files, the monitor). Parsing never
// touches the network.

#include <cstdint>
#include <string>

namespace File {

struct TRemotePath {
    std::wstring user;   // empty: as the ssh configuration (or the local user) says
    std::wstring host;   // a name or an address, without brackets
    uint16_t port = 0;   // 0: as the ssh configuration says (22 without one)
    // Absolute ("/var/log/syslog"), or relative to the user's home folder on the host
    // ("logs/app.log", spelled "/~/logs/app.log" in the canonical text, as curl does).
    std::wstring path;

    bool operator==(const TRemotePath&) const = default;
};

struct TRemotePathParse {
    bool ok = false;
    TRemotePath remote;  // when ok
    std::wstring error;  // when not: why the text names no remote file, for the user
};

// Whether text is spelled as a remote name at all (it may still be a bad one: ParseRemotePath
// says why). A local path is never remote.
bool IsRemotePath(const std::wstring& text);

TRemotePathParse ParseRemotePath(const std::wstring& text);

// Whether a path the program carries (a canonical text, "ssh://...") names a remote file. Only
// this spelling is taken as remote below the point where a typed name was read, so that a local
// file named "a:b" stays local once its name has been made absolute.
bool IsSshUrl(const std::wstring& path);

// The canonical text: `ssh://`, the user and `@` when known, the host (IPv6 in brackets), `:port`
// when not 0, the path with `%`, control bytes and spaces percent-encoded. Parsing it gives back
// the same TRemotePath.
std::wstring RemotePathText(const TRemotePath& remote);

// "user@host" or "host" (with ":port" when not 0), the short name used in sentences.
std::wstring RemoteHostText(const TRemotePath& remote);

}  // namespace File
