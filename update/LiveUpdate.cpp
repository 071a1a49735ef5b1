/*
 * Replaces the program's file with a newer one from an FTP server after checking its signature.
 * RunLiveUpdate first connects to test the login and folder. It then downloads the program into a
 * hidden temporary file beside it, fetches the detached signature into memory and verifies the
 * file's bytes against the configured public key with libsodium. Only then does it give the
 * current file a second ".old" name by hard link and rename the new file over the program path.
 * Each stage passed is reported to the progress sink as an empty message, each failure as its
 * text.
 */
#include "LiveUpdate.h"

#include "AsciiCase.h"
#include "PathString.h"
#include "Trace.h"

#include <curl/curl.h>
#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace Ulka::Update {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRemoteFolder = "LiveUpdate";
// A program file is a few megabytes; anything far larger is not one, and must not fill the disk.
constexpr curl_off_t kMaxProgramSize = curl_off_t(512) << 20;
// A detached signature is exactly crypto_sign_BYTES (64 bytes); this cap only bounds what is held
// in memory before that size is checked.
constexpr std::size_t kMaxSignatureSize = 1024;

Qel::Ng::CTraceObject& UpdateTrace()
{
    static Qel::Ng::CTraceObject trace(L"LiveUpdate");
    return trace;
}

std::wstring Widen(const std::string& text)
{
    return Qel::Ng::PathFromBytes(text);
}

std::wstring SystemErrorText(int error)
{
    return Widen(std::strerror(error));
}

bool InitCurlOnce()
{
    static std::once_flag once;
    static bool ok = false;
    // Both libraries are initialised once per process and the outcome is cached, so a failure here
    // makes every later call fail at this point.
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK && sodium_init() >= 0; });
    return ok;
}

struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using TCurl = std::unique_ptr<CURL, TCurlDeleter>;

// Where a transfer writes: a file descriptor, or memory up to a limit.
struct TSink {
    int fd = -1;
    std::string* memory = nullptr;
    std::size_t memoryLimit = 0;
    int writeError = 0;
};

// Returning fewer bytes than offered, here 0, makes libcurl abort the transfer with a write error.
size_t WriteToSink(char* data, size_t size, size_t count, void* user)
{
    auto& sink = *static_cast<TSink*>(user);
    const size_t bytes = size * count;
    if (sink.memory != nullptr) {
        // Over the limit, the whole chunk is refused rather than cut, so memory never holds more
        // than memoryLimit bytes.
        if (sink.memory->size() + bytes > sink.memoryLimit)
            return 0;
        sink.memory->append(data, bytes);
        return bytes;
    }
    size_t written = 0;
    while (written < bytes) {
        const ssize_t n = ::write(sink.fd, data + written, bytes - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 makes no progress and is recorded as ENOSPC so the loop cannot
        // spin; a real errno is kept for the failure message.
        if (n <= 0) {
            sink.writeError = n < 0 ? errno : ENOSPC;
            return 0;
        }
        written += size_t(n);
    }
    return bytes;
}

class CFtpSession {
public:
    explicit CFtpSession(const TUpdateServer& server) : server_(server) {}

    std::string Url(const std::string& remoteName) const
    {
        std::string url = "ftp://" + server_.host + ":" + std::to_string(server_.port) + "/" + kRemoteFolder + "/";
        if (!remoteName.empty()) {
            char* escaped = curl_easy_escape(nullptr, remoteName.c_str(), int(remoteName.size()));
            url += escaped != nullptr ? escaped : "";
            curl_free(escaped);
        }
        return url;
    }

    // A transfer of url into sink (or only the walk to the folder with noBody).
    CURLcode Perform(const std::string& url, TSink* sink, bool noBody, std::string& errorText)
    {
        // Each call opens a fresh handle, so the connection test, the program and the signature
        // are three separate logins.
        TCurl curl(curl_easy_init());
        if (!curl) {
            errorText = "the transfer library could not start";
            return CURLE_FAILED_INIT;
        }
        char errorBuffer[CURL_ERROR_SIZE] = {};
        CURL* handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "QEL LiveUpdate session");
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_FTP_USE_EPSV, 1L);  // passive mode
        // SINGLECWD changes to the whole folder path in one command before the transfer.
        curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
        // A server that stops sending must not keep the update open for ever.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // A transfer that stays below 1 byte per second for 60 seconds is aborted.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
        // The size cap applies to every transfer made here, the signature included.
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, kMaxProgramSize);
        if (!server_.user.empty()) {
            curl_easy_setopt(handle, CURLOPT_USERNAME, server_.user.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, server_.password.c_str());
        }
        if (noBody) {
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteToSink);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, sink);
        }
        const CURLcode code = curl_easy_perform(handle);
        // The library's detailed message is preferred; the generic text for the code is used when
        // the buffer stayed empty.
        errorText = errorBuffer[0] != 0 ? errorBuffer : curl_easy_strerror(code);
        return code;
    }

