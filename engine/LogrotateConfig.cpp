/*
 * Reads logrotate's configuration into blocks of patterns with their olddir, without running or
 * checking anything else in it. One CConfigReader serves a whole read: ReadFile loads a file
 * whole, splits it at LF, breaks each line into words with Words and hands them to Line. Line is a
 * small state machine whose state (inScript_, inBlock_, pendingPatterns_) carries across included
 * files, so a block or script may span an include. "include" goes through Include to ReadFile or
 * ReadFolder, each nested file one depth deeper.
 */
#include "LogrotateConfig.h"

#include "ByteSource.h"
#include "FileStatus.h"
#include "PathString.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string_view>

namespace File {

namespace {

// Far beyond any real configuration; they only end a loop of includes or a file that is no
// configuration.
constexpr int kMaxIncludeDepth = 8;
// kMaxFiles counts every file that reaches the open for one reader, those that then fail included.
constexpr std::size_t kMaxFiles = 1000;
constexpr std::size_t kMaxFileBytes = 1 << 20;
// Compared with the whole output vector, which for a block already holds its earlier patterns;
// once it is that long, further patterns go in unexpanded.
constexpr std::size_t kMaxBraceAlternatives = 64;

// logrotate's default taboo list: files an included folder holds that are no configuration.
constexpr std::array<std::string_view, 19> kTabooEndings = {
    ",v",        ".cfsaved", ".disabled", ".dpkg-bak", ".dpkg-del", ".dpkg-dist", ".dpkg-new",
    ".dpkg-old", ".rhn-cfg-tmp", ".rpmnew", ".rpmorig", ".rpmsave", ".swp",       ".ucf-dist",
    ".ucf-new",  ".ucf-old",  "~",          ".bak",      ".orig"};

// After one of these words every line is passed over until one whose first word is "endscript".
bool IsScriptStart(const std::wstring& word)
{
    return word == L"prerotate" || word == L"postrotate" || word == L"firstaction" || word == L"lastaction" ||
           word == L"preremove";
}

bool IsBlank(wchar_t c)
{
    // No '\n', as lines are split there before; '\r' drops the CR of a CR LF line.
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\f' || c == L'\v';
}

// The words of a line: blanks separate them, quotes ('"' or '\'') hold blanks inside one, and an
// unquoted '#' at the start of a word begins a comment.
std::vector<std::wstring> Words(std::wstring_view line)
{
    std::vector<std::wstring> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size() || line[i] == L'#')
            break;
        std::wstring word;
        while (i < line.size() && !IsBlank(line[i])) {
            const wchar_t c = line[i++];
            // A quote joins onto the word around it: a"b c"d gives the single word "ab cd". An
            // unclosed quote takes the rest of the line.
            if (c == L'"' || c == L'\'') {
                const std::size_t close = line.find(c, i);
                const std::size_t end = close == std::wstring_view::npos ? line.size() : close;
                word.append(line.substr(i, end - i));
                i = end == line.size() ? end : end + 1;
            } else {
                word += c;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Every spelling of a pattern with its braces taken apart: "a{b,c}d" gives "abd" and "acd".
void ExpandBraces(const std::wstring& pattern, std::vector<std::wstring>& out)
{
    const std::size_t open = pattern.find(L'{');
    if (open == std::wstring::npos || out.size() >= kMaxBraceAlternatives) {
        out.push_back(pattern);
        return;
    }
    int depth = 0;
    std::vector<std::size_t> commas;
    std::size_t close = std::wstring::npos;
    // Commas count only at depth 1, so nested braces stay inside an alternative and are spelled
    // out by the recursion: "a{b,{c,d}}e" gives "abe", then "a{c,d}e" gives "ace" and "ade".
    // Braces in the tail are likewise expanded in each recursive call.
    for (std::size_t i = open; i < pattern.size() && close == std::wstring::npos; ++i) {
        if (pattern[i] == L'{')
            ++depth;
        else if (pattern[i] == L'}' && --depth == 0)
            close = i;
        else if (pattern[i] == L',' && depth == 1)
            commas.push_back(i);
    }
    if (close == std::wstring::npos || commas.empty()) {
        out.push_back(pattern);  // no alternatives: the braces stand for themselves
        return;
    }
    const std::wstring head = pattern.substr(0, open), tail = pattern.substr(close + 1);
    std::size_t from = open + 1;
    // The closing brace is the last boundary, so the loop also emits the alternative after the
    // final comma.
    commas.push_back(close);
    for (const std::size_t end : commas) {
        ExpandBraces(head + pattern.substr(from, end - from) + tail, out);
        from = end + 1;
    }
}

class CConfigReader {
public:
    explicit CConfigReader(TLogrotateConfig& config) : config_(config) {}

    void ReadFile(const std::wstring& path, int depth);

private:
    void ReadFolder(const std::wstring& path, int depth);
    void Include(const std::wstring& path, const std::wstring& from, int depth);
    void Line(const std::vector<std::wstring>& words, const std::wstring& file, int depth);
    void Problem(const std::wstring& path, const std::wstring& why)
    {
        config_.problems.push_back(path + L": " + why);
    }

    TLogrotateConfig& config_;
    std::size_t files_ = 0;
    // Where the reading stands, across the included files as logrotate reads them.
    bool inScript_ = false;
    bool inBlock_ = false;
    std::vector<std::wstring> pendingPatterns_;  // a block's patterns before its '{'
};

void CConfigReader::ReadFile(const std::wstring& path, int depth)
{
    // The depth is checked before the file is counted, so a file refused for depth does not use up
    // kMaxFiles.
    if (depth > kMaxIncludeDepth) {
        Problem(path, L"included too deeply (a loop of includes?)");
        return;
    }
    if (++files_ > kMaxFiles) {
        Problem(path, L"too many configuration files");
        return;
    }
    const std::string bytesPath = Qel::Ng::PathToBytes(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO or device.
    const int fd = ::open(bytesPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        Problem(path, ErrorText(errno));
        return;
    }
    // One byte more than the limit, so a file that fills the buffer is known to be too large
    // rather than exactly at it.
    std::string bytes(kMaxFileBytes + 1, '\0');
    std::size_t size = 0;
    int error = 0;
    // EINTR retries the read; a read of 0 ends the file, and any other error keeps errno and
    // stops.
    while (size < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (error != 0) {
        Problem(path, ErrorText(error));
        return;
    }
    if (size > kMaxFileBytes) {
        Problem(path, L"larger than a configuration can be; not read");
        return;
    }
    bytes.resize(size);
    std::size_t begin = 0;
    // A final LF leaves begin equal to the size, so no empty line follows it; each line's bytes
    // become text as a path's bytes would.
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string::npos)
            end = bytes.size();
        Line(Words(Qel::Ng::PathFromBytes(std::string_view(bytes).substr(begin, end - begin))), path, depth);
        begin = end + 1;
    }
}

void CConfigReader::ReadFolder(const std::wstring& path, int depth)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(Qel::Ng::PathToBytes(path).c_str()), ::closedir);
    if (!dir) {
        Problem(path, ErrorText(errno));
        return;
    }
    std::vector<std::string> names;
    // Names starting with '.' are skipped, which also drops "." and "..".
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        const bool taboo = std::any_of(kTabooEndings.begin(), kTabooEndings.end(),
                                       [&](std::string_view ending) { return name.ends_with(ending); });
        if (!name.starts_with('.') && !taboo)
            names.emplace_back(name);
    }
    // The folder is closed before its files are read, so nested includes do not hold its handle
    // open.
    dir.reset();
    // Byte order of the names is the order logrotate reads them in.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::wstring file = path + L'/' + Qel::Ng::PathFromBytes(name);
        // Only regular files are read, each one level deeper than the folder.
        if (StatusOf(file).kind == EFileKind::eRegular)
            ReadFile(file, depth + 1);
    }
}

