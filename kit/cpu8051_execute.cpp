// The fetch loop of the 8051 core: one instruction after another until the
// cycle budget is used or a stop condition holds, with the timers and
// interrupts looked at only when an event is due.
#include <algorithm>

#include "kit/cpu8051.h"
#include "kit/cpu8051_parts.h"

namespace ktx::kit {

using namespace core;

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

    // The instructions below are laid out as a table, one opcode or one
    // group of opcodes a line, each under its label in kDispatch.
    // clang-format off
// Operand bytes of the current instruction.
#define IMM1 m[uint16_t(pc + 1)]
#define IMM2 m[uint16_t(pc + 2)]
// Working register n of the current bank.
#define RN(n) regs[n]
// The cycle at which the current instruction began: its cycles have been
// counted already (BEGIN), and only SFR accesses ask.
#define START_CYCLE (cyc - kTiming[op].cycles)
// Likely conditions are laid out on the straight path, the rest out of line.
#define LIKELY(condition) __builtin_expect(bool(condition), 1)
// Direct addressing: RAM and the plain SFRs straight from the array. An
// instruction reaches another SFR (a port's pins, the timers, the serial
// port) at the end of its first machine cycle. A read moves no event: what
// it finds for a listener waits for the next write or boundary.
#define RD_DIRECT(addr)                                          \
    (LIKELY(kDirect.plainRead[addr]) ? d[addr]                   \
     : (addr) == sfr::ACC    ? a                                 \
     : (addr) == sfr::PSW    ? uint8_t((psw & 0xFE) | parity(a)) \
                             : (cycles_ = START_CYCLE + 1, readSfr(addr)))
// The read of a read-modify-write instruction: a port's latch, not its
// pins; anything else as RD_DIRECT. Laid out as RD_DIRECT, which keeps the
// compiler's register choices for the whole loop as they were.
#define RD_LATCH(addr)                                           \
    (LIKELY(kDirect.plainRead[addr]) ? d[addr]                   \
     : (addr) == sfr::ACC    ? a                                 \
     : (addr) == sfr::PSW    ? uint8_t((psw & 0xFE) | parity(a)) \
                             : (cycles_ = START_CYCLE + 1, readLatch(addr)))
#define WR_DIRECT(addr, value)                           \
    do {                                                 \
        const uint8_t addr_ = (addr);                    \
        const uint8_t value_ = (value);                  \
        if (LIKELY(kDirect.plainWrite[addr_])) {         \
            d[addr_] = value_;                           \
        } else if (addr_ == sfr::ACC) {                  \
            a = value_;                                  \
        } else if (addr_ == sfr::PSW) {                  \
            psw = value_;                                \
            regs = d.data() + (psw & 0x18);              \
        } else {                                         \
            cycles_ = START_CYCLE + 1;                   \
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
#define BIT_BYTE(b) kBits[b].byte
#define BIT_MASK(b) kBits[b].mask
// The bits of RAM 20h-2Fh and of the plain SFRs (B, P1...), the ones
// programs use most, straight from the array; ACC, PSW, the timers and the
// interrupt registers through the direct addressing above.
#define RD_BIT(b) \
    (((LIKELY(kBits[b].plainRead) ? d[kBits[b].byte] : RD_DIRECT(kBits[b].byte)) & \
      kBits[b].mask) != 0)
// A bit write reads its byte, changes the bit and writes the byte back:
// from a port it reads the latch.
#define WR_BIT(b, value)                                                    \
    do {                                                                    \
        const BitPlace place_ = kBits[b];                                   \
        if (LIKELY(place_.plainWrite)) {                                    \
            uint8_t& byte_ = d[place_.byte];                                \
            byte_ = (value) ? uint8_t(byte_ | place_.mask)                  \
                            : uint8_t(byte_ & ~place_.mask);                \
        } else {                                                            \
            const uint8_t old_ = RD_LATCH(place_.byte);                     \
            WR_DIRECT(place_.byte, (value) ? uint8_t(old_ | place_.mask)    \
                                           : uint8_t(old_ & ~place_.mask)); \
        }                                                                   \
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
    op_##code:   \
        BEGIN(code)
// Eight cases for the working registers, with n a constant in each.
#define CASE_RN(base, body)                                             \
    op_##base##_0: { constexpr int n = 0; BEGIN(base + 0) body } NEXT; \
    op_##base##_1: { constexpr int n = 1; BEGIN(base + 1) body } NEXT; \
    op_##base##_2: { constexpr int n = 2; BEGIN(base + 2) body } NEXT; \
    op_##base##_3: { constexpr int n = 3; BEGIN(base + 3) body } NEXT; \
    op_##base##_4: { constexpr int n = 4; BEGIN(base + 4) body } NEXT; \
    op_##base##_5: { constexpr int n = 5; BEGIN(base + 5) body } NEXT; \
    op_##base##_6: { constexpr int n = 6; BEGIN(base + 6) body } NEXT; \
    op_##base##_7: { constexpr int n = 7; BEGIN(base + 7) body } NEXT;
// Two cases for @R0 and @R1, with i the register number.
#define CASE_RI(base, body)                                             \
    op_##base##_0: { constexpr int i = 0; BEGIN(base + 0) body } NEXT; \
    op_##base##_1: { constexpr int i = 1; BEGIN(base + 1) body } NEXT;
// The eight AJMP or ACALL opcodes.
#define CASE_PAGE(base) \
    op_##base##_page: BEGIN(base)

// Table entries for the working-register and @Ri opcodes of a case group.
#define RI2(base) &&op_##base##_0, &&op_##base##_1
#define RN8(base) RI2(base), &&op_##base##_2, &&op_##base##_3, &&op_##base##_4, \
                  &&op_##base##_5, &&op_##base##_6, &&op_##base##_7
    // Threaded dispatch: every instruction ends by fetching the next opcode
    // and jumping straight to its code through this table (NEXT), so each
    // instruction has a jump of its own for the processor to predict.
    static const void* const kDispatch[256] = {
        &&op_0x00, &&op_0x01_page, &&op_0x02, &&op_0x03, &&op_0x04, &&op_0x05, RI2(0x06), RN8(0x08),  // 00h
        &&op_0x10, &&op_0x11_page, &&op_0x12, &&op_0x13, &&op_0x14, &&op_0x15, RI2(0x16), RN8(0x18),  // 10h
        &&op_0x20, &&op_0x01_page, &&op_0x22, &&op_0x23, &&op_0x24, &&op_0x25, RI2(0x26), RN8(0x28),  // 20h
        &&op_0x30, &&op_0x11_page, &&op_0x32, &&op_0x33, &&op_0x34, &&op_0x35, RI2(0x36), RN8(0x38),  // 30h
        &&op_0x40, &&op_0x01_page, &&op_0x42, &&op_0x43, &&op_0x44, &&op_0x45, RI2(0x46), RN8(0x48),  // 40h
        &&op_0x50, &&op_0x11_page, &&op_0x52, &&op_0x53, &&op_0x54, &&op_0x55, RI2(0x56), RN8(0x58),  // 50h
        &&op_0x60, &&op_0x01_page, &&op_0x62, &&op_0x63, &&op_0x64, &&op_0x65, RI2(0x66), RN8(0x68),  // 60h
        &&op_0x70, &&op_0x11_page, &&op_0x72, &&op_0x73, &&op_0x74, &&op_0x75, RI2(0x76), RN8(0x78),  // 70h
        &&op_0x80, &&op_0x01_page, &&op_0x82, &&op_0x83, &&op_0x84, &&op_0x85, RI2(0x86), RN8(0x88),  // 80h
        &&op_0x90, &&op_0x11_page, &&op_0x92, &&op_0x93, &&op_0x94, &&op_0x95, RI2(0x96), RN8(0x98),  // 90h
        &&op_0xA0, &&op_0x01_page, &&op_0xA2, &&op_0xA3, &&op_0xA4, &&op_0xA5, RI2(0xA6), RN8(0xA8),  // A0h
        &&op_0xB0, &&op_0x11_page, &&op_0xB2, &&op_0xB3, &&op_0xB4, &&op_0xB5, RI2(0xB6), RN8(0xB8),  // B0h
        &&op_0xC0, &&op_0x01_page, &&op_0xC2, &&op_0xC3, &&op_0xC4, &&op_0xC5, RI2(0xC6), RN8(0xC8),  // C0h
        &&op_0xD0, &&op_0x11_page, &&op_0xD2, &&op_0xD3, &&op_0xD4, &&op_0xD5, RI2(0xD6), RN8(0xD8),  // D0h
        &&op_0xE0, &&op_0x01_page, RI2(0xE2), &&op_0xE4, &&op_0xE5, RI2(0xE6), RN8(0xE8),  // E0h
        &&op_0xF0, &&op_0x11_page, RI2(0xF2), &&op_0xF4, &&op_0xF5, RI2(0xF6), RN8(0xF8),  // F0h
    };
// The end of every instruction: count it, stop at a breakpoint, look at
// the timers and interrupts when an event is due, or go on to the next.
#define NEXT                                         \
    do {                                             \
        lastOp = op;                                 \
        ++instructions;                              \
        if constexpr (kBreak) {                      \
            if ((*breakpoints)[pc]) {                \
                reason = StopReason::Breakpoint;     \
                goto stopped;                        \
            }                                        \
        }                                            \
        if (cyc >= limit) goto boundary;             \
        op = m[pc];                                  \
        goto* kDispatch[op];                         \
    } while (0)

    uint8_t op;
    uint16_t next;
boundary:
    if (cyc >= limit) {
        if (cyc >= end) goto stopped;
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
                    goto stopped;
                }
            }
        }
        goto boundary;
    }
    op = m[pc];
    goto* kDispatch[op];

