#include "kit/program_run.h"

namespace ktx::kit {

ProgramRun::ProgramRun(Cpu8051& cpu, std::optional<uint16_t> breakpoint)
    : cpu_(cpu), startSp_(cpu.readDirect(sfr::SP)), breakpoint_(breakpoint) {
    if (breakpoint_) {
        breakpoints_ = std::make_unique<std::bitset<65536>>();
        breakpoints_->set(*breakpoint_);
    }
}

RunResult ProgramRun::advance(uint64_t cycles) {
    return cpu_.run(cycles, {breakpoints_.get(), true, startSp_});
}

}  // namespace ktx::kit
