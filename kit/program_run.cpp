#include "kit/program_run.h"

namespace ktx::kit {

namespace {
constexpr uint8_t kRet = 0x22;
constexpr uint8_t kReti = 0x32;

bool isInterruptVector(uint16_t pc) {
    return pc == 0x0003 || pc == 0x000B || pc == 0x0013 || pc == 0x001B || pc == 0x0023;
}
}  // namespace

ProgramRun::ProgramRun(Cpu8051& cpu, std::optional<uint16_t> breakpoint)
    : cpu_(cpu), startSp_(cpu.readDirect(sfr::SP)), breakpoint_(breakpoint) {}

ProgramRun::Step ProgramRun::step() {
    const uint16_t oldPc = cpu_.pc();
    const uint8_t oldSp = cpu_.readDirect(sfr::SP);
    const uint8_t opcode = cpu_.memory()[oldPc];

    Step result;
    result.cycles = cpu_.step();
    const uint8_t newSp = cpu_.readDirect(sfr::SP);

    // Entering an interrupt pushes the address of the instruction that did
    // not run; a call would have pushed the address after itself.
    if (newSp == static_cast<uint8_t>(oldSp + 2) && isInterruptVector(cpu_.pc())) {
        const uint16_t pushed =
            static_cast<uint16_t>(cpu_.readIndirect(newSp) << 8 | cpu_.readIndirect(newSp - 1));
        if (pushed == oldPc) {
            result.interrupt = true;
            return result;
        }
    }

    const bool isReturn =
        (opcode == kRet || opcode == kReti) && newSp == static_cast<uint8_t>(oldSp - 2);
    if (isReturn && static_cast<int>(oldSp) - 2 < static_cast<int>(startSp_)) {
        // Back to the monitor: stop on the RET itself.
        cpu_.setPc(oldPc);
        cpu_.writeDirect(sfr::SP, oldSp);
        result.stop = RunStop::Returned;
        return result;
    }
    if (breakpoint_ && cpu_.pc() == *breakpoint_) result.stop = RunStop::Breakpoint;
    return result;
}

}  // namespace ktx::kit
