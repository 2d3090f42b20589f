#include "WindowPlace.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace widgets {

QRect besideWithin(const QRect& main, const QSize& size, const QRect& room) {
    constexpr int kGap = 8;
    // kGap pixels clear of the main window's frame on either side.
    QRect place(QPoint(main.right() + 1 + kGap, main.top()), size);
    if (room.contains(place)) return place;
    place.moveRight(main.left() - 1 - kGap);
    if (room.contains(place)) return place;
    // Neither side has room: the window stays whole on the screen, as near as it fits.
    place.moveLeft(std::clamp(main.right() + 1 + kGap, room.left(), std::max(room.left(), room.right() - size.width() + 1)));
    place.moveTop(std::clamp(main.top(), room.top(), std::max(room.top(), room.bottom() - size.height() + 1)));
    return place;
}

void placeBeside(QWidget* window, const QWidget* main) {
    if (!window || !main) return;
    const QScreen* screen = main->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(main->frameGeometry().topLeft(), QSize(1 << 15, 1 << 15));
    window->move(besideWithin(main->frameGeometry(), window->frameGeometry().size(), room).topLeft());
}

}  // namespace widgets
