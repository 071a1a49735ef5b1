/*
 * Tests pure helpers that sort a machine's IPv4 addresses into the test or production environment,
 * format version numbers, and take the application name from a program path. It also checks the
 * live values for this process. The command-line test changes the shared CApplicationInfo
 * instance, so its later reads depend on those calls.
 */
#include "ApplicationInfo.h"
#include "Environment.h"

#include <gtest/gtest.h>

namespace {

using namespace Qel::Ng;

// Packs four octets into a uint32 with the first octet highest. For example, Ip(10, 101, 1, 0) is
// 0x0A650100.
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// One address in the range is enough for "test", as the last case shows. An empty list gives
// "production".
TEST(Environment, TestMachinesLiveFrom10_101_1_0UpToButNotIncluding10_101_10_255)
{
    const struct {
        std::vector<std::uint32_t> addresses;
        const wchar_t* environment;
    } cases[] = {
        {{Ip(10, 101, 1, 0)}, L"test"},
        {{Ip(10, 101, 5, 17)}, L"test"},
        {{Ip(10, 101, 10, 254)}, L"test"},
        {{Ip(10, 101, 10, 255)}, L"production"},
        {{Ip(10, 101, 0, 255)}, L"production"},
        {{Ip(10, 102, 1, 0)}, L"production"},
        {{Ip(1, 0, 101, 10)}, L"production"},  // 10.101.1.0 in the wrong byte order
        {{}, L"production"},
        {{Ip(127, 0, 0, 1), Ip(192, 168, 1, 2), Ip(10, 101, 2, 3)}, L"test"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnvironmentFromAddresses(c.addresses), c.environment) << c.addresses.size();
}

TEST(Environment, TheMachineHasItsLoopbackAddress)
{
    const auto addresses = MachineIPv4Addresses();
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), Ip(127, 0, 0, 1)), addresses.end());
}

// The minor number is zero-padded to two digits and the build to three. Wider values print in
// full, and present false gives fixed text whatever the numbers.
TEST(ApplicationInfo, VersionTextHasTwoDigitMinorAndThreeDigitBuild)
{
    const struct {
        TVersionNumbers version;
        const wchar_t* text;
    } cases[] = {
        {{true, 1, 0, 1}, L"1.00 build 001"},
        {{true, 12, 34, 567}, L"12.34 build 567"},
        {{true, 3, 5, 1234}, L"3.05 build 1234"},
        {{true, 65535, 65535, 65535}, L"65535.65535 build 65535"},
        {{false, 1, 2, 3}, L"No versioninfo present"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatVersionText(c.version), c.text);
}

// Only a dot in the file name's last part counts as an extension. A name that starts with a dot is
// kept whole.
TEST(ApplicationInfo, TheProgramFileNamesTheApplicationAndTheBuildItsVersion)
{
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"/opt/ulka/ulka", L"ulka"},
        {L"/opt/ulka/ulka.bin", L"ulka"},
        {L"ulka", L"ulka"},
        {L"./my.dir/ulka", L"ulka"},
        {L"/home/u/.ulka", L".ulka"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramNameFromPath(c.path), c.name) << c.path;

    EXPECT_EQ(GetApplicationName(), L"test_platform");
    const TVersionNumbers version = CApplicationInfo::Instance().Version();
    EXPECT_TRUE(version.present);
    EXPECT_EQ(GetVersionText(), FormatVersionText(version));
}

TEST(ApplicationInfo, CommandLineKeepsArgumentsAsPassedAndAConfiguredNameWins)
{
    CApplicationInfo& info = CApplicationInfo::Instance();
    const auto systemCommandLine = info.CommandLine();
    ASSERT_FALSE(systemCommandLine.empty());  // read from /proc before anyone sets it

    // The lone byte \xE9 is not valid UTF-8, so it comes back as the escape 0xDCE9, as in the path
    // conversion.
    const char* argv[] = {"/opt/ulka/ulka", "-networktrace:7600", "/var/trace/caf\xE9 x.trc"};
    info.SetCommandLine(3, argv);
    const std::vector<std::wstring> expected = {L"/opt/ulka/ulka", L"-networktrace:7600",
                                                std::wstring(L"/var/trace/caf") + wchar_t(0xDCE9) + L" x.trc"};
    EXPECT_EQ(GetCommandLineArguments(), expected);
    EXPECT_EQ(GetApplicationName(), L"test_platform");  // the program file, not argv[0]

    info.SetApplicationName(L"Ulka");
    EXPECT_EQ(GetApplicationName(), L"Ulka");
    // An empty configured name falls back to the program file's name.
    info.SetApplicationName(L"");
    EXPECT_EQ(GetApplicationName(), L"test_platform");
}

}  // namespace
