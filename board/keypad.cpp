#include "board/keypad.h"

#include <cctype>

namespace ktx::board {

Keypad::Keypad(const KeypadLayout& layout) : layout_(layout) {
    for (int i = 0; i < 8; ++i) joined_[size_t(i)] = uint8_t(1u << i);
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
}

PortBytes Keypad::pullDowns(const PortBytes& free) const {
    PortBytes low{};
    if (pressed_ == 0) return low;
    uint8_t zero = 0;  // lines at 0 without the keypad
    for (int i = 0; i < 8; ++i)
        if (!pinLevel(free, line(i))) zero |= uint8_t(1u << i);
    for (int i = 0; i < 8; ++i)
        if (joined_[size_t(i)] & zero) addPin(low, line(i));
    return low;
}

}  // namespace ktx::board
