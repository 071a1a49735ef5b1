// The TCP layer on real loopback sockets: its error table, listening, each framing as a sender
// writes it in pieces, the watchdog with a short interval, the close reasons reported once, and
// the callbacks' lock and order.

#include "AsyncTcp64.h"
#include "FrameworkLock.h"
#include "Identification.h"
#include "Loopback.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace Qel::Ng::Connections;

// Each code from 0 to 39, except 40, is set with detail 7. Where the text has a place for the
// detail, 7 shows up in it. Code 41 lies past the named codes and gets the unknown-error text,
// which shows both the code and the detail.
TEST(AsyncTcp64Errors, EveryCodeHasItsNameAndText)
{
    struct TRow {
        std::uint32_t code;
        const char* name;
        const char* text;  // with detail 7
    };
    // Code 40 is left out of the table because its text comes from the error's own text field,
    // which is checked separately below.
    const TRow rows[] = {
        {0, "NoError", "No Error"},
        {1, "InitAlreadyInitialized", "Object was already initialzied"},
        {2, "WSAStartupFailed", "WSAStartup failed with error 7"},
        {3, "WSAConnectError", "WSAConnect failed with error 7"},
        {4, "WSASendFailed", "WSASend failed with error 7"},
        {5, "WSASendWouldBlock", "WSASend would have blocked"},
        {6, "WSARecvFailed", "WSARecv failed with error 7"},
        {7, "SocketReadError", "Socket read error : 7"},
        {8, "CompletionPortFailed", "Creation of CompletionPort failed with error 7"},
        {9, "WorkerThreadFailed", "Creation of WorkerThread failed with error 7"},
        {10, "InvalidWinsockVersion", "Invalid winsock version"},
        {11, "NotInitialized", "Object is not initialized"},
        {12, "OpenSocketFailed", "Creation of socket failed with error 7"},
        {13, "BindFailed", "Binding of socket failed with error 7"},
        {14, "ListenFailed", "Listening of socket failed with error 7"},
        {15, "SocketFailedShutdown", "Socket failed, because in shutdown"},
        {16, "InvalidHandle", "Invalid handle used"},
        {17, "InvalidNullHandle", "Invalid NULL handle used"},
        {18, "NoListenSocketActive", "There is no listen socket active"},
        {19, "UnknownConnectionType", "Unknown connection type 7"},
        {20, "GetHostNameFailed", "Get hostname failed with error 7"},
        {21, "MaxOpenConnectsReached", "Max open outstanding connects is reached 7"},
        {22, "EventSelectError", "Even select error 7"},
        {23, "ConnextExFailed", "ConnectEx failed with error 7"},
        {24, "DisConnectExFailed", "DisConnectEx failed with error 7"},
        {25, "CloseAlreadyInProgress", "Close is already in progress"},
        {26, "ShutdownInProgress", "Shutdown is already in progress"},
        {27, "MaxOpenSendBuffer", "Max open send buffers is reached 7"},
        {28, "BufferTooSmall", "Buffer too small"},
        {29, "ReferenceAlreadySet", "Reference already set"},
        {30, "No more Accepts posted", "No more Accepts posted. Watermark dropped to 0: 7"},
        {31, "End by watchdog", "Closed by watchdog: 7"},
        {32, "Closed by local host", "Closed by local party: 7"},
        {33, "Closed by local or remote host", "Closed by local party or remote party: 7"},
        {34, "Closed by remote host", "Closed by remote: 7"},
        {35, "SetSocketOptionFailed", "Set Socket option failed with error 7"},
        {36, "NotSupportedInSycMode", "Not supported in Sync mode"},
        {37, "FlowControlMaxQueuedMessagesReached", "The maximum of 7 outstanding messages or message size is reached"},
        {38, "FlowControlArraySizeError", "The size of the flowcontrol data array is to small : 7"},
        {39, "Tcp write queue overrun or too slow", "Tcp write queue overrun or too slow"},
        {41, "UnknownError", "Unknown Error 41 with code 7"},
    };
    for (const TRow& row : rows) {
        TAsyncTcp64Error error;
        error.Set(row.code, 7);
        EXPECT_EQ(CAsyncTcp64::GetErrorName(row.code), row.name) << row.code;
        EXPECT_EQ(CAsyncTcp64::GetErrorText(error), row.text) << row.code;
    }
    TAsyncTcp64Error ssl;
    ssl.Set(40, 7);
    // The stored text is wrapped in brackets as written, so "%d" stays literal and is not used as
    // a format.
    ssl.text = "handshake %d failed";
    EXPECT_EQ(CAsyncTcp64::GetErrorName(40), "Ssl error");
    EXPECT_EQ(CAsyncTcp64::GetErrorText(ssl), "Ssl layer error [handshake %d failed]");
}

