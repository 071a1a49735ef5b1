#pragma once
// Keeps the program's windows inside the available area (the screen less its panels) of the
// screen the main window is on: a place that reaches outside is moved in, keeping its size where
// it fits and shrinking where it does not. A window manager's frame counts as part of the window
// once the window has one. GUI thread only; it never stores a place.

#include <QRect>

class QWidget;

namespace Ulka::Shell {

// The rectangle moved into area, and made as small as area where it is larger.
QRect FitInto(const QRect& place, const QRect& area);

// The available area of the screen that window's owner (its parent's window, else the window
// itself) lies on: the screen under the middle of its frame, else its own screen, else the
// primary one. Empty when there is no screen.
QRect AvailableArea(const QWidget* window);

// Moves and, where it must, shrinks the window, frame included, into AvailableArea(window).
void FitIntoScreen(QWidget* window);

// FitIntoScreen at every showing of the window, and once more when the event loop has run, since
// only then may a window manager have framed it.
void KeepOnScreen(QWidget* window);

}  // namespace Ulka::Shell
