#include "HostSearch.h"

#include "AsciiCase.h"
#include "ByteSource.h"
#include "RemotePath.h"
#include "RemoteShellQuote.h"
#include "RunOnHost.h"
#include "SftpSource.h"
#include "SshConnections.h"
#include "TestHooks.h"

#include <algorithm>
#include <cstdlib>

namespace File {

namespace {

// The first range Last asks about; each further one is twice as long, so a match far below costs
// a few more commands, and one close by costs no scan of the whole file.
constexpr TPosition kFirstBackwardRange = 16 * 1024 * 1024;

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// The file as grep's standard input from `from` on: dd moves the shared offset without reading
// (a pipe from tail would cost a copy of every byte and more than the search itself), and
// grep's -b then counts from there. Up to `to`, head cuts the range. A dd that fails ends the
// command as a failed grep would ("end 2"), since grep would count from the file's start: the
// search then reads that part itself.
std::string RangeInput(TPosition from, TPosition to, bool toEnd)
{
    std::string command =
        from > 0 ? "dd bs=1 skip=" + std::to_string(from) + " count=0 2>/dev/null || { echo \"end 2\"; exit 0; }; " : std::string();
    if (!toEnd)
        command += "head -c " + std::to_string(to - from) + " | ";
    return command;
}

}  // namespace

bool HostSearchFits(const std::wstring& text, ETextEncoding encoding)
{
    if (text.empty() || IsUtf16(encoding))
        return false;
    const bool utf8 = encoding == ETextEncoding::eUtf8;
    return std::all_of(text.begin(), text.end(), [&](wchar_t c) {
        return (c > 0x20 && c < 0x7F) || (utf8 && (c == L' ' || c == L'\t'));
    });
}

std::unique_ptr<CHostSearch> CHostSearch::For(const std::wstring& remotePath, const std::wstring& text,
                                              ETextEncoding encoding)
{
    if (!IsSshUrl(remotePath) || !HostSearchFits(text, encoding))
        return nullptr;
    const TRemotePathParse parse = ParseRemotePath(remotePath);
    if (!parse.ok)
        return nullptr;
    const std::optional<std::string> quoted = QuoteForRemoteShell(parse.remote.path);
    if (!quoted)
        return nullptr;
    // Only the file's own bytes are what grep reads: a compressed file is searched in its text.
    const TOpenedSource opened = OpenByteSource(remotePath);
    const auto* sftp = dynamic_cast<const CSftpSource*>(opened.source.get());
    if (!sftp || sftp->Connection().Commands() == CSshConnection::ECommands::eRefused)
        return nullptr;
    std::shared_ptr<CSshConnection> connection = ShareSshConnection(parse.remote);
    if (connection.get() != &sftp->Connection())
        return nullptr;
    return std::make_unique<CHostSearch>(std::move(connection), *quoted,
                                         std::string(text.begin(), text.end()) + "\n");
}

CHostSearch::CHostSearch(std::shared_ptr<CSshConnection> connection, std::string quotedPath, std::string textLine)
    : connection_(std::move(connection)), quotedPath_(std::move(quotedPath)), textLine_(std::move(textLine))
{
}

THostAnswer CHostSearch::First(TPosition from, TPosition to, const std::atomic<bool>& stop)
{
    return Run(from, to, false, stop);
}

THostAnswer CHostSearch::Last(TPosition from, TPosition to, TPosition length, const std::atomic<bool>& stop)
{
    TPosition range = kFirstBackwardRange;
    for (TPosition top = to;;) {
        const TPosition bottom = top - from > range ? top - range : from;
        THostAnswer answer = Run(bottom, top, true, stop);
        if (answer.kind != THostAnswer::EKind::eNone || bottom == from)
            return answer;
        // The next range reaches length - 1 bytes into this one, for a match across the border.
        top = std::min(top, bottom + length - 1);
        range *= 2;
    }
}

THostAnswer CHostSearch::Run(TPosition from, TPosition to, bool last, const std::atomic<bool>& stop)
{
    THostAnswer answer;
    if (to - from < static_cast<TPosition>(textLine_.size()) - 1) {
        answer.kind = THostAnswer::EKind::eNone;
        return answer;
    }
    // Forward the range may run on to the end of the file, which can only have grown since the
    // caller's look: the first match after `from` is the same.
    const bool toEnd = !last;
    // { [dd; ][head -c N |] grep; echo "end $?"; } < PATH, after the text was read.
    std::string command = "{ " + RangeInput(from, to, toEnd) + "LC_ALL=C grep -a -b -o -F -i " +
                          (last ? "" : "-m 1 ") + "-e \"$t\"; echo \"end $?\"; } < " + quotedPath_;
    if (last)
        command += " | tail -n 2";
    // The text is the first line of standard input, read into a variable before the file takes
    // grep's standard input; an expanded variable is never read as code.
    command = "IFS= read -r t && " + command;

    std::string output;
    const TRunResult run = RunOnHost(*connection_, command, textLine_, [&](std::string_view bytes, bool fromStderr) {
        if (!fromStderr)
            output.append(bytes);
        return !stop.load();
    });
    if (run.stopped) {
        answer.kind = THostAnswer::EKind::eStopped;
        return answer;
    }
    if (!run.ran) {
        if (!connection_->IsConnected()) {
            answer.kind = THostAnswer::EKind::eLost;
            answer.text = connection_->StatusText().empty() ? run.error : connection_->StatusText();
        }
        return answer;  // eCannot otherwise
    }

    // "end STATUS" as the last line says that our shell ran the command to its end.
    if (output.empty() || output.back() != '\n')
        output.clear();
    const std::size_t endLine = output.empty() ? std::string::npos : output.rfind('\n', output.size() - 2);
    const std::size_t endStart = endLine == std::string::npos ? 0 : endLine + 1;
    if (output.compare(endStart, 4, "end ") != 0) {
        if (connection_->Commands() != CSshConnection::ECommands::eRun)
            connection_->NoteCommands(CSshConnection::ECommands::eRefused);
        return answer;
    }
    connection_->NoteCommands(CSshConnection::ECommands::eRun);
    TestHooks::g_hostSearchAnswers.fetch_add(1, std::memory_order_relaxed);
    const int status = std::atoi(output.c_str() + endStart + 4);
    if (status == 1) {
        answer.kind = THostAnswer::EKind::eNone;
        return answer;
    }
    if (status != 0 || endStart == 0)
        return answer;
    // Forward the first line of grep's answer, backward the one line tail kept before the end.
    const std::size_t lineStart =
        last ? (endStart >= 2 ? output.rfind('\n', endStart - 2) + 1 : 0) : 0;  // npos + 1 is 0
    const std::size_t lineEnd = output.find('\n', lineStart);
    const std::string_view line(output.data() + lineStart, lineEnd - lineStart);
    const std::size_t colon = line.find(':');
    const std::string_view text(textLine_.data(), textLine_.size() - 1);
    if (colon == std::string_view::npos || colon == 0 ||
        line.substr(0, colon).find_first_not_of("0123456789") != std::string_view::npos ||
        !SameIgnoringAsciiCase(line.substr(colon + 1), text))
        return answer;
    answer.kind = THostAnswer::EKind::eFound;
    answer.at = from + std::strtoll(line.data(), nullptr, 10);
    return answer;
}

}  // namespace File
