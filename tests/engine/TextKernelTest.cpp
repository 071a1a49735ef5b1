// The vector loops of line reading give the plain loops' answers at every length around their
// vector widths and wherever the byte that ends a run lies, including in a last step that
// overlaps bytes already done.

#include "TextKernel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace File::TextKernel;

struct TKernelSet {
    const char* name;
    std::size_t (*findEndOfLine)(const unsigned char*, std::size_t);
    std::size_t (*asciiSlots)(const unsigned char*, std::size_t, wchar_t*, ERule);
};

std::vector<TKernelSet> KernelSets()
{
    std::vector<TKernelSet> sets{{"chosen", FindEndOfLine, AsciiSlots}};
#if defined(__SSE2__)
    sets.push_back({"SSE2", FindEndOfLineSse2, AsciiSlotsSse2});
    if (HasAvx2())
        sets.push_back({"AVX2", FindEndOfLineAvx2, AsciiSlotsAvx2});
#endif
    return sets;
}

// Plain text with one byte of the given kind at `at` (none when at >= length), and a few more of
// the same kind later on, so that the first one must be told apart from them.
std::string TextWithByteAt(std::size_t length, std::size_t at, unsigned char kind, std::mt19937& random)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(static_cast<char>('a' + random() % 26));
    for (std::size_t i = at; i < length; i += 1 + random() % 7)
        text[i] = static_cast<char>(kind);
    return text;
}

TEST(TextKernel, EveryImplementationAgreesWithThePlainLoops)
{
    // An end of line, a byte that ends a UTF-8 run, a TAB and other control bytes, DEL.
    const unsigned char kinds[] = {'\n', '\r', 0x80, 0xC3, 0xFF, '\t', 0x01, 0x7F, 0x1F, 0x20};
    std::mt19937 random(7);
    for (const TKernelSet& set : KernelSets()) {
        for (std::size_t length = 0; length <= 100; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                for (unsigned char kind : kinds) {
                    const std::string text = TextWithByteAt(length, at, kind, random);
                    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
                    const std::string where = std::string(set.name) + ", length " + std::to_string(length) +
                                              ", byte " + std::to_string(kind) + " at " + std::to_string(at);
                    ASSERT_EQ(set.findEndOfLine(p, length), FindEndOfLineScalar(p, length)) << where;
                    for (ERule rule : {ERule::eEveryByte, ERule::eAsciiRun}) {
                        std::vector<wchar_t> expected(length + 1, L'?');
                        std::vector<wchar_t> got(length + 1, L'?');
                        const std::size_t k = AsciiSlotsScalar(p, length, expected.data(), rule);
                        ASSERT_EQ(set.asciiSlots(p, length, got.data(), rule), k) << where;
                        ASSERT_EQ(std::wstring(got.data(), k), std::wstring(expected.data(), k)) << where;
                        ASSERT_EQ(got[length], L'?') << where << ": a slot past the bytes was written";
                    }
                }
            }
        }
    }
}

TEST(TextKernel, SlotsFollowTheRule)
{
    const unsigned char bytes[] = {'A', '\t', 0x01, 0x7F, 0xB7, 'z'};
    wchar_t slots[6];
    ASSERT_EQ(AsciiSlotsScalar(bytes, 6, slots, ERule::eEveryByte), 6u);
    EXPECT_EQ(std::wstring(slots, 6), std::wstring(L"A\u00B7\u00B7\u00B7\u00B7z"));
    ASSERT_EQ(AsciiSlotsScalar(bytes, 6, slots, ERule::eAsciiRun), 4u);
    EXPECT_EQ(std::wstring(slots, 4), std::wstring(L"A\t\u00B7\u00B7"));
}

}  // namespace
