#include "board/free_pins.h"

#include <algorithm>
#include <string>

namespace ktx::board {

BoardLayout withSwitchesOnFreePins(BoardLayout layout) {
    PortBytes used{};
    const auto use = [&used](Pin pin) { used[pin.port] |= uint8_t(1u << pin.bit); };
    for (const InputLayout& b : layout.buttons) use(b.pin);
    for (const InputLayout& s : layout.switches) use(s.pin);
    for (const PulseLayout& p : layout.pulses) use(p.pin);
    for (const DisplayLayout& d : layout.displays) {
        for (Pin pin : d.segments) use(pin);
        for (Pin pin : d.digits) use(pin);
    }
    if (layout.lcd) {
        use(layout.lcd->rs);
        use(layout.lcd->e);
        if (layout.lcd->rw) use(*layout.lcd->rw);
        for (Pin pin : layout.lcd->data) use(pin);
    }
    if (layout.keypad) {
        for (Pin pin : layout.keypad->rows) use(pin);
        for (Pin pin : layout.keypad->columns) use(pin);
    }
    if (layout.serial) {
        use(Pin{3, 0});
        use(Pin{3, 1});
    }
    for (uint8_t port = 0; port < 4; ++port) {
        for (uint8_t bit = 0; bit < 8; ++bit) {
            if (used[port] & (1u << bit)) continue;
            const std::string name = "P" + std::to_string(port) + "." + std::to_string(bit);
            // A button or switch the board file gave that name elsewhere keeps it.
            const auto named = [&name](const InputLayout& i) { return i.name == name; };
            if (std::any_of(layout.buttons.begin(), layout.buttons.end(), named) ||
                std::any_of(layout.switches.begin(), layout.switches.end(), named))
                continue;
            layout.switches.push_back(InputLayout{name, Pin{port, bit}});
        }
    }
    return layout;
}

}  // namespace ktx::board