// The rows show a pair is kept only when the backlog is from 15 to 1000 and the watermark is from
// 5 up to just below the backlog. For example, 20/5 and 1000/999 stay as they are. Every other
// row, such as 15/15, 14/5, 1001/10 or 100/4, falls back to 15 and 10 together.
TEST(AsyncTcp64Listen, AcceptNumbersAreSanitised)
{
    struct TRow {
        unsigned backlog, watermark, usedBacklog, usedWatermark;
    };
    const TRow rows[] = {{15, 15, 15, 10}, {20, 5, 20, 5}, {0, 0, 15, 10}, {14, 5, 15, 10},
                         {1001, 10, 15, 10}, {100, 4, 15, 10}, {1000, 999, 1000, 999}};
    for (const TRow& row : rows) {
        const TAcceptNumbers used = SanitizeAcceptNumbers(row.backlog, row.watermark);
        EXPECT_EQ(used.backlog, row.usedBacklog) << row.backlog << "/" << row.watermark;
        EXPECT_EQ(used.watermark, row.usedWatermark) << row.backlog << "/" << row.watermark;
    }
}

// What the layer reported, in order, with whether each call held the framework lock.
class CRecorder : public IAsyncTcp64Server, public IAsyncTcp64Client {
public:
    // Holds the layer so that callbacks can attach clients and start listening from inside the
    // layer's own calls.
    explicit CRecorder(CAsyncTcp64& layer) : layer_(layer) {}

    // Attaching makes this recorder the server and client of the new connection, so later data and
    // close calls reach it. The handle is stored only after AttachClient returns, so a test that
    // waits for LastHandle() knows the attach is done.
    void OnAccept(void* context, TListenHandle, TConnectionHandle handle) override
    {
        // The context passed to Listen must come back unchanged in every callback.
        Note("accept", context == this);
        if (attach)
            layer_.AttachClient(handle, this, this, nullptr);
        std::lock_guard lock(mutex_);
        lastHandle_ = handle;
    }
    void OnDisconnected(void* context, TConnectionHandle, const char* text, std::size_t size,
                        const TAsyncTcp64Error& reason) override
    {
        // The size given with the reason text must count the text plus its terminating zero.
        Note("closed " + std::to_string(reason.code), context == this && size == std::strlen(text) + 1);
        std::lock_guard lock(mutex_);
        reasonTexts_.push_back(text);
        // Listening from inside the close callback records the code the layer gives at that
        // moment; during Shutdown that code is ShutdownInProgress.
        if (listenOnClose) {
            TAsyncTcp64Error error;
            layer_.Listen(this, this, 0, nullptr, eRawSocket, false, nullptr, nullptr, &error);
            listenErrors_.push_back(error.code);
        }
    }
    void OnNotification(void*, TConnectionHandle, std::uint32_t, std::uintptr_t) override {}
    void OnData(void* context, TConnectionHandle, const char* bytes, std::size_t count) override
    {
        // Each OnData call becomes one event, so framed tests can check that every message body
        // arrives in exactly one call.
        Note("data " + std::string(bytes, count), context == this);
        std::lock_guard lock(mutex_);
        bytes_.append(bytes, count);
    }