        {  // the instructions, reached only through kDispatch
        // ---- Arithmetic ----
        OP(0x24) addTo(a, psw, IMM1, 0); pc = next; NEXT;
        OP(0x25) { const uint8_t ad = IMM1; addTo(a, psw, RD_DIRECT(ad), 0); pc = next; } NEXT;
        CASE_RI(0x26, addTo(a, psw, RD_IND(RN(i)), 0); pc = next;)
        CASE_RN(0x28, addTo(a, psw, RN(n), 0); pc = next;)
        OP(0x34) addTo(a, psw, IMM1, CY); pc = next; NEXT;
        OP(0x35) { const uint8_t ad = IMM1; addTo(a, psw, RD_DIRECT(ad), CY); pc = next; } NEXT;
        CASE_RI(0x36, addTo(a, psw, RD_IND(RN(i)), CY); pc = next;)
        CASE_RN(0x38, addTo(a, psw, RN(n), CY); pc = next;)
        OP(0x94) subbFrom(a, psw, IMM1); pc = next; NEXT;
        OP(0x95) { const uint8_t ad = IMM1; subbFrom(a, psw, RD_DIRECT(ad)); pc = next; } NEXT;
        CASE_RI(0x96, subbFrom(a, psw, RD_IND(RN(i))); pc = next;)
        CASE_RN(0x98, subbFrom(a, psw, RN(n)); pc = next;)

        OP(0x04) ++a; pc = next; NEXT;
        OP(0x05) {
            const uint8_t ad = IMM1;
            WR_DIRECT(ad, uint8_t(RD_LATCH(ad) + 1));
            pc = next;
        } NEXT;
        CASE_RI(0x06, { const uint8_t r = RN(i); WR_IND(r, uint8_t(RD_IND(r) + 1)); } pc = next;)
        CASE_RN(0x08, ++RN(n); pc = next;)
        OP(0x14) --a; pc = next; NEXT;
        OP(0x15) {
            const uint8_t ad = IMM1;
            WR_DIRECT(ad, uint8_t(RD_LATCH(ad) - 1));
            pc = next;
        } NEXT;
        CASE_RI(0x16, { const uint8_t r = RN(i); WR_IND(r, uint8_t(RD_IND(r) - 1)); } pc = next;)
        CASE_RN(0x18, --RN(n); pc = next;)
        OP(0xA3) {  // INC DPTR
            const uint16_t dp = uint16_t((d[sfr::DPH] << 8 | d[sfr::DPL]) + 1);
            d[sfr::DPL] = uint8_t(dp);
            d[sfr::DPH] = uint8_t(dp >> 8);
            pc = next;
        } NEXT;
        OP(0xA4) {  // MUL AB
            const unsigned r = unsigned(a) * d[sfr::B];
            a = uint8_t(r);
            d[sfr::B] = uint8_t(r >> 8);
            psw = uint8_t((psw & ~(kCY | kOV)) | (r > 0xFF ? kOV : 0));
            pc = next;
        } NEXT;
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
        } NEXT;
        OP(0xD4) decimalAdjust(a, psw); pc = next; NEXT;

