// The live update against a real FTP server on loopback (pyftpdlib), replacing a program file in
// a private folder.

#include "LiveUpdate.h"
#include "TraceSink.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

// Declared so that posix_spawn can hand the test's own environment to the python child.
extern char** environ;

using namespace Ulka::Update;
namespace fs = std::filesystem;

namespace {

// pyftpdlib serving `root` to one user on a port of its choice; ended with the object.
class CFtpServer {
public:
    // Starts python3 with the script and passes root, user and password as argv[1] to argv[3],
    // then blocks until the child prints its port line or closes its output; if pipe2 or the spawn
    // fails, the port stays 0, which Run reports.
    CFtpServer(const fs::path& root, const std::string& user, const std::string& password)
    {
        // Binding port 0 lets the system choose a free port, which the script prints before
        // serving; the permission letters 'elr' let the user change directory, list and download,
        // but not upload.
        const std::string script =
            "import sys, logging\n"
            "logging.disable(logging.CRITICAL)\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "a = DummyAuthorizer()\n"
            "a.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elr')\n"
            "FTPHandler.authorizer = a\n"
            "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
            "print(s.address[1], flush=True)\n"
            "s.serve_forever()\n";
        int fds[2];
        // O_CLOEXEC keeps the read end out of the child; the write end still reaches the child as
        // its stdout, because the duplicate made by adddup2 does not carry close-on-exec.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string rootText = root.string();
        std::vector<char*> argv{const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-c"),
                                const_cast<char*>(script.c_str()), const_cast<char*>(rootText.c_str()),
                                const_cast<char*>(user.c_str()), const_cast<char*>(password.c_str()), nullptr};
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string line;
        char c;
        // Reads one byte at a time up to the first newline, so for example "40123\n" gives the
        // line "40123" and the port 40123; the parent's write end is already closed, so a child
        // that dies without printing ends the loop at EOF instead of blocking.
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(fds[0]);
        // A failed spawn or a child that printed nothing leaves an empty line, and the port stays
        // 0.
        port_ = line.empty() ? 0 : std::stoi(line);
    }
    ~CFtpServer()
    {
        // SIGTERM followed by waitpid reaps the child, so each server is gone before the next Run
        // starts a new one.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    unsigned short Port() const { return static_cast<unsigned short>(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

class CProgress : public ILiveUpdateProgress {
public:
    // An empty failure text counts as a passed step and is stored as "Ok", so each test can
    // compare the whole list of steps.
    void OnLiveUpdateStep(const std::wstring& failure) override { steps.push_back(failure.empty() ? L"Ok" : failure); }
    std::vector<std::wstring> steps;
};

// Returns the raw detached signature of crypto_sign_BYTES bytes, not hex; Offer writes it as it is
// into the .sig file.
std::string Signature(const std::string& contents, const unsigned char* secretKey)
{
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(contents.data()), contents.size(), secretKey);
    return signature;
}

std::string Hex(const unsigned char* bytes, std::size_t size)
{
    // sodium_bin2hex writes a terminating NUL, so the buffer is one byte longer than the digits
    // and pop_back removes that byte; for example, a 32-byte public key gives a 65-byte buffer and
    // 64 hex digits.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

class LiveUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Builds two key pairs: only the maker's public key is given to server_, and the other
        // pair signs files that must be rejected; the old program is given mode 0755 so the test
        // can check that the new file keeps it.
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(makerPublic_.data(), makerSecret_.data());
        crypto_sign_keypair(otherPublic_.data(), otherSecret_.data());
        fs::create_directories(ServerRoot() / "LiveUpdate");
        fs::create_directories(ProgramFolder());
        WriteText(Program(), kOldProgram);
        fs::permissions(Program(), fs::perms(0755));
        server_.host = "127.0.0.1";
        server_.user = "updater";
        server_.password = "s3cret-pass";
        server_.publicKeyHex = Hex(makerPublic_.data(), makerPublic_.size());
    }

    fs::path ServerRoot() const { return folder_.Path() / "server"; }
    fs::path ProgramFolder() const { return folder_.Path() / "program"; }
    // A capital letter: the server holds the name in lower case.
    fs::path Program() const { return ProgramFolder() / "Ulka"; }

