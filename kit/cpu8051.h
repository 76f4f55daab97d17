// An exact 8051 core: all 256 opcodes, register banks, SFRs, timers 0 and 1,
// the two-level interrupt system, the four ports with their pins, the
// serial port, machine-cycle timing.
//
// The core knows nothing of the kit or of any window: it reads and writes a
// 64 KB memory that is both program and external data memory (the kit has
// one address space for both), and it advances in machine cycles, never by
// the wall clock. What is attached to the pins (a lab board) drives them
// and listens to them through the calls under "The pins, from outside".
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
// - Ports P0-P3 are quasi-bidirectional: each pin's level is its latch AND
//   the level the outside drives (the outside can only pull a pin low; a
//   latch at 0 holds it low whatever the outside does). With nothing
//   attached every outside level is high and a pin shows its latch. As the
//   MCS-51 user's manual lists them, the read-modify-write instructions
//   read the LATCH when their destination is a port or a port bit: ANL,
//   ORL, XRL (direct forms), JBC, CPL bit, INC, DEC, DJNZ (direct forms),
//   MOV Px.y,C, CLR Px.y and SETB Px.y (the last three read all eight bits,
//   change one and write the byte back). Every other read of a port reads
//   the PINS: MOV A,P1, MOV Rn/@Ri/direct,P1, MOV C,P1.0, ANL/ORL C,bit,
//   JB, JNB, ADD/ADDC/SUBB/ANL/ORL/XRL A,P1, CJNE A,P1, PUSH P1, XCH A,P1
//   (which is not in the manual's list) and the source of MOV direct,direct.
//   A port is read in the instruction's first machine cycle: an outside
//   level given for cycle C is seen by an instruction that starts in C or
//   later. A write reaches the latch and the pins at the end of the writing
//   instruction (S1P1 of the next cycle).
// - Port 3's second functions follow its pins (latch AND outside): the
//   pins are sampled at S5P2 of every machine cycle, and only the last
//   level a cycle holds is seen (a pulse shorter than a cycle is missed). A
//   counter counts a falling edge (high in one sample, low in the next) in
//   the cycle after the one that saw it low, so it counts at most one edge
//   every two cycles. INT0 = P3.2 and INT1 = P3.3: with ITx set a falling
//   edge sets IEx in the cycle that sees the pin low, and entering the
//   routine clears IEx; with ITx clear the pin's level is the request: IEx
//   is set when the pin is seen low, cleared when it is seen high again,
//   and entering the routine leaves it. GATE looks at the pin itself: a
//   timer stops in the cycle its pin goes low. RXD = P3.0 is what the
//   serial receiver samples.
// - Timers 0 and 1, modes 0 to 3, as timers (one count each machine cycle)
//   or counters (one count for each falling edge of T0 = P3.4 or T1 = P3.5).
//   A timer runs while TRx is set and, with GATE set, while its INTx pin is
//   high. In mode 0 the count is TH:TL[4..0]; TL's upper three bits, which
//   the 8051 leaves undefined, keep what was written until a carry out of
//   TL[4..0] clears them. In mode 3, TL0 runs under timer 0's control bits
//   (TR0, GATE, C/T) and sets TF0, TH0 counts machine cycles under TR1 and
//   sets TF1, and timer 1 (not itself in mode 3) runs free without setting
//   TF1; timer 1 in mode 3 holds its count. An instruction reads or writes
//   the timer registers (and TCON, SCON, SBUF) at the end of its first
//   machine cycle: MOV A,TL0 right after SETB TR0 reads 1, and a timer
//   written by a two-cycle MOV has counted once more when the instruction
//   ends.
// - The serial port. SBUF is two registers: a write loads the transmitter,
//   a read gives the receive buffer. Mode 0 shifts eight bits at one bit a
//   machine cycle; mode 2 sends 11-bit frames at fosc/64, or fosc/32 with
//   SMOD (PCON.7); modes 1 (10-bit frames) and 3 (11-bit) take their 16x
//   clock from timer 1's overflows, every overflow with SMOD, every second
//   one without (timer 1 in any mode, as timer or counter). In modes 1-3
//   the transmitter's divide-by-16 counter runs free, so a transmission
//   starts at S1P1 of the cycle after its next rollover, and TI is set at
//   the beginning of the stop bit: the cycle after the 10th rollover after
//   the write to SBUF (mode 1) or the 11th (modes 2 and 3). In mode 0 TI is
//   set at S1P1 of the 10th cycle after the write. The receiver (REN set)
//   samples RXD at the 16x rate; a 1-to-0 transition resets its own
//   divide-by-16 counter, each bit is the majority of the samples at the
//   counter's states 7, 8 and 9, and a start bit not seen as 0 is dropped.
//   The last shift (the stop bit in mode 1, the ninth data bit in modes 2
//   and 3) loads SBUF and RB8 and sets RI if, and only if, RI is 0 and
//   either SM2 is 0 or that bit is 1; otherwise the frame is lost. Mode 1
//   looks for the next start bit at once, modes 2 and 3 one bit time later.
//   A receiver whose rate is not the sender's samples the wrong places and
//   gets garbage or loses the frame, as the 8051 does. In mode 0 a write to
//   SCON that leaves REN = 1 and RI = 0 starts a reception (unless one is
//   under way): RXD is sampled at S5P2 of the 2nd to 9th cycles after the
//   write, and RI is set at S1P1 of the 10th. Choices where the manual is
//   silent: the divide-by-16 counter counts only in modes 1-3 (its clock
//   is the mode's); a change of mode (SM0, SM1) abandons a transmission or
//   reception in progress; a write to SBUF during a transmission abandons
//   the frame in progress and starts the new one as from an idle
//   transmitter. TI and RI set by the hardware in cycle C are latched at
//   S5P2 of C and polled in C+1, as the other request flags.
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
// - Timers, pins and the serial port are brought up to date when their
//   registers are read or written and when an event may interrupt, not
//   every cycle; what a program sees is the same. An idle serial port costs
//   the fetch loop nothing; a port read or write leaves it for a call.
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
// The state access below (readDirect, readBit...) reads a port's LATCH, as
// the register views show it; portPins() gives the pins.
//
// What is not modelled
// - The ports' bus functions: MOVX does not put addresses and data on P0
//   and P2, whose pins keep showing their latches. TXD's shift clock and
//   data (and mode 0's data on RXD) do not show on P3's pins.
// - The kit's link to the PC is the monitor's own (kit/monitor.h), not this
//   serial port: what a program sends through SBUF reaches only whoever
//   listens (setPinListener), and only sendFrame() puts frames on RXD.
// - Idle and power-down (PCON bits 0 and 1) do not stop the core.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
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

