/*
 * Builds the desktop entry, the shared-mime-info package and the mimeapps.list defaults as text,
 * and writes them with the icons below the user's XDG folders. AssociateFileTypes drives a
 * CGCFileTypeAccess through FileTypes in order. RegisterFileType writes the common files on its
 * first call only, then rewrites mimeapps.list from its current contents with one more default.
 * NotifyChanged runs the cache tools once at the end. Every write goes through Write, which
 * records a failure in failures_ and lets the remaining files still be tried.
 */
#include "FileTypeAccess.h"

#include "XdgFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

extern char** environ;

namespace Ulka::Update {

namespace fs = std::filesystem;

namespace {

// Writes through a temporary file beside the target and one rename, so that a desktop that reads
// the file meanwhile sees either the old or the new one. The system's reason when it fails.
std::string WriteFileAtomically(const fs::path& file, const std::string& text)
{
    std::error_code error;
    // Missing parent folders are made first; folders that already exist are not an error.
    fs::create_directories(file.parent_path(), error);
    if (error)
        return error.message();
    // The temporary name is the target's with ".ulka-new" appended, so both sit in one folder and
    // the rename below stays within one file system.
    const fs::path temporary = file.string() + ".ulka-new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // errno is captured right after opening, before the write and flush can change it; when
        // the open failed, that code is the reason returned.
        const int opened = out.is_open() ? 0 : errno;
        out << text;
        if (!out.flush()) {
            // The reason is the open's error if there was one, else the errno the failed flush
            // left, else EIO when errno is zero.
            const int failed = opened != 0 ? opened : (errno != 0 ? errno : EIO);
            out.close();
            fs::remove(temporary, error);
            return std::generic_category().message(failed);
        }
    }
    fs::rename(temporary, file, error);
    if (!error)
        return {};
    // The rename's reason is saved before remove reuses the same error_code.
    const std::string reason = error.message();
    fs::remove(temporary, error);
    return reason;
}

// A file that cannot be opened reads as empty text, which MimeAppsWithDefault treats as a list
// with no defaults section.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Strips spaces, tabs and carriage returns at both ends; the carriage return matters for lines
// that getline took from a CRLF file. All-blank text gives an empty string.
std::string Trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

// Built on first use and shared by the desktop entry, the MIME package and AssociateFileTypes, so
// all three list the types in the same order.
const std::vector<TFileType>& FileTypes()
{
    static const std::vector<TFileType> types{
        {"act", "text/x-ulka-ng", "Plexa NG Log or Trace Document", true},
        {"trc", "text/x-ulka-trace", "Trace Document", true},
        {"log", "text/x-log", "Log Document", false},
    };
    return types;
}

std::string DesktopExecValue(const std::string& programPath)
{
    // Inside double quotes the rules escape '"', '`', '$' and '\' with a backslash; the value as
    // a whole is then a string whose own backslashes are doubled once more. A '%' is a field code
    // unless doubled, and a line break cannot stand in a value.
    std::string quoted = "\"";
    // Example: for /opt/a"b%c the result is "/opt/a\\"b%%c" %f. The quote gets two backslashes in
    // front, the percent a second percent, and a single backslash would become four.
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        if (c == '%')
            quoted += '%';
        // A line break becomes the two characters backslash and n, and a carriage return becomes
        // backslash and r, instead of the raw character.
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        if (c == '\r') {
            quoted += "\\r";
            continue;
        }
        quoted += c;
    }
    return quoted + "\" %f";
}

std::string DesktopEntryText(const std::string& programPath)
{
    // Each type is followed by a semicolon, giving text/x-ulka-ng;text/x-ulka-trace;text/x-log; as
    // the entry's list.
    std::string mimeTypes;
    for (const TFileType& type : FileTypes())
        mimeTypes += std::string(type.mimeType) + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Ulka Viewer\n"
           "GenericName=Log and Trace Viewer\n"
           "Comment=View very large, growing log and trace files\n"
           "Exec=" + DesktopExecValue(programPath) + "\n"
           "Icon=" + std::string(kIconName) + "\n"
           "Terminal=false\n"
           "Categories=Utility;TextTools;\n"
           "MimeType=" + mimeTypes + "\n";
}

std::string MimePackageText()
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const TFileType& type : FileTypes()) {
        text += "  <mime-type type=\"" + std::string(type.mimeType) + "\">\n";
        text += "    <comment>" + std::string(type.description) + "</comment>\n";
        // Only the program's own types are declared subclasses of text/plain; text/x-log gets the
        // icon and glob but no parent here.
        if (type.ownType)
            text += "    <sub-class-of type=\"text/plain\"/>\n";
        text += "    <icon name=\"" + std::string(kDocumentIconName) + "\"/>\n";
        text += "    <glob pattern=\"*." + std::string(type.extension) + "\"/>\n";
        text += "  </mime-type>\n";
    }
    return text + "</mime-info>\n";
}

