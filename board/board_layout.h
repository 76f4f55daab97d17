// What a lab board carries and on which pins: the result of reading a board
// file (board_file.h), from which a Board (board.h) is built.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/pins.h"

namespace ktx::board {

// A row of LEDs showing the latch of the pins it is wired to.
struct LedsLayout {
    std::string name;       // the pins as the board file names them ("P1", "P2.0-P2.3")
    std::vector<Pin> pins;  // first pin = the rightmost LED
    bool litHigh = true;    // true: a LED is lit while its latch bit is 1
};

// A push button (pressed while held) or a switch (stays where it is put):
// either holds its pin low when closed and leaves it alone when open.
struct InputLayout {
    std::string name;  // "INT0", "P0.3": what the user and scripts call it
    Pin pin;           // the pin it pulls low
};

// A pulse source: a square wave on one pin, for the timers' counter mode.
struct PulseLayout {
    std::string name;      // "T0"
    Pin pin;               // the pin it drives
    double frequency = 0;  // Hz; 0: idle (high) until started
    uint64_t count = 0;    // pulses to give, 0 for a wave without end
};

// A 7-segment display of one or more digits.
struct DisplayLayout {
    std::vector<Pin> segments;  // a, b, c, d, e, f, g and the point when there are 8
    std::vector<Pin> digits;    // digit selects, leftmost digit first; empty: one digit
    bool segmentsHigh = false;  // true: a segment lights with its pin at 1 (common cathode)
    bool digitsHigh = false;    // true: a digit is selected with its pin at 1
};

// A 16x2 character LCD with an HD44780 controller.
struct LcdLayout {
    Pin rs;                 // register select: 0 instruction, 1 data
    std::optional<Pin> rw;  // read/write; absent: tied to ground (write only)
    Pin e;                  // enable: the LCD takes a write on its falling edge
    std::vector<Pin> data;  // D0-D7 (8 pins) or D4-D7 (4 pins), lowest first
};

// A 4x4 key matrix: a pressed key joins its row line and its column line.
struct KeypadLayout {
    std::array<Pin, 4> rows{};                // row lines, top row first
    std::array<Pin, 4> columns{};             // column lines, left column first
    std::string labels = "123A456B789C*0#D";  // key labels row by row, one character each
};

// The serial terminal on the chip's RXD (P3.0) and TXD (P3.1), 8N1.
struct SerialLayout {
    uint32_t baud = 9600;  // the terminal's rate in bits per second
};

// A whole board.
struct BoardLayout {
    std::vector<LedsLayout> leds;         // LED rows
    std::vector<InputLayout> buttons;     // push buttons
    std::vector<InputLayout> switches;    // switches
    std::vector<PulseLayout> pulses;      // pulse sources
    std::vector<DisplayLayout> displays;  // 7-segment displays, in the file's order
    std::optional<LcdLayout> lcd;         // at most one LCD
    std::optional<KeypadLayout> keypad;   // at most one keypad
    std::optional<SerialLayout> serial;   // at most one terminal
};

}  // namespace ktx::board
