// The receive parser against a reference decoder that reads a whole stream at once: every way of
// cutting a stream into receives must give the same events; and the edges of the body sizes,
// link type detection and the control messages.

#include "Loopback.h"
#include "ReceiveParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace Qel::Ng::Connections;

// At 1 << 20 (1 MiB), LimitedAllocate returns null for larger sizes, so the parser's "no memory"
// refusal can be reached without a real allocation failing.
constexpr std::uint32_t kTestAllocationLimit = 1 << 20;  // larger bodies "cannot be allocated"

char* LimitedAllocate(std::size_t size)
{
    // The reference decoder checks this limit only for bodies longer than kInlineBodySize, which
    // is how it models the parser calling this allocator.
    return size > kTestAllocationLimit ? nullptr : new char[size];
}

// Events as text, so that a mismatch shows what happened.
struct TRecorder : IReceiveEvents {
    void OnLinkTypeChanged(TLinkType linkType) override { events.push_back("link " + std::to_string(linkType)); }
    void OnMessageType(std::int8_t type) override { events.push_back("type " + std::to_string(type)); }
    // Always returns true, so no body is ever turned down by the receiver. Identification bodies
    // are told apart by their prefix.
    bool OnBody(const char* bytes, std::size_t count, bool identification) override
    {
        events.push_back((identification ? "identification " : "body ") + std::string(bytes, count));
        return true;
    }
    void OnBodyRefused(std::uint32_t length, bool tooLong) override
    {
        events.push_back((tooLong ? "too long " : "no memory ") + std::to_string(length));
    }
    std::vector<std::string> events;
};

// Each char is cast through uint8_t first so bytes above 0x7F do not sign-extend into the higher
// bits. For example, "\x00\x00\x01\x02" gives 258.
std::uint32_t BigEndian(const std::string& s, std::size_t at)
{
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
}

// The framing read straight from the whole stream; stops at a refused body or the stream's end.
std::vector<std::string> ReferenceDecode(TLinkType linkType, const std::string& s)
{
    std::vector<std::string> events;
    std::size_t at = 0;
    bool identification = false;
    // A header needs four bytes. A stream ending inside a header just stops decoding, with no
    // event.
    while (s.size() - at >= 4) {
        const std::uint32_t length = BigEndian(s, at);
        at += 4;
        bool body = true;
        if (length == 0 && linkType == eUnknown) {
            linkType = eQelAsyncSocket;
            events.push_back("link 1");
        }
        // Even on a 4-byte link, a zero length is followed by a type byte, as in the table case
        // "4-byte link: zero length then a type byte". A stream ending right after the header
        // stops here.
        if (length == 0 || linkType == eQelAsyncSocket) {
            if (at == s.size())
                break;
            const auto type = std::int8_t(s[at++]);
            // A data message gives only its body event, no type event.
            if (type != mtData)
                events.push_back("type " + std::to_string(type));
            identification = type == 6 || type == 7;
            // Only types 3, 6 and 7 carry a body. For any other type, the length field is skipped
            // and the next bytes are read as a fresh header, as in the "watchdog with a length
            // field" case.
            body = type == 3 || type == 6 || type == 7;
        } else if (linkType == eUnknown) {
            linkType = eSyncSocket;
            events.push_back("link 2");
        }
        if (!body)
            continue;
        // The too-long check comes first, so a length above kMaxBodySize reports "too long" even
        // though it would also fail allocation. Either refusal ends decoding, just as FeedInChunks
        // stops at a false Feed.
        if (length > kMaxBodySize) {
            events.push_back("too long " + std::to_string(length));
            break;
        }
        if (length > kInlineBodySize && length > kTestAllocationLimit) {
            events.push_back("no memory " + std::to_string(length));
            break;
        }
        // A body not yet wholly in the stream ends decoding without an event.
        if (s.size() - at < length)
            break;
        events.push_back((identification ? "identification " : "body ") + s.substr(at, length));
        // Cleared so that a following 4-byte-framed body, which has no type byte to reset it, is
        // not reported as identification.
        identification = false;
        at += length;
    }
    return events;
}

