#pragma once
// Where a window of the program opens: beside the main window on the screen that holds it
// (to its right where there is room, else to its left), and wholly on that screen when
// neither side has room, as near to the main window as it fits.
#include <QRect>

class QWidget;

namespace widgets {

// The frame of a window of `size` beside `main` (a frame) within `room` (the screen's
// available area).
QRect besideWithin(const QRect& main, const QSize& size, const QRect& room);

// Moves `window` beside `main` on the screen that holds `main`.
void placeBeside(QWidget* window, const QWidget* main);

}  // namespace widgets