        // ---- Logic ----
// The six forms of ORL, ANL and XRL, by their opcodes.
#define LOGIC_GROUP(dirA, dirImm, accImm, accDir, accRi, accRn, OPER)                             \
    OP(dirA) {                                                                                    \
        const uint8_t ad = IMM1;                                                                  \
        WR_DIRECT(ad, uint8_t(RD_LATCH(ad) OPER a));                                              \
        pc = next;                                                                                \
    } NEXT;                                                                                       \
    OP(dirImm) {                                                                                  \
        const uint8_t ad = IMM1;                                                                  \
        WR_DIRECT(ad, uint8_t(RD_LATCH(ad) OPER IMM2));                                           \
        pc = next;                                                                                \
    } NEXT;                                                                                       \
    OP(accImm) a = uint8_t(a OPER IMM1); pc = next; NEXT;                                         \
    OP(accDir) { const uint8_t ad = IMM1; a = uint8_t(a OPER RD_DIRECT(ad)); pc = next; } NEXT;   \
    CASE_RI(accRi, a = uint8_t(a OPER RD_IND(RN(i))); pc = next;)                                 \
    CASE_RN(accRn, a = uint8_t(a OPER RN(n)); pc = next;)
        LOGIC_GROUP(0x42, 0x43, 0x44, 0x45, 0x46, 0x48, |)
        LOGIC_GROUP(0x52, 0x53, 0x54, 0x55, 0x56, 0x58, &)
        LOGIC_GROUP(0x62, 0x63, 0x64, 0x65, 0x66, 0x68, ^)
#undef LOGIC_GROUP
        OP(0xE4) a = 0; pc = next; NEXT;
        OP(0xF4) a = uint8_t(~a); pc = next; NEXT;
        OP(0x03) a = uint8_t(a >> 1 | a << 7); pc = next; NEXT;  // RR A
        OP(0x23) a = uint8_t(a << 1 | a >> 7); pc = next; NEXT;  // RL A
        OP(0x13) {  // RRC A
            const bool c = a & 1;
            a = uint8_t(a >> 1 | CY << 7);
            setCarry(psw, c);
            pc = next;
        } NEXT;
        OP(0x33) {  // RLC A
            const bool c = a & 0x80;
            a = uint8_t(a << 1 | CY);
            setCarry(psw, c);
            pc = next;
        } NEXT;
        OP(0xC4) a = uint8_t(a << 4 | a >> 4); pc = next; NEXT;  // SWAP A

