// An exact 8051 core: all 256 opcodes, register banks, SFRs, timers 0 and 1,
// the two-level interrupt system, machine-cycle timing.
//
// The core knows nothing of the kit or of any window: it reads and writes a
// 64 KB memory that is both program and external data memory (the kit has
// one address space for both), and it advances in machine cycles, never by
// the wall clock.
//
// What is modelled
// - Every opcode with its exact results and flags. Lengths and machine cycles
//   come from the shared instruction table (isa51.h). A5h runs as a one-byte
//   no-operation of one cycle.
// - PSW.0 (P) always shows the parity of ACC; writes to it are ignored.
// - 128 bytes of internal RAM (an 8051, not an 8052): @Ri and the stack at
//   80h-FFh reach no RAM, so such reads give FFh and writes are dropped.
// - One 64 KB space for code and external data: MOVX writes change the
//   program, MOVC and the instruction fetch read the same bytes. MOVX @Ri
//   puts P2 on the high address byte, as the 8051 does.
// - The SFRs of the 8051: P0-P3, SP, DPL, DPH, PCON, TCON, TMOD, TL0, TL1,
//   TH0, TH1, SCON, SBUF, IE, IP, PSW, ACC, B. Other addresses in 80h-FFh
//   read 00h and ignore writes.
// - Ports: with nothing attached, a pin reads what its latch holds, so a
//   read of P0-P3 (as a source or in a read-modify-write) gives the latch.
// - Timers 0 and 1, modes 0 to 3, as timers (one count each machine cycle)
//   or counters (one count for each falling edge of T0 = P3.4 or T1 = P3.5).
//   A timer runs while TRx is set and, with GATE set, while its INTx pin is
//   high. In mode 0 the count is TH:TL[4..0]; TL's upper three bits, which
//   the 8051 leaves undefined, keep what was written until a carry out of
//   TL[4..0] clears them. In mode 3, TL0 runs under timer 0's control bits
//   (TR0, GATE, C/T) and sets TF0, TH0 counts machine cycles under TR1 and
//   sets TF1, and timer 1 (not itself in mode 3) runs free without setting
//   TF1; timer 1 in mode 3 holds its count. An instruction reads or writes
//   the timer registers (and TCON) at the end of its first machine cycle:
//   MOV A,TL0 right after SETB TR0 reads 1, and a timer written by a
//   two-cycle MOV has counted once more when the instruction ends.
// - Port 3 pins: a pin shows its latch (nothing drives it from outside); a
//   write to P3 reaches the pins at the end of the writing instruction
//   (S1P1 of the next cycle). The pins are sampled at S5P2 of every machine
//   cycle. A counter counts a falling edge (high in one sample, low in the
//   next) in the cycle after the one that saw it low. INT0 = P3.2 and
//   INT1 = P3.3: with ITx set a falling edge sets IEx in the cycle that sees
//   the pin low, and entering the routine clears IEx; with ITx clear the
//   pin's level is the request: IEx is set when the pin is seen low, cleared
//   when it is seen high again, and entering the routine leaves it. GATE
//   looks at the pin itself: a timer stops in the cycle its pin goes low.
// - Interrupts: IE0, TF0, IE1, TF1 and RI|TI, enabled by IE, two levels set
//   by IP, polled in that order within a level. The request flags are
//   latched at S5P2 of every machine cycle and polled in the next cycle: a
//   flag set in cycle C (a timer that overflows in C, a pin seen low in C)
//   is first seen by the poll of cycle C+1. An instruction writes a flag at
//   the end of its cycle, after that cycle's S5P2: SETB TI in cycle C is
//   latched in C+1 and polled in C+2. The hardware LCALL follows the instruction whose last cycle
//   is a polling cycle that saw the request, unless
//     - an interrupt of equal or higher level is already in progress, or
//     - that instruction is RETI or writes IE or IP (one more instruction
//       then runs first).
//   So an overflow in the last cycle of an instruction lets the next
//   instruction run before the call: behind a stream of NOPs the first
//   instruction of the routine starts 3 cycles after the cycle that set the
//   flag, behind a MUL 6; one level's response is 3 to 9 cycles. The call
//   is an LCALL of two cycles to 0003h/000Bh/0013h/001Bh/0023h, whose last
//   cycle polls again (a high-level request may follow at once). TF0, TF1
//   and edge-triggered IE0/IE1 are cleared by the call; level-triggered
//   IE0/IE1, RI and TI are not. A high-level request preempts a low-level
//   routine; nothing preempts a routine of the same or a higher level. RETI
//   ends the highest level in service. A flag cleared by software before
//   the poll that would see it is not answered.
// - Timers and pins are brought up to date when their registers are read or
//   written and when an event may interrupt, not every cycle; what a
//   program sees is the same.
// - DIV by zero sets OV, clears CY and leaves A and B as they were.
// - PUSH SP stores the incremented SP; POP SP leaves SP at the popped value.
//
// Running: step() runs one instruction (or enters one interrupt); run(n)
// runs at least n machine cycles, overshooting by at most the cycles of the
// last instruction, which a caller pacing the kit in real time (921,600
// cycles a second) carries over to the next slice. run() can also stop at
// breakpoints or on the RET or RETI that would leave the level where the
// program started (that return is not executed); lastOpcode() tells what
// step() just ran.
//
// What is not modelled
// - Nothing outside the chip: no pin is driven from outside, so P3's pins
//   change only when the program writes P3's latch.
// - The serial port: SCON and SBUF are plain registers; nothing is sent or
//   received, so RI and TI change only by software (when set with ES and EA
//   they request the serial interrupt under the same polling rule).
// - Idle and power-down (PCON bits 0 and 1) do not stop the core.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