    // Returns a copy taken under the mutex, so callers can search it while worker threads keep
    // appending.
    std::vector<std::string> Events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::string Bytes() const
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    bool Has(const std::string& event) const
    {
        const std::vector<std::string> events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    TConnectionHandle LastHandle() const
    {
        std::lock_guard lock(mutex_);
        return lastHandle_;
    }
    std::size_t ByteCount() const
    {
        std::lock_guard lock(mutex_);
        return bytes_.size();
    }
    std::vector<std::string> ReasonTexts() const
    {
        std::lock_guard lock(mutex_);
        return reasonTexts_;
    }
    std::vector<std::uint32_t> ListenErrors() const
    {
        std::lock_guard lock(mutex_);
        return listenErrors_;
    }
    // The flag is atomic, so it is read without the mutex.
    bool AllUnderLock() const { return allUnderLock_; }

    bool attach = true;
    bool listenOnClose = false;

private:
    // Clears the flag if the calling thread does not hold the framework lock or the arguments are
    // wrong. Nothing sets it back, so one bad call fails the test's final check.
    void Note(const std::string& event, bool rightArguments)
    {
        if (!FrameworkLock().IsHeldByCurrentThread() || !rightArguments)
            allUnderLock_ = false;
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }

    CAsyncTcp64& layer_;
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::string bytes_;
    std::vector<std::string> reasonTexts_;
    std::vector<std::uint32_t> listenErrors_;
    TConnectionHandle lastHandle_ = 0;
    std::atomic<bool> allUnderLock_{true};
};

class AsyncTcp64 : public testing::Test {
protected:
    // Starts two worker threads, with the given watchdog interval in milliseconds. A failure stops
    // the calling test and prints the layer's error text.
    void Start(std::uint32_t watchdogMs = 10000)
    {
        TAsyncTcp64Error error;
        ASSERT_TRUE(layer.Init(&FrameworkLock(), watchdogMs, 2, false, false, &error)) << GetErrorText(error);
    }
    int ListenOn(TLinkType linkType)
    {
        int port = 0;
        TAsyncTcp64Error error;
        EXPECT_TRUE(layer.Listen(&recorder, &recorder, 0, &listenHandle, linkType, false, "127.0.0.1", &port, &error))
            << GetErrorText(error);
        return port;
    }
    bool WaitForEvent(const std::string& event)
    {
        return WaitUntil([&] { return recorder.Has(event); });
    }

    // The recorder outlives the layer that calls it.
    CRecorder recorder{layer};
    // Declared after the recorder, so it is destroyed first. The recorder only binds a reference
    // to it at construction and uses it from callbacks.
    CAsyncTcp64 layer;
    // Stays 0 until a Listen succeeds. A failed Listen must leave its output handle untouched.
    TListenHandle listenHandle = 0;
};

// Listen before Init gives NotInitialized. A second Init fails but keeps the first one's two
// workers. Handle 0 and an unknown handle give different codes. An unknown link type puts its
// value into the text as the detail.
TEST_F(AsyncTcp64, OperationsBeforeInitAndTwiceInit)
{
    TAsyncTcp64Error error;
    EXPECT_FALSE(layer.Listen(&recorder, nullptr, 0, &listenHandle, eRawSocket, false, nullptr, nullptr, &error));
    EXPECT_EQ(error.code, eNotInitialized);
    Start();
    EXPECT_FALSE(layer.Init(&FrameworkLock(), 10000, 2, false, false, &error));
    EXPECT_EQ(error.code, eInitAlreadyInitialized);
    EXPECT_EQ(layer.WorkerCount(), 2u);
    EXPECT_FALSE(layer.StopListening(0, &error));
    EXPECT_EQ(error.code, eInvalidNullHandle);
    EXPECT_FALSE(layer.AttachClient(12345, &recorder, nullptr, &error));
    EXPECT_EQ(error.code, eInvalidHandle);
    EXPECT_FALSE(layer.Listen(&recorder, nullptr, 0, &listenHandle, TLinkType(7), false, nullptr, nullptr, &error));
    EXPECT_EQ(GetErrorText(error), "Unknown connection type 7");
}

TEST_F(AsyncTcp64, PortZeroListensOnAChosenPortAndAPortInUseFails)
{
    Start();
    const int port = ListenOn(eRawSocket);
    ASSERT_GT(port, 0);
    TAcceptNumbers numbers{};
    // The accept numbers match the 15 and 10 the sanitiser uses as its fallback.
    ASSERT_TRUE(layer.GetAcceptNumbers(listenHandle, &numbers));
    EXPECT_EQ(numbers.backlog, 15u);
    EXPECT_EQ(numbers.watermark, 10u);
    CSender sender(port);
    EXPECT_TRUE(sender.Connected());

    TAsyncTcp64Error error;
    TListenHandle second = 0;
    // Listening on the port already taken fails at bind, with errno EADDRINUSE as the detail, and
    // leaves the output handle at 0.
    EXPECT_FALSE(layer.Listen(&recorder, nullptr, port, &second, eRawSocket, false, nullptr, nullptr, &error));
    EXPECT_EQ(error.code, eBindFailed);
    EXPECT_EQ(error.detail, EADDRINUSE);
    EXPECT_EQ(second, 0u);

    EXPECT_TRUE(layer.StopListening(listenHandle, &error));
    // A stopped handle is unknown to the layer, so stopping it again fails.
    EXPECT_FALSE(layer.StopListening(listenHandle, &error));
    EXPECT_EQ(error.code, eInvalidHandle);
    EXPECT_FALSE(CSender(port).Connected()) << "nothing listens any more";
}

struct TFramingCase {
    const char* name;
    TLinkType linkType;
    std::string stream;
    // Offsets into the stream, in rising order; an empty list sends the whole stream at once.
    std::vector<std::size_t> cuts;  // the sender's pieces end here
    // For framed link types these are the exact OnData bodies; for raw data only their
    // concatenation is checked.
    std::vector<std::string> data;  // the OnData calls
};

// Returns cuts 1 to size-1, so every byte goes in its own send. For size 3 the cuts are {1, 2},
// giving three one-byte pieces.
std::vector<std::size_t> EveryByte(std::size_t size)
{
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < size; ++i)
        cuts.push_back(i);
    return cuts;
}