        // ---- Data transfer ----
        OP(0x74) a = IMM1; pc = next; NEXT;
        OP(0x75) { const uint8_t ad = IMM1; WR_DIRECT(ad, IMM2); pc = next; } NEXT;
        CASE_RI(0x76, WR_IND(RN(i), IMM1); pc = next;)
        CASE_RN(0x78, RN(n) = IMM1; pc = next;)
        OP(0x85) {  // MOV dest,src: the source byte comes first
            const uint8_t src = IMM1, dst = IMM2;
            WR_DIRECT(dst, RD_DIRECT(src));
            pc = next;
        } NEXT;
        CASE_RI(0x86, { const uint8_t ad = IMM1; WR_DIRECT(ad, RD_IND(RN(i))); } pc = next;)
        CASE_RN(0x88, { const uint8_t ad = IMM1; WR_DIRECT(ad, RN(n)); } pc = next;)
        OP(0x90) d[sfr::DPH] = IMM1; d[sfr::DPL] = IMM2; pc = next; NEXT;
        CASE_RI(0xA6, {
            const uint8_t ad = IMM1;
            const uint8_t v = RD_DIRECT(ad);
            WR_IND(RN(i), v);
        } pc = next;)
        CASE_RN(0xA8, { const uint8_t ad = IMM1; RN(n) = RD_DIRECT(ad); } pc = next;)
        OP(0xE5) { const uint8_t ad = IMM1; a = RD_DIRECT(ad); pc = next; } NEXT;
        CASE_RI(0xE6, a = RD_IND(RN(i)); pc = next;)
        CASE_RN(0xE8, a = RN(n); pc = next;)
        OP(0xF5) { const uint8_t ad = IMM1; WR_DIRECT(ad, a); pc = next; } NEXT;
        CASE_RI(0xF6, WR_IND(RN(i), a); pc = next;)
        CASE_RN(0xF8, RN(n) = a; pc = next;)

