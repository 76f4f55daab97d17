#include "board/serial_terminal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/pins.h"

namespace ktx::board {

namespace {

constexpr int kFrameBits = 10;  // start, 8 data, the ninth or stop bit

void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

}  // namespace

SerialTerminal::SerialTerminal(uint32_t baud)
    : baud_(baud), bitCycles_(double(kCyclesPerSecond) / double(baud)) {}

void SerialTerminal::fromChip(uint8_t value, bool ninth, uint64_t startCycle, uint32_t bitCycles) {
    if (bitCycles == 0) return;
    if (!frames_.empty() && startCycle < frames_.back().start) startCycle = frames_.back().start;
    if (!frames_.empty() && startCycle == frames_.back().start) frames_.pop_back();
    // A frame can only start where the line is still to be sampled.
    if (startCycle < cursor_) startCycle = cursor_;
    frames_.push_back(
        {startCycle, bitCycles, uint16_t(uint16_t(value) << 1 | (ninth ? 0x200 : 0))});

    const bool off = std::abs(double(bitCycles) - bitCycles_) > 0.03 * bitCycles_;
    if (!off) {
        notedBit_ = 0;
    } else if (bitCycles != notedBit_) {
        notedBit_ = bitCycles;
        const auto chipBaud = unsigned(std::lround(double(kCyclesPerSecond) / bitCycles));
        char text[160];
        std::snprintf(text, sizeof text,
                      "serial: o kit transmite a %u bit/s e o terminal recebe a %u bit/s", chipBaud,
                      unsigned(baud_));
        notes_.push_back({startCycle, text});
    }
}

bool SerialTerminal::level(uint64_t cycle) const {
    const Frame* frame = nullptr;
    for (const Frame& f : frames_) {
        if (f.start > cycle) break;
        frame = &f;
    }
    if (frame == nullptr) return true;
    const uint64_t k = (cycle - frame->start) / frame->bit;
    return k >= kFrameBits || ((frame->levels >> k) & 1);
}

std::optional<uint64_t> SerialTerminal::nextFallingEdge(uint64_t from) const {
    for (size_t i = 0; i < frames_.size(); ++i) {
        const Frame& f = frames_[i];
        const uint64_t end = i + 1 < frames_.size() ? frames_[i + 1].start : ~uint64_t{0};
        for (int k = 0; k < kFrameBits; ++k) {
            const uint64_t t = f.start + uint64_t(k) * f.bit;
            if (t >= end) break;
            if (t < from) continue;
            const bool before = t == 0 || level(t - 1);  // idle before the start of time
            if (before && !level(t)) return t;
        }
    }
    return std::nullopt;
}

uint64_t SerialTerminal::sampleTime(uint64_t edge, int bit) const {
    return edge + uint64_t(bitCycles_ * (bit + 0.5));
}

void SerialTerminal::advanceTo(uint64_t cycle) {
    while (!frames_.empty()) {
        const auto edge = nextFallingEdge(cursor_);
        if (!edge) {
            // No byte starts in the frames: once the last has ended, the
            // line is idle and they are spent.
            const Frame& last = frames_.back();
            if (last.start + uint64_t(kFrameBits) * last.bit <= cycle) frames_.clear();
            break;
        }
        const uint64_t startSample = sampleTime(*edge, 0);
        if (startSample > cycle) break;
        if (level(startSample)) {  // a false start
            cursor_ = startSample;
            continue;
        }
        const uint64_t stopSample = sampleTime(*edge, 9);
        if (stopSample > cycle) break;
        Received byte;
        byte.cycle = *edge;
        for (int k = 1; k <= 8; ++k)
            if (level(sampleTime(*edge, k))) byte.value |= uint8_t(1u << (k - 1));
        byte.framingError = !level(stopSample);
        received_.push_back(byte);
        show(byte);
        cursor_ = stopSample + 1;
        // Frames wholly behind the cursor are no longer looked at.
        while (frames_.size() > 1 && frames_[1].start < cursor_) frames_.pop_front();
    }
}

void SerialTerminal::show(const Received& byte) {
    const uint8_t b = byte.value;
    if (byte.framingError)
        screen_ += "\xEF\xBF\xBD";
    else if ((b >= 0x20 && b < 0x7F) || b == '\r' || b == '\n' || b == '\t')
        screen_ += char(b);
    else if (b >= 0xA0)
        appendUtf8(screen_, b);
    else
        screen_ += "\xEF\xBF\xBD";
    if (screen_.size() > kScreenLimit) {
        size_t cut = screen_.size() - kScreenLimit;
        while (cut < screen_.size() && (uint8_t(screen_[cut]) & 0xC0) == 0x80) ++cut;
        screen_.erase(0, cut);
        screenTrimmed_ += cut;
    }
}

std::vector<SerialTerminal::Note> SerialTerminal::takeNotes() {
    std::vector<Note> notes;
    notes.swap(notes_);
    return notes;
}

void SerialTerminal::type(std::string_view bytes, uint64_t cycle) {
    const auto bit = uint32_t(std::lround(bitCycles_));
    uint64_t start = std::max(cycle, toChipFree_);
    for (char c : bytes) {
        toChip_.push_back({uint8_t(c), true, start, bit});
        start += uint64_t(kFrameBits) * bit;
    }
    toChipFree_ = start;
}

std::optional<uint64_t> SerialTerminal::nextToChip() const {
    if (toChip_.empty()) return std::nullopt;
    return toChip_.front().startCycle;
}

std::optional<SerialByte> SerialTerminal::takeToChip(uint64_t cycle) {
    if (toChip_.empty() || toChip_.front().startCycle > cycle) return std::nullopt;
    SerialByte byte = toChip_.front();
    toChip_.pop_front();
    return byte;
}

}  // namespace ktx::board
