// The recent-file list in the real settings file: every change is there at once, read back by a
// QSettings of its own, so that a run that ends by a signal (a logout, a crash) loses nothing;
// and the program itself, killed once it has shown a file, has that file in its list.

#include "CProfile.h"
#include "CRecentFileList.h"
#include "PathString.h"
#include "TestFiles.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using Ulka::Shell::CProfile;
using Ulka::Shell::CRecentFileList;

namespace fs = std::filesystem;

namespace {

// The stored list as another process would read it now: File1, File2, ... as their bytes.
QStringList StoredList(const QString& settingsFile)
{
    QSettings store(settingsFile, QSettings::IniFormat);
    QStringList entries;
    for (int i = 1; i <= 16; ++i) {
        const QVariant value = store.value(QStringLiteral("Recent File List/File%1").arg(i));
        if (value.isValid())
            entries << QString::fromUtf8(value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                                 : value.toString().toUtf8());
    }
    return entries;
}

TEST(RecentFileList, EveryChangeIsInTheSettingsFileAtOnce)
{
    QSettings(CProfile::FileName(), QSettings::IniFormat).clear();
    {
        QSettings store(CProfile::FileName(), QSettings::IniFormat);
        store.setValue("Recent File List/File1", "/var/log/older.log");
    }
    CProfile profile;
    CRecentFileList list(16);
    list.Load(profile);
    ASSERT_EQ(StoredList(CProfile::FileName()), QStringList{"/var/log/older.log"});

    const struct {
        const char* change;
        std::function<void()> make;
        QStringList stored;
    } rows[] = {
        {"a file opened", [&] { list.Add(L"/tmp/a.trc"); }, {"/tmp/a.trc", "/var/log/older.log"}},
        {"another one", [&] { list.Add(L"/tmp/b c.log"); }, {"/tmp/b c.log", "/tmp/a.trc", "/var/log/older.log"}},
        {"the first again", [&] { list.Add(L"/tmp/a.trc"); }, {"/tmp/a.trc", "/tmp/b c.log", "/var/log/older.log"}},
        {"one removed", [&] { list.Remove(1); }, {"/tmp/a.trc", "/var/log/older.log"}},
        {"a name that is not UTF-8", [&] { list.Add(Qel::Ng::PathFromBytes("/tmp/caf\xe9.log")); },
         {QString::fromUtf8("/tmp/caf\xe9.log"), "/tmp/a.trc", "/var/log/older.log"}},
    };
    for (const auto& row : rows) {
        row.make();
        EXPECT_EQ(StoredList(CProfile::FileName()), row.stored) << row.change;
    }
    // The name's own bytes come back, not a replacement mark.
    CRecentFileList reloaded(16);
    reloaded.Load(profile);
    ASSERT_FALSE(reloaded.Entries().empty());
    EXPECT_EQ(Qel::Ng::PathToBytes(reloaded.Entries().front()), "/tmp/caf\xe9.log");

    // Seventeen files: the oldest goes from the file too.
    for (int i = 0; i < 17; ++i)
        list.Add(L"/tmp/many" + std::to_wstring(i) + L".log");
    const QStringList stored = StoredList(CProfile::FileName());
    ASSERT_EQ(stored.size(), 16);
    EXPECT_EQ(stored.front(), "/tmp/many16.log");
    EXPECT_EQ(stored.back(), "/tmp/many1.log");
}

// The program on a file, offscreen, with settings of its own; killed once it has painted a full
// screen of the file, without any orderly end.
TEST(RecentFileList, AFileShownByARunThatWasKilledIsInTheList)
{
    TestSupport::TempDir dir;
    const fs::path file = dir / "shown before the kill.trc";
    std::string bytes;
    for (int i = 0; i < 500; ++i)
        bytes += "2026-12-13 08:00:00.000 [1a2c] line " + std::to_string(i) + "\n";
    TestSupport::WriteFile(file, bytes);
    const fs::path config = dir / "config";
    const QString settingsFile = QString::fromStdString((config / "Qelcorp" / "Ulka.conf").string());
    {
        // Not the first start: the file types are left alone.
        QSettings store(settingsFile, QSettings::IniFormat);
        store.setValue("Settings/FileAssociation", 1);
    }

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "ulka";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("ULKA_REPORT_FULL_PAINT", "1", 1);
        ::execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string said;
    pollfd reading{out[0], POLLIN, 0};
    char c = 0;
    while (said.find("full-paint\n") == std::string::npos && ::poll(&reading, 1, 60000) == 1 &&
           ::read(out[0], &c, 1) == 1)
        said += c;
    ::close(out[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_NE(said.find("full-paint"), std::string::npos) << "the program never showed the file";

    EXPECT_EQ(StoredList(settingsFile), QStringList{QString::fromStdString(file.string())});
}

}  // namespace
