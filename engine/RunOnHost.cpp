/*
 * Runs a command in two phases over one exec channel. Under the connection's Use it opens the
 * channel, requests the exec, writes stdin and sends its end. It then loops: each round takes the
 * lock once to read stdout and stderr without blocking, or waits briefly when neither has
 * anything. Each piece is handed to the sink outside the lock. At the end, under the connection's
 * mutex, it reads the exit status, signals a stopped command, closes and frees the channel, and
 * drops its session reference.
 */
#include "RunOnHost.h"

#include "PathString.h"

#include <libssh/libssh.h>

namespace File {

namespace {

// The longest a round waits for data while it holds the connection, so other readers on the host
// are delayed at most this long.
constexpr int kPollMilliseconds = 20;
constexpr std::size_t kPiece = 64 * 1024;

// The channel and the session it lives on; freed under the connection's lock.
struct TExecChannel {
    TSshSessionRef session;
    ssh_channel channel = nullptr;
};

}  // namespace

TRunResult RunOnHost(CSshConnection& connection, const std::string& command, std::string_view stdinText,
                     const TRemoteOutputSink& onOutput)
{
    TRunResult result;
    TExecChannel exec;
    std::wstring opening;
    // opening stays empty when ssh_channel_new itself fails, so the message then ends in a plain
    // ".".
    const bool used = connection.Use([&](const TSshSessionRef& session) {
        ssh_channel channel = ssh_channel_new(session->Ssh());
        if (!channel)
            return;
        if (ssh_channel_open_session(channel) != SSH_OK || ssh_channel_request_exec(channel, command.c_str()) != SSH_OK ||
            (!stdinText.empty() && ssh_channel_write(channel, stdinText.data(), static_cast<uint32_t>(stdinText.size())) !=
                                       static_cast<int>(stdinText.size())) ||
            ssh_channel_send_eof(channel) != SSH_OK) {
            opening = Qel::Ng::PathFromBytes(ssh_get_error(session->Ssh()));
            ssh_channel_free(channel);
            return;
        }
        exec = {session, channel};
    });
    if (!used || !exec.channel) {
        result.error = L"Could not run a command on " + connection.HostText() +
                       (opening.empty() ? std::wstring(L".") : L": " + opening);
        return result;
    }

    std::string piece(kPiece, '\0');
    bool done = false;
    while (!done && !result.stopped) {
        bool lost = false;
        std::string out, err;
        const bool used = connection.Use([&](const TSshSessionRef& session) {
            // The connection now holds a different session than the one the channel was opened on,
            // so the channel cannot be read any more; this counts as a lost connection.
            if (session != exec.session) {
                lost = true;
                return;
            }
            for (const int stream : {0, 1}) {
                const int got = ssh_channel_read_nonblocking(exec.channel, piece.data(), kPiece, stream);
                if (got > 0)
                    (stream ? err : out).append(piece.data(), static_cast<std::size_t>(got));
                else if (got == SSH_ERROR)
                    lost = true;  // SSH_EOF only says the stream has ended
            }
            if (out.empty() && err.empty() && !lost) {
                // Stdout was just read empty. The run is done only when the channel has seen its
                // end and no stderr bytes are still waiting; otherwise the round waits for data.
                if (ssh_channel_is_eof(exec.channel) && ssh_channel_poll(exec.channel, 1) <= 0)
                    done = true;
                else
                    ssh_channel_poll_timeout(exec.channel, kPollMilliseconds, 0);
            }
        });
        if (!used || lost) {
            result.error = L"Connection to " + connection.HostText() + L" lost while a command ran there.";
            break;
        }
        if (!out.empty() && !onOutput(out, false))
            result.stopped = true;
        if (!err.empty() && !onOutput(err, true))
            result.stopped = true;
        // A command that says nothing for long (a search) is asked about between polls too.
        if (out.empty() && err.empty() && !done && !onOutput({}, false))
            result.stopped = true;
    }
    {
        // The mutex is taken directly rather than through Use, so the channel is freed even when
        // the loop ended because Use failed.
        std::lock_guard lock(connection.Mutex());
        if (done)
            result.exitStatus = ssh_channel_get_exit_status(exec.channel);
        if (exec.session == nullptr || ssh_is_connected(exec.session->Ssh())) {
            // Closing the channel alone leaves a command that writes nothing running to its end;
            // sshd hands the signal to the command's whole process group.
            if (result.stopped)
                ssh_channel_request_send_signal(exec.channel, "TERM");
            ssh_channel_close(exec.channel);
        }
        ssh_channel_free(exec.channel);
        exec.session.reset();
    }
    // A stopped command also counts as ran, but its exitStatus stays -1 because done is false.
    result.ran = done || result.stopped;
    return result;
}

bool RunOnHostForOutput(CSshConnection& connection, const std::string& command, std::string& output)
{
    output.clear();
    const TRunResult run = RunOnHost(connection, command, {}, [&](std::string_view bytes, bool fromStderr) {
        if (!fromStderr)
            output.append(bytes);
        return true;
    });
    // Stderr is dropped and the sink never stops the command, so ran here means the command
    // reached its end.
    return run.ran && run.exitStatus == 0;
}

}  // namespace File