TEST_F(AsyncTcp64, EachFramingAsTheSenderCutsIt)
{
    Start();
    // Each message is a 4-byte big-endian length, a type byte and the body. Bodies of type 3 are
    // delivered as data.
    const std::string two5 = Message5(3, "first") + Message5(3, "second");
    const std::string twoLength = Header(3) + "abc" + Header(5) + "defgh";
    const std::string big = std::string(10000, 'z');
    const TFramingCase cases[] = {
        {"5-byte, two in one piece", eQelAsyncSocket, two5, {}, {"first", "second"}},
        {"5-byte, byte by byte", eQelAsyncSocket, two5, EveryByte(two5.size()), {"first", "second"}},
        {"5-byte, cut inside header and body", eQelAsyncSocket, two5, {2, 7, 13}, {"first", "second"}},
        {"5-byte, empty body", eQelAsyncSocket, Message5(3, "") + Message5(3, "x"), {}, {"", "x"}},
        {"5-byte, heap body in pieces", eQelAsyncSocket, Message5(3, big), {3, 4000, 4100, 9000}, {big}},
        {"4-byte, merged", eSyncSocket, twoLength, {}, {"abc", "defgh"}},
        {"4-byte, byte by byte", eSyncSocket, twoLength, EveryByte(twoLength.size()), {"abc", "defgh"}},
        {"raw", eRawSocket, "raw bytes\n", {}, {"raw bytes\n"}},
    };
    for (const TFramingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder and listen socket for each case keep events from an earlier case out of
        // this one.
        CRecorder local(layer);
        int port = 0;
        TListenHandle handle = 0;
        ASSERT_TRUE(layer.Listen(&local, &local, 0, &handle, c.linkType, false, nullptr, &port, nullptr));
        {
            CSender sender(port);
            ASSERT_TRUE(sender.SendPieces(c.stream, c.cuts));
            std::string expected;
            for (const std::string& d : c.data)
                expected += d;
            // Waits on the total byte count, because raw data may arrive in any number of calls.
            ASSERT_TRUE(WaitUntil([&] { return local.ByteCount() >= expected.size(); }));
            EXPECT_EQ(local.Bytes(), expected);
        }
        // The sender's destructor at the end of the block above closed the socket, and the layer
        // reports that end with code 33.
        ASSERT_TRUE(WaitUntil([&] { return local.Has("closed 33"); }));
        // Raw chunks are as the network cut them; framed bodies are as the sender wrote them.
        if (c.linkType != eRawSocket) {
            std::vector<std::string> expectedEvents{"accept"};
            for (const std::string& d : c.data)
                expectedEvents.push_back("data " + d);
            expectedEvents.push_back("closed 33");
            // The exact list shows one OnData per message, however the sender cut the stream.
            EXPECT_EQ(local.Events(), expectedEvents);
        }
        EXPECT_TRUE(local.AllUnderLock());
        // Stops this case's listen socket before its recorder goes out of scope.
        layer.StopListening(handle, nullptr);
    }
}

