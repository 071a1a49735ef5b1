#pragma once
// A view on a fake window of 800 x 520 pixels: 40 rows of 13 pixels, characters 6 pixels wide
// (font height -11 in the harness metrics), with real files in a temporary folder and the real
// readers. The test thread is the GUI thread; WaitUntil pumps the calls posted by workers.

#include "TestFiles.h"
#include "CommandIds.h"
#include "UlkaView.h"
#include "ViewHighlight.h"
#include "ViewInput.h"
#include "ViewSearch.h"
#include "ViewHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ViewFixture : public ::testing::Test {
protected:
    static constexpr int kRow = 13;
    static constexpr int kChar = 6;
    static constexpr int kRows = 40;

    void SetUp() override { view = std::make_unique<CUlkaView>(window, settings); }
    void TearDown() override
    {
        view.reset();
        EXPECT_EQ(window.offGuiThreadCalls.load(), 0) << "a worker touched the window";
    }

    // "line 1\n" ... "line n\n"
    std::filesystem::path MakeLineFile(const std::string& name, int count, bool finalNewline = true)
    {
        std::string bytes;
        for (int i = 1; i <= count; ++i) {
            bytes += "line " + std::to_string(i);
            if (i < count || finalNewline)
                bytes += "\n";
        }
        const auto path = dir / name;
        TestSupport::WriteFile(path, bytes);
        return path;
    }

    // The readers are done: nothing held, and the monitor has looked at the file once.
    bool WaitSettled()
    {
        return window.WaitUntil([this] { return !view->Document().IsReadingBackward() && !view->Document().IsReadingForward(); });
    }

    bool WaitForText(int index, const std::wstring& text)
    {
        return window.WaitUntil([&] {
            const auto& lines = view->Document().Lines();
            const int i = index < 0 ? lines.GetCount() + index : index;
            return i >= 0 && i < lines.GetCount() && lines[i]->text == text;
        });
    }

    std::vector<std::wstring> Texts()
    {
        CFrameworkLockGuard lock;
        std::vector<std::wstring> texts;
        for (int i = 0; i < view->Document().Lines().GetCount(); ++i)
            texts.push_back(view->Document().Lines()[i]->text);
        return texts;
    }

    // The screen as the user must always see it on a file of at least a screen of lines: every
    // row from the client top to the bottom holds a line, each line starts where the one above
    // it ends, and at most one line lies wholly above the top (LineDown keeps one there for a
    // moment). Home's layout, the file's first line in row 1 with row 0 kept free, also passes;
    // the file's first line is never left cut off in a top row that shows only part of a line.
    ::testing::AssertionResult ScreenIsFullAndContiguous()
    {
        CFrameworkLockGuard lock;
        const auto& lines = view->Document().Lines();
        if (lines.IsEmpty())
            return ::testing::AssertionFailure() << "no line is held";
        const int count = lines.GetCount();
        for (int i = 1; i < count; ++i)
            if (lines[i]->start != lines[i - 1]->end)
                return ::testing::AssertionFailure() << "line " << i << " starts at " << lines[i]->start
                                                     << " but the line above it ends at " << lines[i - 1]->end;
        if (view->Document().RowsToFill() != 0 || view->GetLineRect(count - 1).bottom != window.GetClientSize().cy)
            return ::testing::AssertionFailure() << view->Document().RowsToFill() << " rows below the last line are empty";
        const int top = view->GetLineRect(0).top;
        // Home's layout: the file's first line in the first row below the top one.
        const bool homeLayout = lines.FirstLineStart() == 0 && top > 0 && top <= view->GetLineHeight();
        if (top > 0 && !homeLayout)
            return ::testing::AssertionFailure() << "the rows above line 0 are empty: its top is at " << top
                                                 << ", its start at " << lines.FirstLineStart();
        // Only the last screen of a followed file may leave its first line cut off at the top.
        if (lines.FirstLineStart() == 0 && top < 0 && !view->Document().IsFollowing())
            return ::testing::AssertionFailure() << "the file's first line is cut off at the top";
        if (count > 1 && view->GetLineRect(1).bottom <= 0)
            return ::testing::AssertionFailure() << "more than one line lies above the client top";
        return ::testing::AssertionSuccess();
    }

    // Plays the forward reader: the view takes the line as if it had been read.
    void Deliver(const std::wstring& text, File::TPosition start, File::TPosition end)
    {
        CFrameworkLockGuard lock;
        static_cast<File::ReadForward::IReadForward&>(view->Document()).OnLine(text, start, end);
    }

    TestSupport::TempDir dir;
    TestSupport::CFakeViewWindow window{TSize{800, kRow * kRows}};
    // The byte view, which the view's tests were written for; a test of decoded text chooses
    // its encoding itself.
    TestSupport::CMapSettings settings = BytesViewSettings();
    std::unique_ptr<CUlkaView> view;

    static TestSupport::CMapSettings BytesViewSettings()
    {
        TestSupport::CMapSettings bytes;
        bytes.values[{L"Settings", L"Encoding"}] = 1;
        return bytes;
    }
};

inline std::wstring L_(int n) { return L"line " + std::to_wstring(n); }