// One frame on a serial line, in either direction.
struct SerialFrame {
    uint8_t data = 0;       // the eight data bits, bit 0 first on the line
    bool hasNinth = false;  // a ninth data bit follows them (modes 2 and 3)
    bool ninth = false;     // that ninth bit (TB8 when sent by the 8051)
    bool stop = true;       // level of the stop bit: 0 makes a framing error
    // Machine cycle in which the start bit begins (in mode 0, which has no
    // start bit, the cycle whose shift clock takes bit 0).
    uint64_t startCycle = 0;
    // One bit time in oscillator periods (12 a machine cycle); 9600 baud at
    // the kit's 11.0592 MHz is 1152.
    uint32_t bitClocks = 0;
    uint8_t mode = 1;  // the SCON mode it was sent in (frames sent by the 8051)

    // Frames are equal field by field.
    bool operator==(const SerialFrame&) const = default;
};

// What the outside (a lab board) hears from the 8051. The calls come from
// inside run(): a listener may call setPortInput() and sendFrame() there,
// to answer at once (a keypad's columns after a row is driven low), and
// nothing else of the core.
class PinListener {
public:
    virtual ~PinListener() = default;
    // The program (or writeDirect) wrote `latch` into port `port` (0-3); the
    // pins show it from the start of machine cycle `cycle` on. Called for
    // every write, also one that leaves the latch as it was (an LCD's E
    // strobe written twice).
    virtual void portWritten(int port, uint8_t latch, uint64_t cycle) = 0;
    // The serial port sent `frame`; called once TI is set, at the next
    // write of an SFR or look at the interrupts, and never later than the
    // end of the run().
    virtual void frameSent(const SerialFrame& frame) = 0;
};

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
    // reset values, the serial port idle; internal RAM and external memory
    // are kept, and so is what the outside drives (levels, frames on RXD).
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

    // Direct addressing: 00h-7Fh internal RAM, 80h-FFh SFRs. A port reads
    // as its latch, SBUF as the receive buffer (as the views show them).
    uint8_t readDirect(uint8_t addr) const;
    // Writes as an instruction ending now would: a port's latch is heard by
    // the listener, SBUF starts a transmission, SCON may start a reception.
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

    // ---- The pins, from outside ----
    // Oscillator periods in one machine cycle.
    static constexpr uint32_t kClocksPerCycle = 12;
    // The outside drives port `port` (0-3) with `levels` from machine cycle
    // `atCycle` on (a cycle already passed means now): a 0 pulls its pin
    // low, a 1 leaves the pin to its latch. Levels given for a cycle replace
    // those given before for the same cycle. False for a port outside 0-3.
    bool setPortInput(int port, uint8_t levels, uint64_t atCycle);
    // The levels the outside drives on `port`, the last given (0-3).
    uint8_t portInput(int port) const { return outsideGiven_[size_t(port & 3)]; }
    // What port `port` (0-3) holds in its latch.
    uint8_t portLatch(int port) const { return data_[size_t(0x80 + (port & 3) * 0x10)]; }
    // The levels on port `port`'s pins (0-3) now: latch AND outside (for
    // P3.0 also the frames sent to RXD).
    uint8_t portPins(int port) const;
    // Puts a frame on RXD after the frames already sent: its start bit
    // begins at frame.startCycle, or when the line is free again if that is
    // earlier (a cycle already passed means now). A frame has a start bit,
    // the eight data bits, the ninth if hasNinth, and the stop bit. False,
    // and nothing sent, when bitClocks is 0.
    bool sendFrame(const SerialFrame& frame);
    // Who hears the port writes and the frames sent (nullptr: nobody). The
    // listener must outlive the core or be taken back.
    void setPinListener(PinListener* listener) { listener_ = listener; }

    // The memory the core runs out of.
    Memory& memory() { return mem_; }

