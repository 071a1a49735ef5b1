#pragma once
// Runs one command on a connection's host over an exec channel, as `ssh host COMMAND` would: the
// login shell reads the command, so every word in it that came from outside is quoted with
// QuoteForRemoteShell. stdin gets the given text and then its end. Output is handed over in pieces
// as it arrives, on the caller's thread; the connection's lock is held only while libssh is asked
// (a few milliseconds at a time), so files open on the same host go on being read meanwhile.

#include "SshConnection.h"

#include <functional>
#include <string>
#include <string_view>

namespace File {

// A piece of the command's standard output (or its standard error when fromStderr); return false
// to stop the command. An empty piece comes while the command says nothing, so that a sink can
// stop a silent command too.
using TRemoteOutputSink = std::function<bool(std::string_view bytes, bool fromStderr)>;

struct TRunResult {
    bool ran = false;         // the command ran to its end (or was stopped by the sink)
    bool stopped = false;     // the sink asked to stop
    int exitStatus = -1;      // its exit status, when it ran to its end
    std::wstring error;       // why it could not run, or was cut off, naming the host
};

TRunResult RunOnHost(CSshConnection& connection, const std::string& command, std::string_view stdinText,
                     const TRemoteOutputSink& onOutput);

// The whole standard output of a short command, or nothing on any failure or exit status but 0.
bool RunOnHostForOutput(CSshConnection& connection, const std::string& command, std::string& output);

}  // namespace File
