// logrotate's configuration as the rotated set reads it: blocks, their patterns and olddir.
#include "LogrotateConfig.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using TestSupport::TempDir;
using TestSupport::Wide;
using TestSupport::WriteFile;

// "pattern|pattern -> olddir" for each block, in order.
std::vector<std::wstring> Blocks(const File::TLogrotateConfig& config)
{
    std::vector<std::wstring> blocks;
    for (const File::TLogrotateBlock& block : config.blocks) {
        std::wstring text;
        // Patterns are joined with '|', with none before the first; a block with patterns {a, b}
        // and oldDir "o" gives "a|b -> o", and an empty oldDir leaves "a -> ".
        for (const std::wstring& pattern : block.patterns)
            text += (text.empty() ? L"" : L"|") + pattern;
        blocks.push_back(text + L" -> " + block.oldDir);
    }
    return blocks;
}

void WriteConfig(const std::filesystem::path& path, std::string text, const TempDir& dir)
{
    // Every "@DIR@" (five characters) becomes the temporary folder's path, so configurations can
    // name absolute includes inside that folder.
    for (std::size_t at; (at = text.find("@DIR@")) != std::string::npos;)
        text.replace(at, 5, dir.Path().string());
    // Parent folders are created first, so paths such as logrotate.d/inner/x can be written.
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path, text);
}

TEST(LogrotateConfig, ADebianLikeConfigurationWithItsIncludedFolder)
{
    TempDir dir;
    // The include comes before the global olddir, so the included folder's blocks lead the
    // expected list in the order apache2, dpkg, one-line, and they get no olddir from it.
    WriteConfig(dir / "logrotate.conf",
                "# see \"man logrotate\" for details\n"
                "weekly\nrotate 4\ncreate\n#olddir /commented/out\n"
                "include @DIR@/logrotate.d\n"
                "   olddir   \"old logs\"   # from here on\n"
                "/var/log/wtmp /var/log/btmp {\n    missingok\n    monthly\n}\n"
                "/var/log/apt/{term,history}.log\n{\n  rotate 12\n  olddir /var/log/apt/old 0750 root adm\n}\n",
                dir);
    // The script bodies hold braces and the word olddir; only the "olddir archive" after the last
    // endscript may count for this block.
    WriteConfig(dir / "logrotate.d/apache2",
                "/var/log/apache2/*.log {\n\tdaily\n\tsharedscripts\n"
                "\tprerotate\n\t\tif [ -d /etc/x ]; then { run-parts /etc/x; }; fi; olddir /bogus\n\tendscript\n"
                "\tpostrotate\n\t\t} olddir /bogus too\n\tendscript\n"
                "\tolddir archive\n}\n",
                dir);
    // One pattern is in double quotes and one in single quotes; the quotes are dropped and the
    // blank inside is kept.
    WriteConfig(dir / "logrotate.d/dpkg", "\"/var/log/my app.log\" '/var/log/dpkg.log' {\n\tnoolddir\n}\n", dir);
    // Two blocks: one opened and closed on a single line, and one with an empty body. Both still
    // count.
    WriteConfig(dir / "logrotate.d/one-line", "/var/log/one.log { rotate 1 }\n/var/log/two.log {\n}\n", dir);
    // Package leftovers and hidden files are no configuration; neither is a folder inside.
    WriteConfig(dir / "logrotate.d/dpkg.dpkg-old", "/var/log/old-dpkg.log {\n}\n", dir);
    // These three entries, like inner/x below, must contribute no block.
    WriteConfig(dir / "logrotate.d/apache2~", "/var/log/backup.log {\n}\n", dir);
    WriteConfig(dir / "logrotate.d/.hidden", "/var/log/hidden.log {\n}\n", dir);
    WriteConfig(dir / "logrotate.d/inner/x", "/var/log/inner.log {\n}\n", dir);

    const File::TLogrotateConfig config = File::ReadLogrotateConfig(Wide(dir / "logrotate.conf"));
    const std::vector<std::wstring> expected = {
        L"/var/log/apache2/*.log -> archive",
        L"/var/log/my app.log|/var/log/dpkg.log -> ",
        L"/var/log/one.log -> ",
        L"/var/log/two.log -> ",
        // A global olddir reaches only the blocks after it.
        L"/var/log/wtmp|/var/log/btmp -> old logs",
        L"/var/log/apt/term.log|/var/log/apt/history.log -> /var/log/apt/old",
    };
    EXPECT_EQ(Blocks(config), expected);
    // The global olddir is still reported on its own, apart from the blocks it reached.
    EXPECT_EQ(config.globalOldDir, L"old logs");
    EXPECT_TRUE(config.problems.empty());
}

