#pragma once
// The message bar under the toolbar: it shows one message at a time, an image, a text, a
// "Cancel" button (command 220) when the message has one and a close box when it offers one. A
// text wider than the bar is shown cut in the middle, so no message (one quoting a search text
// of any length) widens the window. Every request may come from any thread: off the GUI thread
// it is queued to the bar and the caller returns at once. The bar starts hidden with bitmap 313.

#include "MessageBar.h"

#include <QWidget>

#include <atomic>

#include <string>

class QLabel;
class QPushButton;
class QToolButton;

namespace Ulka::Shell {

class CElidedLabel;

class CCustomCaptionBar : public QWidget, public IMessageBar {
    Q_OBJECT
public:
    explicit CCustomCaptionBar(QWidget* parent = nullptr);

    void Show(const TMessage& message) override;
    void Hide() override;

    // GUI thread only. The whole text, however it is shown.
    QString Text() const;
    unsigned ImageId() const { return imageId_; }
    bool IsCloseBoxShown() const { return closeBoxShown_; }
    bool IsButtonShown() const { return buttonShown_; }

signals:
    // The button was pressed: the frame routes this command like a menu command.
    void CommandTriggered(unsigned id);

private:
    // Requests take effect in the order they were made: one made on the GUI thread while
    // requests from workers still wait in the queue is queued behind them.
    template <typename Change>
    void Apply(Change&& change);
    // GUI thread: the message's parts in place of the ones shown.
    void Present(const TMessage& message);
    void SetImage(unsigned bitmapId);

    std::atomic<int> queuedChanges_{0};
    QLabel* image_;
    CElidedLabel* text_;
    QPushButton* button_;
    QToolButton* closeBox_;
    unsigned imageId_ = 0;
    bool closeBoxShown_ = false;
    bool buttonShown_ = false;
};

}  // namespace Ulka::Shell
