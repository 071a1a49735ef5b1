// The "New Version" notice and the "LiveUpdate progress" window, driven by a version query the
// test answers.

#include "CDlgNewVersion.h"
#include "CLiveUpdate.h"
#include "CProfile.h"
#include "CUpdateSettings.h"
#include "FrameworkLock.h"
#include "QtWaitFor.h"
#include "TestFiles.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace Ulka::Shell;
using namespace Qel::Ng::VersionServer;

namespace {

// Answers from a thread of its own, as the platform does.
class CAnsweringServer : public IVersionServer {
public:
    // Query keeps the window's callback and always hands out id 1; nothing reaches the window
    // until the test calls Answer.
    bool Query(IQuery* callback, TQueryId& id) override
    {
        callback_ = callback;
        id = 1;
        return true;
    }
    // Forgetting the callback here makes any later Answer a no-op, as a cancelled query gets no
    // result.
    void Cancel(TQueryId) override { callback_ = nullptr; }

    void Answer(std::function<void(IQuery&)> answer)
    {
        // The answer runs on a new thread under the framework lock and is joined, so the window
        // gets its result from outside the GUI thread. The callback has been called, or skipped
        // when never asked or cancelled, by the time Answer returns.
        std::thread([this, answer] {
            CFrameworkLockGuard lock;
            if (callback_)
                answer(*callback_);
        }).join();
    }
    // True from a Query until a Cancel; Open waits on it before a test answers.
    bool Asked() const { return callback_ != nullptr; }

private:
    IQuery* callback_ = nullptr;
};

TEST(UpdateSettings, NothingIsBuiltInAndTheServersComeFromTheSettings)
{
    // All seven keys are removed first, so the first read sees only the built-in defaults.
    CProfile profile;
    const QString section = QStringLiteral("LiveUpdate");
    for (const char* name : {"VersionServer", "VersionServerPort", "UpdateServer", "UpdateServerPort", "User",
                             "Password", "PublicKey"})
        profile.Remove(section, QString::fromLatin1(name));
    // Every field as one line: server, port, update server, port, user, password, key.
    const auto fields = [&] {
        const TUpdateSettings read = TUpdateSettings::Read(profile);
        const Ulka::Update::TUpdateServer& u = read.updateServer;
        return read.versionServer + "|" + std::to_string(read.versionServerPort) + "|" + u.host + "|"
               + std::to_string(u.port) + "|" + u.user + "|" + u.password + "|" + u.publicKeyHex;
    };
    // With nothing set, only the two ports have values: 1084 for the version server and 21 for the
    // update server. Every text field is empty.
    EXPECT_EQ(fields(), "|1084||21|||");
    // The blanks around the version server are dropped in the expected line, while the password's
    // are kept.
    profile.SetValue(section, QStringLiteral("VersionServer"), QStringLiteral(" versions.example "));
    // 99999 is out of range, so the read falls back to 1084 rather than keeping it.
    profile.SetInt(section, QStringLiteral("VersionServerPort"), 99999);  // no port: the default
    profile.SetValue(section, QStringLiteral("UpdateServer"), QStringLiteral("ftp.example"));
    profile.SetInt(section, QStringLiteral("UpdateServerPort"), 2121);
    profile.SetValue(section, QStringLiteral("User"), QStringLiteral("updater"));
    profile.SetValue(section, QStringLiteral("Password"), QStringLiteral(" pass word "));
    profile.SetValue(section, QStringLiteral("PublicKey"), QStringLiteral("00ff"));
    // The port out of range gives the default; a password keeps its blanks.
    EXPECT_EQ(fields(), "versions.example|1084|ftp.example|2121|updater| pass word |00ff");
}

TEST(NewVersionNotice, SaysANewerVersionExistsAndWhereToGetIt)
{
    CDlgNewVersion notice(nullptr);
    EXPECT_EQ(notice.windowTitle(), "New Version");
    // The notice is not modal, so it does not block the window it is shown over.
    EXPECT_FALSE(notice.isModal());
    QStringList texts;
    for (QLabel* label : notice.findChildren<QLabel*>())
        texts << label->text();
    // The two texts are expected in the order findChildren finds the labels.
    EXPECT_EQ(texts, (QStringList{CDlgNewVersion::kNewerText, CDlgNewVersion::kHowText}));
}

class LiveUpdateWindowTest : public ::testing::Test {
protected:
    // Open writes known text to the program file so that a test can see it was not replaced. It
    // then waits until the window has queried the server and checks that the window cannot be
    // closed while the query runs.
    std::unique_ptr<CLiveUpdate> Open(Ulka::Update::TUpdateServer updateServer = {})
    {
        TestSupport::WriteFile(program_, "old program");
        auto window = std::make_unique<CLiveUpdate>(server_, updateServer, program_,
                                                    std::vector<std::wstring>{L"ulka", L"-doliveupdate"},
                                                    CLiveUpdate::TOptions{}, nullptr);
        window->show();
        EXPECT_TRUE(TestSupport::WaitFor([&] { return server_.Asked(); }));
        EXPECT_FALSE(window->Closable());
        return window;
    }

