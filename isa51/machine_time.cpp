#include "isa51/machine_time.h"

#include <cstdio>

namespace ktx::isa {

namespace {

// value / 10^decimals with a decimal comma.
std::string withComma(uint64_t value, int decimals) {
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    char text[48];
    if (decimals == 0) {
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    } else {
        std::snprintf(text, sizeof text, "%llu,%0*llu", static_cast<unsigned long long>(value / scale),
                      decimals, static_cast<unsigned long long>(value % scale));
    }
    return text;
}

}  // namespace

std::string formatMachineTime(uint64_t cycles, uint64_t crystalHz) {
    if (crystalHz == 0) return "-";
    // Picoseconds would overflow 64 bits; the product is kept in 128.
    using Wide = unsigned __int128;
    const Wide clocks = Wide(cycles) * kClocksPerCycle;
    // In nanoseconds, rounded: clocks * 1e9 / crystalHz.
    auto rounded = [&](uint64_t unitsPerSecond) {
        return uint64_t((clocks * unitsPerSecond + crystalHz / 2) / crystalHz);
    };
    const uint64_t ns = rounded(1'000'000'000);
    if (ns < 1'000'000) return withComma(ns, 3) + " µs";
    const uint64_t us = rounded(1'000'000);
    if (us < 1'000'000) return withComma(us, 3) + " ms";
    return withComma(us, 6) + " s";
}

std::string formatCrystal(uint64_t crystalHz) {
    std::string text = withComma(crystalHz, 6);
    while (text.back() == '0') text.pop_back();
    if (text.back() == ',') text.pop_back();
    return text + " MHz";
}

std::optional<uint64_t> parseCrystalMHz(const std::string& text) {
    uint64_t whole = 0, fraction = 0;
    int wholeDigits = 0, decimals = 0;
    bool comma = false;
    for (char c : text) {
        if (c == ',' || c == '.') {
            if (comma) return std::nullopt;
            comma = true;
        } else if (c >= '0' && c <= '9') {
            if (comma) {
                if (++decimals > 6) return std::nullopt;
                fraction = fraction * 10 + uint64_t(c - '0');
            } else {
                if (++wholeDigits > 3) return std::nullopt;
                whole = whole * 10 + uint64_t(c - '0');
            }
        } else {
            return std::nullopt;
        }
    }
    if (wholeDigits == 0 && decimals == 0) return std::nullopt;
    for (int i = decimals; i < 6; ++i) fraction *= 10;
    const uint64_t hz = whole * 1'000'000 + fraction;
    if (hz == 0 || hz > 100'000'000) return std::nullopt;
    return hz;
}

}  // namespace ktx::isa
