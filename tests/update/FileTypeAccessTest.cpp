/*
 * Checks how the viewer registers its file types with the desktop, against files and the
 * freedesktop tools xdg-mime and desktop-file-validate rather than against mocks. One group checks
 * the Exec value of the desktop entry and whether the validator accepts it. Another runs
 * AssociateFileTypes in a private home whose XDG folders point into a temporary folder, then reads
 * back the written files and asks xdg-mime what it now sees. The last feeds text to
 * MimeAppsWithDefault directly and checks that feeding its output back changes nothing.
 */
#include "FileTypeAccess.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

using namespace Ulka::Update;
namespace fs = std::filesystem;

namespace {

// Each expected value puts the path in double quotes and doubles a percent sign. Each of quote,
// dollar, backquote and backslash takes a backslash, and that backslash is doubled again, so a
// lone quote becomes backslash, backslash, quote and a lone backslash becomes four backslashes.
TEST(DesktopEntry, ExecQuotesTheProgramPathAsTheDesktopEntryRulesRequire)
{
    struct TCase {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/ulka", R"("/usr/bin/ulka" %f)"},
        {"/opt/my tools/ulka", R"("/opt/my tools/ulka" %f)"},
        {"/opt/100%/ulka", R"("/opt/100%%/ulka" %f)"},
        {"/opt/a\"b/ulka", R"("/opt/a\\"b/ulka" %f)"},
        {"/opt/$HOME/`x`/ulka", R"("/opt/\\$HOME/\\`x\\`/ulka" %f)"},
        {"/opt/back\\slash/ulka", R"("/opt/back\\\\slash/ulka" %f)"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DesktopExecValue(c.path), c.exec) << c.path;
}

// One path mixes a space, quotes, a dollar sign, a backslash and a percent sign. Because stderr is
// merged into the output, the expected text holds only the echoed status: any message from the
// validator, even with status 0, fails the test.
TEST(DesktopEntry, AnEntryForAPathFullOfReservedCharactersPassesTheValidator)
{
    CTempFolder folder;
    const fs::path entry = folder.Path() / kDesktopEntryName;
    WriteText(entry, DesktopEntryText("/opt/my \"odd\" $tools\\100%/ulka"));
    const std::string output = CommandOutput("desktop-file-validate " + ShellQuoted(entry.string()) + " 2>&1; echo status=$?");
    EXPECT_EQ(output, "status=0");
}

// A private home with the user's XDG folders pointed into it, as a fresh account has them.
class AssociationTest : public ::testing::Test {
protected:
    fs::path DataHome() const { return home_.Path() / "data"; }
    fs::path ConfigHome() const { return home_.Path() / "config"; }
    fs::path MimeApps() const { return ConfigHome() / "mimeapps.list"; }

    // The program path holds a space, so the Exec line carries quotes. The two short strings stand
    // in for icon bytes and are read back from the icon files below.
    TAssociation Associate()
    {
        CGCFileTypeAccess access({DataHome(), ConfigHome()}, "/opt/ulka viewer/ulka", "APP-PNG", "DOC-PNG");
        return AssociateFileTypes(access);
    }

    std::string Xdg(const std::string& arguments) { return CommandOutput("xdg-mime " + arguments + " 2>/dev/null"); }

    // Declared before the environment members so its path exists when they are built. Members are
    // destroyed in reverse, so the variables are restored before the folder is removed.
    CTempFolder home_;
    // xdg-mime asks the desktop in use, if any; a test has none and reads the XDG files itself.
    CScopedEnvironment homeVariable_{"HOME", home_.Path().string()};
    CScopedEnvironment data_{"XDG_DATA_HOME", DataHome().string()};
    CScopedEnvironment config_{"XDG_CONFIG_HOME", ConfigHome().string()};
    CScopedEnvironment desktop_{"XDG_CURRENT_DESKTOP", std::nullopt};
    CScopedEnvironment session_{"DESKTOP_SESSION", std::nullopt};
    CScopedEnvironment kde_{"KDE_FULL_SESSION", std::nullopt};
    CScopedEnvironment gnome_{"GNOME_DESKTOP_SESSION_ID", std::nullopt};
};

TEST_F(AssociationTest, TheThreeTypesAreKnownAndOpenWithTheViewer)
{
    // Extensions come back in this order, and the defaults go to mimeapps.list under the private
    // config home.
    const TAssociation done = Associate();
    EXPECT_TRUE(done.Succeeded());
    EXPECT_EQ(done.extensions, (std::vector<std::string>{"act", "trc", "log"}));
    EXPECT_EQ(done.defaultsFile, MimeApps());
    for (const char* name : {"a.act", "b.trc", "c.log"})
        WriteText(home_.Path() / name, "2024-01-01 12:00:00.000 [1a2c] text\n");

    // Each file holds a trace-like line, and its type is asked by path, so the registered database
    // decides the answer.
    EXPECT_EQ(Xdg("query filetype " + ShellQuoted((home_.Path() / "a.act").string())), "text/x-ulka-ng");
    EXPECT_EQ(Xdg("query filetype " + ShellQuoted((home_.Path() / "b.trc").string())), "text/x-ulka-trace");
    EXPECT_EQ(Xdg("query filetype " + ShellQuoted((home_.Path() / "c.log").string())), "text/x-log");
    for (const char* type : {"text/x-ulka-ng", "text/x-ulka-trace", "text/x-log"})
        EXPECT_EQ(Xdg(std::string("query default ") + type), kDesktopEntryName) << type;
    // Only the three own types are taken over; text/plain keeps whatever default it had.
    EXPECT_NE(Xdg("query default text/plain"), kDesktopEntryName);

    // The database holds the descriptions, the parent type and the document icon.
    const std::string ng = ReadText(DataHome() / "mime/text/x-ulka-ng.xml");
    EXPECT_NE(ng.find("Plexa NG Log or Trace Document"), std::string::npos);
    EXPECT_NE(ng.find("<sub-class-of type=\"text/plain\"/>"), std::string::npos);
    EXPECT_NE(ReadText(DataHome() / "mime/text/x-ulka-trace.xml").find("Trace Document"), std::string::npos);
    EXPECT_NE(ReadText(DataHome() / "mime/text/x-log.xml").find("Log Document"), std::string::npos);
    EXPECT_EQ(ReadText(DataHome() / "icons/hicolor/48x48/mimetypes/ulka-document.png"), "DOC-PNG");
    EXPECT_EQ(ReadText(DataHome() / "icons/hicolor/48x48/apps/ulka.png"), "APP-PNG");
    EXPECT_NE(ReadText(DataHome() / "applications/mimeinfo.cache").find("text/x-ulka-trace=ulka.desktop"),
              std::string::npos);
    EXPECT_NE(ReadText(DataHome() / "applications/ulka.desktop").find("Exec=\"/opt/ulka viewer/ulka\" %f\n"),
              std::string::npos);
}

// An existing default is matched even with spaces around the equals sign, and is rewritten in the
// compact form. The line under Added Associations is left alone, and the missing ng type is
// appended at the end of the defaults section.
TEST_F(AssociationTest, AnEarlierDefaultIsReplacedAndEveryOtherLineKept)
{
    WriteText(MimeApps(),
              "[Added Associations]\n"
              "text/x-log=other.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "image/png=pictures.desktop\n"
              "text/x-log=other.desktop\n"
              "text/x-ulka-trace = older-viewer.desktop\n"
              "text/plain=editor.desktop\n");
    Associate();

    // The earlier defaults take ours where they stood; the new one ends the section.
    EXPECT_EQ(ReadText(MimeApps()),
              "[Added Associations]\n"
              "text/x-log=other.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "image/png=pictures.desktop\n"
              "text/x-log=ulka.desktop\n"
              "text/x-ulka-trace=ulka.desktop\n"
              "text/plain=editor.desktop\n"
              "text/x-ulka-ng=ulka.desktop\n");
    EXPECT_EQ(Xdg("query default text/x-log"), kDesktopEntryName);
}

// A data folder that is a file: each file below it is reported with the system's reason, and
// what can be written still is; no type counts as associated without its desktop entry.
TEST_F(AssociationTest, FilesThatCannotBeWrittenAreReportedWithTheirReason)
{
    // A plain file where the data folder should be makes every write below it fail with "Not a
    // directory". The expected list fixes both the order of the writes and the wording of each
    // failure.
    WriteText(DataHome(), "a file where the data folder should be");
    const TAssociation done = Associate();
    EXPECT_FALSE(done.Succeeded());
    EXPECT_TRUE(done.extensions.empty());
    const std::vector<std::string> expected{
        "cannot write " + (DataHome() / "icons/hicolor/48x48/apps/ulka.png").string() + ": Not a directory",
        "cannot write " + (DataHome() / "icons/hicolor/48x48/mimetypes/ulka-document.png").string() + ": Not a directory",
        "cannot write " + (DataHome() / "mime/packages/ulka.xml").string() + ": Not a directory",
        "cannot write " + (DataHome() / "applications/ulka.desktop").string() + ": Not a directory",
    };
    EXPECT_EQ(done.failures, expected);
    // The config home is separate, so the defaults are still written even though the data files
    // failed.
    EXPECT_NE(ReadText(MimeApps()).find("text/x-log=ulka.desktop"), std::string::npos);
}

// A second run must reproduce each file byte for byte. No path under the home may contain
// .ulka-new afterwards.
TEST_F(AssociationTest, RunningItTwiceLeavesTheSameFiles)
{
    WriteText(MimeApps(), "[Default Applications]\nimage/png=pictures.desktop\n");
    Associate();
    const std::string list = ReadText(MimeApps());
    const std::string entry = ReadText(DataHome() / "applications/ulka.desktop");
    const std::string package = ReadText(DataHome() / "mime/packages/ulka.xml");
    Associate();
    EXPECT_EQ(ReadText(MimeApps()), list);
    EXPECT_EQ(ReadText(DataHome() / "applications/ulka.desktop"), entry);
    EXPECT_EQ(ReadText(DataHome() / "mime/packages/ulka.xml"), package);
    for (const auto& file : fs::recursive_directory_iterator(home_.Path()))
        EXPECT_EQ(file.path().string().find(".ulka-new"), std::string::npos) << file.path();
}

// Every case runs twice, and the second run takes the first result as input, so each result must
// already be a fixed point. The cases cover an empty list, a missing section, insertion at the end
// of the section before a blank line, duplicates merged into one line, the type appearing in
// another section only, and a longer name that begins with the type and must not match it.
TEST(MimeAppsList, EachDefaultIsSetOnceWhereverTheListStands)
{
    struct TCase {
        const char* name;
        const char* before;
        const char* after;
    } cases[] = {
        {"no list yet", "", "[Default Applications]\ntext/x-log=ulka.desktop\n"},
        {"no defaults section", "[Added Associations]\na/b=c.desktop;\n",
         "[Added Associations]\na/b=c.desktop;\n\n[Default Applications]\ntext/x-log=ulka.desktop\n"},
        {"a section before the next one", "[Default Applications]\na/b=c.desktop\n\n[Removed Associations]\n",
         "[Default Applications]\na/b=c.desktop\ntext/x-log=ulka.desktop\n\n[Removed Associations]\n"},
        {"the type twice", "[Default Applications]\ntext/x-log=a.desktop\ntext/x-log=b.desktop\n",
         "[Default Applications]\ntext/x-log=ulka.desktop\n"},
        {"the type elsewhere only", "[Added Associations]\ntext/x-log=a.desktop;\n",
         "[Added Associations]\ntext/x-log=a.desktop;\n\n[Default Applications]\ntext/x-log=ulka.desktop\n"},
        {"a longer type name", "[Default Applications]\ntext/x-logfile=a.desktop\n",
         "[Default Applications]\ntext/x-logfile=a.desktop\ntext/x-log=ulka.desktop\n"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(MimeAppsWithDefault(c.before, "text/x-log"), c.after) << c.name;
        EXPECT_EQ(MimeAppsWithDefault(c.after, "text/x-log"), c.after) << c.name << " (again)";
    }
}

}  // namespace
