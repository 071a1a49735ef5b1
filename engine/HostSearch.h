#pragma once
// A plain text looked for by the host that holds a remote file, with its own grep, so that the
// file's bytes never cross the network: the first match in a byte range, or the last one. It is
// used only where grep's matches are exactly the search's own (HostSearchFits), and only as a
// guide: the caller reads the bytes at the answer over SFTP and searches them itself, so a wrong
// answer can cost time, never a wrong hit. Nothing the user typed is put on the command line: the
// text goes in on standard input (read by the shell into a variable), the path through
// QuoteForRemoteShell.

#include "LineFile.h"
#include "LineText.h"
#include "SshConnection.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace File {

// Whether grep -F -i in the C locale finds exactly the matches of this text that the search's own
// rule (FindPattern.h) finds in a file read with this encoding: printable ASCII (a space and a TAB
// too in UTF-8) and no line end; in UTF-8 no other character folds to an ASCII letter in as many
// bytes (CaseFold.h), and in the byte reading the forward rule takes every other byte for a space,
// so a space or TAB is not let through there. UTF-16 never.
bool HostSearchFits(const std::wstring& text, ETextEncoding encoding);

struct THostAnswer {
    enum class EKind {
        eFound,     // at: forward the start of the first match; backward, see Last
        eNone,      // no match lies wholly in the range
        eCannot,    // the host cannot search (no commands, no grep, an error): search over SFTP
        eStopped,   // the caller's stop flag was seen; the command was stopped
        eLost,      // the connection was lost; text says so, naming the host
    };
    EKind kind = EKind::eCannot;
    TPosition at = 0;
    std::wstring text;
};

class CHostSearch {
public:
    // The host search of a remote path's plain file, or nothing when the host cannot be asked:
    // a compressed file, an unquotable path, a host known to refuse commands, a text that does not
    // fit.
    static std::unique_ptr<CHostSearch> For(const std::wstring& remotePath, const std::wstring& text,
                                            ETextEncoding encoding);

    CHostSearch(std::shared_ptr<CSshConnection> connection, std::string quotedPath, std::string textLine);

    // The first match lying wholly in [from, to).
    THostAnswer First(TPosition from, TPosition to, const std::atomic<bool>& stop);
    // A match lying wholly in [from, to) that starts at most length - 1 bytes before the last one
    // (grep counts matches that do not overlap): the last one starts in [at, at + length).
    // Asked in ranges that double from the top down, so that a match near `to` comes quickly.
    THostAnswer Last(TPosition from, TPosition to, TPosition length, const std::atomic<bool>& stop);

    CSshConnection& Connection() const { return *connection_; }

private:
    // Runs one grep over [from, to); its output lines end with "end STATUS".
    THostAnswer Run(TPosition from, TPosition to, bool last, const std::atomic<bool>& stop);

    const std::shared_ptr<CSshConnection> connection_;
    const std::string quotedPath_;
    const std::string textLine_;  // the text's bytes and a line end: grep's pattern file
};

}  // namespace File