void CConfigReader::Include(const std::wstring& path, const std::wstring& from, int depth)
{
    // A relative include is taken from the including file's folder.
    std::wstring target = path;
    // "conf.d" included from "/etc/logrotate.conf" becomes "/etc/conf.d"; a including path without
    // '/' leaves the target as written.
    if (!target.empty() && target.front() != L'/') {
        const std::size_t slash = from.rfind(L'/');
        if (slash != std::wstring::npos)
            target = from.substr(0, slash + 1) + target;
    }
    const TFileStatus status = StatusOf(target);
    if (!status.Exists())
        Problem(target, ErrorText(status.error));
    else if (status.kind == EFileKind::eFolder)
        ReadFolder(target, depth);
    else
        ReadFile(target, depth + 1);
}

void CConfigReader::Line(const std::vector<std::wstring>& words, const std::wstring& file, int depth)
{
    if (words.empty())
        return;
    if (inScript_) {
        inScript_ = words.front() != L"endscript";
        return;
    }
    const std::wstring& first = words.front();
    // Inside a block only the first word counts, and a first word starting with '}' closes it.
    if (inBlock_) {
        TLogrotateBlock& block = config_.blocks.back();
        if (first.starts_with(L'}'))
            inBlock_ = false;
        else if (IsScriptStart(first))
            inScript_ = true;
        else if (first == L"olddir" && words.size() > 1)
            block.oldDir = words[1];
        else if (first == L"noolddir")
            block.oldDir.clear();
        return;
    }
    // Outside a block a word that starts with a letter is a directive; anything else begins the
    // patterns of a block, which may go on over lines up to its '{'.
    const bool directive = pendingPatterns_.empty() && ((first[0] >= L'a' && first[0] <= L'z') ||
                                                        (first[0] >= L'A' && first[0] <= L'Z'));
    if (directive) {
        if (first == L"include" && words.size() > 1)
            Include(words[1], file, depth);
        else if (first == L"olddir" && words.size() > 1)
            config_.globalOldDir = words[1];
        else if (first == L"noolddir")
            config_.globalOldDir.clear();
        return;
    }
    // Each word adds patterns to the pending block until a word ends in an unmatched '{'. For
    // "/l/a.log { rotate 5 }": "/l/a.log" is pending, "{" opens the block, and "rotate" then
    // closes it because the last word is "}". The directives between the braces are not applied.
    for (const std::wstring& word : words) {
        if (inBlock_) {
            // A block on one line ("/l/a.log { rotate 5 }"): only its end matters here.
            inBlock_ = words.back() != L"}";
            break;
        }
        std::wstring pattern = word;
        const auto opens = std::count(word.begin(), word.end(), L'{');
        const auto closes = std::count(word.begin(), word.end(), L'}');
        // "/l/{a,b}.log{" has two '{' and one '}', so it opens a block with pattern
        // "/l/{a,b}.log". "/l/{a,b}.log" has balanced braces and stays a pattern only.
        const bool opener = !word.empty() && word.back() == L'{' && opens == closes + 1;
        if (opener)
            pattern.pop_back();
        if (!pattern.empty())
            ExpandBraces(pattern, pendingPatterns_);
        if (opener) {
            // A block takes the global olddir in effect at its '{'; a later global olddir does not
            // reach it.
            config_.blocks.push_back({std::move(pendingPatterns_), config_.globalOldDir});
            pendingPatterns_.clear();
            inBlock_ = true;
        }
    }
}

}  // namespace

TLogrotateConfig ReadLogrotateConfig(const std::wstring& path)
{
    TLogrotateConfig config;
    // A fresh reader per call, so the file count and state start anew at depth 0.
    CConfigReader(config).ReadFile(path, 0);
    return config;
}

bool LogrotatePatternMatches(const std::wstring& pattern, const std::wstring& path)
{
    // Any nonzero fnmatch result, a mismatch or an error, is taken as no match.
    return ::fnmatch(Qel::Ng::PathToBytes(pattern).c_str(), Qel::Ng::PathToBytes(path).c_str(),
                     FNM_PATHNAME | FNM_PERIOD) == 0;
}

}  // namespace File