        OP(0xC5) {  // XCH A,direct
            const uint8_t ad = IMM1;
            const uint8_t v = RD_DIRECT(ad);
            WR_DIRECT(ad, a);
            a = v;
            pc = next;
        } NEXT;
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
        } NEXT;
        OP(0xD0) {  // POP: read, SP down, then store (POP SP keeps the popped value)
            const uint8_t ad = IMM1;
            const uint8_t sp = d[sfr::SP];
            const uint8_t v = RD_IND(sp);
            d[sfr::SP] = uint8_t(sp - 1);
            WR_DIRECT(ad, v);
            pc = next;
        } NEXT;

        OP(0x83) a = m[uint16_t(next + a)]; pc = next; NEXT;  // MOVC A,@A+PC
        OP(0x93) a = m[uint16_t((d[sfr::DPH] << 8 | d[sfr::DPL]) + a)]; pc = next; NEXT;
        OP(0xE0) a = m[d[sfr::DPH] << 8 | d[sfr::DPL]]; pc = next; NEXT;
        CASE_RI(0xE2, a = m[d[sfr::P2] << 8 | RN(i)]; pc = next;)
        OP(0xF0) m[d[sfr::DPH] << 8 | d[sfr::DPL]] = a; pc = next; NEXT;
        CASE_RI(0xF2, m[d[sfr::P2] << 8 | RN(i)] = a; pc = next;)

        // ---- Boolean ----
        OP(0xC3) psw &= uint8_t(~kCY); pc = next; NEXT;
        OP(0xD3) psw |= kCY; pc = next; NEXT;
        OP(0xB3) psw ^= kCY; pc = next; NEXT;
        OP(0xC2) { const uint8_t bit = IMM1; WR_BIT(bit, false); pc = next; } NEXT;
        OP(0xD2) { const uint8_t bit = IMM1; WR_BIT(bit, true); pc = next; } NEXT;
        OP(0xB2) {  // CPL bit: a port bit from its latch
            const uint8_t bit = IMM1;
            const bool v =
                ((LIKELY(kBits[bit].plainRead) ? d[BIT_BYTE(bit)] : RD_LATCH(BIT_BYTE(bit))) &
                 BIT_MASK(bit)) != 0;
            WR_BIT(bit, !v);
            pc = next;
        } NEXT;
        OP(0x72) { const uint8_t bit = IMM1; if (RD_BIT(bit)) psw |= kCY; pc = next; } NEXT;
        OP(0xA0) { const uint8_t bit = IMM1; if (!RD_BIT(bit)) psw |= kCY; pc = next; } NEXT;
        OP(0x82) { const uint8_t bit = IMM1; if (!RD_BIT(bit)) psw &= 0x7F; pc = next; } NEXT;
        OP(0xB0) { const uint8_t bit = IMM1; if (RD_BIT(bit)) psw &= 0x7F; pc = next; } NEXT;
        OP(0xA2) { const uint8_t bit = IMM1; setCarry(psw, RD_BIT(bit)); pc = next; } NEXT;
        OP(0x92) { const uint8_t bit = IMM1; WR_BIT(bit, CY); pc = next; } NEXT;

        // ---- Branches ----
        CASE_PAGE(0x01) pc = uint16_t((next & 0xF800) | (op & 0xE0) << 3 | IMM1); NEXT;  // AJMP
        CASE_PAGE(0x11) {  // ACALL
            const uint16_t target = uint16_t((next & 0xF800) | (op & 0xE0) << 3 | IMM1);
            PUSH8(uint8_t(next));
            PUSH8(uint8_t(next >> 8));
            pc = target;
        } NEXT;
        OP(0x02) pc = uint16_t(IMM1 << 8 | IMM2); NEXT;
        OP(0x12) {
            const uint16_t target = uint16_t(IMM1 << 8 | IMM2);
            PUSH8(uint8_t(next));
            PUSH8(uint8_t(next >> 8));
            pc = target;
        } NEXT;
        op_0x22:
        op_0x32: {  // RET, RETI
            if constexpr (kReturn) {
                // The return that would leave the starting level ends the
                // run before it executes.
                if (returnLeavesLevel(d[sfr::SP], startSp)) {
                    reason = StopReason::Returned;
                    goto stopped;
                }
            }
            BEGIN(0x22)  // RETI takes as long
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
                if (pendingInterrupt(kNever) >= 0) {  // taken after one more instruction
                    eventCycle_ = 0;
                    limit = 0;
                }
            }
        } NEXT;
        OP(0x80)  // SJMP
            if (IMM1 == 0xFE) {  // SJMP $: the iterations up to the next event at once
                const uint64_t more = SELF_LOOP_ITERATIONS();
                cyc += 2 * more;
                instructions += more;
            } else {
                pc = REL(IMM1);
            }
            NEXT;
        OP(0x73) pc = uint16_t((d[sfr::DPH] << 8 | d[sfr::DPL]) + a); NEXT;
        // Conditional jumps end each way on a NEXT of its own: the processor
        // then predicts the instruction that follows from the outcome, and
        // a wrong guess is found as soon as the condition is known.
        OP(0x40) if (psw & kCY) { pc = REL(IMM1); NEXT; } pc = next; NEXT;  // JC
        OP(0x50) if (psw & kCY) { pc = next; NEXT; } pc = REL(IMM1); NEXT;  // JNC
        OP(0x60) if (a == 0) { pc = REL(IMM1); NEXT; } pc = next; NEXT;     // JZ
        OP(0x70) if (a != 0) { pc = REL(IMM1); NEXT; } pc = next; NEXT;     // JNZ
        OP(0x20) {  // JB
            const uint8_t bit = IMM1;
            if (RD_BIT(bit)) { pc = REL(IMM2); NEXT; }
            pc = next;
        } NEXT;
        OP(0x30) {  // JNB
            const uint8_t bit = IMM1;
            if (RD_BIT(bit)) { pc = next; NEXT; }
            pc = REL(IMM2);
        } NEXT;
        OP(0x10) {  // JBC
            const uint8_t bit = IMM1;
            const uint8_t byte = BIT_BYTE(bit);
            const uint8_t old = RD_LATCH(byte);
            if (old & BIT_MASK(bit)) {
                WR_DIRECT(byte, uint8_t(old & ~BIT_MASK(bit)));
                pc = REL(IMM2);
            } else {
                pc = next;
            }
        } NEXT;