TEST_F(AsyncTcp64, ManyMessagesArriveInOrder)
{
    Start();
    const int port = ListenOn(eSyncSocket);
    std::string stream, expected;
    // Bodies "0;", "1;" and so on up to "19999;" are sent in a single send, so they are only in
    // order if the layer keeps the stream order.
    for (int i = 0; i < 20000; ++i) {
        const std::string body = std::to_string(i) + ";";
        stream += Header(std::uint32_t(body.size())) + body;
        expected += body;
    }
    CSender sender(port);
    ASSERT_TRUE(sender.Send(stream));
    ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() >= expected.size(); }));
    EXPECT_EQ(recorder.Bytes(), expected);
    EXPECT_TRUE(recorder.AllUnderLock());
}

TEST_F(AsyncTcp64, ControlMessagesAreAnswered)
{
    Start();
    const int port = ListenOn(eQelAsyncSocket);
    CSender sender(port);
    // A watchdog message with an empty body is answered with a 5-byte watchdog response that also
    // has an empty body.
    ASSERT_TRUE(sender.Send(Message5(mtWatchdog, "")));
    EXPECT_EQ(sender.Receive(5), Message5(mtWatchdogResponse, ""));
    // Asked whether it understands identification, it sends its own.
    ASSERT_TRUE(sender.Send(Message5(mtOtherPartyCapableTest, "")));
    const std::string header = sender.Receive(5);
    ASSERT_EQ(header.size(), 5u);
    EXPECT_EQ(header[4], char(mtOtherPartyCapableTestResponse));
    // Only bytes 2 and 3 of the big-endian length are read, so bytes 00 00 01 02 give 258.
    const std::uint32_t length = std::uint32_t(std::uint8_t(header[2])) << 8 | std::uint8_t(header[3]);
    const std::string body = sender.Receive(length);
    TIdentification identification;
    ASSERT_TRUE(DecodeIdentification(body.data(), body.size(), identification));
    EXPECT_EQ(identification, OwnIdentification());
    // An identification the sender sends is no data.
    ASSERT_TRUE(sender.Send(Message5(mtOtherPartyInformation, EncodeIdentification({})) + Message5(3, "d")));
    ASSERT_TRUE(WaitForEvent("data d"));
    EXPECT_EQ(recorder.Bytes(), "d");
}

TEST_F(AsyncTcp64, ASilentPeerIsClosedByTheWatchdogAndAnAnsweringOneStays)
{
    // A 250 ms watchdog interval keeps the test short.
    Start(250);
    const int port = ListenOn(eQelAsyncSocket);
    CSender answering(port);
    // The answering peer's handle is kept to show at the end that it is still connected.
    ASSERT_TRUE(WaitUntil([&] { return recorder.LastHandle() != 0; }));
    const TConnectionHandle answeringHandle = recorder.LastHandle();
    std::atomic<bool> stop{false};
    std::atomic<int> watchdogsAnswered{0};
    // The thread reads in 50 ms slices so that it sees stop soon, and it answers every watchdog it
    // reads.
    std::thread answerer([&] {
        while (!stop) {
            const std::string m = answering.Receive(5, 50);
            if (m == Message5(mtWatchdog, "")) {
                answering.Send(Message5(mtWatchdogResponse, ""));
                ++watchdogsAnswered;
            }
        }
    });

    const auto start = std::chrono::steady_clock::now();
    CSender silent(port);
    // It hears the watchdog, says nothing, and is cut off after two intervals or three.
    EXPECT_EQ(silent.Receive(5, 5000), Message5(mtWatchdog, ""));
    EXPECT_TRUE(silent.ClosedByPeer());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // With a 250 ms interval, the close cannot come sooner than about two intervals after the
    // silent peer connected.
    EXPECT_GE(elapsed, std::chrono::milliseconds(490));
    ASSERT_TRUE(WaitForEvent("closed 31"));
    // The watchdog close carries detail 0.
    EXPECT_EQ(recorder.ReasonTexts().at(0), "Closed by watchdog: 0");

    // Four more rounds of the answering peer's watchdog: more than the two intervals after which
    // it would have been cut off too.
    const int answeredAtClose = watchdogsAnswered;
    ASSERT_TRUE(WaitUntil([&] { return watchdogsAnswered >= answeredAtClose + 4; }));
    stop = true;
    answerer.join();
    const std::vector<std::string> events = recorder.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "closed 31"), 1) << "the answering peer stays";
    TAsyncTcp64Error error;
    // AttachClient succeeds only for a handle the layer still knows, as the unknown handle earlier
    // shows.
    EXPECT_TRUE(layer.AttachClient(answeringHandle, &recorder, &recorder, &error)) << "still connected";
}

