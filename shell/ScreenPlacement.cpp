/*
 * FitInto does the arithmetic, AvailableArea picks the screen, and FitIntoScreen applies both to a
 * real window. KeepOnScreen attaches a keeper that reruns the fit on every Show event. The keeper
 * is created as the window's child, so it goes away with the window.
 */
#include "ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace Ulka::Shell {

namespace {

const QWidget* Owner(const QWidget* window)
{
    // For a dialog, this is the top-level window of its parent, so dialogs follow the screen of
    // the window they belong to.
    return window->parentWidget() ? window->parentWidget()->window() : window;
}

// Fits its window whenever it is shown.
class CScreenKeeper : public QObject {
public:
    explicit CScreenKeeper(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show) {
            FitIntoScreen(window_);
            // The QPointer turns null if the window is destroyed before the timer fires, and the
            // timer's context object drops the call together with the keeper.
            QPointer<QWidget> window = window_;
            QTimer::singleShot(0, this, [window] {
                if (window && window->isVisible())
                    FitIntoScreen(window);
            });
        }
        // Returning false lets the Show event go on to the window.
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

QRect FitInto(const QRect& place, const QRect& area)
{
    const QSize size = place.size().boundedTo(area.size());
    // Because size is bounded by the area, the upper bound is never below the lower one, as
    // std::clamp requires. Example: a 400x300 place at (1800, 100) in a 1920x1080 area keeps its
    // size and moves to (1520, 100).
    const int left = std::clamp(place.left(), area.left(), area.left() + area.width() - size.width());
    const int top = std::clamp(place.top(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(left, top), size);
}

QRect AvailableArea(const QWidget* window)
{
    const QWidget* owner = Owner(window);
    QScreen* screen = QGuiApplication::screenAt(owner->frameGeometry().center());
    if (!screen)
        screen = owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void FitIntoScreen(QWidget* window)
{
    const QRect area = AvailableArea(window);
    if (area.isEmpty())
        return;
    QRect frame = window->frameGeometry();
    const QRect fitted = FitInto(frame, area);
    if (fitted.size() != frame.size()) {
        // Only the client size is changed, and by the frame's excess, since the frame's borders
        // keep their size.
        window->resize(window->size() - (frame.size() - fitted.size()));
        // A window may not get smaller than its minimum: what it became is what is placed.
        frame = window->frameGeometry();
    }
    // The position is computed from the frame as it turned out after the resize, not from the size
    // that was asked for.
    const QPoint corner = FitInto(frame, area).topLeft();
    if (corner != frame.topLeft())
        window->move(corner);
}

void KeepOnScreen(QWidget* window)
{
    new CScreenKeeper(window);
}

}  // namespace Ulka::Shell
