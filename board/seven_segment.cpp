#include "board/seven_segment.h"

#include <algorithm>
#include <bit>

namespace ktx::board {

char segmentCharacter(uint8_t segments) {
    struct Shape {
        uint8_t segments;
        char character;
    };
    // gfedcba
    static constexpr Shape kShapes[] = {
        {0x3F, '0'}, {0x06, '1'}, {0x5B, '2'}, {0x4F, '3'}, {0x66, '4'}, {0x6D, '5'},
        {0x7D, '6'}, {0x07, '7'}, {0x27, '7'}, {0x7F, '8'}, {0x6F, '9'}, {0x67, '9'},
        {0x77, 'A'}, {0x7C, 'b'}, {0x39, 'C'}, {0x58, 'c'}, {0x5E, 'd'}, {0x79, 'E'},
        {0x71, 'F'}, {0x3D, 'G'}, {0x76, 'H'}, {0x74, 'h'}, {0x1E, 'J'}, {0x38, 'L'},
        {0x54, 'n'}, {0x5C, 'o'}, {0x73, 'P'}, {0x50, 'r'}, {0x78, 't'}, {0x3E, 'U'},
        {0x1C, 'u'}, {0x6E, 'y'}, {0x40, '-'}, {0x08, '_'}, {0x48, '='}, {0x00, ' '},
    };
    const uint8_t pattern = segments & 0x7F;
    for (const Shape& s : kShapes)
        if (s.segments == pattern) return s.character;
    return '?';
}

SevenSegmentDisplay::SevenSegmentDisplay(const DisplaySpec& spec, uint64_t startCycle)
    : spec_(spec), accounted_(startCycle), windowStart_(startCycle) {
    const size_t digits = std::max<size_t>(1, spec_.digits.size());
    lit_.assign(digits, 0);
    onCycles_.assign(digits, {});
    seen_.assign(digits, 0);
    brightness_.assign(digits, {});
}

void SevenSegmentDisplay::account(uint64_t cycle) {
    if (cycle <= accounted_) return;
    const uint32_t elapsed = uint32_t(cycle - accounted_);
    for (size_t d = 0; d < lit_.size(); ++d) {
        for (uint8_t bits = lit_[d]; bits != 0; bits &= uint8_t(bits - 1))
            onCycles_[d][size_t(std::countr_zero(bits))] += elapsed;
    }
    accounted_ = cycle;
}

void SevenSegmentDisplay::pinsChanged(const PortBytes& pins, uint64_t cycle) {
    account(cycle);
    uint8_t segments = 0;
    for (size_t s = 0; s < spec_.segments.size(); ++s)
        if (pinLevel(pins, spec_.segments[s]) == spec_.segmentsHigh) segments |= uint8_t(1u << s);
    if (spec_.digits.empty()) {
        lit_[0] = segments;
        return;
    }
    for (size_t d = 0; d < spec_.digits.size(); ++d)
        lit_[d] = pinLevel(pins, spec_.digits[d]) == spec_.digitsHigh ? segments : 0;
}

void SevenSegmentDisplay::closeWindow(uint64_t cycle) {
    account(cycle);
    const uint64_t length = cycle - windowStart_;
    uint64_t brightest = 0;
    for (const auto& digit : onCycles_)
        for (uint32_t on : digit) brightest = std::max<uint64_t>(brightest, on);
    for (size_t d = 0; d < lit_.size(); ++d) {
        uint8_t seen = 0;
        for (size_t s = 0; s < 8; ++s) {
            const uint64_t on = onCycles_[d][s];
            if (length > 0 && on * kSeenShare >= length && on * 2 >= brightest)
                seen |= uint8_t(1u << s);
            brightness_[d][s] = length > 0 ? uint8_t(std::min<uint64_t>(255, on * 255 / length))
                                           : uint8_t((lit_[d] >> s & 1) * 255);
        }
        seen_[d] = seen;
        onCycles_[d] = {};
    }
    windowStart_ = cycle;
}

std::string SevenSegmentDisplay::seenText() const {
    std::string text;
    for (uint8_t seen : seen_) {
        text += segmentCharacter(seen);
        if (seen & 0x80) text += '.';
    }
    return text;
}

}  // namespace ktx::board