// Each cut is an end offset, in ascending order, so chunk k spans from the previous cut to this
// one. With no cuts, the whole stream goes into a single Feed.
std::vector<std::string> FeedInChunks(TLinkType linkType, const std::string& stream, const std::vector<std::size_t>& cuts)
{
    CReceiveParser parser(linkType, LimitedAllocate);
    TRecorder recorder;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        if (!parser.Feed(stream.data() + from, cut - from, recorder))
            return recorder.events;
        from = cut;
    }
    // The result of the last Feed is not needed, since the events are returned either way.
    parser.Feed(stream.data() + from, stream.size() - from, recorder);
    return recorder.events;
}

struct TCase {
    const char* name;
    TLinkType linkType;
    std::string stream;
    std::vector<std::string> events;
};

// The two sizes sit on either side of the inline body area, one byte apart, as the case names
// "inline body of exactly 4096" and "heap body of 4097" state.
const std::string kBody4096(4096, 'a');
const std::string kBody4097(4097, 'b');

const TCase kCases[] = {
    {"5-byte data, two in one receive", eQelAsyncSocket, Message5(3, "hello") + Message5(3, "x"),
     {"body hello", "body x"}},
    {"5-byte data of length 0 is a call with 0 bytes", eQelAsyncSocket, Message5(3, ""), {"body "}},
    {"watchdog with a length field: its bytes are the next header", eQelAsyncSocket,
     Header(7) + char(1) + Message5(3, "after"), {"type 1", "body after"}},
    {"unknown type drops the header", eQelAsyncSocket, Header(0) + char(9) + Message5(3, "ok"), {"type 9", "body ok"}},
    {"negative type byte", eQelAsyncSocket, Header(0) + char(-3) + Message5(3, "ok"), {"type -3", "body ok"}},
    {"identification bodies", eQelAsyncSocket, Message5(6, "id6") + Message5(7, "id7") + Message5(3, "d"),
     {"type 6", "identification id6", "type 7", "identification id7", "body d"}},
    {"control messages", eQelAsyncSocket, Message5(2, "") + Message5(4, "") + Message5(5, ""),
     {"type 2", "type 4", "type 5"}},
    {"4-byte length bodies", eSyncSocket, Header(3) + "abc" + Header(1) + "d", {"body abc", "body d"}},
    {"4-byte link: zero length then a type byte", eSyncSocket, Header(0) + char(3) + Header(2) + "zz",
     {"body ", "body zz"}},
    {"undecided link with a zero header becomes 5-byte", eUnknown, Message5(1, "") + Message5(3, "q"),
     {"link 1", "type 1", "body q"}},
    {"undecided link with a length becomes 4-byte", eUnknown, Header(2) + "hi" + Header(1) + "!",
     {"link 2", "body hi", "body !"}},
    {"inline body of exactly 4096", eQelAsyncSocket, Message5(3, kBody4096), {"body " + kBody4096}},
    {"heap body of 4097", eQelAsyncSocket, Message5(3, kBody4097), {"body " + kBody4097}},
    {"body over 100 MiB is refused", eQelAsyncSocket, Header(104857601) + char(3) + "rest", {"too long 104857601"}},
    {"no memory for the body", eSyncSocket, Header(kTestAllocationLimit + 1) + "x",
     {"no memory " + std::to_string(kTestAllocationLimit + 1)}},
};

// The reference decoder is checked against the table first, since the fuzz test uses it as its
// oracle. Cuts 1 to size-1 give the parser one byte per Feed.
TEST(ReceiveParser, TableInOneReceiveAndAtEveryByte)
{
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReferenceDecode(c.linkType, c.stream), c.events);
        EXPECT_EQ(FeedInChunks(c.linkType, c.stream, {}), c.events);
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.stream.size(); ++i)
            everyByte.push_back(i);
        EXPECT_EQ(FeedInChunks(c.linkType, c.stream, everyByte), c.events);
    }
}

