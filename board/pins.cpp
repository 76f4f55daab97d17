#include "board/pins.h"

#include <cstdio>

namespace ktx::board {

std::string pinName(Pin pin) {
    return "P" + std::to_string(pin.port) + "." + std::to_string(pin.bit);
}

std::string formatMillis(uint64_t cycle) {
    const uint64_t micros = cycle * 1'000'000 / kCyclesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(micros / 1000),
                  static_cast<unsigned long long>(micros % 1000));
    return text;
}

}  // namespace ktx::board