TEST_F(AsyncTcp64, AWatchdogDisableRequestStopsIt)
{
    Start(200);
    const int port = ListenOn(eQelAsyncSocket);
    CSender sender(port);
    // The data behind the request shows that the request has been read.
    ASSERT_TRUE(sender.Send(Message5(mtWatchdogDisableRequest, "") + Message5(3, "x")));
    ASSERT_TRUE(WaitForEvent("data x"));
    // A second peer that answers its watchdog counts the rounds: after five of them the silent
    // first one would have been cut off: the closing look comes at most three intervals after it
    // was last heard.
    CSender counter(port);
    // Each try inside WaitUntil reads for up to 50 ms and counts one round for each watchdog it
    // answers.
    int rounds = 0;
    ASSERT_TRUE(WaitUntil([&] {
        if (counter.Receive(5, 50) == Message5(mtWatchdog, "")) {
            counter.Send(Message5(mtWatchdogResponse, ""));
            ++rounds;
        }
        return rounds >= 5;
    }));
    EXPECT_FALSE(recorder.Has("closed 31"));
}

TEST_F(AsyncTcp64, ABodyOverTheLimitClosesTheConnection)
{
    Start();
    const int port = ListenOn(eQelAsyncSocket);
    CSender sender(port);
    // 104857601 is one more than 100 × 1024 × 1024, the largest body, which the next test shows
    // arrives whole. The "ok" before it is still delivered, and the bytes after its header are
    // never delivered.
    ASSERT_TRUE(sender.Send(Message5(3, "ok") + Header(104857601) + char(3) + "discarded"));
    EXPECT_TRUE(sender.ClosedByPeer());
    ASSERT_TRUE(WaitForEvent("closed 34"));
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"accept", "data ok", "closed 34"}));
}

TEST_F(AsyncTcp64, ABodyOfOneHundredMebibytesArrivesWhole)
{
    Start();
    const int port = ListenOn(eSyncSocket);
    CSender sender(port);
    std::string body(104857600, 'x');
    // A different last byte shows that the tail of the body is not cut off.
    body.back() = 'y';
    ASSERT_TRUE(sender.Send(Header(std::uint32_t(body.size())) + body));
    ASSERT_TRUE(WaitUntil([&] { return recorder.ByteCount() >= body.size(); }));
    // EXPECT_TRUE with == avoids printing both 100 MiB strings if the check fails.
    EXPECT_TRUE(recorder.Bytes() == body);
    EXPECT_EQ(recorder.Events().size(), 2u) << "accept and one data call";
}

TEST_F(AsyncTcp64, ASenderVanishingMidBodyDeliversNothing)
{
    Start();
    const int port = ListenOn(eQelAsyncSocket);
    {
        CSender sender(port);
        // The header announces 100 bytes, but only 4 follow before the socket closes, so that
        // message is dropped.
        ASSERT_TRUE(sender.Send(Message5(3, "whole") + Header(100) + char(3) + "half"));
    }
    ASSERT_TRUE(WaitForEvent("closed 33"));
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"accept", "data whole", "closed 33"}));
}