namespace ktx::kit {

// SFR direct addresses used by the kit and its views.
namespace sfr {
constexpr uint8_t P0 = 0x80, SP = 0x81, DPL = 0x82, DPH = 0x83, PCON = 0x87, TCON = 0x88,
                  TMOD = 0x89, TL0 = 0x8A, TL1 = 0x8B, TH0 = 0x8C, TH1 = 0x8D, P1 = 0x90,
                  SCON = 0x98, SBUF = 0x99, P2 = 0xA0, IE = 0xA8, P3 = 0xB0, IP = 0xB8, PSW = 0xD0,
                  ACC = 0xE0, B = 0xF0;
}

// Why a run() stopped.
enum class StopReason : uint8_t {
    Cycles,      // the cycle budget was used up
    Breakpoint,  // the program counter reached a breakpoint address
    Returned,    // the next instruction is a RET or RETI that leaves the starting level
};

// The one rule for "the program has returned from the level where it
// started": a RET or RETI executed with SP at `sp` pops to sp - 2, and that
// is below `startSp` (SP when the program was started), counted round the
// 256 stack addresses. The kit's monitor starts a program as a subroutine
// of its own, so such a return goes back to the monitor.
constexpr bool returnLeavesLevel(uint8_t sp, uint8_t startSp) {
    return int8_t(uint8_t(sp - 2 - startSp)) < 0;
}

// Stop conditions for run(); every one is optional.
struct RunOptions {
    RunOptions(const std::bitset<65536>* breakpoints = nullptr, bool stopOnReturn = false,
               std::optional<uint8_t> startSp = std::nullopt)
        : breakpoints(breakpoints), stopOnReturn(stopOnReturn), startSp(startSp) {}

    // Addresses to stop at: the run stops before executing an instruction
    // whose address is set here (the first instruction of the run is exempt,
    // so a run may start on a breakpoint).
    const std::bitset<65536>* breakpoints;
    // Stop on a RET or RETI that would leave the starting level
    // (returnLeavesLevel), without executing it: the program counter stays
    // on it and SP as it was, which is where the program ended.
    bool stopOnReturn;
    // SP when the program was started; unset, SP at the start of this run().
    // A program run in slices keeps the level of its first slice.
    std::optional<uint8_t> startSp;
};

// What a run() did.
struct RunResult {
    uint64_t cycles = 0;        // machine cycles used
    uint64_t instructions = 0;  // instructions executed (interrupt entries not counted)
    StopReason reason = StopReason::Cycles;
};

class Cpu8051 {
public:
    using Memory = std::array<uint8_t, 65536>;

    // The core runs out of `memory` (program and external data alike); the
    // caller owns it and may change it between steps.
    explicit Cpu8051(Memory& memory);

    // Hardware reset: PC 0000h, SP 07h, ports FFh, the other SFRs at their
    // reset values; internal RAM and external memory are kept.
    void reset();

    // Executes one instruction, or enters a pending interrupt (an LCALL to
    // its vector), and advances the timers. Returns the machine cycles used.
    int step();

    // Runs until at least `maxCycles` machine cycles have passed (the last
    // instruction may go past). Returns the cycles used.
    uint64_t run(uint64_t maxCycles);
    // Runs like run(maxCycles) but also stops on the conditions in `options`;
    // with no instruction budget of its own, a caller that counts
    // instructions passes at most the instructions it has left as cycles
    // (no instruction takes less than one cycle).
    RunResult run(uint64_t maxCycles, const RunOptions& options);

    // Opcode of the last instruction executed; 12h (LCALL) after entering an
    // interrupt, which the 8051 does with a generated LCALL.
    uint8_t lastOpcode() const { return lastOpcode_; }

    // ---- State access (no side effects beyond what is named) ----
    // Program counter: the address of the next instruction.
    uint16_t pc() const { return pc_; }
    // Moves the program counter.
    void setPc(uint16_t pc) { pc_ = pc; }

