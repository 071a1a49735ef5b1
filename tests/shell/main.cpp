// The shell tests run their windows offscreen (unless a platform is given) with a private
// settings, data and runtime folder, so that nothing of the user's is read or written.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A copy process of the real-clipboard test (CopyRealClipboardTest.cpp).
int ServeCopyToClipboard(int argc, char** argv);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string base = (std::filesystem::temp_directory_path() / "ulka-shell-test-XXXXXX").string();
    if (!::mkdtemp(base.data()))
        return 2;
    const std::filesystem::path root = base;
    std::filesystem::create_directories(root / "config");
    std::filesystem::create_directories(root / "runtime");
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);

    QApplication application(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--serve-copy") {
        const int served = ServeCopyToClipboard(argc, argv);
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
        return served;
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