TEST_F(AsyncTcp64, AConnectionWithoutClientIsClosedSilently)
{
    Start();
    // Without an attach, the layer closes the connection itself and never calls OnDisconnected.
    recorder.attach = false;
    const int port = ListenOn(eRawSocket);
    CSender sender(port);
    EXPECT_TRUE(sender.ClosedByPeer());
    EXPECT_TRUE(WaitUntil([&] { return layer.ConnectionCount() == 0; }));
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"accept"});
}

TEST_F(AsyncTcp64, LocalClosesAreReportedOnce)
{
    Start();
    const int port = ListenOn(eRawSocket);
    TAsyncTcp64Error error;
    {
        CSender sender(port);
        ASSERT_TRUE(WaitUntil([&] { return recorder.LastHandle() != 0; }));
        // A close with true is reported with code 34 and one with false with code 32, as the waits
        // below show.
        ASSERT_TRUE(layer.CloseConnection(recorder.LastHandle(), true, &error));
        // Closing the same handle again must not count as a clean success: it either fails or
        // leaves a nonzero code.
        EXPECT_FALSE(layer.CloseConnection(recorder.LastHandle(), true, &error) && error.code == eNoError);
        EXPECT_TRUE(sender.ClosedByPeer());
        ASSERT_TRUE(WaitForEvent("closed 34"));
    }
    {
        CSender sender(port);
        // The three events are the first accept, its close, and the accept for this second sender.
        ASSERT_TRUE(WaitUntil([&] { return recorder.Events().size() == 3; }));
        ASSERT_TRUE(layer.CloseConnection(recorder.LastHandle(), false, &error));
        // After a close with false, the sender reads end of stream, and the close is reported once
        // the sender closes too.
        EXPECT_TRUE(sender.ClosedByPeer()) << "this side stopped sending";
        sender.Close();
        ASSERT_TRUE(WaitForEvent("closed 32"));
    }
    // A second report would come from a worker; the shutdown returns once every worker has ended,
    // and with no connection left it reports nothing of its own.
    layer.Shutdown();
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"accept", "closed 34", "accept", "closed 32"}));
}

TEST_F(AsyncTcp64, ShutdownEndsConnectionsAndRefusesNewPorts)
{
    Start();
    // During Shutdown the close callback tries to listen and records the refusal.
    recorder.listenOnClose = true;
    const int port = ListenOn(eRawSocket);
    CSender sender(port);
    ASSERT_TRUE(WaitUntil([&] { return layer.ConnectionCount() == 1; }));
    layer.Shutdown();
    EXPECT_TRUE(sender.ClosedByPeer());
    // Events are read right after Shutdown returns, without waiting, so the close was reported
    // before Shutdown returned.
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"accept", "closed 32"}));
    EXPECT_EQ(recorder.ListenErrors(), std::vector<std::uint32_t>{eShutdownInProgress});
    TAsyncTcp64Error error;
    EXPECT_FALSE(layer.Listen(&recorder, nullptr, 0, &listenHandle, eRawSocket, false, nullptr, nullptr, &error));
    EXPECT_EQ(error.code, eNotInitialized);
    // It can start again.
    Start();
    EXPECT_GT(ListenOn(eRawSocket), 0);
}

}  // namespace

namespace {

// The platform start-up's hooks start and end the process's layer.
TEST(ConnectionsModule, StartsAndEndsTheProcessLayer)
{
    // The process-wide layer that the module's start and end functions use.
    CAsyncTcp64& layer = CAsyncTcp64::Instance();
    ASSERT_TRUE(InitConnectionsModule());
    EXPECT_FALSE(InitConnectionsModule()) << "a second start fails";
    // The module picks its own worker count, from 2 to 16.
    EXPECT_GE(layer.WorkerCount(), 2u);
    EXPECT_LE(layer.WorkerCount(), 16u);
    TListenHandle handle = 0;
    TAsyncTcp64Error error;
    // Listen also accepts null server and client pointers.
    EXPECT_TRUE(layer.Listen(nullptr, nullptr, 0, &handle, eRawSocket, false, nullptr, nullptr, &error));
    ShutdownConnectionsModule();
    EXPECT_FALSE(layer.Listen(nullptr, nullptr, 0, &handle, eRawSocket, false, nullptr, nullptr, &error));
    EXPECT_EQ(error.code, eNotInitialized);
}

}  // namespace
