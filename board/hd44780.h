// The HD44780 controller of a 16x2 character LCD, at the level of its bus:
// what it takes when E falls, what it drives while E is high for a read.
// The wiring to port pins (which pin is RS, E, D4...) is the board's.
//
// What is modelled, as lab programs meet it
// - Power on: the internal reset clears the display, sets 8-bit mode, one
//   line, display off, increment without shift; the controller is busy for
//   the first 15 ms (the datasheet's wait before the first instruction).
// - Instructions: clear (1.52 ms), return home (1.52 ms), entry mode (I/D,
//   S), display on/off (D, C, B), cursor or display shift, function set
//   (DL, N, F), CGRAM address, DDRAM address; data writes to DDRAM or CGRAM
//   (custom characters 0-7, repeated at 8-15), data reads, and the read of
//   the busy flag and address counter. Every instruction but clear and home,
//   and every data write, keeps the busy flag (BF) at 1 for 37 us; reading
//   BF and the address, or data, takes no time (a data read moves the
//   address counter at once, even while busy).
// - A write while BF = 1 is ignored altogether and counted
//   (ignoredWrites()): the datasheet gives no behaviour for it, and a real
//   controller mostly drops it, which is the bug a student meets when a
//   program does not wait. In the 4-bit interface the two nibbles are always
//   gathered; the byte they make is ignored when it is complete while busy.
// - 4-bit interface: after a function set with DL = 0 the controller takes
//   D7-D4 twice per byte, high nibble first, for writes and reads alike.
//   The datasheet's start-up sequence (0x3, 0x3, 0x3, then 0x2, written as
//   single nibbles) works from any state: in 8-bit mode D3-D0 float high
//   (the controller's pull-ups) when only D4-D7 are wired.
// - DDRAM: two lines of 40 (addresses 00h-27h and 40h-67h) with N = 1, one
//   line of 80 (00h-4Fh) with N = 0; the address counter wraps from the end
//   of a line to the start of the next as the datasheet says. An address
//   outside DDRAM (28h-3Fh with two lines, say) reads as a space and drops
//   writes. The 16x2 window shows columns `shift()` to `shift()` + 15 of each
//   line; with N = 0 only the top row shows anything.
// - Display shift, by the shift instruction or by a DDRAM write with S = 1;
//   clear and home bring it back.
//
// Simplified
// - Function set may change N and F at any time (the datasheet allows it
//   only as the first instruction).
// - The address counter moves at once after a data write, not 4 us later
//   (tADD); the 5x10 font (F = 1) is recorded but the window is still two
//   rows of 5x8 characters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "board/pins.h"

namespace ktx::board {

// Where the cursor stands in the visible window.
struct LcdCell {
    int row = 0;     // 0 top, 1 bottom
    int column = 0;  // 0 to 15
};

class Hd44780 {
public:
    // Columns and rows of the visible window.
    static constexpr int kColumns = 16, kRows = 2;
    // 37 us, the time of most instructions, in machine cycles (rounded up).
    static constexpr uint64_t kInstructionCycles = 35;
    // 1.52 ms, the time of clear and return home.
    static constexpr uint64_t kClearCycles = 1401;
    // 15 ms of busy internal reset after power on.
    static constexpr uint64_t kPowerOnCycles = 13824;
    // 409.6 ms: the blinking cursor's half period.
    static constexpr uint64_t kBlinkCycles = 377'487;

    // A controller switched on at `powerOnCycle`.
    explicit Hd44780(uint64_t powerOnCycle = 0);

    // ---- The bus ----
    // E falls with RW = 0: the controller takes `bus` (the levels of D7-D0,
    // bit 7 = D7; in the 4-bit interface only D7-D4 count). RS chooses an
    // instruction (false) or data (true).
    void write(bool rs, uint8_t bus, uint64_t cycle);
    // What the controller drives on D7-D0 while E is high with RW = 1: BF and
    // the address counter (RS = 0) or the RAM byte at the address (RS = 1);
    // in the 4-bit interface the nibble due now on D7-D4, D3-D0 released (1).
    uint8_t output(bool rs, uint64_t cycle) const;
    // E falls with RW = 1: the read is over (a data read moves the address
    // counter; in the 4-bit interface the next read gives the other nibble).
    void readEnd(bool rs);

