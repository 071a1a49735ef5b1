// The program itself with "-associate": it registers the file types for the user whose XDG
// folders it is given and ends without a window.

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the program with one argument and private folders; its exit status, or -1.
int RunProgram(const TestSupport::TempDir& home, const std::string& argument)
{
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "ulka";
    // A program that showed its window would run until the timeout ends it (status 124).
    const std::string h = "'" + home.Path().string();
    const std::string command = "HOME=" + h + "' XDG_DATA_HOME=" + h + "/data' XDG_CONFIG_HOME=" + h + "/config'"
                                " XDG_RUNTIME_DIR=" + h + "' QT_QPA_PLATFORM=offscreen timeout 20 '" + program.string()
                                + "' '" + argument + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AssociateSwitch, InAnyLetterCaseAssociatesAndEndsWithoutAWindow)
{
    for (const char* spelling : {"-associate", "-ASSOCIATE", "-Associate"}) {
        TestSupport::TempDir home;
        ::chmod(home.Path().c_str(), 0700);
        EXPECT_EQ(RunProgram(home, spelling), 0) << spelling;
        const fs::path data = home.Path() / "data";
        const std::string entry = Read(data / "applications/ulka.desktop");
        EXPECT_NE(entry.find("MimeType=text/x-ulka-ng;text/x-ulka-trace;text/x-log;"), std::string::npos) << spelling;
        EXPECT_TRUE(fs::exists(data / "mime/packages/ulka.xml")) << spelling;
        EXPECT_TRUE(fs::exists(data / "icons/hicolor/48x48/mimetypes/ulka-document.png")) << spelling;
        EXPECT_NE(Read(home.Path() / "config/mimeapps.list").find("text/x-log=ulka.desktop"), std::string::npos);
        EXPECT_NE(Read(home.Path() / "config/Qelcorp/Ulka.conf").find("FileAssociation=1"), std::string::npos);
    }
}

}  // namespace
