/*
 * Checks the version exchange's wire format. A request is a message-type element followed by the
 * version-info element; it decodes back to the same fields, and every cut of it fails to decode. A
 * response carries one 32-bit value that survives the round trip. A response that cannot be used
 * comes back as an error string instead of a value.
 */
#include "VersionMessage.h"

#include <gtest/gtest.h>

using namespace Qel::Ng::VersionServer;

namespace {

// Builds a raw byte string, each int cut to one char, so that layouts holding zero bytes can be
// written out; for example Bytes({0, 0, 0, 4}) gives the four bytes of the count 4, high byte
// first.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes += char(value);
    return bytes;
}

TEST(VersionMessage, TheRequestCarriesEveryFieldInOrderAndReadsBackTheSame)
{
    TVersionInfo info;
    info.applicationName = "ulka";
    info.specifier = "viewer";
    info.hostName = "desk-7";
    info.majorVersion = 1;
    info.minorVersion = 2;
    info.buildVersion = 345;
    info.appSpecificInfo = "x";
    const std::string message = EncodeVersionRequest(info);

    // MessageType (element 1, 4 bytes, value 1), then VersionInfo (element 560) starting with
    // the application name as a counted string.
    EXPECT_EQ(message.substr(0, 10), Bytes({0, 1, 0, 0, 0, 4, 0, 0, 0, 1}));
    // Element 560 is written as the two bytes 0x02 0x30 (2 × 256 + 48 = 560), high byte first; the
    // four bytes after it are not checked, and the counted name starts at offset 16.
    EXPECT_EQ(message.substr(10, 2), Bytes({0x02, 0x30}));
    EXPECT_EQ(message.substr(16, 8), Bytes({0, 0, 0, 4}) + "ulka");

    TVersionInfo decoded;
    ASSERT_TRUE(DecodeVersionRequest(message, decoded));
    EXPECT_EQ(decoded.applicationName, "ulka");
    EXPECT_EQ(decoded.specifier, "viewer");
    EXPECT_EQ(decoded.hostName, "desk-7");
    EXPECT_EQ(decoded.majorVersion, 1u);
    EXPECT_EQ(decoded.minorVersion, 2u);
    EXPECT_EQ(decoded.buildVersion, 345u);
    // Never set on info above, yet the decoded request holds 310 there.
    EXPECT_EQ(decoded.frameworkVersion, 310u);
    EXPECT_EQ(decoded.appSpecificInfo, "x");
    // Any cut of the request is undecodable, never read past its end.
    for (std::size_t size = 0; size < message.size(); ++size)
        EXPECT_FALSE(DecodeVersionRequest(message.substr(0, size), decoded)) << size;
}

TEST(VersionMessage, TwoAndThreeMeanNewerAndEveryOtherValueDoesNot)
{
    struct TCase {
        std::uint32_t response;
        bool newer;
        const char* name;
    } cases[] = {
        {1, false, "Version not configured"},
        {2, true, "version < required"},
        {3, true, "version >= required and version < current"},
        {4, false, "version >= required and version = current"},
        {5, false, "version >= required and version > current"},
        {0, false, "unknown"},
        {6, false, "unknown"},
        {0x02000000, false, "unknown"},  // 2 read in the wrong byte order
    };
    for (const TCase& c : cases) {
        const auto decoded = DecodeVersionResponse(EncodeVersionResponse(c.response));
        // The decoded result is a variant of the value or an error string; a plainly encoded
        // response must give the value for every number tried.
        ASSERT_TRUE(std::holds_alternative<std::uint32_t>(decoded)) << c.response;
        EXPECT_EQ(std::get<std::uint32_t>(decoded), c.response);
        EXPECT_EQ(IsNewer(c.response), c.newer) << c.response;
        EXPECT_STREQ(ResponseName(c.response), c.name);
    }
}

TEST(VersionMessage, AResponseThatCannotBeUsedSaysWhy)
{
    // The response's type header: element 1, length 4, value 2, where the request carries 1; the
    // cases append broken or unrelated elements to it, with 0x02 0x31 (element 561) as the
    // response element.
    const std::string type2 = Bytes({0, 1, 0, 0, 0, 4, 0, 0, 0, 2});
    struct TCase {
        const char* name;
        std::string message;
        const char* error;
    } cases[] = {
        {"empty", "", kInvalidMessageType},
        {"text", "HTTP/1.1 200 OK\r\n", kInvalidMessageType},
        {"the request type", Bytes({0, 1, 0, 0, 0, 4, 0, 0, 0, 1}) + Bytes({0x02, 0x31, 0, 0, 0, 4, 0, 0, 0, 3}),
         kInvalidMessageType},
        {"an element longer than the message", type2 + Bytes({0x02, 0x31, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0}),
         kInvalidMessageType},
        {"a response of two bytes", type2 + Bytes({0x02, 0x31, 0, 0, 0, 2, 0, 3}), kInvalidMessageType},
        {"no response element", type2, kMissingResponse},
        {"another element only", type2 + Bytes({0x01, 0x00, 0, 0, 0, 1, 9}), kMissingResponse},
    };
    for (const TCase& c : cases) {
        const auto decoded = DecodeVersionResponse(c.message);
        ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << c.name;
        EXPECT_EQ(std::get<std::string>(decoded), c.error) << c.name;
    }
}

}  // namespace