    // ---- State ----
    // True while BF = 1.
    bool busy(uint64_t cycle) const { return cycle < busyUntil_; }
    // True during the internal reset after power on.
    bool startingUp(uint64_t cycle) const { return cycle < readyAt_; }
    // The cycle at which BF goes (went) back to 0.
    uint64_t busyUntil() const { return busyUntil_; }
    // Writes dropped because they came while BF = 1.
    uint64_t ignoredWrites() const { return ignored_; }
    // Goes up with every instruction and data write carried out: what shows
    // can only have changed when it has.
    uint64_t revision() const { return revision_; }
    // The address counter (7 bits for DDRAM, 6 for CGRAM).
    uint8_t address() const { return address_; }
    // True when the address counter points into CGRAM.
    bool addressInCgram() const { return inCgram_; }
    // DL: the 8-bit interface.
    bool eightBit() const { return eightBit_; }
    // True between the two nibbles of a 4-bit transfer.
    bool betweenNibbles() const { return lowNext_; }
    // N: two display lines.
    bool twoLines() const { return twoLines_; }
    // F: the 5x10 font.
    bool bigFont() const { return bigFont_; }
    // D: the display is on.
    bool displayOn() const { return displayOn_; }
    // C: the cursor (underline) is on.
    bool cursorOn() const { return cursorOn_; }
    // B: the character at the cursor blinks.
    bool blinkOn() const { return blinkOn_; }
    // I/D: the address counter increments after a data access.
    bool increments() const { return increment_; }
    // S: a DDRAM write shifts the display.
    bool shiftsOnWrite() const { return shiftOnWrite_; }
    // Left shifts of the display, 0 to 39 (0 to 79 with one line).
    int shift() const;
    // The DDRAM byte at DDRAM address `address` (a space outside DDRAM).
    uint8_t ddram(uint8_t address) const;
    // CGRAM byte `index` (0-63): row index % 8 of custom character index / 8.
    uint8_t cgram(int index) const { return cgram_[size_t(index & 63)]; }

    // ---- What shows ----
    // The character code in the visible window at `row`, `column` (0x20 on
    // the bottom row with one line). The display's on/off is not applied.
    uint8_t visibleCode(int row, int column) const;
    // The visible row as text, one character per cell (lcdCharacter), all
    // spaces while the display is off.
    std::string visibleText(int row) const;
    // The cell of the cursor when it points into DDRAM inside the visible
    // window (whether the cursor is drawn is cursorOn()/blinkOn()).
    std::optional<LcdCell> cursorCell() const;
    // True in the half of the blink period in which the blinking cursor
    // cell shows all its dots.
    static bool blinkPhase(uint64_t cycle) { return (cycle / kBlinkCycles) % 2 == 0; }

private:
    void execute(bool rs, uint8_t value, uint64_t cycle);
    void instruction(uint8_t value, uint64_t cycle);
    void dataWrite(uint8_t value);
    void step(bool forward);
    int ddramIndex(uint8_t address) const;
    int lineLength() const { return twoLines_ ? 40 : 80; }

    std::array<uint8_t, 80> ddram_{};
    std::array<uint8_t, 64> cgram_{};
    uint8_t address_ = 0;
    bool inCgram_ = false;
    int shift_ = 0;  // kept modulo 80; shown modulo the line length
    bool eightBit_ = true, twoLines_ = false, bigFont_ = false;
    bool displayOn_ = false, cursorOn_ = false, blinkOn_ = false;
    bool increment_ = true, shiftOnWrite_ = false;
    bool lowNext_ = false;  // 4-bit interface: the next nibble is the low one
    uint8_t highNibble_ = 0;
    uint64_t busyUntil_ = 0;
    uint64_t readyAt_ = 0;  // the end of the power-on reset
    uint64_t ignored_ = 0;
    uint64_t revision_ = 0;
};

// The character that the A00 character ROM (Japanese standard font) shows
// for `code`, as UTF-8: ASCII at 20h-7Dh except "¥" at 5Ch, "→" at 7Eh and
// "←" at 7Fh; the half-width katakana at A1h-DFh (DFh shown "°", as
// students use it), some Greek and mathematical signs at E0h-FFh; the custom
// characters 00h-0Fh as "⓪" to "⑦" (08h-0Fh repeat 00h-07h); "▒" for codes
// this table does not know.
std::string lcdCharacter(uint8_t code);

}  // namespace ktx::board