// Only 100 bytes are fed, so each parser is left holding a part-received body. The 4097-byte body
// needs a heap block, and the block is released once the rest of the bytes deliver the body.
TEST(ReceiveParser, BodiesUpToTheInlineAreaNeedNoHeapBlock)
{
    TRecorder recorder;
    CReceiveParser parser(eQelAsyncSocket);
    std::string stream = Message5(3, kBody4096);
    parser.Feed(stream.data(), 100, recorder);
    EXPECT_FALSE(parser.UsesHeapBlock());
    stream = Message5(3, kBody4097);
    CReceiveParser heapParser(eQelAsyncSocket);
    heapParser.Feed(stream.data(), 100, recorder);
    EXPECT_TRUE(heapParser.UsesHeapBlock());
    heapParser.Feed(stream.data() + 100, stream.size() - 100, recorder);
    EXPECT_FALSE(heapParser.UsesHeapBlock()) << "freed once delivered";
}

// Read big-endian, 03 00 00 1F is 0x0300001F = 50331679. That is under the limit, so the parser
// waits in psBody with a heap block and gives no event for the three bytes.
TEST(ReceiveParser, ATpktHeaderIsALengthOfFiftyMillionThatIsAwaited)
{
    TRecorder recorder;
    CReceiveParser parser(eSyncSocket);
    const std::string stream = std::string("\x03\x00\x00\x1F", 4) + "abc";
    EXPECT_TRUE(parser.Feed(stream.data(), stream.size(), recorder));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(parser.State(), CReceiveParser::psBody);
    EXPECT_TRUE(parser.UsesHeapBlock());
}

// The header announces kMaxBodySize, then 1 MiB pieces fill it. The single event is the five
// characters of "body " plus the body.
TEST(ReceiveParser, ExactlyOneHundredMebibytesIsDelivered)
{
    TRecorder recorder;
    CReceiveParser parser(eSyncSocket);
    const std::string header = Header(kMaxBodySize);
    ASSERT_TRUE(parser.Feed(header.data(), header.size(), recorder));
    const std::string piece(1 << 20, 'm');
    for (std::uint32_t i = 0; i < kMaxBodySize / piece.size(); ++i)
        ASSERT_TRUE(parser.Feed(piece.data(), piece.size(), recorder));
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].size(), 5 + std::size_t(kMaxBodySize));
}

// Random streams of well-formed and random messages, cut at random places.
TEST(ReceiveParser, FuzzAgainstTheReferenceDecoder)
{
    // A fixed seed makes any failing round reproducible from its printed number.
    std::mt19937 random(12345);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const TLinkType linkTypes[] = {eUnknown, eQelAsyncSocket, eSyncSocket};
    for (int round = 0; round < 3000; ++round) {
        const TLinkType linkType = linkTypes[round % 3];
        std::string stream;
        const int messages = pick(0, 12);
        for (int m = 0; m < messages; ++m) {
            const int kind = pick(0, 9);
            // One body in four is 4000 to 5000 bytes long, straddling the inline size. The rest
            // are 0 to 40 bytes.
            std::string body(pick(0, 3) == 0 ? pick(4000, 5000) : pick(0, 40), char('a' + m % 26));
            // Kinds 0 to 4 are 5-byte messages with types -2 to 9, and only kinds 0 to 2 carry the
            // body. Kinds 5 to 7 are 4-byte-framed, and kinds 8 and 9 add random bytes.
            if (kind < 5)
                stream += Message5(std::int8_t(pick(-2, 9)), kind < 3 ? body : "");
            else if (kind < 8)
                stream += Header(std::uint32_t(body.size())) + body;
            else
                for (int i = pick(1, 12); i > 0; --i)
                    stream += char(pick(0, 255));  // noise, which may announce any length
        }
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; !stream.empty();) {
            // Steps are 1 to 64 + 1000 * (round % 5) bytes, so rounds vary from many tiny receives
            // to a few large ones. Cuts stop before the end, and FeedInChunks feeds the remainder.
            at += std::size_t(pick(1, 64 + (round % 5) * 1000));
            if (at >= stream.size())
                break;
            cuts.push_back(at);
        }
        ASSERT_EQ(FeedInChunks(linkType, stream, cuts), ReferenceDecode(linkType, stream))
            << "round " << round << " link type " << linkType;
    }
}

}  // namespace
