#pragma once
// The main frame's message bar as the view logic sees it. A caller hands it a whole message
// (image, text, button, close box) and the bar shows that and nothing of the message before;
// callers never drive the bar's parts one by one. Either request may be made on any thread (a
// worker under the framework lock included) and never waits for the GUI thread; requests take
// effect in the order they were made. The shell's CCustomCaptionBar implements it; tests record
// the messages.

#include <string>
#include <utility>

struct TMessage {
    // The message-bar bitmaps: a round sign bearing the letter i, in orange, green and red.
    static constexpr unsigned kInfoImage = 230;
    static constexpr unsigned kGoodImage = 313;
    static constexpr unsigned kBadImage = 314;

    enum class EButton {
        eNone,
        eCancel,  // "Cancel", sending the command that stops the running search
    };

    // Something the user is told and may close: no button.
    static TMessage Told(unsigned image, std::wstring text)
    {
        return TMessage{image, std::move(text), EButton::eNone, true};
    }
    // A task at work: it can be cancelled, and the bar stays until the task ends.
    static TMessage Running(std::wstring text)
    {
        return TMessage{kInfoImage, std::move(text), EButton::eCancel, false};
    }

    unsigned image = kInfoImage;
    std::wstring text;
    EButton button = EButton::eNone;
    bool closeBox = true;
};

class IMessageBar {
public:
    virtual ~IMessageBar() = default;

    // Shows the bar with this message in place of the one it held.
    virtual void Show(const TMessage& message) = 0;
    // The bar goes, and its message with it: no text, no button, the close box offered again.
    virtual void Hide() = 0;
};
