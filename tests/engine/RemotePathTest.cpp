// Remote names as typed, their canonical text, and the quoting of words for the host's shell.
#include "RemotePath.h"
#include "RemoteShellQuote.h"
#include "PathString.h"
#include "TempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using File::TRemotePath;

struct TGoodName {
    const wchar_t* typed;
    TRemotePath remote;
    const wchar_t* canonical;
};

TEST(RemotePath, EverySpellingGivesItsPartsAndOneCanonicalText)
{
    const TGoodName rows[] = {
        {L"user@host:/var/log/syslog", {L"user", L"host", 0, L"/var/log/syslog"}, L"ssh://user@host/var/log/syslog"},
        {L"host:/path", {L"", L"host", 0, L"/path"}, L"ssh://host/path"},
        {L"host:logs/app.log", {L"", L"host", 0, L"logs/app.log"}, L"ssh://host/~/logs/app.log"},
        {L"ssh://host/~/logs/app.log", {L"", L"host", 0, L"logs/app.log"}, L"ssh://host/~/logs/app.log"},
        {L"ssh://user@host:2222/path", {L"user", L"host", 2222, L"/path"}, L"ssh://user@host:2222/path"},
        {L"ssh://host/with%20space%25and%27quote", {L"", L"host", 0, L"/with space%and'quote"},
         L"ssh://host/with%20space%25and'quote"},
        {L"ssh://me@[::1]:22/x", {L"me", L"::1", 22, L"/x"}, L"ssh://me@[::1]:22/x"},
        {L"ssh://[fe80::1]/x", {L"", L"fe80::1", 0, L"/x"}, L"ssh://[fe80::1]/x"},
        {L"me@[::1]:/var/log/a:b.log", {L"me", L"::1", 0, L"/var/log/a:b.log"}, L"ssh://me@[::1]/var/log/a:b.log"},
        {L"host:/a b/c'd.log", {L"", L"host", 0, L"/a b/c'd.log"}, L"ssh://host/a%20b/c'd.log"},
        {L"us@er@host:/p", {L"us@er", L"host", 0, L"/p"}, L"ssh://us@er@host/p"},
        {L"host:/grüße.log", {L"", L"host", 0, L"/grüße.log"}, L"ssh://host/grüße.log"},
    };
    for (const TGoodName& row : rows) {
        ASSERT_TRUE(File::IsRemotePath(row.typed)) << row.typed;
        const File::TRemotePathParse parsed = File::ParseRemotePath(row.typed);
        ASSERT_TRUE(parsed.ok) << row.typed << ": " << std::string(parsed.error.begin(), parsed.error.end());
        EXPECT_EQ(parsed.remote, row.remote) << row.typed;
        const std::wstring canonical = File::RemotePathText(parsed.remote);
        EXPECT_EQ(canonical, row.canonical) << row.typed;
        const File::TRemotePathParse again = File::ParseRemotePath(canonical);
        ASSERT_TRUE(again.ok) << row.typed;
        EXPECT_EQ(again.remote, row.remote) << "the canonical text reads back: " << row.typed;
    }
}

TEST(RemotePath, LocalNamesAreNeverRemote)
{
    for (const wchar_t* local : {L"/var/log/syslog", L"./host:file", L"../a:b", L"file.log", L"logs/a:b", L"",
                                 L"/tmp/x:y", L"dir/host:/x"}) {
        EXPECT_FALSE(File::IsRemotePath(local)) << local;
        EXPECT_FALSE(File::ParseRemotePath(local).ok) << local;
    }
}

TEST(RemotePath, BadNamesAreRefusedWithAReason)
{
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"host:", L"no file"},
        {L"ssh://host", L"no file"},
        {L"ssh://host/", L"no file"},
        {L"ssh://host/~/", L"no file"},
        {L"ssh://host:99999/x", L"65535"},
        {L"ssh://host:0/x", L"65535"},
        {L"ssh://host:ab/x", L"65535"},
        {L"ssh://host:/x", L"65535"},
        {L"ssh://@host/x", L"user name"},
        {L"@host:/x", L"user name"},
        {L"ssh:///x", L"host name is empty"},
        {L"ssh://[::1/x", L"brackets"},
        {L"ssh://::1/x", L"in brackets"},
        {L"ssh://host/bad%2", L"hexadecimal"},
        {L"ssh://host/bad%zz", L"hexadecimal"},
    };
    for (const auto& [typed, reason] : rows) {
        const File::TRemotePathParse parsed = File::ParseRemotePath(typed);
        EXPECT_FALSE(parsed.ok) << typed;
        EXPECT_NE(parsed.error.find(reason), std::wstring::npos)
            << typed << " said: " << std::string(parsed.error.begin(), parsed.error.end());
    }
}

// A password typed into the name would be kept in titles, the recent files and the settings.
TEST(RemotePath, APasswordInTheNameIsRefusedWithoutBeingRepeated)
{
    for (const wchar_t* typed : {L"ssh://me:secret@host/x", L"ssh://me:secret@host:2222/x", L"me:secret@host:/x"}) {
        const File::TRemotePathParse parsed = File::ParseRemotePath(typed);
        EXPECT_FALSE(parsed.ok) << std::wstring(typed).size();
        EXPECT_NE(parsed.error.find(L"password"), std::wstring::npos);
        EXPECT_EQ(parsed.error.find(L"secret"), std::wstring::npos);
    }
}

TEST(RemotePath, HostTextForSentences)
{
    EXPECT_EQ(File::RemoteHostText({L"u", L"h", 0, L"/p"}), L"u@h");
    EXPECT_EQ(File::RemoteHostText({L"", L"::1", 2222, L"/p"}), L"[::1]:2222");
}

TEST(RemoteShellQuote, AQuotedWordReadsBackAsItsBytesInSh)
{
    TestSupport::TempDir dir;
    const std::string out = (dir / "word.txt").string();
    for (const wchar_t* word : {L"plain", L"with space", L"it's", L"''", L"$HOME `id` \\ \" * ? ; & | ~ !x",
                                L"-n", L"", L"grüße"}) {
        const std::optional<std::string> quoted = File::QuoteForRemoteShell(word);
        ASSERT_TRUE(quoted) << Qel::Ng::PathToBytes(word);
        // The shell prints the word back; anything it expanded or split would differ.
        const std::string command = "printf '%s' " + *quoted + " > '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << *quoted;
        EXPECT_EQ(CTempFolder::Read(out), Qel::Ng::PathToBytes(word)) << *quoted;
    }
}

TEST(RemoteShellQuote, WordsNoShellCanReadBackAreRefused)
{
    EXPECT_FALSE(File::QuoteForRemoteShell(L"two\nlines"));
    EXPECT_FALSE(File::QuoteForRemoteShell(L"cr\r"));
    EXPECT_FALSE(File::QuoteForRemoteShell(std::wstring(L"nul\0byte", 8)));
}

}  // namespace
