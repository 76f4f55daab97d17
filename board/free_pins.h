// Switches for the pins a board leaves free, so that the kit's panel has
// something the student can drive on every pin that nothing else uses.
#pragma once

#include "board/board_layout.h"

namespace ktx::board {

// `layout` with a switch, named after its pin ("P2.3"), on every pin that
// no peripheral uses or that only LEDs show: not on the pins of buttons,
// switches, pulse sources, the keypad, the LCD or a display, nor on RXD
// and TXD when the board has a terminal, nor where a button or switch of
// the board already has the pin's name. The switches come after the
// board's own, port by port, pin 0 first.
BoardLayout withSwitchesOnFreePins(BoardLayout layout);

}  // namespace ktx::board
