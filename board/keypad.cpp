#include "board/keypad.h"

#include <cctype>

namespace ktx::board {

Keypad::Keypad(const KeypadLayout& layout) : layout_(layout) {
    for (int i = 0; i < 8; ++i) joined_[size_t(i)] = uint8_t(1u << i);
    for (size_t port = 0; port < 4; ++port) {
        for (unsigned value = 0; value < 256; ++value) {
            uint8_t zero = 0, pins = 0;
            for (int i = 0; i < 8; ++i) {
                const Pin pin = line(i);
                if (pin.port != port) continue;
                if (!((value >> pin.bit) & 1)) zero |= uint8_t(1u << i);
                if ((value >> i) & 1) pins |= uint8_t(1u << pin.bit);
            }
            zeroLines_[port][value] = zero;
            linePins_[port][value] = pins;
        }
    }
}

int Keypad::keyIndex(char label) const {
    const auto upper = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
    for (size_t i = 0; i < layout_.labels.size() && i < 16; ++i)
        if (upper(layout_.labels[i]) == upper(label)) return int(i);
    return -1;
}

void Keypad::setPressed(int index, bool pressed) {
    if (pressed)
        pressed_ = uint16_t(pressed_ | (1u << index));
    else
        pressed_ = uint16_t(pressed_ & ~(1u << index));
    // Lines joined through pressed keys: grow each group until no pressed
    // key joins it to another line (eight lines, at most a few rounds).
    for (int i = 0; i < 8; ++i) joined_[size_t(i)] = uint8_t(1u << i);
    bool grew = true;
    while (grew) {
        grew = false;
        for (int key = 0; key < 16; ++key) {
            if (!((pressed_ >> key) & 1)) continue;
            const int row = key / 4, column = 4 + key % 4;
            const uint8_t both = joined_[size_t(row)] | joined_[size_t(column)];
            for (int i = 0; i < 8; ++i) {
                if ((both >> i) & 1 && joined_[size_t(i)] != both) {
                    joined_[size_t(i)] = both;
                    grew = true;
                }
            }
        }
    }
    for (unsigned zero = 0; zero < 256; ++zero) {
        uint8_t low = 0;
        for (int i = 0; i < 8; ++i)
            if (joined_[size_t(i)] & zero) low |= uint8_t(1u << i);
        lowLines_[zero] = low;
    }
}

}  // namespace ktx::board