    void Offer(const std::string& contents, const std::optional<std::string>& signature)
    {
        // With nullopt no .sig is written, and one left by an earlier Offer stays in place; the
        // failure cases therefore remove it before each case.
        WriteText(ServerRoot() / "LiveUpdate/ulka", contents);
        if (signature)
            WriteText(ServerRoot() / "LiveUpdate/ulka.sig", *signature);
    }

    bool Run(CProgress& progress)
    {
        // Each Run starts its own server for just this call and stops it on return; its port is
        // copied into server_ before RunLiveUpdate connects.
        CFtpServer ftp(ServerRoot(), "updater", "s3cret-pass");
        EXPECT_NE(ftp.Port(), 0) << "pyftpdlib did not start";
        server_.port = ftp.Port();
        return RunLiveUpdate(server_, Program(), progress);
    }

    // Only the program file and its old copies: no download was left behind.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(ProgramFolder()))
            names.push_back(entry.path().filename().string());
        // Sorted so the comparisons do not depend on the order in which the directory lists its
        // entries.
        std::sort(names.begin(), names.end());
        return names;
    }

    static constexpr const char* kOldProgram = "#!old program\n";
    static constexpr const char* kNewProgram = "#!new program, a little longer\n";
    CTempFolder folder_;
    TUpdateServer server_;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> makerPublic_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> makerSecret_{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> otherPublic_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> otherSecret_{};
};

TEST_F(LiveUpdateTest, ASignedProgramReplacesTheOldOneWhichStaysAsTheOldCopy)
{
    Offer(kNewProgram, Signature(kNewProgram, makerSecret_.data()));
    // Copies 0 and 3 already exist; the expected names after the run show that both are gone and
    // only a single "Ulka.old" is left, holding the program that was replaced.
    WriteText(OldCopyName(Program(), 0), "older");
    WriteText(OldCopyName(Program(), 3), "much older");
    CProgress progress;
    EXPECT_TRUE(Run(progress));
    // A successful update reports four passing steps.
    EXPECT_EQ(progress.steps, (std::vector<std::wstring>{L"Ok", L"Ok", L"Ok", L"Ok"}));
    EXPECT_EQ(ReadText(Program()), kNewProgram);
    // The mask keeps only the permission bits, so the new file is compared with the 0755 mode set
    // in SetUp.
    EXPECT_EQ(fs::status(Program()).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(ReadText(OldCopyName(Program(), 0)), kOldProgram);
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Ulka", "Ulka.old"}));
}

TEST_F(LiveUpdateTest, AFileNotSignedByTheMakerLeavesTheProgramUntouched)
{
    struct TCase {
        const char* name;
        std::optional<std::string> signature;
    } cases[] = {
        {"signed by another key", Signature(kNewProgram, otherSecret_.data())},
        {"signature of another file", Signature("#!something else\n", makerSecret_.data())},
        {"no signature", std::nullopt},
        {"a signature cut short", Signature(kNewProgram, makerSecret_.data()).substr(0, 63)},
    };
    for (const TCase& c : cases) {
        // Without this removal, the "no signature" case would still find the .sig file written by
        // the case before it.
        fs::remove(ServerRoot() / "LiveUpdate/ulka.sig");
        Offer(kNewProgram, c.signature);
        CProgress progress;
        EXPECT_FALSE(Run(progress)) << c.name;
        // The first step passes and the second reports kNotSigned; no further step runs.
        EXPECT_EQ(progress.steps, (std::vector<std::wstring>{L"Ok", kNotSigned})) << c.name;
        EXPECT_EQ(ReadText(Program()), kOldProgram) << c.name;
        // Only "Ulka" is left, so a rejected download is not kept in the program folder.
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"Ulka"}) << c.name;
    }
}

