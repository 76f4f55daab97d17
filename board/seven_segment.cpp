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

SevenSegmentDisplay::SevenSegmentDisplay(const DisplayLayout& layout, uint64_t startCycle)
    : layout_(layout), accounted_(startCycle), windowStart_(startCycle) {
    digits_ = std::max(1, int(layout_.digits.size()));
    patternCycles_.assign(size_t(digits_), {});
    shown_.resize(size_t(digits_));
    for (auto& patterns : shown_) patterns.reserve(256);
    seen_.assign(size_t(digits_), 0);
    litCycles_.assign(size_t(digits_), {});
    for (int byte = 0; byte < 256; ++byte) {
        for (size_t s = 0; s < layout_.segments.size(); ++s) {
            const Pin pin = layout_.segments[s];
            if (((byte >> pin.bit) & 1) == layout_.segmentsHigh)
                segmentsOf_[pin.port][size_t(byte)] |= uint8_t(1u << s);
        }
        for (size_t d = 0; d < layout_.digits.size(); ++d) {
            const Pin pin = layout_.digits[d];
            if (((byte >> pin.bit) & 1) == layout_.digitsHigh)
                digitsOf_[pin.port][size_t(byte)] |= uint8_t(1u << d);
        }
    }
    for (Pin pin : layout_.segments) ports_ |= uint8_t(1u << pin.port);
    for (Pin pin : layout_.digits) ports_ |= uint8_t(1u << pin.port);
}

void SevenSegmentDisplay::account(uint64_t cycle) {
    if (cycle <= accounted_) return;
    if (segments_ != 0) {
        const uint32_t elapsed = uint32_t(cycle - accounted_);
        for (uint8_t digits = selected_; digits != 0; digits &= uint8_t(digits - 1)) {
            const size_t d = size_t(std::countr_zero(digits));
            uint32_t& c = patternCycles_[d][segments_];
            if (c == 0) shown_[d].push_back(segments_);
            c += elapsed;
        }
    }
    accounted_ = cycle;
}

void SevenSegmentDisplay::pinsChanged(const PortBytes& pins, uint64_t cycle) {
    uint8_t segments = 0, selected = layout_.digits.empty() ? 1 : 0;
    for (uint8_t ports = ports_; ports != 0; ports &= uint8_t(ports - 1)) {
        const int port = std::countr_zero(ports);
        segments |= segmentsOf_[size_t(port)][pins[size_t(port)]];
        selected |= digitsOf_[size_t(port)][pins[size_t(port)]];
    }
    if (segments == segments_ && selected == selected_) return;
    account(cycle);
    segments_ = segments;
    selected_ = selected;
}

void SevenSegmentDisplay::closeWindow(uint64_t cycle) {
    account(cycle);
    const uint64_t length = cycle - windowStart_;
    std::array<std::array<uint64_t, 8>, 8> on{};
    uint64_t brightest = 0;
    for (size_t d = 0; d < size_t(digits_); ++d) {
        for (uint8_t pattern : shown_[d]) {
            const uint32_t c = patternCycles_[d][pattern];
            for (size_t s = 0; s < 8; ++s)
                if ((pattern >> s) & 1) on[d][s] += c;
            patternCycles_[d][pattern] = 0;
        }
        shown_[d].clear();
        for (uint64_t c : on[d]) brightest = std::max(brightest, c);
    }
    for (size_t d = 0; d < size_t(digits_); ++d) {
        uint8_t seen = 0;
        for (size_t s = 0; s < 8; ++s) {
            const uint64_t c = on[d][s];
            if (length > 0 && c * kSeenShare >= length && c * 2 >= brightest)
                seen |= uint8_t(1u << s);
            litCycles_[d][s] = uint32_t(c);
        }
        seen_[d] = seen;
    }
    lastWindow_ = length;
    windowStart_ = cycle;
}

uint8_t SevenSegmentDisplay::brightness(int digit, int segment) const {
    if (lastWindow_ == 0) return ((litNow(digit) >> segment) & 1) ? 255 : 0;
    const uint64_t c = litCycles_[size_t(digit)][size_t(segment)];
    return uint8_t(std::min<uint64_t>(255, c * 255 / lastWindow_));
}

void SevenSegmentDisplay::skipTo(uint64_t cycle) {
    account(cycle);
    for (size_t d = 0; d < size_t(digits_); ++d) {
        for (uint8_t pattern : shown_[d]) patternCycles_[d][pattern] = 0;
        shown_[d].clear();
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