#define CJNE(x, y)                              \
    {                                           \
        const uint8_t x_ = (x), y_ = (y);       \
        setCarry(psw, x_ < y_);                 \
        if (x_ != y_) { pc = REL(IMM2); NEXT; } \
        pc = next;                              \
    }
        OP(0xB4) CJNE(a, IMM1) NEXT;
        OP(0xB5) { const uint8_t ad = IMM1; CJNE(a, RD_DIRECT(ad)) } NEXT;
        CASE_RI(0xB6, CJNE(RD_IND(RN(i)), IMM1))
        CASE_RN(0xB8, CJNE(RN(n), IMM1))
#undef CJNE
        OP(0xD5) {  // DJNZ direct,rel
            const uint8_t ad = IMM1;
            if (IMM2 == 0xFD && ad < 0x80) {  // a delay loop in RAM
                SELF_DJNZ(d[ad], next);
                NEXT;
            }
            const uint8_t v = uint8_t(RD_LATCH(ad) - 1);
            WR_DIRECT(ad, v);
            if (v) { pc = REL(IMM2); NEXT; }
            pc = next;
        } NEXT;
        CASE_RN(0xD8, if (IMM1 == 0xFE) { SELF_DJNZ(RN(n), next); }
                      else { if (--RN(n)) { pc = REL(IMM1); NEXT; } pc = next; })

        op_0x00:
        op_0xA5:  // unassigned: a one-byte no-operation
            BEGIN(0x00)
            pc = next;
            NEXT;
        }
        // clang-format on
#undef IMM1
#undef IMM2
#undef RN
#undef RD_DIRECT
#undef RD_LATCH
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
#undef NEXT
#undef START_CYCLE
#undef LIKELY
#undef RI2
#undef RN8
stopped: __attribute__((unused));  // the return that ends a run leaves from here
    pc_ = pc;
    cycles_ = cyc;
    lastOpcode_ = lastOp;
    d[sfr::ACC] = a;
    d[sfr::PSW] = psw;
    syncTimers();
    deliverFrames();
    return {cyc - start, instructions, reason};
}

template RunResult Cpu8051::execute<false, false>(uint64_t, const RunOptions&);
template RunResult Cpu8051::execute<false, true>(uint64_t, const RunOptions&);
template RunResult Cpu8051::execute<true, false>(uint64_t, const RunOptions&);
template RunResult Cpu8051::execute<true, true>(uint64_t, const RunOptions&);

}  // namespace ktx::kit
