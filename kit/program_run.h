// One run of the user's program, and the rules that end it.
//
// The kit's monitor starts a program as a subroutine of its own, so a run
// is over when the program is about to return from the level where it
// began (returnLeavesLevel in cpu8051.h): that RET or RETI is not executed,
// so the state shows where the program ended, with the program counter on
// it. A run to a breakpoint also stops when, after at least one
// instruction, the program counter reaches the breakpoint. The kit's
// monitor (free run, run to breakpoint, in real-time slices) and the
// `kit51` runner share this class, and it runs the core at full speed
// through Cpu8051::run.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>

#include "kit/cpu8051.h"

namespace ktx::kit {

class ProgramRun {
public:
    // A run from the CPU's present state; its starting level is the present SP.
    explicit ProgramRun(Cpu8051& cpu, std::optional<uint16_t> breakpoint = std::nullopt);

    // Runs for at least `cycles` machine cycles (the last instruction may go
    // past), or until the run is over; the reason says which. Slices of one
    // run join seamlessly: a slice never ends with the program counter on
    // the breakpoint or on the final return without saying so.
    RunResult advance(uint64_t cycles);

    // Executes one instruction, or enters one interrupt (no instruction
    // counted), unless the run is over.
    RunResult step() { return advance(1); }

    // SP when the run began.
    uint8_t startSp() const { return startSp_; }
    // The breakpoint, if the run has one.
    std::optional<uint16_t> breakpoint() const { return breakpoint_; }

private:
    Cpu8051& cpu_;
    uint8_t startSp_;
    std::optional<uint16_t> breakpoint_;
    std::unique_ptr<std::bitset<65536>> breakpoints_;  // the breakpoint as run() takes it
};

}  // namespace ktx::kit
