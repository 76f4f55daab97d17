// The serial terminal on the chip's serial port: a PC terminal at its own
// rate, 8 data bits, no parity, one stop bit.
//
// From the chip: the bytes the program transmits come in as frames (start
// bit, data bits, ...) at the chip's bit time. The terminal does what a
// UART does with the line: it waits for a falling edge, then samples the
// line at its own bit time, in the middle of each of its bits: the start bit
// (high there: a false start, the frame is ignored), 8 data bits, the stop
// bit. A stop bit sampled low is a framing error, and the byte shows as "�"
// (U+FFFD). At the chip's rate the text comes out as sent; at a rate more
// than a few percent off the samples drift into the wrong bits and the
// terminal shows wrong characters and "�", as a real terminal does (mid-bit
// sampling tolerates about 5% over a 10-bit frame; every mistake of TH1 or
// SMOD that students make on the 8051 is far more than that). Besides, the
// first frame at a rate more than 3% off the terminal's (and the first after
// each change of rate) gives a note naming both rates, for the student.
//
// To the chip: typed bytes leave back to back, each a frame of 10 bits at
// the terminal's bit time, the first at the time it is typed.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ktx::board {

// One byte on the line to the chip, as a frame.
struct SerialByte {
    uint8_t value = 0;        // the 8 data bits
    bool ninth = true;        // the bit after them (the stop bit: 1), for a chip in mode 2 or 3
    uint64_t startCycle = 0;  // the falling edge of the start bit
    uint32_t bitCycles = 0;   // machine cycles per bit
};

class SerialTerminal {
public:
    // A byte the terminal has taken from the line.
    struct Received {
        uint64_t cycle = 0;         // the falling edge that started it
        uint8_t value = 0;          // the data bits as sampled
        bool framingError = false;  // the stop bit was sampled low
    };
    // A note about the line for the student.
    struct Note {
        uint64_t cycle = 0;  // the start of the frame it is about
        std::string text;    // in Portuguese
    };
    // Bytes of received text kept for the screen (the oldest go first).
    static constexpr size_t kScreenLimit = 64 * 1024;

    // A terminal at `baud` bits per second.
    explicit SerialTerminal(uint32_t baud);

    // The terminal's rate.
    uint32_t baud() const { return baud_; }
    // Machine cycles per bit at that rate (not always whole).
    double bitCycles() const { return bitCycles_; }

    // ---- From the chip ----
    // A frame starts at `startCycle`: a start bit, `value`'s 8 bits (bit 0
    // first), then `ninth` (the 9th data bit of modes 2 and 3; in mode 1
    // pass true: the line is high after the data), then high until the next
    // frame, at `bitCycles` machine cycles per bit. Frames come in the order
    // of their starts; a frame starting before the last one is taken to
    // start with it. A bitCycles of 0 is ignored.
    void fromChip(uint8_t value, bool ninth, uint64_t startCycle, uint32_t bitCycles);
    // Samples the line up to `cycle`: every byte whose stop bit was sampled
    // by then is received.
    void advanceTo(uint64_t cycle);
    // True while frames wait to be sampled.
    bool sampling() const { return !frames_.empty(); }
    // Bytes received since the last clearReceived().
    const std::vector<Received>& received() const { return received_; }
    // Forgets the bytes of received().
    void clearReceived() { received_.clear(); }
    // Notes since the last takeNotes().
    std::vector<Note> takeNotes();
    // The received text as the terminal's screen shows it (UTF-8): the bytes
    // 20h-7Eh and CR, LF, tab as they are, A0h-FFh as Latin-1, "�" for a
    // framing error or any other byte. At most kScreenLimit bytes.
    const std::string& screen() const { return screen_; }
    // Bytes dropped so far from the front of screen() to keep it within
    // kScreenLimit: a viewer that showed an older screen() finds where the
    // new one goes on.
    uint64_t screenTrimmed() const { return screenTrimmed_; }

    // ---- To the chip ----
    // Queues `bytes` as typed at `cycle`.
    void type(std::string_view bytes, uint64_t cycle);
    // When the next typed frame starts, if any is queued.
    std::optional<uint64_t> nextToChip() const;
    // The next typed frame if it has started by `cycle`.
    std::optional<SerialByte> takeToChip(uint64_t cycle);

private:
    struct Frame {
        uint64_t start;
        uint32_t bit;
        uint16_t levels;  // bit k = the line in bit time k (0 start ... 9 ninth)
    };
    bool level(uint64_t cycle) const;
    std::optional<uint64_t> nextFallingEdge(uint64_t from) const;
    uint64_t sampleTime(uint64_t edge, int bit) const;
    void show(const Received& byte);

    uint32_t baud_;
    double bitCycles_;
    std::deque<Frame> frames_;
    uint64_t cursor_ = 0;  // no falling edge before this is looked at again
    std::vector<Received> received_;
    std::vector<Note> notes_;
    uint32_t notedBit_ = 0;  // the chip's bit time last noted as off
    std::string screen_;
    uint64_t screenTrimmed_ = 0;
    std::deque<SerialByte> toChip_;
    uint64_t toChipFree_ = 0;  // when the line to the chip is free again
};

}  // namespace ktx::board
