#pragma once
// Makes this program the opener of the maker's trace and log files the XDG way, for the current
// user: a desktop entry, MIME type definitions, the defaults in mimeapps.list and the document
// icon, all below XDG_DATA_HOME and XDG_CONFIG_HOME, then the caches rebuilt by the system's own
// tools where they are installed. A file that cannot be written leaves the other steps to run and
// is reported with the system's reason; nothing is undone. No Qt; the shell hands in the icon
// images it carries.

#include <filesystem>
#include <string>
#include <vector>

namespace Ulka::Update {

struct TFileType {
    const char* extension;    // without the dot
    const char* mimeType;
    const char* description;
    bool ownType;             // a type of this program's own, a subclass of text/plain
};

// The three types in the order in which they are registered: act, trc, log.
const std::vector<TFileType>& FileTypes();

inline constexpr const char* kDesktopEntryName = "ulka.desktop";
inline constexpr const char* kIconName = "ulka";                  // the application icon
inline constexpr const char* kDocumentIconName = "ulka-document";  // the document icon

// The desktop entry's Exec value for a program path: the path quoted and escaped as the desktop
// entry rules require, then the file as %f.
std::string DesktopExecValue(const std::string& programPath);
// The whole desktop entry, starting programPath.
std::string DesktopEntryText(const std::string& programPath);
// The shared-mime-info package that defines the three types.
std::string MimePackageText();
// mimeapps.list text with this program the default for one type: an earlier default of that type
// is replaced where it stands, a new one ends the defaults' section; every other line is kept.
std::string MimeAppsWithDefault(const std::string& existing, const std::string& mimeType);

struct TXdgFolders {
    std::filesystem::path dataHome;    // $XDG_DATA_HOME, else ~/.local/share
    std::filesystem::path configHome;  // $XDG_CONFIG_HOME, else ~/.config
    static TXdgFolders FromEnvironment();
};

// What an association did: the types whose default is now this program, where the defaults are,
// and each file that could not be written ("cannot write PATH: REASON"), in the order tried.
struct TAssociation {
    std::vector<std::string> extensions;
    std::filesystem::path defaultsFile;  // mimeapps.list
    std::vector<std::string> failures;
    bool Succeeded() const { return failures.empty(); }
};

class CGCFileTypeAccess {
public:
    // programPath: the running program's file; the icons are PNG images (48 by 48).
    CGCFileTypeAccess(TXdgFolders folders, std::string programPath, std::string applicationIconPng,
                      std::string documentIconPng);

    // Writes the desktop entry, the icons and the MIME package once, then this type's default.
    // False when the default or a file it needs could not be written (see Failures).
    bool RegisterFileType(const TFileType& type);
    // Rebuilds the MIME and desktop databases with the system's tools where present.
    void NotifyChanged();

    const TXdgFolders& Folders() const { return folders_; }
    // Every file not written so far, with the reason.
    const std::vector<std::string>& Failures() const { return failures_; }

private:
    bool WriteCommonFiles();
    bool Write(const std::filesystem::path& file, const std::string& text);

    TXdgFolders folders_;
    std::string programPath_;
    std::string applicationIconPng_;
    std::string documentIconPng_;
    bool commonFilesWritten_ = false;
    bool commonFilesOk_ = false;
    std::vector<std::string> failures_;
};

// Registers act, trc and log in that order and rebuilds the databases.
TAssociation AssociateFileTypes(CGCFileTypeAccess& access);

// Runs a program found on PATH with the arguments, its output discarded, and waits for it.
// False if it is not installed, cannot start or does not end with status 0.
bool RunTool(const std::vector<std::string>& arguments);

}  // namespace Ulka::Update
