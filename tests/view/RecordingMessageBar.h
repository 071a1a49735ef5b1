#pragma once
// A message bar that records what the view shows on it, from any thread.

#include "MessageBar.h"

#include <mutex>
#include <string>
#include <vector>

class CRecordingMessageBar : public IMessageBar {
public:
    void Show(const TMessage& message) override
    {
        std::lock_guard l(m);
        texts.push_back(message.text);
        image = message.image;
        closeBox = message.closeBox;
        button = message.button != TMessage::EButton::eNone;
        shown = true;
    }
    void Hide() override { std::lock_guard l(m); shown = false; }

    std::mutex m;
    std::vector<std::wstring> texts;
    unsigned image = 0;
    bool closeBox = false, button = true, shown = false;

    // Whether the bar has said text, among all it said or after the first `from` messages.
    bool Said(const std::wstring& text, std::size_t from = 0)
    {
        std::lock_guard l(m);
        for (std::size_t i = from; i < texts.size(); ++i)
            if (texts[i] == text)
                return true;
        return false;
    }
    std::size_t Count()
    {
        std::lock_guard l(m);
        return texts.size();
    }
};
