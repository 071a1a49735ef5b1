// The dialogs of opening a remote file, offscreen, with the real settings file: "Open Remote"
// makes the canonical remote path from its fields (and says under them what is missing), lists
// the recent hosts most recent first and fills user and port from the one chosen; the host key
// question shows the host and the fingerprint with No as its default; the password field shows
// no text and hands its text over once, leaving nothing in the field.

#include "CDlgOpenRemote.h"
#include "CProfile.h"
#include "CRemoteQuestions.h"
#include "RecentHosts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using Ulka::Shell::CDlgOpenRemote;
using Ulka::Shell::CDlgSecret;
using Ulka::Shell::CProfile;
using Ulka::Shell::CRemoteQuestions;

class OpenRemoteDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings store(CProfile::FileName(), QSettings::IniFormat);
        store.clear();
    }
    static void Type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    CProfile profile;
};

TEST_F(OpenRemoteDlg, TheFieldsMakeTheRemotePathOrSayWhatIsMissing)
{
    const struct {
        const char* host;
        const char* user;
        const char* port;
        const char* path;
        const wchar_t* opened;  // null: the dialog stays open with the reason
        const char* why;
    } rows[] = {
        {"db1", "root", "2222", "/var/log/syslog", L"ssh://root@db1:2222/var/log/syslog", ""},
        {"db1", "", "", "/var/log/syslog", L"ssh://db1/var/log/syslog", ""},
        {" db1 ", "root", "", "/var/log/a b.log", L"ssh://root@db1/var/log/a%20b.log", ""},
        {"", "root", "22", "/var/log/syslog", nullptr, "Name the host the file is on."},
        {"db1", "root", "22", "", nullptr, "Name the file on the host, such as /var/log/syslog."},
    };
    for (const auto& row : rows) {
        CDlgOpenRemote dialog(profile);
        EXPECT_EQ(dialog.windowTitle(), "Open Remote");
        dialog.open();
        dialog.HostField()->setEditText(row.host);
        Type(dialog.UserField(), row.user);
        Type(dialog.PortField(), row.port);
        Type(dialog.PathField(), row.path);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        if (row.opened) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << row.path;
            EXPECT_EQ(dialog.Path(), row.opened);
        } else {
            EXPECT_TRUE(dialog.isVisible()) << row.why;
            EXPECT_EQ(dialog.Error()->text(), row.why);
        }
    }
}

TEST_F(OpenRemoteDlg, TheRecentHostsAreListedMostRecentFirstAndFillUserAndPort)
{
    RecentHosts::Add(profile, L"alice@web1");
    RecentHosts::Add(profile, L"root@db1:2222");
    CDlgOpenRemote dialog(profile);
    ASSERT_EQ(dialog.HostField()->count(), 2);
    EXPECT_EQ(dialog.HostField()->itemText(0), "root@db1:2222");
    EXPECT_EQ(dialog.HostField()->itemText(1), "alice@web1");
    // The last host is offered at once, split into its fields.
    EXPECT_EQ(dialog.HostField()->currentText(), "db1");
    EXPECT_EQ(dialog.UserField()->text(), "root");
    EXPECT_EQ(dialog.PortField()->text(), "2222");

    dialog.HostField()->setCurrentIndex(1);
    emit dialog.HostField()->textActivated(dialog.HostField()->itemText(1));
    EXPECT_EQ(dialog.HostField()->currentText(), "web1");
    EXPECT_EQ(dialog.UserField()->text(), "alice");
    EXPECT_EQ(dialog.PortField()->text(), "");
}

TEST(RemoteQuestions, TheHostKeyQuestionShowsHostAndFingerprintAndDefaultsToNo)
{
    std::unique_ptr<QMessageBox> question(
        CRemoteQuestions::MakeHostKeyQuestion("root@db1:2222", "SHA256:abcdefXYZ", nullptr));
    EXPECT_TRUE(question->text().contains("The authenticity of host root@db1:2222 can't be established"));
    EXPECT_TRUE(question->text().contains("SHA256:abcdefXYZ"));
    EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));
    EXPECT_EQ(question->escapeButton(), question->button(QMessageBox::No));
}

TEST(RemoteQuestions, ThePasswordIsNotShownAndIsHandedOverOnce)
{
    CDlgSecret dialog("root@db1", true, "", nullptr);
    EXPECT_EQ(dialog.Field()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.Prompt()->text().startsWith("That was not accepted.")) << "asked again after a refusal";
    CDlgSecret withSentence("root@db1", true, "root@db1 did not accept the password or passphrase.", nullptr);
    EXPECT_EQ(withSentence.Prompt()->text(), "root@db1 did not accept the password or passphrase.\n\nPassword or passphrase:")
        << "the connection's sentence, not a second one";
    dialog.open();
    QTest::keyClicks(dialog.Field(), "open sesame");
    QTest::keyClick(dialog.Field(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    std::string secret;
    dialog.TakeSecret(secret);
    EXPECT_EQ(secret, "open sesame");
    EXPECT_TRUE(dialog.Field()->text().isEmpty()) << "nothing left in the field";
}