private:
    template <bool kBreak, bool kReturn>
    RunResult execute(uint64_t maxCycles, const RunOptions& options);

    // A queued change of the pins or a consequence of one, in order of time.
    struct PinEvent {
        uint64_t at;   // the cycle boundary where it happens
        uint8_t kind;  // see kSample... in cpu8051_pins.cpp
        uint8_t arg;   // the new levels (latch or outside)
        uint8_t port;  // for the outside's levels
    };
    // The 16x clock's ticks in a stretch of time where the serial port's
    // clock runs evenly: tick numbers number..number+count-1, the first at
    // `state` (machine cycles times 6), the next `period` states apart.
    struct TickRun {
        uint64_t number = 0;
        uint64_t state = 0;
        uint64_t period = 1;
        uint64_t count = 0;
    };
    // A frame on its way to RXD, in oscillator periods.
    struct LineFrame {
        uint64_t start;      // first period of the start bit
        uint32_t bitClocks;  // periods a bit
        uint16_t bits;       // level of each bit, the start bit first
        uint8_t count;       // bits in the frame
        uint64_t end() const { return start + uint64_t(count) * bitClocks; }
    };
    enum class Rx : uint8_t {
        Off,      // REN clear
        Hunt,     // looking for a 1-to-0 transition (modes 1-3)
        Receive,  // a frame is being shifted in (modes 1-3)
        Linger,   // the bit time after the ninth bit (modes 2 and 3)
        Shift,    // mode 0: eight bits being shifted in
        Done,     // mode 0: waits for RI to be cleared
    };
    struct SerialPort {
        // The 16x clock counts ticks across changes of its source: the
        // count is tickBase plus the source's own count since pulsesAtBase.
        uint64_t tickBase = 0;
        uint64_t pulsesAtBase = 0;
        // Transmitter.
        bool txBusy = false;
        uint8_t txMode = 0;
        uint8_t txData = 0;
        bool txNinth = false;
        uint64_t txStartTick = 0;  // rollover that starts the start bit (modes 1-3)
        uint64_t txEndTick = 0;    // rollover that starts the stop bit
        uint64_t txStartState = 0;
        uint64_t txEndState = 0;
        uint64_t txTiCycle = ~uint64_t{0};  // the cycle TI is set in, once known
        // Receiver.
        Rx rx = Rx::Off;
        bool rxPrev = true;    // the last sample of RXD while hunting
        uint64_t rxTick = 0;   // the last tick looked at
        uint64_t rxStart = 0;  // tick of the start bit (modes 1-3), write cycle (mode 0)
        int rxSamples = 0;     // samples taken of the frame
        int rxOnes = 0;        // of the current bit's samples, those at 1
        uint16_t rxBits = 0;   // bits shifted in, the first data bit at bit 0
        // Frames the outside sent to RXD, oldest first.
        std::deque<LineFrame> line;
    };

    uint8_t readSfr(uint8_t addr);
    uint8_t readLatch(uint8_t addr);
    void writeSfr(uint8_t addr, uint8_t value);
    void syncTimers();
    void syncPins(uint64_t upTo);
    // Brings P0-P2's outside levels to those given up to cycle `upTo`.
    void syncOutside(uint64_t upTo);
    void countTimers(uint64_t until);
    void countEdge(int timer, uint64_t at);
    void raise(int source, uint64_t at);
    uint8_t readPins(uint8_t addr);
    void writePort(uint8_t addr, uint8_t value);
    void pinsChange(uint8_t pins, uint64_t at);
    void applyPinEvent(const PinEvent& e);
    void queuePinEvent(uint64_t at, uint8_t kind, uint8_t arg, uint8_t port = 3);
    void resetPins();
    bool timerRuns(int timer) const;
    bool timer1Overflows(uint64_t& first, uint64_t& period) const;
    void schedule();
    bool serviceEvents();
    int pendingInterrupt(uint64_t boundary) const;
    void enterInterrupt(int source);

    // Serial port (cpu8051_serial.cpp).
    void resetSerial();
    uint64_t serialPulses() const;
    uint64_t ticksNow() const;
    TickRun ticksUntil(uint64_t until) const;
    uint64_t tickCycleAhead(uint64_t k) const;
    void serialSpan(const TickRun& ticks, uint64_t until);
    void serialTick(uint64_t cycle);
    void runTransmitter(const TickRun& ticks, uint64_t until);
    void runReceiver(const TickRun& ticks, uint64_t until);
    void lastShift(bool bit, uint64_t cycle);
    void setSerialFlag(uint8_t flag, uint64_t cycle);
    void writeScon(uint8_t value);
    void writeSbuf(uint8_t value);
    void writePcon(uint8_t value);
    bool lineLevel(uint64_t clock) const;
    uint64_t lineChange(uint64_t clock) const;
    bool rxdAt(uint64_t state) const;
    uint64_t rxdChange(uint64_t state) const;
    void updateSerialBusy();
    uint64_t serialWake() const;
    // Calls the listener for the frames sent, if any.
    void deliverFrames() {
        if (!framesSent_.empty()) callFrameListener();
    }
    void callFrameListener();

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
    // Port 3 as its pins show it now (latch AND outside), its latch as the
    // pins see it (a write reaches them at the end of the instruction), the
    // latch once the queued writes are in, and the pins as last sampled.
    uint8_t pins3_ = 0xFF;
    uint8_t latchSeen3_ = 0xFF;
    uint8_t latchQueued3_ = 0xFF;
    uint8_t sampled3_ = 0xFF;
    // What the outside drives on P0-P3 now, and the levels last given.
    std::array<uint8_t, 4> outside_{0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 4> outsideGiven_{0xFF, 0xFF, 0xFF, 0xFF};
    // Pin changes and what the pins' sampling does later, in order of time.
    std::deque<PinEvent> pinEvents_;
    // Levels the outside gives P0-P2 for later cycles, in order of time.
    // Nothing but a read of those pins looks at them, so they wait here,
    // off the instruction loop's path (a keypad answers every scan write).
    // A vector, emptied whenever all are applied: a deque would allocate
    // and free a block every few dozen events.
    std::vector<PinEvent> outsideLater_;
    size_t outsideHead_ = 0;  // the first not yet applied
    PinListener* listener_ = nullptr;
    // Timer 1's overflows since construction: the serial port's clock.
    uint64_t t1Overflows_ = 0;
    SerialPort serial_;
    // Frames sent whose listener has not been called yet: a read of an SFR
    // may find them, and the fetch loop takes no new events from a read.
    std::vector<SerialFrame> framesSent_;
    // A transmission or reception is in progress, or RXD may bring one:
    // only then do the timers' updates bring the serial port along.
    bool serialBusy_ = false;
};

}  // namespace ktx::kit
