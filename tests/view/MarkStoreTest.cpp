// The marks kept in the settings between sessions: any bytes and any path survive, a value that
// is not ours reads as no marks, and only the files stored last keep theirs.

#include "MarkStore.h"
#include "ViewHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

MarkStore::TMarks SomeMarks()
{
    std::string everyByte;
    for (int c = 0; c < 256; c += 8)
        everyByte.push_back(char(c));
    return {{0, "line 1\n"}, {7, everyByte}, {5000000000LL, std::string("\0\xff;:\t", 5)}, {12, ""}};
}

}  // namespace

TEST(MarkStore, AnyBytesAndAnyPathComeBackAsTheyWereStored)
{
    TestSupport::CMapSettings settings;
    const std::wstring paths[] = {L"/var/log/app.log", L"/tmp/with\ttab;and:colon", L"/tmp/caf\u00e9 space.trc"};
    for (const std::wstring& path : paths)
        MarkStore::Write(settings, path, SomeMarks());
    for (const std::wstring& path : paths)
        EXPECT_EQ(MarkStore::Read(settings, path), SomeMarks());
    EXPECT_TRUE(MarkStore::Read(settings, L"/var/log/other.log").empty());
    // No marks left: the file's value goes.
    MarkStore::Write(settings, paths[0], {});
    EXPECT_TRUE(MarkStore::Read(settings, paths[0]).empty());
    EXPECT_EQ(settings.strings.count({MarkStore::kSection, MarkStore::NameOf(paths[0])}), 0u);
}

TEST(MarkStore, AValueNotWrittenForThePathReadsAsNoMarks)
{
    const std::wstring path = L"/var/log/app.log";
    const struct {
        const char* name;
        std::wstring value;
    } rows[] = {
        {"another path under the same name", L"/var/log/app.log.1\t0:41"},
        {"no TAB", L"/var/log/app.log"},
        {"an odd count of hex digits", L"/var/log/app.log\t0:414"},
        {"not hex", L"/var/log/app.log\t0:zz"},
        {"no position", L"/var/log/app.log\t:41"},
        {"a position that is no number", L"/var/log/app.log\t-1:41"},
    };
    for (const auto& row : rows) {
        TestSupport::CMapSettings settings;
        settings.strings[{MarkStore::kSection, MarkStore::NameOf(path)}] = row.value;
        EXPECT_TRUE(MarkStore::Read(settings, path).empty()) << row.name;
    }
}

TEST(MarkStore, OnlyTheFilesStoredLastKeepTheirMarks)
{
    TestSupport::CMapSettings settings;
    const auto pathOf = [](int i) { return L"/logs/file" + std::to_wstring(i) + L".log"; };
    const MarkStore::TMarks marks = {{0, "x"}};
    for (int i = 0; i < MarkStore::kMaxFiles; ++i)
        MarkStore::Write(settings, pathOf(i), marks);
    // File 0 stored again becomes the newest; the next new file pushes out file 1, the oldest.
    MarkStore::Write(settings, pathOf(0), marks);
    MarkStore::Write(settings, pathOf(MarkStore::kMaxFiles), marks);
    EXPECT_EQ(MarkStore::Read(settings, pathOf(0)), marks);
    EXPECT_TRUE(MarkStore::Read(settings, pathOf(1)).empty());
    EXPECT_EQ(MarkStore::Read(settings, pathOf(2)), marks);
    EXPECT_EQ(MarkStore::Read(settings, pathOf(MarkStore::kMaxFiles)), marks);
    // The files' values and the list of them, nothing more.
    EXPECT_EQ(settings.strings.size(), std::size_t(MarkStore::kMaxFiles) + 1);
}
