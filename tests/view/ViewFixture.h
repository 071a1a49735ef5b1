#pragma once
// A view on a fake window of 800 x 520 pixels: 40 rows of 13 pixels, characters 6 pixels wide
// (font height -11 in the harness metrics), with real files in a temporary folder and the real
// readers. The test thread is the GUI thread; WaitUntil pumps the calls posted by workers.

#include "TestFiles.h"
#include "UlkaView.h"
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
        return window.WaitUntil([this] { return !view->IsReadingBackward() && !view->IsReadingForward(); });
    }

    bool WaitForText(int index, const std::wstring& text)
    {
        return window.WaitUntil([&] {
            const auto& lines = view->Lines();
            const int i = index < 0 ? lines.GetCount() + index : index;
            return i >= 0 && i < lines.GetCount() && lines[i]->text == text;
        });
    }

    std::vector<std::wstring> Texts()
    {
        CFrameworkLockGuard lock;
        std::vector<std::wstring> texts;
        for (int i = 0; i < view->Lines().GetCount(); ++i)
            texts.push_back(view->Lines()[i]->text);
        return texts;
    }

    // Plays the forward reader: the view takes the line as if it had been read.
    void Deliver(const std::wstring& text, File::TPosition start, File::TPosition end)
    {
        CFrameworkLockGuard lock;
        static_cast<File::ReadForward::IReadForward&>(*view).OnLine(text, start, end);
    }

    TestSupport::TempDir dir;
    TestSupport::CFakeViewWindow window{TSize{800, kRow * kRows}};
    TestSupport::CMapSettings settings;
    std::unique_ptr<CUlkaView> view;
};

inline std::wstring L_(int n) { return L"line " + std::to_wstring(n); }
