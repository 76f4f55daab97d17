// The lab board wired to the 8051's pins: the core's port writes and the
// frames it sends go to the board, and what the board drives (buttons,
// switches, pulse sources, the keypad's columns, the LCD's bus, the
// terminal's bytes) goes to the core's pins at the cycle it changes.
//
// Whoever runs the core runs it in slices no longer than slice() allows and
// calls sync() after each one (advance() does both for a ProgramRun): the
// board changes what it drives only at the cycles nextInputChange() names,
// and those changes reach the core at exactly those cycles. A slice ends
// up to three cycles before such a change (run() may overshoot by the last
// instruction), the board is brought to the change and the new levels are
// given to the core for that cycle, which it keeps until it gets there. Port
// writes in those last cycles reach the board as written at its now(): the
// only place where the board's time can lead the core's, by three cycles at
// most. Answers within a write (a key under a row driven low, the LCD's
// busy flag) go back to the core in the same call, at the write's cycle.
//
// A frame the chip sends reaches the board when the core reports it (once
// TI is set), and the terminal takes it from then; typed bytes go to RXD
// at the cycle their start bit begins.
//
// The user's side (the panel's mouse and keys, a script) acts on the board
// directly (Board::setInput and the others at now()); the next sync()
// passes the change on.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "board/board.h"
#include "kit/cpu8051.h"
#include "kit/program_run.h"

namespace ktx::kit {

class BoardWiring final : public PinListener {
public:
    // Wires `board` to `cpu`: the core's listener from now on, and what the
    // board drives on the pins from the core's present cycle. Both must
    // outlive the wiring; the board's time is the core's cycle count.
    BoardWiring(Cpu8051& cpu, board::Board& board);
    // Takes the listener back and releases every pin.
    ~BoardWiring() override;
    BoardWiring(const BoardWiring&) = delete;
    BoardWiring& operator=(const BoardWiring&) = delete;

    // The board.
    board::Board& board() { return board_; }
    const board::Board& board() const { return board_; }

    // Machine cycles the core may be asked to run from now (at most
    // `wanted`, at least 1) before the board must be brought up to date.
    uint64_t slice(uint64_t wanted) const;
    // Brings the board to the core's cycle and gives the core what the
    // board drives: levels at the cycle they change, typed bytes on RXD.
    void sync();
    // Runs `run` for at least `cycles` machine cycles, or until it is over,
    // in slices with sync() between them; the result adds the slices up.
    RunResult advance(ProgramRun& run, uint64_t cycles);

    // PinListener
    void portWritten(int port, uint8_t latch, uint64_t cycle) override;
    void frameSent(const SerialFrame& frame) override;

private:
    // Gives the core each port level the board changed, from `cycle` on,
    // and the typed bytes whose start has come.
    void applyInputs(uint64_t cycle) {
        // The four bytes compared as one word: this runs on every port write.
        uint32_t now, applied;
        std::memcpy(&now, board_.portInputs().data(), sizeof now);
        std::memcpy(&applied, applied_.data(), sizeof applied);
        if (now != applied) applyLevels(cycle);
        if (board_.now() >= nextTyped_) applyTyped();
    }
    void applyLevels(uint64_t cycle);
    void applyTyped();
    // The start of the next typed byte the terminal holds, as sync() last
    // saw it (the user types between syncs: sync() looks again).
    void lookForTyped();

    Cpu8051& cpu_;
    board::Board& board_;
    std::array<uint8_t, 4> applied_{0xFF, 0xFF, 0xFF, 0xFF};
    uint64_t nextTyped_ = 0;
};

}  // namespace ktx::kit
