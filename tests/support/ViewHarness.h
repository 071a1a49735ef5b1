#pragma once
// Plays the window for the view logic in tests and benchmarks: a fake IViewWindow that records
// what the view asks and queues calls posted from workers until the test pumps them on its own
// (GUI) thread, a map of settings, and an IDrawing that records what is drawn where.
// Text metrics are fixed-pitch and deterministic: a character is CharWidth(h) wide and a row
// RowHeight(h) high for the font height h. Construct on the thread that plays the GUI thread.

#include "Drawing.h"
#include "FrameworkLock.h"
#include "ViewSettings.h"
#include "ViewWindow.h"
#include "WaitFor.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace TestSupport {

inline int HarnessCharWidth(int fontHeight) { return std::max(1, -fontHeight * 6 / 11); }
inline int HarnessRowHeight(int fontHeight) { return std::max(1, -fontHeight + 2); }

inline TSize HarnessMeasure(int fontHeight, const std::wstring& text)
{
    return TSize{int(text.size()) * HarnessCharWidth(fontHeight), HarnessRowHeight(fontHeight)};
}

class CFakeViewWindow : public IViewWindow {
public:
    explicit CFakeViewWindow(TSize clientSize = {800, 13 * 40})
        : client_(clientSize), guiThread_(std::this_thread::get_id())
    {
        CWorkerThreadPool::Instance().Activate();
    }

    // ---- IViewWindow
    TSize GetClientSize() override { Touch(); return client_; }
    void InvalidateAll() override { Touch(); ++invalidateAllCount; }
    void InvalidateRect(const TRect& rect) override { Touch(); invalidatedRects.push_back(rect); }
    void ScrollContents(int dx, int dy) override { Touch(); scrolls.emplace_back(dx, dy); }
    void SetScrollRange(EScrollBar bar, int min, int max, int page) override
    {
        Touch();
        TScrollInfo& info = Bar(bar);
        info.min = min;
        info.max = max;
        info.page = page;
        info.pos = Clamp(info, info.pos);
    }
    void SetScrollPos(EScrollBar bar, int pos) override
    {
        Touch();
        TScrollInfo& info = Bar(bar);
        info.pos = Clamp(info, pos);
        ++scrollPosSets;
    }
    TScrollInfo GetScrollInfo(EScrollBar bar) override { Touch(); return Bar(bar); }
    void SetFocus() override { Touch(); ++focusCount; }
    void SetTitle(const std::wstring& text) override { Touch(); title = text; }
    void StartTimer(int id, int periodMs) override { Touch(); timers[id] = periodMs; }
    void StopTimer(int id) override { Touch(); timers.erase(id); }
    void PostToGuiThread(std::function<void()> call) override
    {
        if (std::this_thread::get_id() == guiThread_) {
            call();
            return;
        }
        {
            std::lock_guard lock(queueMutex_);
            queue_.push_back(std::move(call));
        }
        queueCv_.notify_all();
    }
    void AddRecentFile(const std::wstring& path) override { Touch(); recentFiles.push_back(path); }
    TSize MeasureText(const TFont& font, const std::wstring& text) override
    {
        Touch();
        return HarnessMeasure(font.height, text);
    }
    int WheelScrollLines() override { Touch(); return wheelScrollLines; }

    // ---- test side
    void SetClientSize(TSize size) { client_ = size; }

    // Runs the queued calls (on the calling thread, which must be the GUI thread); returns how
    // many ran.
    int Pump()
    {
        int ran = 0;
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(queueMutex_);
                if (queue_.empty())
                    return ran;
                call = std::move(queue_.front());
                queue_.pop_front();
            }
            call();
            ++ran;
        }
    }

    // Pumps the queue and looks at the condition under the framework lock until it holds (see
    // WaitFor.h); between looks it naps until a worker posts a call.
    bool WaitUntil(const std::function<bool()>& condition,
                   std::source_location where = std::source_location::current())
    {
        const auto pumpedAndHolds = [&] {
            Pump();
            CFrameworkLockGuard lock;
            return condition();
        };
        const auto napUntilPosted = [&] {
            std::unique_lock lock(queueMutex_);
            queueCv_.wait_for(lock, std::chrono::milliseconds(2), [this] { return !queue_.empty(); });
        };
        return WaitFor(pumpedAndHolds, napUntilPosted, where);
    }

    // The same with a limit of the caller's own, for the benchmarks, which time what they wait for
    // and must go on past a case that never completes. False when the limit passed.
    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
    {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        for (;;) {
            Pump();
            {
                CFrameworkLockGuard lock;
                if (condition())
                    return true;
            }
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::unique_lock lock(queueMutex_);
            queueCv_.wait_for(lock, std::chrono::milliseconds(2), [this] { return !queue_.empty(); });
        }
    }

    void ClearRecords()
    {
        invalidateAllCount = 0;
        invalidatedRects.clear();
        scrolls.clear();
        scrollPosSets = 0;
    }

    int invalidateAllCount = 0;
    std::vector<TRect> invalidatedRects;
    std::vector<std::pair<int, int>> scrolls;
    int scrollPosSets = 0;
    int focusCount = 0;
    std::wstring title;
    std::map<int, int> timers;  // id -> period of the running timers
    std::vector<std::wstring> recentFiles;
    int wheelScrollLines = 1;  // the desktop's lines per wheel notch
    TScrollInfo horizontal;
    TScrollInfo vertical;
    // Window operations asked for on a thread other than the GUI thread: each one breaks the rule
    // that workers never touch the window.
    std::atomic<int> offGuiThreadCalls{0};

