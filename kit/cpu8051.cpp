#include "kit/cpu8051.h"

#include <algorithm>
#include <bit>

#include "isa51/isa51.h"

namespace ktx::kit {

namespace {

constexpr uint64_t kNever = ~uint64_t{0};

// PSW bits.
constexpr uint8_t kCY = 0x80, kAC = 0x40, kOV = 0x04;
// TCON bits.
constexpr uint8_t kTF1 = 0x80, kTR1 = 0x40, kTF0 = 0x20, kTR0 = 0x10, kIE1 = 0x08, kIE0 = 0x02;
// TMOD bits (timer 0 in the low nibble, timer 1 in the high one).
constexpr uint8_t kCT0 = 0x04, kCT1 = 0x40;
// IE bits.
constexpr uint8_t kEA = 0x80, kET0 = 0x02, kET1 = 0x08;

// Lengths and machine cycles of the opcodes, copied once from the shared
// instruction table into one compact array for the fetch loop.
struct Timing {
    uint8_t length;
    uint8_t cycles;
};

std::array<Timing, 256> makeTimingTable() {
    std::array<Timing, 256> t{};
    for (const isa::Instruction& in : isa::instructions()) t[in.opcode] = {in.length, in.cycles};
    return t;
}

// Filled before main() from the instruction table, which is constant-initialized.
const std::array<Timing, 256> kTiming = makeTimingTable();

constexpr bool isImplementedSfr(unsigned a) {
    switch (a) {
        case sfr::P0:
        case sfr::SP:
        case sfr::DPL:
        case sfr::DPH:
        case sfr::PCON:
        case sfr::TCON:
        case sfr::TMOD:
        case sfr::TL0:
        case sfr::TL1:
        case sfr::TH0:
        case sfr::TH1:
        case sfr::P1:
        case sfr::SCON:
        case sfr::SBUF:
        case sfr::P2:
        case sfr::IE:
        case sfr::P3:
        case sfr::IP:
        case sfr::PSW:
        case sfr::ACC:
        case sfr::B:
            return true;
        default:
            return false;
    }
}

// Direct addresses that the fetch loop reads or writes straight in the data
// array; the others go through readSfr()/writeSfr(). Unimplemented SFRs read
// as plain storage: they are never written, so they stay 00h.
struct DirectKinds {
    std::array<bool, 256> plainRead{};
    std::array<bool, 256> plainWrite{};
};

constexpr DirectKinds makeDirectKinds() {
    DirectKinds k{};
    for (unsigned a = 0; a < 256; ++a) {
        const bool timer = a == sfr::TCON || a == sfr::TMOD || a == sfr::TL0 || a == sfr::TL1 ||
                           a == sfr::TH0 || a == sfr::TH1;
        const bool interrupt = a == sfr::IE || a == sfr::IP || a == sfr::SCON;
        const bool local = a == sfr::ACC || a == sfr::PSW;  // held in locals by the loop
        k.plainRead[a] = a < 0x80 || (!local && !timer);
        k.plainWrite[a] = a < 0x80 || (isImplementedSfr(a) && !local && !timer && !interrupt);
    }
    return k;
}

constexpr DirectKinds kDirect = makeDirectKinds();

inline uint8_t parity(uint8_t v) {
    return uint8_t(std::popcount(v) & 1);
}

// ---- ALU ----

// CY, AC and OV from the carries into each bit (a ^ v ^ result, 9 bits): bit 4
// is AC, bit 8 is CY (a borrow for subtraction), bit 7 XOR bit 8 is OV.
constexpr std::array<uint8_t, 512> kCarryFlags = [] {
    std::array<uint8_t, 512> t{};
    for (unsigned c = 0; c < 512; ++c) {
        t[c] = uint8_t(((c & 0x100) ? kCY : 0) | ((c & 0x10) ? kAC : 0) |
                       (((c >> 7) ^ (c >> 8)) & 1 ? kOV : 0));
    }
    return t;
}();

inline uint8_t arithmeticFlags(uint8_t psw, unsigned carries) {
    return uint8_t((psw & ~(kCY | kAC | kOV)) | kCarryFlags[carries]);
}

inline void addTo(uint8_t& a, uint8_t& psw, unsigned v, unsigned carry) {
    const unsigned r = a + v + carry;
    psw = arithmeticFlags(psw, a ^ v ^ r);
    a = uint8_t(r);
}

inline void subbFrom(uint8_t& a, uint8_t& psw, unsigned v) {
    const unsigned r = a - v - ((psw >> 7) & 1);
    psw = arithmeticFlags(psw, (a ^ v ^ r) & 0x1FF);
    a = uint8_t(r);
}

// DA A: adds 06h and/or 60h; CY is set by a carry out and never cleared.
inline void decimalAdjust(uint8_t& a, uint8_t& psw) {
    unsigned v = a;
    if ((v & 0x0F) > 9 || (psw & kAC)) {
        v += 0x06;
        if (v > 0xFF) psw |= kCY;
        v &= 0xFF;
    }
    if ((v & 0xF0) > 0x90 || (psw & kCY)) {
        v += 0x60;
        if (v > 0xFF) psw |= kCY;
    }
    a = uint8_t(v);
}

inline void setCarry(uint8_t& psw, bool c) {
    psw = uint8_t(c ? (psw | kCY) : (psw & ~kCY));
}

// ---- Timers ----

// Advances one timer in mode 0, 1 or 2 by `n` counts; true on overflow.
bool countTimer(int mode, uint8_t& tl, uint8_t& th, uint64_t n) {
    switch (mode) {
        case 0: {  // 13 bits: TH and TL[4..0]; a carry out of TL[4..0] clears TL[7..5]
            const uint64_t low = (tl & 0x1Fu) + n;
            const uint64_t v = (uint64_t(th) << 5) + low;
            tl = uint8_t(low > 0x1F ? (v & 0x1F) : ((tl & 0xE0) | (v & 0x1F)));
            th = uint8_t(v >> 5);
            return v > 0x1FFF;
        }
        case 1: {  // 16 bits
            const uint64_t v = (uint64_t(th) << 8 | tl) + n;
            tl = uint8_t(v);
            th = uint8_t(v >> 8);
            return v > 0xFFFF;
        }
        default: {  // 8 bits, reloaded from TH
            const uint64_t v = uint64_t(tl) + n;
            if (v <= 0xFF) {
                tl = uint8_t(v);
                return false;
            }
            const uint64_t period = 256u - th, past = v - 256;  // counts since the first overflow
            tl = uint8_t(th + (past < period ? past : past % period));
            return true;
        }
    }
}

// Advances an 8-bit half of timer 0 in mode 3; true on overflow.
bool count8(uint8_t& r, uint64_t n) {
    const uint64_t v = r + n;
    r = uint8_t(v);
    return v > 0xFF;
}

// Counts until the next overflow of a timer in mode 0, 1 or 2.
uint64_t countsToOverflow(int mode, uint8_t tl, uint8_t th) {
    switch (mode) {
        case 0:
            return 0x2000u - (unsigned(th) << 5 | (tl & 0x1Fu));
        case 1:
            return 0x10000u - (unsigned(th) << 8 | tl);
        default:
            return 0x100u - tl;
    }
}

constexpr uint16_t kVectors[5] = {0x0003, 0x000B, 0x0013, 0x001B, 0x0023};

}  // namespace

Cpu8051::Cpu8051(Memory& memory) : mem_(memory) {
    reset();
}

void Cpu8051::reset() {
    syncTimers();
    for (unsigned a = 0x80; a < 0x100; ++a) data_[a] = 0;
    data_[sfr::P0] = data_[sfr::P1] = data_[sfr::P2] = data_[sfr::P3] = 0xFF;
    data_[sfr::SP] = 0x07;
    pc_ = 0;
    inService_ = 0;
    inhibitAt_ = kNever;
    lastOpcode_ = 0;
    schedule();
}

// ---- State access ----

uint8_t Cpu8051::readDirect(uint8_t addr) const {
    if (addr == sfr::PSW) return uint8_t((data_[sfr::PSW] & 0xFE) | parity(data_[sfr::ACC]));
    return data_[addr];
}

void Cpu8051::writeDirect(uint8_t addr, uint8_t value) {
    if (kDirect.plainWrite[addr]) {
        data_[addr] = value;
    } else {
        boundary_ = cycles_;
        writeSfr(addr, value);
    }
}

uint8_t Cpu8051::readIndirect(uint8_t addr) const {
    return addr < 0x80 ? data_[addr] : 0xFF;
}

void Cpu8051::writeIndirect(uint8_t addr, uint8_t value) {
    if (addr < 0x80) data_[addr] = value;
}

bool Cpu8051::readBit(uint8_t bitAddr) const {
    const uint8_t byte = bitAddr < 0x80 ? uint8_t(0x20 + (bitAddr >> 3)) : uint8_t(bitAddr & 0xF8);
    return (readDirect(byte) >> (bitAddr & 7)) & 1;
}

void Cpu8051::writeBit(uint8_t bitAddr, bool value) {
    const uint8_t byte = bitAddr < 0x80 ? uint8_t(0x20 + (bitAddr >> 3)) : uint8_t(bitAddr & 0xF8);
    const uint8_t mask = uint8_t(1u << (bitAddr & 7));
    const uint8_t old = readDirect(byte);
    writeDirect(byte, uint8_t(value ? (old | mask) : (old & ~mask)));
}

uint8_t Cpu8051::reg(int n) const {
    return data_[(data_[sfr::PSW] & 0x18) | (n & 7)];
}

void Cpu8051::setReg(int n, uint8_t value) {
    data_[(data_[sfr::PSW] & 0x18) | (n & 7)] = value;
}

// ---- SFRs with side effects ----

uint8_t Cpu8051::readSfr(uint8_t addr) {
    switch (addr) {
        case sfr::TCON:
        case sfr::TL0:
        case sfr::TL1:
        case sfr::TH0:
        case sfr::TH1:
            syncTimers();
            return data_[addr];
        default:
            return readDirect(addr);
    }
}

void Cpu8051::writeSfr(uint8_t addr, uint8_t value) {
    switch (addr) {
        case sfr::TCON:
        case sfr::TMOD:
        case sfr::TL0:
        case sfr::TL1:
        case sfr::TH0:
        case sfr::TH1:
            syncTimers();
            data_[addr] = value;
            break;
        case sfr::IE:
        case sfr::IP:
            data_[addr] = value;
            inhibitAt_ = boundary_;
            break;
        case sfr::SCON:
            data_[addr] = value;
            break;
        default:
            if (isImplementedSfr(addr)) data_[addr] = value;
            return;
    }
    schedule();
    eventCycle_ = 0;  // look at the interrupts at the next boundary
}

// ---- Timers and interrupts ----

void Cpu8051::syncTimers() {
    const uint64_t n = cycles_ - timerCycle_;
    timerCycle_ = cycles_;
    if (n == 0) return;
    uint8_t* d = data_.data();
    const uint8_t tmod = d[sfr::TMOD];
    uint8_t tcon = d[sfr::TCON];
    if ((tcon & (kTR0 | kTR1)) == 0 && (tmod & 0x03) != 3) return;  // nothing runs
    const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
    const bool run0 = (tcon & kTR0) && !(tmod & kCT0);
    if (mode0 == 3) {
        if (run0 && count8(d[sfr::TL0], n)) tcon |= kTF0;
        if ((tcon & kTR1) && count8(d[sfr::TH0], n)) tcon |= kTF1;
        if (mode1 != 3 && !(tmod & kCT1)) countTimer(mode1, d[sfr::TL1], d[sfr::TH1], n);
    } else {
        if (run0 && countTimer(mode0, d[sfr::TL0], d[sfr::TH0], n)) tcon |= kTF0;
        if ((tcon & kTR1) && !(tmod & kCT1) && mode1 != 3 &&
            countTimer(mode1, d[sfr::TL1], d[sfr::TH1], n))
            tcon |= kTF1;
    }
    d[sfr::TCON] = tcon;
}

// Sets eventCycle_ to the cycle of the next timer overflow that could raise
// an interrupt (flag clear, source and EA enabled); never if there is none.
void Cpu8051::schedule() {
    eventCycle_ = kNever;
    const uint8_t* d = data_.data();
    const uint8_t ie = d[sfr::IE];
    if (!(ie & kEA) || !(ie & (kET0 | kET1))) return;
    const uint8_t tmod = d[sfr::TMOD], tcon = d[sfr::TCON];
    const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
    uint64_t counts = kNever;
    if ((ie & kET0) && !(tcon & kTF0) && (tcon & kTR0) && !(tmod & kCT0)) {
        counts =
            mode0 == 3 ? 0x100u - d[sfr::TL0] : countsToOverflow(mode0, d[sfr::TL0], d[sfr::TH0]);
    }
    if ((ie & kET1) && !(tcon & kTF1) && (tcon & kTR1)) {
        if (mode0 == 3)
            counts = std::min<uint64_t>(counts, 0x100u - d[sfr::TH0]);
        else if (mode1 != 3 && !(tmod & kCT1))
            counts = std::min(counts, countsToOverflow(mode1, d[sfr::TL1], d[sfr::TH1]));
    }
    if (counts != kNever) eventCycle_ = timerCycle_ + counts;
}

// The source (0 IE0, 1 TF0, 2 IE1, 3 TF1, 4 serial) that would be entered
// now, or -1.
int Cpu8051::pendingInterrupt() const {
    const uint8_t ie = data_[sfr::IE];
    if (!(ie & kEA) || (inService_ & 2)) return -1;
    const uint8_t tcon = data_[sfr::TCON];
    const unsigned requests = ((tcon & kIE0) ? 0x01u : 0) | ((tcon & kTF0) ? 0x02u : 0) |
                              ((tcon & kIE1) ? 0x04u : 0) | ((tcon & kTF1) ? 0x08u : 0) |
                              ((data_[sfr::SCON] & 0x03) ? 0x10u : 0);
    const unsigned enabled = requests & ie & 0x1F;
    if (!enabled) return -1;
    const unsigned high = enabled & data_[sfr::IP];
    if (high) return std::countr_zero(high);
    if (inService_ & 1) return -1;
    return std::countr_zero(enabled);
}

void Cpu8051::enterInterrupt(int source) {
    uint8_t* d = data_.data();
    const uint8_t sp = d[sfr::SP];
    if (uint8_t(sp + 1) < 0x80) d[uint8_t(sp + 1)] = uint8_t(pc_);
    if (uint8_t(sp + 2) < 0x80) d[uint8_t(sp + 2)] = uint8_t(pc_ >> 8);
    d[sfr::SP] = uint8_t(sp + 2);
    inService_ |= (d[sfr::IP] >> source) & 1 ? 2 : 1;
    static constexpr uint8_t kClear[5] = {kIE0, kTF0, kIE1, kTF1, 0};
    d[sfr::TCON] &= uint8_t(~kClear[source]);
    pc_ = kVectors[source];
    cycles_ += 2;
    lastOpcode_ = 0x12;
}

// Called at an instruction boundary once cycles_ reaches eventCycle_.
// Returns true if it entered an interrupt.
bool Cpu8051::serviceEvents() {
    syncTimers();
    const int source = pendingInterrupt();
    if (source >= 0 && cycles_ != inhibitAt_) {
        enterInterrupt(source);
        schedule();
        // A high-level request may follow a low-level entry at once.
        if (inService_ == 1 && pendingInterrupt() >= 0) eventCycle_ = 0;
        return true;
    }
    schedule();
    // Held back by RETI or an IE/IP write: look again after one instruction.
    if (source >= 0) eventCycle_ = std::min(eventCycle_, cycles_ + 1);
    return false;
}

// ---- Execution ----

int Cpu8051::step() {
    return static_cast<int>(run(1));
}

uint64_t Cpu8051::run(uint64_t maxCycles) {
    return execute<false, false>(maxCycles, {}).cycles;
}

RunResult Cpu8051::run(uint64_t maxCycles, const RunOptions& options) {
    if (options.breakpoints) {
        return options.stopOnReturn ? execute<true, true>(maxCycles, options)
                                    : execute<true, false>(maxCycles, options);
    }
    return options.stopOnReturn ? execute<false, true>(maxCycles, options)
                                : execute<false, false>(maxCycles, options);
}

template <bool kBreak, bool kReturn>
RunResult Cpu8051::execute(uint64_t maxCycles, const RunOptions& options) {
    uint8_t* const m = mem_.data();
    std::array<uint8_t, 256>& d = data_;
    // ACC, PSW and the register bank live in locals while the loop runs;
    // direct and bit accesses to ACC and PSW are routed to them.
    uint8_t a = d[sfr::ACC];
    uint8_t psw = d[sfr::PSW];
    uint8_t* regs = d.data() + (psw & 0x18);
    const std::bitset<65536>* const breakpoints = options.breakpoints;
    [[maybe_unused]] const uint8_t startSp = options.startSp.value_or(d[sfr::SP]);
    uint64_t instructions = 0;
    uint8_t lastOp = lastOpcode_;

    const uint64_t start = cycles_;
    const uint64_t end = maxCycles > kNever - start ? kNever : start + maxCycles;
    uint64_t cyc = cycles_;
    uint16_t pc = pc_;
    uint64_t limit = std::min(eventCycle_, end);
    StopReason reason = StopReason::Cycles;

    // The opcode switch below is laid out as a table, one opcode or one
    // group of opcodes a line.
    // clang-format off
// Operand bytes of the current instruction.
#define IMM1 m[uint16_t(pc + 1)]
#define IMM2 m[uint16_t(pc + 2)]
// Working register n of the current bank.
#define RN(n) regs[n]
// Direct addressing. An instruction reaches an SFR at the end of its first
// machine cycle; the slow path may move the next event.
#define RD_DIRECT(addr)                                          \
    ((addr) < 0x80 || kDirect.plainRead[addr] ? d[addr]          \
     : (addr) == sfr::ACC    ? a                                 \
     : (addr) == sfr::PSW    ? uint8_t((psw & 0xFE) | parity(a)) \
                             : (cycles_ = startCycle + 1, readSfr(addr)))
#define WR_DIRECT(addr, value)                           \
    do {                                                 \
        const uint8_t addr_ = (addr);                    \
        const uint8_t value_ = (value);                  \
        if (addr_ < 0x80 || kDirect.plainWrite[addr_]) { \
            d[addr_] = value_;                           \
        } else if (addr_ == sfr::ACC) {                  \
            a = value_;                                  \
        } else if (addr_ == sfr::PSW) {                  \
            psw = value_;                                \
            regs = d.data() + (psw & 0x18);              \
        } else {                                         \
            cycles_ = startCycle + 1;                    \
            boundary_ = cyc;                             \
            writeSfr(addr_, value_);                     \
            limit = std::min(eventCycle_, end);          \
        }                                                \
    } while (0)
// Indirect addressing: no RAM above 7Fh.
#define RD_IND(addr) ((addr) < 0x80 ? d[addr] : uint8_t{0xFF})
#define WR_IND(addr, value)                     \
    do {                                        \
        const uint8_t iaddr_ = (addr);          \
        if (iaddr_ < 0x80) d[iaddr_] = (value); \
    } while (0)
#define BIT_BYTE(b) ((b) < 0x80 ? uint8_t(0x20 + ((b) >> 3)) : uint8_t((b) & 0xF8))
#define BIT_MASK(b) uint8_t(1u << ((b) & 7))
#define RD_BIT(b) ((RD_DIRECT(BIT_BYTE(b)) & BIT_MASK(b)) != 0)
#define WR_BIT(b, value)                                          \
    do {                                                          \
        const uint8_t byte_ = BIT_BYTE(b);                        \
        const uint8_t old_ = RD_DIRECT(byte_);                    \
        WR_DIRECT(byte_, (value) ? uint8_t(old_ | BIT_MASK(b))    \
                                 : uint8_t(old_ & ~BIT_MASK(b))); \
    } while (0)
#define REL(offset) uint16_t(next + int8_t(offset))
#define PUSH8(value)                                 \
    do {                                             \
        const uint8_t sp_ = uint8_t(d[sfr::SP] + 1); \
        d[sfr::SP] = sp_;                            \
        WR_IND(sp_, (value));                        \
    } while (0)
#define CY ((psw & kCY) ? 1u : 0u)

// A jump to itself (SJMP $, DJNZ Rn,$) whose first iteration has been
// counted: how many more iterations of 2 cycles start before the next event
// or the end of the budget. None where a breakpoint sits on the jump, which
// must stop the run after each iteration.
#define SELF_LOOP_ITERATIONS() \
    ((cyc >= limit || (kBreak && (*breakpoints)[pc])) ? uint64_t{0} : (limit - cyc + 1) / 2)
// DJNZ on itself, the delay loop: the iterations that fit before the next
// event run at once, exactly as one by one (2 cycles and one instruction
// each); the loop is left when the count reaches 0.
#define SELF_DJNZ(counter, after)                                        \
    {                                                                    \
        uint8_t& count_ = (counter);                                     \
        --count_;                                                        \
        if (count_ != 0) {                                               \
            const uint64_t more = std::min<uint64_t>(count_, SELF_LOOP_ITERATIONS()); \
            count_ = uint8_t(count_ - more);                             \
            cyc += 2 * more;                                             \
            instructions += more;                                        \
        }                                                                \
        if (count_ == 0) pc = (after);                                   \
    }
// Length and machine cycles of the instruction, from the instruction table.
#define BEGIN(code)                             \
    next = uint16_t(pc + kTiming[code].length); \
    cyc += kTiming[code].cycles;
#define OP(code) \
    case code:   \
        BEGIN(code)
// Eight cases for the working registers, with n a constant in each.
#define CASE_RN(base, body)                                             \
    case base + 0: { constexpr int n = 0; BEGIN(base + 0) body } break; \
    case base + 1: { constexpr int n = 1; BEGIN(base + 1) body } break; \
    case base + 2: { constexpr int n = 2; BEGIN(base + 2) body } break; \
    case base + 3: { constexpr int n = 3; BEGIN(base + 3) body } break; \
    case base + 4: { constexpr int n = 4; BEGIN(base + 4) body } break; \
    case base + 5: { constexpr int n = 5; BEGIN(base + 5) body } break; \
    case base + 6: { constexpr int n = 6; BEGIN(base + 6) body } break; \
    case base + 7: { constexpr int n = 7; BEGIN(base + 7) body } break;
// Two cases for @R0 and @R1, with i the register number.
#define CASE_RI(base, body)                                             \
    case base + 0: { constexpr int i = 0; BEGIN(base + 0) body } break; \
    case base + 1: { constexpr int i = 1; BEGIN(base + 1) body } break;
// The eight AJMP or ACALL opcodes.
#define CASE_PAGE(base) \
    case base + 0x00: case base + 0x20: case base + 0x40: case base + 0x60: \
    case base + 0x80: case base + 0xA0: case base + 0xC0: case base + 0xE0: BEGIN(op)

    for (;;) {
        if (cyc >= limit) {
            if (cyc >= end) break;
            cycles_ = cyc;
            pc_ = pc;
            const bool entered = serviceEvents();
            cyc = cycles_;
            pc = pc_;
            limit = std::min(eventCycle_, end);
            if (entered) {
                lastOp = lastOpcode_;
                if constexpr (kBreak) {
                    if ((*breakpoints)[pc]) {
                        reason = StopReason::Breakpoint;
                        break;
                    }
                }
            }
            continue;
        }

        const uint8_t op = m[pc];
        // Each case takes its length and cycles from the table at a constant
        // index, which keeps the table load out of the chain from one PC to
        // the next.
        const uint64_t startCycle = cyc;
        uint16_t next;

        switch (op) {
        // ---- Arithmetic ----
        OP(0x24) addTo(a, psw, IMM1, 0); pc = next; break;
        OP(0x25) { const uint8_t ad = IMM1; addTo(a, psw, RD_DIRECT(ad), 0); pc = next; } break;
        CASE_RI(0x26, addTo(a, psw, RD_IND(RN(i)), 0); pc = next;)
        CASE_RN(0x28, addTo(a, psw, RN(n), 0); pc = next;)
        OP(0x34) addTo(a, psw, IMM1, CY); pc = next; break;
        OP(0x35) { const uint8_t ad = IMM1; addTo(a, psw, RD_DIRECT(ad), CY); pc = next; } break;
        CASE_RI(0x36, addTo(a, psw, RD_IND(RN(i)), CY); pc = next;)
        CASE_RN(0x38, addTo(a, psw, RN(n), CY); pc = next;)
        OP(0x94) subbFrom(a, psw, IMM1); pc = next; break;
        OP(0x95) { const uint8_t ad = IMM1; subbFrom(a, psw, RD_DIRECT(ad)); pc = next; } break;
        CASE_RI(0x96, subbFrom(a, psw, RD_IND(RN(i))); pc = next;)
        CASE_RN(0x98, subbFrom(a, psw, RN(n)); pc = next;)

        OP(0x04) ++a; pc = next; break;
        OP(0x05) {
            const uint8_t ad = IMM1;
            WR_DIRECT(ad, uint8_t(RD_DIRECT(ad) + 1));
            pc = next;
        } break;
        CASE_RI(0x06, { const uint8_t r = RN(i); WR_IND(r, uint8_t(RD_IND(r) + 1)); } pc = next;)
        CASE_RN(0x08, ++RN(n); pc = next;)
        OP(0x14) --a; pc = next; break;
        OP(0x15) {
            const uint8_t ad = IMM1;
            WR_DIRECT(ad, uint8_t(RD_DIRECT(ad) - 1));
            pc = next;
        } break;
        CASE_RI(0x16, { const uint8_t r = RN(i); WR_IND(r, uint8_t(RD_IND(r) - 1)); } pc = next;)
        CASE_RN(0x18, --RN(n); pc = next;)
        OP(0xA3) {  // INC DPTR
            const uint16_t dp = uint16_t((d[sfr::DPH] << 8 | d[sfr::DPL]) + 1);
            d[sfr::DPL] = uint8_t(dp);
            d[sfr::DPH] = uint8_t(dp >> 8);
            pc = next;
        } break;
        OP(0xA4) {  // MUL AB
            const unsigned r = unsigned(a) * d[sfr::B];
            a = uint8_t(r);
            d[sfr::B] = uint8_t(r >> 8);
            psw = uint8_t((psw & ~(kCY | kOV)) | (r > 0xFF ? kOV : 0));
            pc = next;
        } break;
        OP(0x84) {  // DIV AB
            const uint8_t b = d[sfr::B];
            if (b == 0) {
                psw = uint8_t((psw & ~kCY) | kOV);
            } else {
                const uint8_t q = uint8_t(a / b), r = uint8_t(a % b);
                a = q;
                d[sfr::B] = r;
                psw = uint8_t(psw & ~(kCY | kOV));
            }
            pc = next;
        } break;
        OP(0xD4) decimalAdjust(a, psw); pc = next; break;

        // ---- Logic ----
#define LOGIC_GROUP(base, OPER)                                                                   \
    OP(base + 0x2) {                                                                              \
        const uint8_t ad = IMM1;                                                                  \
        WR_DIRECT(ad, uint8_t(RD_DIRECT(ad) OPER a));                                             \
        pc = next;                                                                                \
    } break;                                                                                      \
    OP(base + 0x3) {                                                                              \
        const uint8_t ad = IMM1;                                                                  \
        WR_DIRECT(ad, uint8_t(RD_DIRECT(ad) OPER IMM2));                                          \
        pc = next;                                                                                \
    } break;                                                                                      \
    OP(base + 0x4) a = uint8_t(a OPER IMM1); pc = next; break;                                  \
    OP(base + 0x5) { const uint8_t ad = IMM1; a = uint8_t(a OPER RD_DIRECT(ad)); pc = next; }      \
    break;                                                                                        \
    CASE_RI(base + 0x6, a = uint8_t(a OPER RD_IND(RN(i))); pc = next;)                            \
    CASE_RN(base + 0x8, a = uint8_t(a OPER RN(n)); pc = next;)
        LOGIC_GROUP(0x40, |)
        LOGIC_GROUP(0x50, &)
        LOGIC_GROUP(0x60, ^)
#undef LOGIC_GROUP
        OP(0xE4) a = 0; pc = next; break;
        OP(0xF4) a = uint8_t(~a); pc = next; break;
        OP(0x03) a = uint8_t(a >> 1 | a << 7); pc = next; break;  // RR A
        OP(0x23) a = uint8_t(a << 1 | a >> 7); pc = next; break;  // RL A
        OP(0x13) {  // RRC A
            const bool c = a & 1;
            a = uint8_t(a >> 1 | CY << 7);
            setCarry(psw, c);
            pc = next;
        } break;
        OP(0x33) {  // RLC A
            const bool c = a & 0x80;
            a = uint8_t(a << 1 | CY);
            setCarry(psw, c);
            pc = next;
        } break;
        OP(0xC4) a = uint8_t(a << 4 | a >> 4); pc = next; break;  // SWAP A

        // ---- Data transfer ----
        OP(0x74) a = IMM1; pc = next; break;
        OP(0x75) { const uint8_t ad = IMM1; WR_DIRECT(ad, IMM2); pc = next; } break;
        CASE_RI(0x76, WR_IND(RN(i), IMM1); pc = next;)
        CASE_RN(0x78, RN(n) = IMM1; pc = next;)
        OP(0x85) {  // MOV dest,src: the source byte comes first
            const uint8_t src = IMM1, dst = IMM2;
            WR_DIRECT(dst, RD_DIRECT(src));
            pc = next;
        } break;
        CASE_RI(0x86, { const uint8_t ad = IMM1; WR_DIRECT(ad, RD_IND(RN(i))); } pc = next;)
        CASE_RN(0x88, { const uint8_t ad = IMM1; WR_DIRECT(ad, RN(n)); } pc = next;)
        OP(0x90) d[sfr::DPH] = IMM1; d[sfr::DPL] = IMM2; pc = next; break;
        CASE_RI(0xA6, {
            const uint8_t ad = IMM1;
            const uint8_t v = RD_DIRECT(ad);
            WR_IND(RN(i), v);
        } pc = next;)
        CASE_RN(0xA8, { const uint8_t ad = IMM1; RN(n) = RD_DIRECT(ad); } pc = next;)
        OP(0xE5) { const uint8_t ad = IMM1; a = RD_DIRECT(ad); pc = next; } break;
        CASE_RI(0xE6, a = RD_IND(RN(i)); pc = next;)
        CASE_RN(0xE8, a = RN(n); pc = next;)
        OP(0xF5) { const uint8_t ad = IMM1; WR_DIRECT(ad, a); pc = next; } break;
        CASE_RI(0xF6, WR_IND(RN(i), a); pc = next;)
        CASE_RN(0xF8, RN(n) = a; pc = next;)

        OP(0xC5) {  // XCH A,direct
            const uint8_t ad = IMM1;
            const uint8_t v = RD_DIRECT(ad);
            WR_DIRECT(ad, a);
            a = v;
            pc = next;
        } break;
        CASE_RI(0xC6, {  // XCH A,@Ri
            const uint8_t r = RN(i);
            const uint8_t v = RD_IND(r);
            WR_IND(r, a);
            a = v;
        } pc = next;)
        CASE_RN(0xC8, { const uint8_t v = RN(n); RN(n) = a; a = v; } pc = next;)
        CASE_RI(0xD6, {  // XCHD A,@Ri
            const uint8_t r = RN(i);
            const uint8_t v = RD_IND(r);
            WR_IND(r, uint8_t((v & 0xF0) | (a & 0x0F)));
            a = uint8_t((a & 0xF0) | (v & 0x0F));
        } pc = next;)

        OP(0xC0) {  // PUSH: SP first, then the byte (PUSH SP stores the new SP)
            const uint8_t ad = IMM1;
            const uint8_t sp = uint8_t(d[sfr::SP] + 1);
            d[sfr::SP] = sp;
            const uint8_t v = RD_DIRECT(ad);
            WR_IND(sp, v);
            pc = next;
        } break;
        OP(0xD0) {  // POP: read, SP down, then store (POP SP keeps the popped value)
            const uint8_t ad = IMM1;
            const uint8_t sp = d[sfr::SP];
            const uint8_t v = RD_IND(sp);
            d[sfr::SP] = uint8_t(sp - 1);
            WR_DIRECT(ad, v);
            pc = next;
        } break;

        OP(0x83) a = m[uint16_t(next + a)]; pc = next; break;  // MOVC A,@A+PC
        OP(0x93) a = m[uint16_t((d[sfr::DPH] << 8 | d[sfr::DPL]) + a)]; pc = next; break;
        OP(0xE0) a = m[d[sfr::DPH] << 8 | d[sfr::DPL]]; pc = next; break;
        CASE_RI(0xE2, a = m[d[sfr::P2] << 8 | RN(i)]; pc = next;)
        OP(0xF0) m[d[sfr::DPH] << 8 | d[sfr::DPL]] = a; pc = next; break;
        CASE_RI(0xF2, m[d[sfr::P2] << 8 | RN(i)] = a; pc = next;)

        // ---- Boolean ----
        OP(0xC3) psw &= uint8_t(~kCY); pc = next; break;
        OP(0xD3) psw |= kCY; pc = next; break;
        OP(0xB3) psw ^= kCY; pc = next; break;
        OP(0xC2) { const uint8_t bit = IMM1; WR_BIT(bit, false); pc = next; } break;
        OP(0xD2) { const uint8_t bit = IMM1; WR_BIT(bit, true); pc = next; } break;
        OP(0xB2) {
            const uint8_t bit = IMM1;
            const bool v = RD_BIT(bit);
            WR_BIT(bit, !v);
            pc = next;
        } break;
        OP(0x72) { const uint8_t bit = IMM1; if (RD_BIT(bit)) psw |= kCY; pc = next; } break;
        OP(0xA0) { const uint8_t bit = IMM1; if (!RD_BIT(bit)) psw |= kCY; pc = next; } break;
        OP(0x82) { const uint8_t bit = IMM1; if (!RD_BIT(bit)) psw &= 0x7F; pc = next; } break;
        OP(0xB0) { const uint8_t bit = IMM1; if (RD_BIT(bit)) psw &= 0x7F; pc = next; } break;
        OP(0xA2) { const uint8_t bit = IMM1; setCarry(psw, RD_BIT(bit)); pc = next; } break;
        OP(0x92) { const uint8_t bit = IMM1; WR_BIT(bit, CY); pc = next; } break;

        // ---- Branches ----
        CASE_PAGE(0x01) pc = uint16_t((next & 0xF800) | (op & 0xE0) << 3 | IMM1); break;  // AJMP
        CASE_PAGE(0x11) {  // ACALL
            const uint16_t target = uint16_t((next & 0xF800) | (op & 0xE0) << 3 | IMM1);
            PUSH8(uint8_t(next));
            PUSH8(uint8_t(next >> 8));
            pc = target;
        } break;
        OP(0x02) pc = uint16_t(IMM1 << 8 | IMM2); break;
        OP(0x12) {
            const uint16_t target = uint16_t(IMM1 << 8 | IMM2);
            PUSH8(uint8_t(next));
            PUSH8(uint8_t(next >> 8));
            pc = target;
        } break;
        case 0x22:
        case 0x32: {  // RET, RETI
            if constexpr (kReturn) {
                // The return that would leave the starting level ends the
                // run before it executes.
                if (returnLeavesLevel(d[sfr::SP], startSp)) {
                    reason = StopReason::Returned;
                    goto stopped;
                }
            }
            BEGIN(op)
            uint8_t sp = d[sfr::SP];
            const uint8_t hi = RD_IND(sp);
            --sp;
            const uint8_t lo = RD_IND(sp);
            --sp;
            d[sfr::SP] = sp;
            pc = uint16_t(hi << 8 | lo);
            if (op == 0x32) {
                inService_ &= (inService_ & 2) ? uint8_t(~2) : uint8_t(~1);
                inhibitAt_ = cyc;
                if (pendingInterrupt() >= 0) {  // taken after one more instruction
                    eventCycle_ = 0;
                    limit = 0;
                }
            }
        } break;
        OP(0x80)  // SJMP
            if (IMM1 == 0xFE) {  // SJMP $: the iterations up to the next event at once
                const uint64_t more = SELF_LOOP_ITERATIONS();
                cyc += 2 * more;
                instructions += more;
            } else {
                pc = REL(IMM1);
            }
            break;
        OP(0x73) pc = uint16_t((d[sfr::DPH] << 8 | d[sfr::DPL]) + a); break;
        OP(0x40) pc = (psw & kCY) ? REL(IMM1) : next; break;
        OP(0x50) pc = (psw & kCY) ? next : REL(IMM1); break;
        OP(0x60) pc = a == 0 ? REL(IMM1) : next; break;
        OP(0x70) pc = a != 0 ? REL(IMM1) : next; break;
        OP(0x20) { const uint8_t bit = IMM1; pc = RD_BIT(bit) ? REL(IMM2) : next; } break;
        OP(0x30) { const uint8_t bit = IMM1; pc = RD_BIT(bit) ? next : REL(IMM2); } break;
        OP(0x10) {  // JBC
            const uint8_t bit = IMM1;
            const uint8_t byte = BIT_BYTE(bit);
            const uint8_t old = RD_DIRECT(byte);
            if (old & BIT_MASK(bit)) {
                WR_DIRECT(byte, uint8_t(old & ~BIT_MASK(bit)));
                pc = REL(IMM2);
            } else {
                pc = next;
            }
        } break;
#define CJNE(x, y)                        \
    {                                     \
        const uint8_t x_ = (x), y_ = (y); \
        setCarry(psw, x_ < y_);           \
        pc = x_ != y_ ? REL(IMM2) : next; \
    }
        OP(0xB4) CJNE(a, IMM1) break;
        OP(0xB5) { const uint8_t ad = IMM1; CJNE(a, RD_DIRECT(ad)) } break;
        CASE_RI(0xB6, CJNE(RD_IND(RN(i)), IMM1))
        CASE_RN(0xB8, CJNE(RN(n), IMM1))
#undef CJNE
        OP(0xD5) {  // DJNZ direct,rel
            const uint8_t ad = IMM1;
            if (IMM2 == 0xFD && ad < 0x80) {  // a delay loop in RAM
                SELF_DJNZ(d[ad], next);
                break;
            }
            const uint8_t v = uint8_t(RD_DIRECT(ad) - 1);
            WR_DIRECT(ad, v);
            pc = v ? REL(IMM2) : next;
        } break;
        CASE_RN(0xD8, if (IMM1 == 0xFE) { SELF_DJNZ(RN(n), next); }
                      else { pc = --RN(n) ? REL(IMM1) : next; })

        case 0x00:
        case 0xA5:  // unassigned: a one-byte no-operation
            BEGIN(op)
            pc = next;
            break;
        }
        // clang-format on
        lastOp = op;
        ++instructions;

        if constexpr (kBreak) {
            if ((*breakpoints)[pc]) {
                reason = StopReason::Breakpoint;
                break;
            }
        }
    }
#undef IMM1
#undef IMM2
#undef RN
#undef RD_DIRECT
#undef WR_DIRECT
#undef RD_IND
#undef WR_IND
#undef BIT_BYTE
#undef BIT_MASK
#undef RD_BIT
#undef WR_BIT
#undef REL
#undef PUSH8
#undef CY
#undef CASE_RN
#undef CASE_RI
#undef CASE_PAGE
#undef BEGIN
#undef OP
#undef SELF_LOOP_ITERATIONS
#undef SELF_DJNZ
stopped: __attribute__((unused));  // the return that ends a run leaves from here
    pc_ = pc;
    cycles_ = cyc;
    lastOpcode_ = lastOp;
    d[sfr::ACC] = a;
    d[sfr::PSW] = psw;
    syncTimers();
    return {cyc - start, instructions, reason};
}

}  // namespace ktx::kit
