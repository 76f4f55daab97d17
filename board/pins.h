// Port pins of the 8051 as the lab board sees them, and the board's clock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ktx::board {

// Machine cycles per second of the kit: an 11.0592 MHz crystal, 12 clocks
// per machine cycle. Every time on the board is counted in these cycles.
inline constexpr uint64_t kCyclesPerSecond = 921'600;

// One port pin: port 0 to 3, bit 0 to 7.
struct Pin {
    uint8_t port = 0;  // 0 to 3
    uint8_t bit = 0;   // 0 to 7
    // Pins compare by port and bit.
    bool operator==(const Pin&) const = default;
};

// One byte per port, P0 first: latches, levels, or masks of pins.
using PortBytes = std::array<uint8_t, 4>;

// The pin's name as the board file writes it: "P1.3".
std::string pinName(Pin pin);

// The level of `pin` in `bytes` (true = 1).
inline bool pinLevel(const PortBytes& bytes, Pin pin) {
    return (bytes[pin.port] >> pin.bit) & 1;
}

// `pin`'s bit set in its port's byte of `bytes`.
inline void addPin(PortBytes& bytes, Pin pin) {
    bytes[pin.port] |= uint8_t(1u << pin.bit);
}

// Milliseconds with three decimals for a cycle count ("12.345"), truncated
// to the microsecond: distinct cycles always give distinct texts.
std::string formatMillis(uint64_t cycle);

}  // namespace ktx::board