private:
    // Held by reference: the session must not outlive the server description it was given.
    const TUpdateServer& server_;
};

// A file in the program's folder that is removed unless it was moved into place.
class CTemporaryFile {
public:
    explicit CTemporaryFile(const fs::path& programFile)
    {
        // Example: /opt/ulka/ulka gives /opt/ulka/.ulka.new. plus six characters that mkostemp
        // picks. Being in the program's folder keeps the final rename within one file system.
        std::string pattern = (programFile.parent_path() / ("." + programFile.filename().string() + ".new.XXXXXX")).string();
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0)
            path_ = pattern;
        else
            error_ = errno;
    }
    ~CTemporaryFile()
    {
        Close();
        // The temporary file is unlinked on every early return; Keep stops this once the file has
        // been renamed into place.
        if (!path_.empty() && !kept_)
            ::unlink(path_.c_str());
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int Fd() const { return fd_; }
    int Error() const { return error_; }
    const fs::path& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    int fd_ = -1;
    int error_ = 0;
    fs::path path_;
    bool kept_ = false;
};

bool ReadWholeFile(int fd, std::string& contents)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    contents.resize(std::size_t(status.st_size));
    std::size_t done = 0;
    while (done < contents.size()) {
        // pread at explicit offsets reads from the start whatever file position the download's
        // writes left; the size comes from fstat.
        const ssize_t n = ::pread(fd, contents.data() + done, contents.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A read that returns 0 before the fstat size is reached counts as a failure.
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

bool SignedByMaker(const std::string& contents, const std::string& signature, const std::string& publicKeyHex)
{
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t keyLength = 0;
    // The key text must decode to exactly crypto_sign_PUBLICKEYBYTES bytes and the signature must
    // be exactly crypto_sign_BYTES long; otherwise the file is treated as unsigned.
    if (sodium_hex2bin(key, sizeof key, publicKeyHex.data(), publicKeyHex.size(), nullptr, &keyLength, nullptr) != 0
        || keyLength != sizeof key || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
                                       key) == 0;
}

// Older copies that cannot be deleted (a running older instance keeps nothing locked on Linux,
// but a foreign owner may) move up one number, so the newest old copy is always ".old".
void CleanUpOldCopies(const fs::path& programFile)
{
    // Counting down means name n+1 has already been deleted or moved before copy n is renamed onto
    // it; an undeletable .old10 goes to .old11, which is not visited again.
    for (int n = 10; n >= 0; --n) {
        const fs::path old = OldCopyName(programFile, n);
        if (::unlink(old.c_str()) != 0 && errno != ENOENT)
            ::rename(old.c_str(), OldCopyName(programFile, n + 1).c_str());
    }
}

}  // namespace

fs::path OldCopyName(const fs::path& programFile, int n)
{
    // n of 0 gives PROGRAM.old, and n of 3 gives PROGRAM.old3.
    return programFile.string() + (n == 0 ? std::string(".old") : ".old" + std::to_string(n));
}

std::vector<std::wstring> RestartArguments(const std::vector<std::wstring>& arguments)
{
    std::vector<std::wstring> kept;
    // Every -doliveupdate is dropped whatever its ASCII case; the other arguments keep their
    // order.
    for (const std::wstring& argument : arguments)
        if (File::LowerAscii(argument) != L"-doliveupdate")
            kept.push_back(argument);
    return kept;
}

bool RunLiveUpdate(const TUpdateServer& server, const fs::path& programFile, ILiveUpdateProgress& progress)
{
    // Each failure is traced, passed to the progress sink and turned into the false result.
    const auto fail = [&progress](const std::wstring& message) {
        Qel::Ng::Trace(UpdateTrace(), L"live update failed: %ls", message.c_str());
        progress.OnLiveUpdateStep(message);
        return false;
    };
    if (programFile.empty())
        return fail(L"Unable to retrieve the modulename");
    if (server.host.empty())
        return fail(L"No update server is configured");
    if (!InitCurlOnce())
        return fail(L"The transfer library could not be initialised");

    // Connect: log in and change to the update folder.
    Qel::Ng::Trace(UpdateTrace(), L"connecting to %ls port %u as %ls", Widen(server.host).c_str(),
                   unsigned(server.port), Widen(server.user).c_str());
    CFtpSession session(server);
    std::string errorText;
    // A request without a body to the folder URL only logs in and changes directory;
    // CURLE_REMOTE_ACCESS_DENIED here means the server refused that folder.
    const CURLcode connected = session.Perform(session.Url(""), nullptr, true, errorText);
    if (connected == CURLE_REMOTE_ACCESS_DENIED)
        return fail(L"Unable to change directory on the QEL LiveUpdate server");
    if (connected != CURLE_OK)
        return fail(Widen(errorText));
    progress.OnLiveUpdateStep({});

    // Download: into a file of the program's folder, so that the final step is one rename.
    if (::access(programFile.parent_path().c_str(), W_OK) != 0)
        return fail(kUpdatedByPackageManager);
    CTemporaryFile download(programFile);
    if (download.Fd() < 0)
        return fail(download.Error() == EACCES || download.Error() == EROFS || download.Error() == EPERM
                        ? std::wstring(kUpdatedByPackageManager)
                        : SystemErrorText(download.Error()));
    // The remote name is the program file's own name in lower ASCII case.
    const std::string remoteName = Qel::Ng::PathToBytes(File::LowerAscii(programFile.filename().wstring()));
    TSink fileSink;
    fileSink.fd = download.Fd();
    const CURLcode got = session.Perform(session.Url(remoteName), &fileSink, false, errorText);
    // The sink's write error is shown in preference to the libcurl code, because a failed disk
    // write reaches libcurl only as a generic write failure.
    if (got != CURLE_OK)
        return fail(L"Unable to get file " + Widen(remoteName) + L" from the QEL LiveUpdate server. [Error: "
                    + std::to_wstring(fileSink.writeError != 0 ? fileSink.writeError : int(got)) + L"]");
    std::string signature;
    TSink signatureSink;
    signatureSink.memory = &signature;
    signatureSink.memoryLimit = kMaxSignatureSize;
    std::string contents;
    // The signature is checked against the bytes read back from the temporary file that will be
    // renamed into place. A missing signature, a failed read and a wrong signature all give
    // kNotSigned.
    if (session.Perform(session.Url(remoteName + ".sig"), &signatureSink, false, errorText) != CURLE_OK
        || !ReadWholeFile(download.Fd(), contents) || !SignedByMaker(contents, signature, server.publicKeyHex))
        return fail(kNotSigned);
    progress.OnLiveUpdateStep({});

    // Rename: the running program stays where it is; the previous one is kept as ".old" by a
    // second name, so that the program path never goes missing.
    CleanUpOldCopies(programFile);
    const fs::path old = OldCopyName(programFile, 0);
    // An .old that CleanUpOldCopies could not move up and that still cannot be deleted ends the
    // update here.
    if (::unlink(old.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        return fail(L"Unable to delete file " + old.wstring() + L" from the local machine. [Error: "
                    + std::to_wstring(error) + L"]");
    }
    struct stat programStatus {};
    const bool programExists = ::stat(programFile.c_str(), &programStatus) == 0;
    // link gives the current program a second name, so the program path exists at every moment; if
    // there is no program file, this step is skipped.
    if (programExists && ::link(programFile.c_str(), old.c_str()) != 0)
        return fail(SystemErrorText(errno));
    progress.OnLiveUpdateStep({});

    // Copy: the verified file takes the program's name in one step.
    const mode_t mode = programExists ? (programStatus.st_mode & 07777) : 0755;
    // fsync before the rename makes the contents reach the disk before the program name points at
    // them.
    if (::fchmod(download.Fd(), mode) != 0 || ::fsync(download.Fd()) != 0)
        return fail(SystemErrorText(errno));
    download.Close();
    // rename replaces the directory entry in one step; a running process keeps the file it already
    // has open.
    if (::rename(download.Path().c_str(), programFile.c_str()) != 0)
        return fail(SystemErrorText(errno));
    // The temporary name no longer exists after the rename, so the destructor must not unlink it.
    download.Keep();
    progress.OnLiveUpdateStep({});
    Qel::Ng::Trace(UpdateTrace(), L"the new program file is in place");
    return true;
}

}  // namespace Ulka::Update