    // Direct addressing: 00h-7Fh internal RAM, 80h-FFh SFRs.
    uint8_t readDirect(uint8_t addr) const;
    void writeDirect(uint8_t addr, uint8_t value);
    // Indirect addressing (@Ri, stack): internal RAM 00h-7Fh; the 8051 has
    // no RAM above 7Fh, so reads there give FFh and writes are dropped.
    uint8_t readIndirect(uint8_t addr) const;
    void writeIndirect(uint8_t addr, uint8_t value);
    // Bit addressing: 00h-7Fh in RAM 20h-2Fh, 80h-FFh in the SFRs at
    // multiples of 8.
    bool readBit(uint8_t bitAddr) const;
    void writeBit(uint8_t bitAddr, bool value);

    // Working register Rn of the bank selected in PSW.
    uint8_t reg(int n) const;
    // Sets working register Rn of the bank selected in PSW.
    void setReg(int n, uint8_t value);

    // Accumulator.
    uint8_t acc() const { return data_[sfr::ACC]; }
    // B register.
    uint8_t b() const { return data_[sfr::B]; }
    // PSW with P showing the parity of ACC.
    uint8_t psw() const { return readDirect(sfr::PSW); }
    // Stack pointer.
    uint8_t sp() const { return data_[sfr::SP]; }
    // Data pointer DPH:DPL.
    uint16_t dptr() const { return uint16_t(data_[sfr::DPH] << 8 | data_[sfr::DPL]); }

    // Interrupt levels in service: bit 0 low priority, bit 1 high priority.
    uint8_t interruptsInService() const { return inService_; }
    // True when the next step() would enter an interrupt rather than run an
    // instruction.
    bool interruptPending() const {
        return cycles_ != inhibitAt_ && pendingInterrupt(cycles_) >= 0;
    }
    // True when a request would be answered now but was latched in the last
    // cycle of the instruction just run, too late for its poll: one more
    // instruction runs before the call.
    bool interruptLatchedLate() const {
        return cycles_ != inhibitAt_ && pendingInterrupt(cycles_) < 0 &&
               pendingInterrupt(cycles_ + 1) >= 0;
    }

    // Machine cycles since construction.
    uint64_t cycles() const { return cycles_; }

    // The memory the core runs out of.
    Memory& memory() { return mem_; }

private:
    template <bool kBreak, bool kReturn>
    RunResult execute(uint64_t maxCycles, const RunOptions& options);

    uint8_t readSfr(uint8_t addr);
    void writeSfr(uint8_t addr, uint8_t value);
    void syncTimers();
    void countTimers(uint64_t until);
    void countEdge(int timer, uint64_t at);
    void raise(int source, uint64_t at);
    void pinsChange(uint8_t pins, uint64_t at);
    void applyPinEvent(uint8_t kind, uint8_t arg, uint64_t at);
    void queuePinEvent(uint64_t at, uint8_t kind, uint8_t arg);
    bool timerRuns(int timer) const;
    void schedule();
    bool serviceEvents();
    int pendingInterrupt(uint64_t boundary) const;
    void enterInterrupt(int source);

    Memory& mem_;
    uint16_t pc_ = 0;
    uint64_t cycles_ = 0;
    // Internal RAM at 00h-7Fh and the SFRs at 80h-FFh, indexed by direct
    // address. PSW.0 is not kept here: it is computed from ACC when read.
    std::array<uint8_t, 256> data_{};
    uint8_t lastOpcode_ = 0;
    uint8_t inService_ = 0;  // bit 0 low level, bit 1 high level
    // No interrupt is entered at the boundary of this cycle count: the one
    // right after RETI or a write to IE or IP.
    uint64_t inhibitAt_ = ~uint64_t{0};
    uint64_t boundary_ = 0;  // where the instruction writing an SFR ends
    // Timers are brought up to date lazily: their registers hold the count at
    // `timerCycle_`.
    uint64_t timerCycle_ = 0;
    // The first instruction boundary at which the slow path must look at
    // timers and interrupts (a timer overflow that may interrupt, a changed
    // interrupt register, RETI).
    uint64_t eventCycle_ = 0;
    // When each request flag (0 IE0, 1 TF0, 2 IE1, 3 TF1, 4 RI|TI) was last
    // set: the end of the cycle that set it. The poll at an instruction
    // boundary sees only flags set before it.
    std::array<uint64_t, 5> flagSetAt_{};
    // Port 3 as its pins show it now, and what the pins' sampling does later
    // (an edge sets IEx one cycle on, a counter counts two cycles on), in
    // order of time.
    uint8_t pins3_ = 0xFF;
    struct PinEvent {
        uint64_t at;
        uint8_t kind;
        uint8_t arg;
    };
    std::vector<PinEvent> pinEvents_;
};

}  // namespace ktx::kit
