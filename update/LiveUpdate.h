#pragma once
// The live update's work without its window: fetch the new program file from the update server
// over FTP, check that the maker signed it, and put it in place of the running program file.
// Runs on a plain thread of its own; each of the four steps (connect, download, rename, copy) is
// reported once to the progress interface, a failure with its text, after which nothing more
// happens. The program file changes only in the last step, by one rename of a verified file that
// already lies in its folder; a folder this process may not write is left to the package manager.
// No Qt.

#include <filesystem>
#include <string>
#include <vector>

namespace Ulka::Update {

// The update server and the key of the maker, from the settings; nothing is built in.
struct TUpdateServer {
    std::string host;           // empty: no update server is configured
    unsigned short port = 21;
    std::string user;
    std::string password;       // never written to the trace
    std::string publicKeyHex;   // the maker's Ed25519 public key, 64 hex digits
};

class ILiveUpdateProgress {
public:
    // failure empty: the current step is done.
    virtual void OnLiveUpdateStep(const std::wstring& failure) = 0;

protected:
    ~ILiveUpdateProgress() = default;
};

inline constexpr const wchar_t* kNotSigned = L"The downloaded file is not signed by the maker";
inline constexpr const wchar_t* kUpdatedByPackageManager =
    L"This installation of Ulka Viewer is updated by the package manager, since this program may not "
    L"write its own folder. Please install the new version with the package manager.";

// Returns true when the new program file is in place.
bool RunLiveUpdate(const TUpdateServer& server, const std::filesystem::path& programFile,
                   ILiveUpdateProgress& progress);

// The arguments a restarted program gets: this process's, without "-doliveupdate" in any case,
// so that a server that keeps answering "newer" cannot make the program update forever.
std::vector<std::wstring> RestartArguments(const std::vector<std::wstring>& arguments);

// The name of the old copy numbered n beside the program file: ".old" for 0, ".old%d" above.
std::filesystem::path OldCopyName(const std::filesystem::path& programFile, int n);

}  // namespace Ulka::Update
