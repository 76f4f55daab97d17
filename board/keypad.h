// A 4x4 key matrix. A pressed key joins its row line and its column line;
// keys pressed together join more lines (and show the matrix's ghost keys,
// as a real one does). A line joined to a line at 0 goes to 0: the usual lab
// program drives one row low at a time and reads the columns with the port's
// pull-ups, and the reverse scan (columns driven, rows read) works the same.
#pragma once

#include <array>
#include <cstdint>

#include "board/board_layout.h"
#include "board/pins.h"

namespace ktx::board {

class Keypad {
public:
    // A keypad wired as `layout` says, no key pressed.
    explicit Keypad(const KeypadLayout& layout);

    // The wiring.
    const KeypadLayout& layout() const { return layout_; }
    // Index of the key labelled `label` (row * 4 + column; letters in either
    // case), -1 when no key has that label.
    int keyIndex(char label) const;
    // Presses (true) or releases key `index` (0-15).
    void setPressed(int index, bool pressed);
    // True while key `index` is held.
    bool pressed(int index) const { return (pressed_ >> index) & 1; }
    // True while any key is held.
    bool anyPressed() const { return pressed_ != 0; }

    // The pins the keypad pulls to 0, given the levels `free` the pins would
    // have without it: every line joined to a line at 0 in `free`.
    PortBytes pullDowns(const PortBytes& free) const {
        PortBytes low{};
        if (pressed_ == 0) return low;
        // The lines at 0 without the keypad, then every line joined to one.
        const uint8_t zero = zeroLines_[0][free[0]] | zeroLines_[1][free[1]] |
                             zeroLines_[2][free[2]] | zeroLines_[3][free[3]];
        const uint8_t lines = lowLines_[zero];
        for (size_t p = 0; p < 4; ++p) low[p] = linePins_[p][lines];
        return low;
    }

private:
    Pin line(int i) const {
        return i < 4 ? layout_.rows[size_t(i)] : layout_.columns[size_t(i - 4)];
    }

    KeypadLayout layout_;
    uint16_t pressed_ = 0;
    // Per line (rows 0-3, columns 4-7): the lines joined to it, itself included.
    std::array<uint8_t, 8> joined_{};
    // pullDowns() in tables, as a scanning program asks on every write: per
    // port and port byte, the lines whose pin is at 0 in it; per set of
    // lines at 0, the lines joined to one of them; per port and set of
    // lines, their pins on that port.
    std::array<std::array<uint8_t, 256>, 4> zeroLines_{};
    std::array<uint8_t, 256> lowLines_{};
    std::array<std::array<uint8_t, 256>, 4> linePins_{};
};

}  // namespace ktx::board
