// The text a selection on one line stands for: the held line's slots when the screen holds the
// whole selection, the file's line read again by the line rule when it does not.

#include "LineText.h"
#include "SelectedText.h"
#include "TestFiles.h"
#include "Utf8Slots.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using File::TPosition;

TEST(SelectedText, AWordOfAHeldUtf8LineIsItsCharacters)
{
    // "Grüße aus München" at 100: the ü and the ß take two bytes each.
    File::CLineArray held;
    const std::wstring line = TestSupport::Utf8Slots(L"Gr\u00FC\u00DFe aus M\u00FCnchen");
    held.AddLine(line, 100, 100 + TPosition(line.size()) + 1);
    const TPosition munich = 100 + 12;
    const std::wstring slots = File::SelectedSlotText(held, L"/nonexistent", munich, munich + 8, File::ETextEncoding::eUtf8);
    EXPECT_EQ(slots.size(), 8u);
    EXPECT_EQ(File::VisibleText(slots), L"M\u00FCnchen");
    EXPECT_EQ(File::VisibleText(File::SelectedSlotText(held, L"/nonexistent", 100, 107, File::ETextEncoding::eUtf8)), L"Gr\u00FC\u00DFe");
    EXPECT_EQ(File::SelectedSlotText(held, L"/nonexistent", munich, munich, File::ETextEncoding::eUtf8), L"");
}

TEST(SelectedText, ASelectionTheScreenDoesNotHoldIsReadFromTheFile)
{
    TestSupport::TempDir dir;
    const auto path = dir / "f.log";
    TestSupport::WriteFile(path, "first\nword   \nlast\n");
    File::CLineArray held;
    held.AddLine(L"word   ", 6, 14);  // held without its trailing blanks
    ASSERT_EQ(held[0]->text, L"word");
    // Into the blanks the held line dropped.
    EXPECT_EQ(File::SelectedSlotText(held, TestSupport::Wide(path), 8, 12, File::ETextEncoding::eUtf8), L"rd  ");
    // A line the screen does not hold.
    EXPECT_EQ(File::SelectedSlotText(held, TestSupport::Wide(path), 15, 18, File::ETextEncoding::eUtf8), L"ast");
    EXPECT_EQ(File::SelectedSlotText(File::CLineArray(), TestSupport::Wide(path), 0, 5, File::ETextEncoding::eUtf8), L"first");
    // A held head cut after "la" ends in a mark, which is no byte of the line.
    File::CLineArray cut;
    cut.AddLine(std::wstring(L"la") + File::kLineGoesOnMark, 14, 19);
    EXPECT_EQ(File::SelectedSlotText(cut, TestSupport::Wide(path), 14, 16, File::ETextEncoding::eUtf8), L"la");
    EXPECT_EQ(File::SelectedSlotText(cut, TestSupport::Wide(path), 14, 17, File::ETextEncoding::eUtf8), L"las");
}

}  // namespace
