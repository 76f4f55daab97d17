// Where a side window goes beside the main window: the virtual kit's front
// panel stands beside the main window, never over it, so that its RESET
// button is in reach while the main window waits for the kit.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace ktx::app {

// Frame positions of the main window and of the side window.
struct SidePlacement {
    QPoint main;  // top-left of the main window's frame
    QPoint side;  // top-left of the side window's frame
};

// Gap between the two windows, in pixels.
constexpr int kSideGap = 8;

// Places a side window of frame size `side` beside the main window whose
// frame is `main`, within the screen's `available` area: on the right when
// the screen has room there, else below. When neither side has room where
// the main window stands but the screen can hold both, the main window
// moves as little as needed (or, with `centrePair`, the two are centred
// together, as at start-up). Only on a screen too small for both does the
// side window overlap: then it keeps the screen's top-right corner.
SidePlacement placeBeside(const QRect& main, const QSize& side, const QRect& available,
                          bool centrePair = false);

}  // namespace ktx::app