// Example: with a [Default Applications] section holding text/x-log=other.desktop, that line
// becomes text/x-log=ulka.desktop and all else stays. With no such line, ours follows the
// section's last non-blank line. With no section, a blank line, the header and ours are appended.
std::string MimeAppsWithDefault(const std::string& existing, const std::string& mimeType)
{
    const std::string section = "[Default Applications]";
    const std::string ours = mimeType + "=" + kDesktopEntryName;
    // Matches on the trimmed key alone, so "text/x-log = a.desktop" counts as the same type; a
    // line without '=' never matches.
    const auto isOurType = [&mimeType](const std::string& line) {
        const auto equals = line.find('=');
        return equals != std::string::npos && Trimmed(line.substr(0, equals)) == mimeType;
    };

    std::vector<std::string> lines;
    std::istringstream in(existing);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    // The earlier default's line takes ours in its place; a second line of the type goes.
    bool inDefaults = false;
    bool written = false;
    std::size_t sectionEnd = std::string::npos;  // after the last non-blank line of the section
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        const std::string trimmed = Trimmed(line);
        // Every header starts or ends the defaults section; a repeated [Default Applications]
        // header opens it again, so sectionEnd ends after the last such section.
        if (!trimmed.empty() && trimmed.front() == '[')
            inDefaults = trimmed == section;
        else if (inDefaults && isOurType(trimmed)) {
            // The first matching line is replaced in place by ours; any later line for the same
            // type is dropped.
            if (!written)
                result.push_back(ours);
            written = true;
            sectionEnd = result.size();
            continue;
        }
        result.push_back(line);
        // The header line itself counts, so an empty section takes the new line directly after its
        // header.
        if (inDefaults && !trimmed.empty())
            sectionEnd = result.size();
    }
    if (!written && sectionEnd != std::string::npos) {
        result.insert(result.begin() + std::ptrdiff_t(sectionEnd), ours);
    } else if (!written) {
        // A blank line separates the new section from earlier text unless the text is empty or
        // already ends blank.
        if (!result.empty() && !Trimmed(result.back()).empty())
            result.push_back("");
        result.push_back(section);
        result.push_back(ours);
    }
    std::string text;
    for (const std::string& line : result)
        text += line + "\n";
    return text;
}

TXdgFolders TXdgFolders::FromEnvironment()
{
    return {Qel::Ng::XdgFolder("XDG_DATA_HOME", ".local/share"), Qel::Ng::XdgFolder("XDG_CONFIG_HOME", ".config")};
}

CGCFileTypeAccess::CGCFileTypeAccess(TXdgFolders folders, std::string programPath, std::string applicationIconPng,
                                     std::string documentIconPng)
    : folders_(std::move(folders)), programPath_(std::move(programPath)),
      applicationIconPng_(std::move(applicationIconPng)), documentIconPng_(std::move(documentIconPng))
{
}

bool CGCFileTypeAccess::Write(const fs::path& file, const std::string& text)
{
    const std::string reason = WriteFileAtomically(file, text);
    if (reason.empty())
        return true;
    failures_.push_back("cannot write " + file.string() + ": " + reason);
    return false;
}

bool CGCFileTypeAccess::WriteCommonFiles()
{
    // Runs once per object: later calls return the first outcome, so a failed common file is
    // reported once, not once per type.
    if (commonFilesWritten_)
        return commonFilesOk_;
    commonFilesWritten_ = true;
    const fs::path icons = folders_.dataHome / "icons/hicolor/48x48";
    bool ok = true;
    if (!applicationIconPng_.empty())
        ok = Write(icons / "apps" / (std::string(kIconName) + ".png"), applicationIconPng_) && ok;
    if (!documentIconPng_.empty())
        ok = Write(icons / "mimetypes" / (std::string(kDocumentIconName) + ".png"), documentIconPng_) && ok;
    ok = Write(folders_.dataHome / "mime/packages/ulka.xml", MimePackageText()) && ok;
    ok = Write(folders_.dataHome / "applications" / kDesktopEntryName, DesktopEntryText(programPath_)) && ok;
    commonFilesOk_ = ok;
    return ok;
}

bool CGCFileTypeAccess::RegisterFileType(const TFileType& type)
{
    // The common files come first on every call; mimeapps.list is read fresh each time, so the
    // defaults of act, trc and log build up across the three calls.
    const bool common = WriteCommonFiles();
    const fs::path list = folders_.configHome / "mimeapps.list";
    return Write(list, MimeAppsWithDefault(ReadFile(list), type.mimeType)) && common;
}

void CGCFileTypeAccess::NotifyChanged()
{
    // The tools' results are ignored: a missing tool leaves its cache as it was and adds nothing
    // to Failures.
    RunTool({"update-mime-database", (folders_.dataHome / "mime").string()});
    RunTool({"update-desktop-database", (folders_.dataHome / "applications").string()});
    // Icon themes read a cache only where the theme folder holds one; this user's has none
    // unless a tool made it, and then it must learn the new icons.
    if (fs::exists(folders_.dataHome / "icons/hicolor/icon-theme.cache"))
        RunTool({"gtk-update-icon-cache", "-f", "-t", (folders_.dataHome / "icons/hicolor").string()});
}

TAssociation AssociateFileTypes(CGCFileTypeAccess& access)
{
    TAssociation done;
    done.defaultsFile = access.Folders().configHome / "mimeapps.list";
    // An extension is listed only when RegisterFileType returned true, so a failed common file
    // leaves the list empty even where the defaults were written.
    for (const TFileType& type : FileTypes())
        if (access.RegisterFileType(type))
            done.extensions.push_back(type.extension);
    access.NotifyChanged();
    done.failures = access.Failures();
    return done;
}

bool RunTool(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output and errors go to /dev/null; standard input is inherited.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0]; a tool that cannot be found or started gives false,
    // either here or through a nonzero exit status below.
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    int status = 0;
    // The wait is retried when a signal interrupts it; any other wait error gives false.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // A child killed by a signal, or one ending with any nonzero status, counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace Ulka::Update
