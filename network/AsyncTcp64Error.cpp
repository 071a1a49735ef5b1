/*
 * Maps each error code to its short name and its user text. Both lookups index one table by code,
 * so the table's order must follow the code enumeration, which the static assertion checks by
 * size. Codes past the table fall back to generic words rather than reading outside it. Only the
 * SSL code bypasses the table, because its text comes from the record itself.
 */
#include "AsyncTcp64Error.h"

#include <cstdio>
#include <iterator>

namespace Qel::Ng::Connections {

namespace {

// One row per code: the name GetErrorName returns and the printf format GetErrorText fills.
struct TErrorEntry {
    const char* name;
    const char* text;  // a "%d" takes the detail; code 40's "%s" takes the record's text
};

// Indexed by code. The misspellings are the texts users have always seen.
constexpr TErrorEntry kErrors[] = {
    {"NoError", "No Error"},
    {"InitAlreadyInitialized", "Object was already initialzied"},
    {"WSAStartupFailed", "WSAStartup failed with error %d"},
    {"WSAConnectError", "WSAConnect failed with error %d"},
    {"WSASendFailed", "WSASend failed with error %d"},
    {"WSASendWouldBlock", "WSASend would have blocked"},
    {"WSARecvFailed", "WSARecv failed with error %d"},
    {"SocketReadError", "Socket read error : %d"},
    {"CompletionPortFailed", "Creation of CompletionPort failed with error %d"},
    {"WorkerThreadFailed", "Creation of WorkerThread failed with error %d"},
    {"InvalidWinsockVersion", "Invalid winsock version"},
    {"NotInitialized", "Object is not initialized"},
    {"OpenSocketFailed", "Creation of socket failed with error %d"},
    {"BindFailed", "Binding of socket failed with error %d"},
    {"ListenFailed", "Listening of socket failed with error %d"},
    {"SocketFailedShutdown", "Socket failed, because in shutdown"},
    {"InvalidHandle", "Invalid handle used"},
    {"InvalidNullHandle", "Invalid NULL handle used"},
    {"NoListenSocketActive", "There is no listen socket active"},
    {"UnknownConnectionType", "Unknown connection type %d"},
    {"GetHostNameFailed", "Get hostname failed with error %d"},
    {"MaxOpenConnectsReached", "Max open outstanding connects is reached %d"},
    {"EventSelectError", "Even select error %d"},
    {"ConnextExFailed", "ConnectEx failed with error %d"},
    {"DisConnectExFailed", "DisConnectEx failed with error %d"},
    {"CloseAlreadyInProgress", "Close is already in progress"},
    {"ShutdownInProgress", "Shutdown is already in progress"},
    {"MaxOpenSendBuffer", "Max open send buffers is reached %d"},
    {"BufferTooSmall", "Buffer too small"},
    {"ReferenceAlreadySet", "Reference already set"},
    {"No more Accepts posted", "No more Accepts posted. Watermark dropped to 0: %d"},
    {"End by watchdog", "Closed by watchdog: %d"},
    {"Closed by local host", "Closed by local party: %d"},
    {"Closed by local or remote host", "Closed by local party or remote party: %d"},
    {"Closed by remote host", "Closed by remote: %d"},
    {"SetSocketOptionFailed", "Set Socket option failed with error %d"},
    {"NotSupportedInSycMode", "Not supported in Sync mode"},
    {"FlowControlMaxQueuedMessagesReached", "The maximum of %d outstanding messages or message size is reached"},
    {"FlowControlArraySizeError", "The size of the flowcontrol data array is to small : %d"},
    {"Tcp write queue overrun or too slow", "Tcp write queue overrun or too slow"},
    {"Ssl error", "Ssl layer error [%s]"},
};

// Adding a code without a row, or a row without a code, stops the build here; the check counts
// rows, so it cannot catch two rows in the wrong order.
static_assert(std::size(kErrors) == eSslError + 1);

}  // namespace

std::string GetErrorName(std::uint32_t code)
{
    // For example, code 13 gives "BindFailed", while code 41 or above gives "UnknownError".
    return code < std::size(kErrors) ? kErrors[code].name : "UnknownError";
}

std::string GetErrorText(const TAsyncTcp64Error& error)
{
    // Built by concatenation, so the TLS text is never cut at the 160-byte buffer below and is
    // never read as a format string.
    if (error.code == eSslError)
        return "Ssl layer error [" + error.text + "]";
    char text[160];
    // Code 13 with detail 98 gives "Binding of socket failed with error 98", and a format without
    // a directive ignores the detail; outside the table, code 99 with detail 5 gives "Unknown
    // Error 99 with code 5". Longer results are cut to 159 characters.
    if (error.code < std::size(kErrors))
        std::snprintf(text, sizeof text, kErrors[error.code].text, int(error.detail));
    else
        std::snprintf(text, sizeof text, "Unknown Error %d with code %d", int(error.code), int(error.detail));
    return text;
}

}  // namespace Qel::Ng::Connections
