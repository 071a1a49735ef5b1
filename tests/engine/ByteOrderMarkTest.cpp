// Which decoding a file's first bytes ask for: a UTF-16 mark turns the automatic decoding into
// UTF-16 of its order, and nothing else changes any decoding.

#include "ByteOrderMark.h"
#include "PathString.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

using File::ETextEncoding;

namespace {

// Each case writes its bytes as the whole file and checks the encoding returned for the one asked.
TEST(ByteOrderMark, OnlyAUtf16MarkUnderTheAutomaticDecodingChangesIt)
{
    struct TCase {
        const char* name;
        std::string first;
        ETextEncoding asked;
        ETextEncoding result;
    };
    const TCase cases[] = {
        {"FF FE", std::string("\xFF\xFEl\0", 4), ETextEncoding::eUtf8, ETextEncoding::eUtf16Le},
        {"FE FF", std::string("\xFE\xFF\0l", 4), ETextEncoding::eUtf8, ETextEncoding::eUtf16Be},
        {"FF FE under bytes", std::string("\xFF\xFEl\0", 4), ETextEncoding::eBytes, ETextEncoding::eBytes},
        {"the UTF-8 mark", "\xEF\xBB\xBFx", ETextEncoding::eUtf8, ETextEncoding::eUtf8},
        {"one byte of a mark", "\xFF", ETextEncoding::eUtf8, ETextEncoding::eUtf8},
        {"an empty file", "", ETextEncoding::eUtf8, ETextEncoding::eUtf8},
        {"UTF-16 without a mark", std::string("l\0i\0", 4), ETextEncoding::eUtf8, ETextEncoding::eUtf8},
    };
    TestSupport::TempDir dir;
    for (const TCase& c : cases) {
        // The same file is rewritten for every case.
        const auto path = dir / "first";
        TestSupport::WriteFile(path, c.first);
        EXPECT_EQ(File::EncodingByMark(TestSupport::Wide(path), c.asked), c.result) << c.name;
    }
    // A file that does not exist leaves the asked decoding unchanged.
    EXPECT_EQ(File::EncodingByMark(TestSupport::Wide(dir / "missing"), ETextEncoding::eUtf8), ETextEncoding::eUtf8);
}

}  // namespace
