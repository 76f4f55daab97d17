#include "app/window_placement.h"

#include <algorithm>

namespace ktx::app {

namespace {

// `pos` moved so that a length `size` from it stays within [low, high).
int clampInto(int pos, int size, int low, int high) {
    return std::max(low, std::min(pos, high - size));
}

}  // namespace

SidePlacement placeBeside(const QRect& main, const QSize& side, const QRect& available,
                          bool centrePair) {
    const int left = available.left();
    const int top = available.top();
    const int right = left + available.width();   // one past the last column
    const int bottom = top + available.height();  // one past the last row
    const int pairWidth = main.width() + kSideGap + side.width();
    const int pairHeight = main.height() + kSideGap + side.height();
    const bool wideEnough = pairWidth <= available.width();
    const bool tallEnough = pairHeight <= available.height();

    QPoint m = main.topLeft();
    if (centrePair && wideEnough) {
        m = QPoint(
            left + (available.width() - pairWidth) / 2,
            clampInto(top + (available.height() - main.height()) / 2, main.height(), top, bottom));
    } else if (centrePair && tallEnough) {
        m = QPoint(
            clampInto(left + (available.width() - main.width()) / 2, main.width(), left, right),
            top + (available.height() - pairHeight) / 2);
    }
    auto onTheRight = [&] {
        return SidePlacement{m, QPoint(m.x() + main.width() + kSideGap,
                                       clampInto(m.y(), side.height(), top, bottom))};
    };
    auto below = [&] {
        return SidePlacement{m, QPoint(clampInto(m.x(), side.width(), left, right),
                                       m.y() + main.height() + kSideGap)};
    };
    // Where the main window stands: right if there is room, else below.
    if (m.x() + pairWidth <= right && m.x() >= left) return onTheRight();
    if (m.y() + pairHeight <= bottom && m.y() >= top) return below();
    // Else the main window moves as little as makes room.
    if (wideEnough) {
        m.setX(clampInto(m.x(), pairWidth, left, right));
        return onTheRight();
    }
    if (tallEnough) {
        m.setY(clampInto(m.y(), pairHeight, top, bottom));
        return below();
    }
    // A screen too small for both.
    return {m, QPoint(right - side.width(), top)};
}

}  // namespace ktx::app