TEST(LogrotateConfig, AGlobalOlddirReachesIncludedFilesAndNestedBraces)
{
    TempDir dir;
    // The noolddir after the include clears the global olddir, so late.log gets none and
    // globalOldDir ends empty.
    WriteConfig(dir / "main.conf", "olddir /archive\ninclude more.conf\nnoolddir\n/l/late.log {\n}\n", dir);
    // A relative include is read from the including file's folder.
    WriteConfig(dir / "more.conf", "/l/{a,b{1,2}}.log /l/{x}.log {\n}\n/l/c.log {\n olddir c-old\n}\n", dir);
    const File::TLogrotateConfig config = File::ReadLogrotateConfig(Wide(dir / "main.conf"));
    // Nested braces expand fully, {a,b{1,2}} to a, b1, b2, while {x} with a single alternative
    // stays literal.
    const std::vector<std::wstring> expected = {
        L"/l/a.log|/l/b1.log|/l/b2.log|/l/{x}.log -> /archive",
        L"/l/c.log -> c-old",
        L"/l/late.log -> ",
    };
    EXPECT_EQ(Blocks(config), expected);
    EXPECT_EQ(config.globalOldDir, L"");
}

TEST(LogrotateConfig, WhatCannotBeReadIsNamedAndTheRestStillCounts)
{
    TempDir dir;
    // A missing configuration: nothing, and why.
    const File::TLogrotateConfig missing = File::ReadLogrotateConfig(Wide(dir / "none.conf"));
    EXPECT_TRUE(missing.blocks.empty());
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_NE(missing.problems[0].find(L"none.conf"), std::wstring::npos);

    // An include that is missing, and one that includes itself, end their own reading only.
    WriteConfig(dir / "main.conf", "include @DIR@/gone.d\ninclude @DIR@/loop.conf\n/l/a.log {\n olddir o\n}\n", dir);
    // The file includes itself after its own block; the test only needs main.conf's later block to
    // survive and the last problem to name the loop.
    WriteConfig(dir / "loop.conf", "/l/loop.log {\n}\ninclude @DIR@/loop.conf\n", dir);
    const File::TLogrotateConfig config = File::ReadLogrotateConfig(Wide(dir / "main.conf"));
    ASSERT_FALSE(config.blocks.empty());
    // The last block is checked with back(), so blocks read before the failing includes do not
    // affect this check.
    EXPECT_EQ(Blocks(config).back(), L"/l/a.log -> o");
    ASSERT_GE(config.problems.size(), 2u);
    // Problems are expected in reading order: the missing folder first, then the loop.
    EXPECT_NE(config.problems.front().find(L"gone.d"), std::wstring::npos);
    EXPECT_NE(config.problems.back().find(L"loop"), std::wstring::npos);

    // A folder in place of the configuration is refused with the system's reason.
    const File::TLogrotateConfig folder = File::ReadLogrotateConfig(Wide(dir.Path()));
    // No blocks, and exactly one problem.
    EXPECT_TRUE(folder.blocks.empty());
    EXPECT_EQ(folder.problems.size(), 1u);
}

TEST(LogrotateConfig, PatternsMatchLikeLogrotatesGlob)
{
    struct TCase {
        const wchar_t* pattern;
        const wchar_t* path;
        bool matches;
    } cases[] = {
        {L"/var/log/*.log", L"/var/log/app.log", true},
        {L"/var/log/*.log", L"/var/log/sub/app.log", false},  // '*' stays within a folder
        {L"/var/log/*/*.log", L"/var/log/sub/app.log", true},
        {L"/var/log/*.log", L"/var/log/.hidden.log", false},
        {L"/var/log/app.log", L"/var/log/app.log.1", false},
        {L"/var/log/app?.log", L"/var/log/app1.log", true},
        {L"/var/log/app[0-9].log", L"/var/log/appx.log", false},
        {L"/var/log/my app.log", L"/var/log/my app.log", true},
    };
    for (const TCase& c : cases) {
        // The wide strings go through std::filesystem::path so that a failing case prints its
        // pattern and path as narrow text.
        SCOPED_TRACE(std::filesystem::path(c.pattern).string() + " ~ " + std::filesystem::path(c.path).string());
        // Cases cover '*' not crossing '/', '*' not matching a leading dot, no match on a suffix,
        // '?', a character range, and a blank in a name.
        EXPECT_EQ(File::LogrotatePatternMatches(c.pattern, c.path), c.matches);
    }
}

}  // namespace