TEST_F(LiveUpdateTest, AMissingFileOrFolderOnTheServerIsReportedAtItsStep)
{
    CProgress missingFile;
    // Nothing was offered, so the LiveUpdate folder exists but is empty and the failure comes at
    // the second step.
    EXPECT_FALSE(Run(missingFile));
    ASSERT_EQ(missingFile.steps.size(), 2u);
    EXPECT_EQ(missingFile.steps[0], L"Ok");
    EXPECT_EQ(missingFile.steps[1], L"Unable to get file ulka from the QEL LiveUpdate server. [Error: 78]");

    // With the folder gone, the very first step fails, and it fails at changing directory.
    fs::remove_all(ServerRoot() / "LiveUpdate");
    CProgress missingFolder;
    EXPECT_FALSE(Run(missingFolder));
    EXPECT_EQ(missingFolder.steps, std::vector<std::wstring>{L"Unable to change directory on the QEL LiveUpdate server"});
    EXPECT_EQ(ReadText(Program()), kOldProgram);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"Ulka"});
}

TEST_F(LiveUpdateTest, AWrongPasswordFailsTheConnectStepWithoutShowingThePassword)
{
    Offer(kNewProgram, Signature(kNewProgram, makerSecret_.data()));
    const fs::path trace = folder_.Path() / "update.trc";
    Qel::Ng::CTraceSink::Instance().Configure(trace.string(), 9);
    Qel::Ng::CTraceSink::Instance().Start();
    // This server accepts a different password from the one in server_, so the login fails.
    CFtpServer ftp(ServerRoot(), "updater", "another-pass");
    server_.port = ftp.Port();
    CProgress progress;
    EXPECT_FALSE(RunLiveUpdate(server_, Program(), progress));
    Qel::Ng::CTraceSink::Instance().Configure("", 9);
    ASSERT_EQ(progress.steps.size(), 1u);
    EXPECT_NE(progress.steps[0], L"Ok");
    // The step text must not contain any part of the configured password.
    EXPECT_EQ(progress.steps[0].find(L"s3cret"), std::wstring::npos);
    EXPECT_EQ(ReadText(Program()), kOldProgram);
    // The trace names the server and the user, never the password.
    const std::string traced = ReadText(trace);
    EXPECT_NE(traced.find("updater"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("s3cret"), std::string::npos) << traced;
}

TEST_F(LiveUpdateTest, WithoutAServerOrAWritableFolderNothingIsFetched)
{
    CProgress unconfigured;
    server_.host.clear();
    // An empty host stops the update before any server step, so only one step is reported.
    EXPECT_FALSE(RunLiveUpdate(server_, Program(), unconfigured));
    EXPECT_EQ(unconfigured.steps, std::vector<std::wstring>{L"No update server is configured"});

    // A folder even root may not write: the package manager's installation.
    server_.host = "127.0.0.1";
    Offer(kNewProgram, Signature(kNewProgram, makerSecret_.data()));
    CFtpServer ftp(ServerRoot(), "updater", "s3cret-pass");
    server_.port = ftp.Port();
    CProgress packaged;
    // The download step still passes, and the second step reports kUpdatedByPackageManager.
    EXPECT_FALSE(RunLiveUpdate(server_, "/proc/sys/ulka", packaged));
    EXPECT_EQ(packaged.steps, (std::vector<std::wstring>{L"Ok", kUpdatedByPackageManager}));
}

TEST(LiveUpdateRestart, TheRestartedProgramIsNotToldToUpdateAgain)
{
    // Every argument equal to -DoLiveUpdate, in any letter case, is dropped, and the other
    // arguments keep their order.
    EXPECT_EQ(RestartArguments({L"/usr/bin/ulka", L"-DoLiveUpdate", L"/var/log/a.trc", L"-doliveupdate",
                                L"-search:x"}),
              (std::vector<std::wstring>{L"/usr/bin/ulka", L"/var/log/a.trc", L"-search:x"}));
    // A path that only contains the text is kept, because only whole arguments are compared.
    EXPECT_EQ(RestartArguments({L"/usr/bin/ulka", L"/data/-doliveupdate.log"}),
              (std::vector<std::wstring>{L"/usr/bin/ulka", L"/data/-doliveupdate.log"}));
}

}  // namespace
