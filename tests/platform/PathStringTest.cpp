#include "PathString.h"

#include <gtest/gtest.h>

namespace {

using Qel::Ng::PathFromBytes;
using Qel::Ng::PathToBytes;

TEST(PathString, EveryByteSequenceSurvivesTheRoundTrip)
{
    const std::string cases[] = {
        "",
        "/var/trace/plain.trc",
        "caf\xC3\xA9.log",              // UTF-8
        "\xF0\x9F\x98\x80",             // four-byte UTF-8
        "latin1-\xE9t\xE9.log",         // Latin-1, not UTF-8
        "\xFF\xFE\x80",                 // never valid
        "cut-\xE2\x82",                 // sequence cut off at the end
        "\xC0\xAF",                     // overlong '/'
        "\xED\xA0\x80",                 // encoded surrogate
        "\xF4\x90\x80\x80",             // beyond U+10FFFF
        std::string("nul\0inside", 10),
    };
    for (const std::string& bytes : cases)
        EXPECT_EQ(PathToBytes(PathFromBytes(bytes)), bytes) << bytes;
}

TEST(PathString, ValidUtf8BecomesCharactersAndStrayBytesBecomeEscapes)
{
    EXPECT_EQ(PathFromBytes("caf\xC3\xA9"), L"caf\u00E9");
    EXPECT_EQ(PathFromBytes("\xF0\x9F\x98\x80"), std::wstring(1, static_cast<wchar_t>(0x1F600)));
    EXPECT_EQ(PathFromBytes("a\xE9" "b"), std::wstring(L"a") + static_cast<wchar_t>(0xDCE9) + L"b");
    EXPECT_EQ(PathToBytes(L"caf\u00E9"), "caf\xC3\xA9");
    // A lone surrogate outside the escape range has no bytes of its own.
    EXPECT_EQ(PathToBytes(std::wstring(1, static_cast<wchar_t>(0xD800))), "?");
}

}  // namespace
