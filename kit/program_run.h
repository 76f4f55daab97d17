// One run of the user's program, and the rule that ends it.
//
// The kit's monitor starts a program as a subroutine of its own, so a run
// is over when the program returns from the level where it began: a RET or
// RETI that leaves SP below its value at the start of the run. That return
// is not completed: the run stops with the program counter on the RET and
// SP as it was before it, so the state shows where the program ended. A
// run to a breakpoint also stops when, after at least one instruction, the
// program counter reaches the breakpoint. The kit's monitor and the `kit51`
// runner share this rule.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/cpu8051.h"

namespace ktx::kit {

// Why a run stopped.
enum class RunStop : uint8_t {
    None,        // still running
    Returned,    // the program returned from its starting level
    Breakpoint,  // the program counter reached the breakpoint
};

class ProgramRun {
public:
    // What one call of step() did.
    struct Step {
        int cycles = 0;  // machine cycles used
        RunStop stop = RunStop::None;
        bool interrupt = false;  // an interrupt was entered, no instruction ran
    };

    // A run from the CPU's present state; its starting level is the present SP.
    explicit ProgramRun(Cpu8051& cpu, std::optional<uint16_t> breakpoint = std::nullopt);

    // Executes one instruction (or enters an interrupt) and says whether the
    // run is over.
    Step step();

    // SP when the run began.
    uint8_t startSp() const { return startSp_; }
    // The breakpoint, if the run has one.
    std::optional<uint16_t> breakpoint() const { return breakpoint_; }

private:
    Cpu8051& cpu_;
    uint8_t startSp_;
    std::optional<uint16_t> breakpoint_;
};

}  // namespace ktx::kit