private:
    void Touch()
    {
        if (std::this_thread::get_id() != guiThread_)
            ++offGuiThreadCalls;
    }
    TScrollInfo& Bar(EScrollBar bar) { return bar == EScrollBar::eHorizontal ? horizontal : vertical; }
    static int Clamp(const TScrollInfo& info, int pos)
    {
        const int top = std::max(info.min, info.page > 0 ? info.max - info.page + 1 : info.max);
        return std::clamp(pos, info.min, top);
    }

    TSize client_;
    std::thread::id guiThread_;
    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::deque<std::function<void()>> queue_;
};

class CMapSettings : public IViewSettings {
public:
    int GetInt(const std::wstring& section, const std::wstring& name, int defaultValue) override
    {
        auto it = values.find({section, name});
        return it == values.end() ? defaultValue : it->second;
    }
    void SetInt(const std::wstring& section, const std::wstring& name, int value) override
    {
        values[{section, name}] = value;
    }
    std::wstring GetString(const std::wstring& section, const std::wstring& name) override
    {
        auto it = strings.find({section, name});
        return it == strings.end() ? std::wstring() : it->second;
    }
    void SetString(const std::wstring& section, const std::wstring& name, const std::wstring& value) override
    {
        if (value.empty())
            strings.erase({section, name});
        else
            strings[{section, name}] = value;
    }

    std::map<std::pair<std::wstring, std::wstring>, int> values;
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> strings;
};

// Records every drawing call in order. Measuring is counted, not recorded.
class CRecordingDrawing : public IDrawing {
public:
    enum class EOp { eFill, eRoundRect, eText, eClip, eClearClip };
    struct TOp {
        EOp op;
        TRect rect;
        TColor color = 0;  // fill colour, or the text colour for text
        std::wstring text;
    };

    static constexpr TColor kScrollBar = 0x00C8C8C8;
    static constexpr TColor kWindow = 0x00FFFFFF;
    static constexpr TColor kWindowText = 0x00000001;
    static constexpr TColor kHighlight = 0x00FF0000;
    static constexpr TColor kHighlightText = 0x00FFFFFE;

    void SelectFont(const TFont& font) override { fontHeight_ = font.height; }
    TColor SystemColor(ESysColor which) override
    {
        switch (which) {
        case ESysColor::eScrollBar: return kScrollBar;
        case ESysColor::eWindow: return kWindow;
        case ESysColor::eWindowText: return kWindowText;
        case ESysColor::eHighlight: return kHighlight;
        case ESysColor::eHighlightText: return kHighlightText;
        }
        return 0;
    }
    void FillRect(const TRect& rect, TColor color) override { ops.push_back({EOp::eFill, rect, color, {}}); }
    void FillRoundRect(const TRect& rect, int, int, TColor brush) override
    {
        ops.push_back({EOp::eRoundRect, rect, brush, {}});
    }
    void SetTextColor(TColor color) override { textColor_ = color; }
    void DrawText(const std::wstring& text, const TRect& rect) override
    {
        ops.push_back({EOp::eText, rect, textColor_, text});
    }
    TSize MeasureText(const std::wstring& text) override
    {
        ++measureCount;
        return HarnessMeasure(fontHeight_, text);
    }
    void SetClip(const TRect& rect) override { ops.push_back({EOp::eClip, rect, 0, {}}); }
    void ClearClip() override { ops.push_back({EOp::eClearClip, {}, 0, {}}); }

    std::vector<TOp> Texts() const
    {
        std::vector<TOp> texts;
        for (const TOp& op : ops)
            if (op.op == EOp::eText)
                texts.push_back(op);
        return texts;
    }

    std::vector<TOp> ops;
    int measureCount = 0;

private:
    int fontHeight_ = -11;
    TColor textColor_ = 0;
};

}  // namespace TestSupport
