// The "Go to Time" dialog offscreen, with the real settings file: a text that is not a time is
// answered under the field with the dialog still open, a time closes it, and the field's list
// remembers the last texts across dialogs by the find box's rule.

#include "CApplicationLook.h"
#include "CGoToTimeDlg.h"
#include "CProfile.h"
#include "CommandIds.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using Ulka::Shell::CGoToTimeDlg;

namespace {

// The contrast of two colours as the accessibility guidelines measure it (1 to 21).
double Contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour that may be translucent, as it shows over the background.
QColor Over(const QColor& colour, const QColor& background)
{
    const double alpha = colour.alphaF();
    return QColor::fromRgbF(float(colour.redF() * alpha + background.redF() * (1 - alpha)),
                            float(colour.greenF() * alpha + background.greenF() * (1 - alpha)),
                            float(colour.blueF() * alpha + background.blueF() * (1 - alpha)));
}

void ClearStoredSettings()
{
    QSettings store(Ulka::Shell::CProfile::FileName(), QSettings::IniFormat);
    store.clear();
}

// Types the text into the field as a user would and presses OK.
void TypeAndOk(CGoToTimeDlg& dialog, const QString& text)
{
    dialog.Field()->lineEdit()->selectAll();
    QTest::keyClick(dialog.Field()->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(dialog.Field()->lineEdit(), text);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
}

}  // namespace

class GoToTimeDlg : public ::testing::Test {
protected:
    void SetUp() override { ClearStoredSettings(); }
};

TEST_F(GoToTimeDlg, NotATimeIsAnsweredUnderTheFieldAndTheDialogStaysOpen)
{
    CGoToTimeDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Go to Time");
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    const struct {
        const char* text;
        const char* why;
    } rows[] = {
        {"", "Type a time, such as 2024-03-01 10:42:00, 10:42 or -10m."},
        {"2024-02-30 10:00", "There is no such day as 2024-02-30."},
        {"half past ten", "\"half past ten\" is not a time; type one such as 2024-03-01 10:42:00, 10:42 or -10m."},
    };
    for (const auto& row : rows) {
        TypeAndOk(dialog, row.text);
        EXPECT_TRUE(dialog.isVisible()) << row.text;
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.Error()->isVisible());
        EXPECT_EQ(dialog.Error()->text(), row.why);
        EXPECT_EQ(dialog.Field()->lineEdit()->selectedText(), row.text) << "retyping replaces it";
    }
    EXPECT_TRUE(dialog.History().isEmpty()) << "no time, no history";

    // Typing again takes the reason away; a time closes the dialog.
    QTest::keyClick(dialog.Field()->lineEdit(), Qt::Key_End);
    QTest::keyClick(dialog.Field()->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(dialog.Error()->isVisible());
    TypeAndOk(dialog, "  10:42  ");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Text(), "10:42");
}

TEST_F(GoToTimeDlg, FieldRemembersItsLastTexts)
{
    for (const char* text : {"2024-03-01 10:42", "-2h", "10:42:05.250", "-2h"}) {
        CGoToTimeDlg dialog;
        dialog.open();
        TypeAndOk(dialog, text);
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << text;
    }
    CGoToTimeDlg dialog;
    EXPECT_EQ(dialog.History(), (QStringList{"-2h", "10:42:05.250", "2024-03-01 10:42"}));
    EXPECT_EQ(dialog.Field()->currentText(), "") << "the field starts empty; the list holds the last texts";
    // The find box's rule: an entry that begins with the new text gives way to it.
    dialog.open();
    TypeAndOk(dialog, "10:42");
    EXPECT_EQ(dialog.History(), (QStringList{"10:42", "-2h", "2024-03-01 10:42"}));
}

TEST_F(GoToTimeDlg, EnterInTheFieldIsOk)
{
    CGoToTimeDlg dialog;
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.Field()->lineEdit(), "10:61");
    QTest::keyClick(dialog.Field()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Error()->text().isEmpty());
    // The text turned down is selected: typing replaces it.
    QTest::keyClicks(dialog.Field()->lineEdit(), "10:59");
    QTest::keyClick(dialog.Field()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Text(), "10:59");
}

// The reason under the field is drawn in the palette's placeholder colour, which stands out from
// the dialog's face in every look; a white text on the light face could not be read.
TEST_F(GoToTimeDlg, TheReasonUnderTheFieldIsReadableInEveryLook)
{
    for (unsigned look = Ulka::Commands::ID_VIEW_APPLOOK_FIRST; look <= Ulka::Commands::ID_VIEW_APPLOOK_LAST; ++look) {
        ASSERT_TRUE(Ulka::Shell::CApplicationLook::Apply(look));
        CGoToTimeDlg dialog;
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        TypeAndOk(dialog, "half past ten");
        ASSERT_TRUE(dialog.Error()->isVisible());
        const QPalette& palette = dialog.Error()->palette();
        const QColor face = palette.color(dialog.Error()->backgroundRole());
        const QColor text = palette.color(dialog.Error()->foregroundRole());
        EXPECT_EQ(text, palette.color(QPalette::PlaceholderText)) << "look " << look;
        EXPECT_GE(Contrast(Over(text, face), face), 3.0) << "look " << look << ": " << text.name(QColor::HexArgb).toStdString()
                                                         << " on " << face.name().toStdString();
    }
    Ulka::Shell::CApplicationLook::Apply(Ulka::Commands::ID_VIEW_APPLOOK_WINDOWS_7);
}
