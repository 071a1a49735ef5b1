#pragma once
// The TCP layer's error record and its closed set of codes with their names and texts. Every
// operation that can fail fills a caller's record; the texts are the words users see.

#include <cstdint>
#include <string>

namespace Qel::Ng::Connections {

enum TAsyncTcp64ErrorCode : std::uint32_t {
    eNoError = 0,
    eInitAlreadyInitialized = 1,
    eWSAStartupFailed = 2,
    eWSAConnectError = 3,
    eWSASendFailed = 4,
    eWSASendWouldBlock = 5,
    eWSARecvFailed = 6,
    eSocketReadError = 7,
    eCompletionPortFailed = 8,
    eWorkerThreadFailed = 9,
    eInvalidWinsockVersion = 10,
    eNotInitialized = 11,
    eOpenSocketFailed = 12,
    eBindFailed = 13,
    eListenFailed = 14,
    eSocketFailedShutdown = 15,
    eInvalidHandle = 16,
    eInvalidNullHandle = 17,
    eNoListenSocketActive = 18,
    eUnknownConnectionType = 19,
    eGetHostNameFailed = 20,
    eMaxOpenConnectsReached = 21,
    eEventSelectError = 22,
    eConnextExFailed = 23,
    eDisConnectExFailed = 24,
    eCloseAlreadyInProgress = 25,
    eShutdownInProgress = 26,
    eMaxOpenSendBuffer = 27,
    eBufferTooSmall = 28,
    eReferenceAlreadySet = 29,
    eNoMoreAcceptsPosted = 30,
    eEndByWatchdog = 31,
    eClosedByLocalHost = 32,
    eClosedByLocalOrRemoteHost = 33,
    eClosedByRemoteHost = 34,
    eSetSocketOptionFailed = 35,
    eNotSupportedInSyncMode = 36,
    eFlowControlMaxQueuedMessagesReached = 37,
    eFlowControlArraySizeError = 38,
    eTcpWriteQueueOverrun = 39,
    eSslError = 40,
};

struct TAsyncTcp64Error {
    std::uint32_t code = eNoError;
    std::int32_t detail = 0;  // the system error number or a count; 0 if none
    std::string text;         // only for eSslError: the TLS layer's own message

    void Set(std::uint32_t newCode, std::int32_t newDetail = 0)
    {
        code = newCode;
        detail = newDetail;
    }
};

// The short name of a code ("UnknownError" outside the set).
std::string GetErrorName(std::uint32_t code);
// The text of a record, its detail (or text) filled in.
std::string GetErrorText(const TAsyncTcp64Error& error);

}  // namespace Qel::Ng::Connections
