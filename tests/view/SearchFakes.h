#pragma once
// The find box and the message bar played for the view's search and highlight tests. The box is
// asked on the test's (GUI) thread only; the bar is told from the engine's worker too, so it
// keeps its record under a mutex. The box keeps the most recent text at the top, without the
// real box's prefix rule (the shell's tests cover that).

#include "MessageBar.h"
#include "ViewFindBox.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace SearchTesting {

class CFakeFindBox : public IFindBox {
public:
    std::wstring GetText() override { return text; }
    bool HasFocus() override { return focus; }
    void AddToFindHistory(const std::wstring& added, bool regex) override
    {
        if (added.empty())
            return;
        const auto at = std::find(history.begin(), history.end(), added);
        if (at != history.end()) {
            regexMarks.erase(regexMarks.begin() + (at - history.begin()));
            history.erase(at);
        }
        history.insert(history.begin(), added);
        regexMarks.insert(regexMarks.begin(), regex);
        text = added;
    }

    std::wstring text;
    bool focus = false;
    std::vector<std::wstring> history;
    std::vector<bool> regexMarks;  // each history entry's mark, in the same order
};

class CFakeMessageBar : public IMessageBar {
public:
    void Show(const TMessage& message) override
    {
        std::lock_guard lock(mutex_);
        text = message.text;
        texts.push_back(message.text);
        image = message.image;
        images.push_back(message.image);
        button = message.button == TMessage::EButton::eCancel;
        closeBox = message.closeBox;
        shown = true;
    }
    void Hide() override
    {
        std::lock_guard lock(mutex_);
        text.clear();
        button = false;
        closeBox = true;
        shown = false;
    }

    // How often an outcome's sign (found 313, not found 314) was shown.
    int Count(unsigned id)
    {
        std::lock_guard lock(mutex_);
        return int(std::count(images.begin(), images.end(), id));
    }
    std::wstring Text()
    {
        std::lock_guard lock(mutex_);
        return text;
    }
    std::vector<std::wstring> Texts()
    {
        std::lock_guard lock(mutex_);
        return texts;
    }

    std::wstring text;
    std::vector<std::wstring> texts;
    unsigned image = 0;
    std::vector<unsigned> images;
    bool closeBox = false;
    bool button = false;
    bool shown = false;

private:
    std::mutex mutex_;
};

}  // namespace SearchTesting
