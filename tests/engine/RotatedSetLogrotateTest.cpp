// Sets made by the real logrotate, read back by the rotated-set rule with the same configuration:
// its order must be the order in which logrotate made the copies. Skipped where logrotate is not
// installed (apt-get install logrotate).
#include "RealLogrotate.h"
#include "RotatedSet.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TestSupport::TempDir;
using TestSupport::Wide;
using TestSupport::WriteFile;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RealLogrotate : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = TestSupport::LogrotateProgram();
        if (program.empty())
            GTEST_SKIP() << "logrotate is not installed";
    }

    // Writes the configuration and forces one rotation by it, as root would from cron; what
    // logrotate says goes into the failure.
    void Rotate(const std::string& blockBody)
    {
        WriteFile(config, (dir / "app.log").string() + " {\n" + blockBody + "}\n");
        const TestSupport::TLogrotateRun run = TestSupport::RunLogrotate(program, dir / "state", config);
        EXPECT_TRUE(run.ok) << run.said;
    }

    std::vector<std::string> SetNames()
    {
        std::vector<std::string> names;
        for (const std::wstring& path : File::RotatedSetOf(Wide(dir / "app.log"), Wide(config)))
            names.push_back(std::filesystem::relative(std::filesystem::path(path), dir.Path()).string());
        return names;
    }

    std::string program;
    TempDir dir;
    std::filesystem::path config = dir / "logrotate.conf";
};

TEST_F(RealLogrotate, NumberedCompressedCopiesInARelativeOlddir)
{
    std::filesystem::create_directory(dir / "old");
    const std::string block = "  rotate 5\n  compress\n  delaycompress\n  olddir old\n";
    for (int generation = 1; generation <= 3; ++generation) {
        WriteFile(dir / "app.log", "generation " + std::to_string(generation) + "\n");
        Rotate(block);
    }
    WriteFile(dir / "app.log", "generation 4\n");
    const std::vector<std::string> expected = {"app.log", "old/app.log.1", "old/app.log.2.gz", "old/app.log.3.gz"};
    EXPECT_EQ(SetNames(), expected);
    EXPECT_EQ(ReadAll(dir / "old/app.log.1"), "generation 3\n");
}

// Dated copies of two days, then numbered ones after the configuration dropped dateext: the set
// runs from the newest generation to the oldest.
TEST_F(RealLogrotate, DatedCopiesThenNumberedOnesAfterTheConfigurationChanged)
{
    const std::string blocks[] = {
        "  rotate 9\n  dateext\n  dateyesterday\n",  // yesterday's date: the older dated copy
        "  rotate 9\n  dateext\n  dateformat -%Y-%m-%d\n",
        "  rotate 9\n",
        "  rotate 9\n",
    };
    int generation = 0;
    for (const std::string& block : blocks) {
        WriteFile(dir / "app.log", "generation " + std::to_string(++generation) + "\n");
        Rotate(block);
    }
    WriteFile(dir / "app.log", "generation " + std::to_string(++generation) + "\n");

    const std::vector<std::string> names = SetNames();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[1], "app.log.1");
    EXPECT_EQ(names[2], "app.log.2");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadAll(dir / name), "generation " + std::to_string(generation--) + "\n");
    }
}

}  // namespace
