// What the board showed, as stable text lines for a script to compare (for
// example kit51 with a board, whose output a teacher diffs against the
// expected one). One event per line, in time order:
//
//   t=0.000ms P1=11111111
//   t=0.000ms lcd1="                "
//   t=1.085ms serial="Ola! Aqui fala o KTX-5170.\r\n"
//   t=250.000ms lcd1="KTX-5170        "
//   t=450.000ms display1="1.234"
//   t=612.305ms nota="serial: o kit transmite a 4800 bit/s e o terminal recebe a 9600 bit/s"
//
// - t= is the time since the board started, in milliseconds with three
//   decimals (the machine cycle's time truncated to the microsecond).
// - Keys: lcd1 and lcd2 (the LCD's rows, 16 characters, spaces while the
//   display is off); display1, display2... (the 7-segment displays in the
//   board file's order, one character per digit, leftmost first, "." after
//   a digit whose point is lit, "?" for a pattern that is no character); a
//   row of LEDs by its name in the board file, its latch bits with the last
//   pin leftmost (so "P1=11111110" reads as the byte FEh); serial (one line
//   of the terminal, from its first character up to and with its LF, or up
//   to 256 characters); nota (a note for the student).
// - Texts are quoted; inside them \" and \\ stand for the quote and the
//   backslash, \r, \n, \t and \xNN for control characters (and for the
//   bytes 80h-9Fh a terminal receives), "�" for a byte received with a
//   framing error. Other characters are UTF-8.
// - When two events have the same time they keep the order they were found
//   in.
// Board.h tells when each kind of event is recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"

namespace ktx::board {

// `text` in double quotes, escaped as above.
std::string quoteText(std::string_view text);

// One received byte as the serial text shows it inside the quotes: printable
// ASCII (with \" and \\), \r \n \t, other controls and 80h-9Fh as \xNN,
// A0h-FFh as Latin-1 in UTF-8, "�" for a framing error.
std::string serialText(uint8_t value, bool framingError);

// "t=12.345ms key=value".
std::string renderEvent(const BoardEvent& event);

// The events as lines, sorted by time (a stable sort).
std::vector<std::string> renderEvents(std::vector<BoardEvent> events);

}  // namespace ktx::board
