#pragma once
// A real OpenSSH server on 127.0.0.1 for the tests of remote files, all in a temporary folder: a
// host key, a user key, an sshd_config (its own port, PidFile, the user key as the only
// authorized one, SFTP inside sshd) and a client ssh folder with that user key, a config naming
// the server and a known_hosts that knows its key. Start waits until sshd says it listens; the
// destructor ends it. When sshd cannot run here the fixture says why and the test fails: a test of
// remote files never passes without a server. No GoogleTest in here: the remote benchmark starts
// its server with it too.

#include "TestFiles.h"
#include "WaitFor.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

inline constexpr const char* kSshd = "/usr/sbin/sshd";

// Runs a shell command; its exit status, with its output in output.
inline int RunShell(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, got);
    const int status = ::pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A port on 127.0.0.1 that nothing listens on now.
inline int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class CSshServer {
public:
    // sftpOnly: the account runs no command, only SFTP (ForceCommand internal-sftp), as hosting
    // accounts often do.
    explicit CSshServer(bool sftpOnly = false) : port_(FreeLoopbackPort())
    {
        std::filesystem::create_directories(ClientFolder());
        const std::string keygen = "ssh-keygen -q -t ed25519 -N '' -C ulka-test -f ";
        if (RunShell(keygen + Quote(folder_ / "host_key")) != 0 ||
            RunShell(keygen + Quote(ClientFolder() / "id_ed25519")) != 0) {
            problem_ = "ssh-keygen could not make the keys";
            return;
        }
        std::filesystem::copy_file(ClientFolder() / "id_ed25519.pub", folder_ / "authorized_keys");
        const passwd* me = ::getpwuid(::getuid());
        user_ = me ? me->pw_name : "root";
        WriteFile(folder_ / "sshd_config",
                  "ListenAddress 127.0.0.1\nPort " + std::to_string(port_) + "\nHostKey " + (folder_ / "host_key").string() +
                      "\nPidFile " + (folder_ / "sshd.pid").string() + "\nAuthorizedKeysFile " +
                      (folder_ / "authorized_keys").string() +
                      "\nUsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\nPasswordAuthentication yes\n"
                      "KbdInteractiveAuthentication no\nSubsystem sftp internal-sftp\nLogLevel INFO\n" +
                      (sftpOnly ? "ForceCommand internal-sftp\n" : ""));
        // Complete for ssh -F too, which the benchmark runs as its peer.
        WriteFile(ClientFolder() / "config",
                  "Host ulka-test-host\n  HostName 127.0.0.1\n  Port " + std::to_string(port_) + "\n  User " + user_ +
                      "\n  IdentityFile " + (ClientFolder() / "id_ed25519").string() + "\n  UserKnownHostsFile " +
                      (ClientFolder() / "known_hosts").string() + "\n  BatchMode yes\n");
        WriteKnownHosts(ClientFolder() / "known_hosts", HostPublicKey());
        // The server's privilege separation needs its folder, which a container may lack.
        std::error_code ignored;
        std::filesystem::create_directories("/run/sshd", ignored);
        ::unsetenv("SSH_AUTH_SOCK");  // the tests' keys are the client folder's, not an agent's
    }

    ~CSshServer() { Stop(); }
    CSshServer(const CSshServer&) = delete;
    CSshServer& operator=(const CSshServer&) = delete;

    // Starts sshd and returns once it listens; false, saying why in whyNot, when it cannot.
    bool Start(std::string& whyNot)
    {
        if (!problem_.empty()) {
            whyNot = "No SSH server: " + problem_;
            return false;
        }
        if (::access(kSshd, X_OK) != 0) {
            whyNot = std::string("No SSH server: ") + kSshd + " is missing (install openssh-server)";
            return false;
        }
        const std::filesystem::path log = folder_ / ("sshd-" + std::to_string(++starts_) + ".log");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            ::dup2(fd, STDOUT_FILENO);
            const std::string config = (folder_ / "sshd_config").string();
            ::execl(kSshd, kSshd, "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        bool exited = false;
        WaitFor(
            [&] {
                int status = 0;
                exited = ::waitpid(pid_, &status, WNOHANG) == pid_;
                return exited || ReadText(log).find("Server listening on 127.0.0.1") != std::string::npos;
            },
            PumpNothing);
        if (exited) {
            pid_ = -1;
            whyNot = "sshd could not start here:\n" + ReadText(log);
            return false;
        }
        return true;
    }

    void Stop()
    {
        if (pid_ <= 0)
            return;
        KillSessions();
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Ends every connection the server holds, as a dropped network would, and leaves it listening.
    void KillSessions() const
    {
        for (const int child : ChildrenOf(pid_))
            ::kill(child, SIGKILL);
    }

    // Sends signal to every process serving a connection (and the commands they run), not to the
    // listener: SIGSTOP makes a host that keeps its connections open and answers nothing.
    void SignalSessions(int signal) const
    {
        std::vector<int> serving = ChildrenOf(pid_);
        for (std::size_t next = 0; next < serving.size(); ++next)
            for (const int child : ChildrenOf(serving[next]))
                serving.push_back(child);
        for (const int process : serving)
            ::kill(process, signal);
    }

    int Port() const { return port_; }
    const std::string& User() const { return user_; }
    std::filesystem::path ClientFolder() const { return folder_ / "client"; }
    std::filesystem::path Folder() const { return folder_.Path(); }
    // The canonical remote name of a local path, through this server.
    std::wstring RemoteName(const std::filesystem::path& path) const
    {
        return L"ssh://" + Wide(user_) + L"@127.0.0.1:" + std::to_wstring(port_) + Wide(Encoded(path.string()));
    }
    std::string HostPublicKey() const { return ReadText(folder_ / "host_key.pub"); }
    // The SHA256 fingerprint of the host key, as ssh-keygen prints it.
    std::string HostFingerprint() const
    {
        std::string output;
        RunShell("ssh-keygen -l -E sha256 -f " + Quote(folder_ / "host_key.pub"), &output);
        std::istringstream words(output);
        std::string bits, fingerprint;
        words >> bits >> fingerprint;
        return fingerprint;
    }
    void WriteKnownHosts(const std::filesystem::path& file, const std::string& publicKey) const
    {
        std::istringstream words(publicKey);
        std::string type, key;
        words >> type >> key;
        WriteFile(file, "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + key + "\n");
    }

    static std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
    static std::string ReadText(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::wstring Wide(const std::string& bytes)
    {
        std::wstring wide;
        for (std::size_t i = 0; i < bytes.size();) {  // UTF-8 as the program reads it
            const auto c = static_cast<unsigned char>(bytes[i]);
            const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
            for (int k = 1; k < length && i + k < bytes.size(); ++k)
                code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            wide += static_cast<wchar_t>(code);
            i += length;
        }
        return wide;
    }

private:
    // The path's bytes with those the canonical text escapes written as %XX.
    static std::string Encoded(const std::string& path)
    {
        static const char kHex[] = "0123456789ABCDEF";
        std::string out;
        for (const char c : path) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == '%' || byte <= ' ' || byte == 0x7F)
                out += std::string("%") + kHex[byte >> 4] + kHex[byte & 15];
            else
                out += c;
        }
        return out;
    }

    static std::vector<int> ChildrenOf(int parent)
    {
        std::vector<int> children;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::istringstream stat(ReadText(entry.path() / "stat"));
            std::string pid, command, state;
            int ppid = 0;
            std::getline(stat, pid, ' ');
            std::string rest((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const std::size_t close = rest.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream after(rest.substr(close + 1));
            after >> state >> ppid;
            if (ppid == parent)
                children.push_back(std::stoi(name));
        }
        return children;
    }

    TempDir folder_;
    int port_ = 0;
    std::string user_;
    std::string problem_;
    int pid_ = -1;
    int starts_ = 0;
};

}  // namespace TestSupport