    TestSupport::TempDir dir_;
    // dir_ is declared first, so it already exists when program_ is built from it.
    const std::filesystem::path program_ = dir_ / "ulka";
    CAnsweringServer server_;
};

TEST_F(LiveUpdateWindowTest, UpToDateTheWindowSaysSoAndCanBeClosed)
{
    // Responses 4 and 5 are both expected to count as up to date. Each round opens a new window,
    // whose Query replaces the server's kept callback.
    for (const std::uint32_t response : {4u, 5u}) {
        auto window = Open();
        server_.Answer([response](IQuery& query) { query.OnQueryResult(response); });
        ASSERT_TRUE(TestSupport::WaitFor([&] { return window->Closable(); })) << response;
        EXPECT_EQ(window->ErrorText(), CLiveUpdate::kUpToDate);
        EXPECT_EQ(window->StatusText(CLiveUpdate::eConnect), "Ok");
        EXPECT_EQ(window->StatusText(CLiveUpdate::eRename), "Ok");
        // After an up-to-date answer, the window stays on the copy step, though rename already
        // shows Ok.
        EXPECT_EQ(window->Step(), CLiveUpdate::eCopy);
        // control1005 is the Close button; clicking it ends the dialog as rejected.
        window->findChild<QPushButton*>("control1005")->click();
        EXPECT_EQ(window->result(), QDialog::Rejected);
    }
}

TEST_F(LiveUpdateWindowTest, AFailedQueryIsShownWithTheCloseButton)
{
    auto window = Open();
    server_.Answer([](IQuery& query) { query.OnQueryFailed(L"Connection was closed before a response was received"); });
    ASSERT_TRUE(TestSupport::WaitFor([&] { return window->Closable(); }));
    EXPECT_EQ(window->ErrorText(), CLiveUpdate::kQueryFailed);
    // A failed query leaves the connect status blank, unlike the Ok shown after an answer.
    EXPECT_EQ(window->StatusText(CLiveUpdate::eConnect), "");
}

TEST_F(LiveUpdateWindowTest, ANewerVersionWithoutAnUpdateServerFailsTheConnectStep)
{
    auto window = Open();
    // Response 3 is answered while Open gave an empty update server, so the connect step must fail
    // before any download.
    server_.Answer([](IQuery& query) { query.OnQueryResult(3); });
    ASSERT_TRUE(TestSupport::WaitFor([&] { return window->Closable(); }));
    EXPECT_EQ(window->StatusText(CLiveUpdate::eConnect), "Failed");
    EXPECT_EQ(window->ErrorText(), "No update server is configured");
    EXPECT_EQ(window->StatusText(CLiveUpdate::eDownload), "");
    // Escape does not end the window; the Close button does, with Cancel.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    window->findChild<QPushButton*>("control1005")->click();
    EXPECT_EQ(window->result(), QDialog::Rejected);
    // The program file still starts with its old text, so a failed connect replaced nothing.
    std::ifstream in(program_);
    std::string contents;
    std::getline(in, contents);
    EXPECT_EQ(contents, "old program");
}

}  // namespace
