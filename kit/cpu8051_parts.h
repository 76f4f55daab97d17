// What the 8051 core's two source files share: the flag bits, each
// opcode's length and cycles, how the direct and bit addresses reach the
// registers, and the arithmetic of the flags. Private to kit/cpu8051*.cpp.
#pragma once

#include <array>
#include <cstdint>

#include "isa51/instruction_table.h"
#include "kit/cpu8051.h"

namespace ktx::kit::core {
// Internal to each file that includes it, like the file's own helpers: the
// compiler inlines and lays them out with the fetch loop.
namespace {

constexpr uint64_t kNever = ~uint64_t{0};

// PSW bits.
constexpr uint8_t kCY = 0x80, kAC = 0x40, kOV = 0x04;
// TCON bits.
constexpr uint8_t kTF1 = 0x80, kTR1 = 0x40, kTF0 = 0x20, kTR0 = 0x10, kIE1 = 0x08, kIE0 = 0x02;
// TCON's interrupt-type bits (set: falling edge; clear: low level).
constexpr uint8_t kIT1 = 0x04, kIT0 = 0x01;
// TMOD bits (timer 0 in the low nibble, timer 1 in the high one).
constexpr uint8_t kCT0 = 0x04, kCT1 = 0x40, kGate0 = 0x08, kGate1 = 0x80;
// Port 3 pins with a second function: RXD, INT0, INT1, T0, T1.
constexpr uint8_t kPinRxd = 0x01, kPinInt0 = 0x04, kPinInt1 = 0x08, kPinT0 = 0x10, kPinT1 = 0x20;
constexpr uint8_t kPinsSampled = kPinInt0 | kPinInt1 | kPinT0 | kPinT1;
constexpr uint8_t kPinsWatched = kPinRxd | kPinsSampled;
// What a queued pin event does. At the end of a cycle (before any change at
// the same boundary): the pins' sample of that cycle, a counter's count.
// At the start of a cycle: P3's latch reaches its pins, the outside's
// levels change.
constexpr uint8_t kSample = 0, kCountT0 = 1, kCountT1 = 2, kLatch3 = 3, kOutside = 4;
constexpr bool atCycleEnd(uint8_t kind) {
    return kind <= kCountT1;
}
// IE bits.
constexpr uint8_t kEA = 0x80, kES = 0x10, kET0 = 0x02, kET1 = 0x08;
// SCON bits.
constexpr uint8_t kRI = 0x01, kTI = 0x02, kRB8 = 0x04, kTB8 = 0x08, kREN = 0x10, kSM2 = 0x20;
// PCON's SMOD: the serial port's rate doubled.
constexpr uint8_t kSMOD = 0x80;
// Machine cycles are 6 states of 2 oscillator periods each.
constexpr uint64_t kStatesPerCycle = 6;

// Lengths and machine cycles of the opcodes, from the shared instruction
// table at compile time: in the fetch loop each opcode's length and cycles
// are constants, so no table load lies on the path from one PC to the next.
struct Timing {
    uint8_t length;
    uint8_t cycles;
};

inline constexpr std::array<Timing, 256> kTiming = [] {
    std::array<Timing, 256> t{};
    for (const isa::Instruction& in : isa::kInstructionTable) t[in.opcode] = {in.length, in.cycles};
    return t;
}();

constexpr bool sameTiming(uint8_t a, uint8_t b) {
    return kTiming[a].length == kTiming[b].length && kTiming[a].cycles == kTiming[b].cycles;
}
// The fetch loop shares one case among these opcodes.
static_assert(sameTiming(0x22, 0x32), "RET and RETI");
static_assert(sameTiming(0x00, 0xA5), "NOP and the unassigned A5h");
static_assert([] {
    for (unsigned page = 0x20; page < 0x100; page += 0x20)
        if (!sameTiming(0x01, uint8_t(0x01 + page)) || !sameTiming(0x11, uint8_t(0x11 + page)))
            return false;
    return true;
}(), "the eight AJMP and the eight ACALL opcodes");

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

constexpr bool isPort(unsigned a) {
    return a == sfr::P0 || a == sfr::P1 || a == sfr::P2 || a == sfr::P3;
}

// Direct addresses that the fetch loop reads or writes straight in the data
// array; the others go through readSfr() (readLatch() for a
// read-modify-write) and writeSfr(). Unimplemented SFRs read as plain
// storage: they are never written, so they stay 00h.
struct DirectKinds {
    std::array<bool, 256> plainRead{};
    std::array<bool, 256> plainWrite{};
};

constexpr DirectKinds makeDirectKinds() {
    DirectKinds k{};
    for (unsigned a = 0; a < 256; ++a) {
        const bool timer = a == sfr::TCON || a == sfr::TMOD || a == sfr::TL0 || a == sfr::TL1 ||
                           a == sfr::TH0 || a == sfr::TH1;
        // The serial port is brought up to date when its registers are met.
        const bool serial = a == sfr::SCON || a == sfr::SBUF;
        // Writes to the interrupt registers, PCON (SMOD) and the ports (whose
        // pins feed the timers, the interrupts and whoever listens) go
        // through writeSfr; reads of the ports read their pins.
        const bool interrupt = a == sfr::IE || a == sfr::IP || a == sfr::PCON;
        const bool local = a == sfr::ACC || a == sfr::PSW;  // held in locals by the loop
        k.plainRead[a] = a < 0x80 || (!local && !timer && !serial && !isPort(a));
        k.plainWrite[a] = a < 0x80 || (isImplementedSfr(a) && !local && !timer && !serial &&
                                       !interrupt && !isPort(a));
    }
    return k;
}

inline constexpr DirectKinds kDirect = makeDirectKinds();

// Where a bit address lives: its byte's direct address and the bit's mask.
// Four bytes, so that the fetch loop finds an entry with a scaled index.
struct BitPlace {
    uint8_t byte;
    uint8_t mask;
    bool plainRead;   // the byte reads straight from the data array
    bool plainWrite;  // and is written straight into it
};
static_assert(sizeof(BitPlace) == 4);

inline constexpr std::array<BitPlace, 256> kBits = [] {
    std::array<BitPlace, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        const uint8_t byte = uint8_t(b < 0x80 ? 0x20 + (b >> 3) : b & 0xF8);
        t[b] = {byte, uint8_t(1u << (b & 7)), kDirect.plainRead[byte], kDirect.plainWrite[byte]};
    }
    return t;
}();

// PSW's P bit. Folded by hand: without a popcount instruction in the
// target, std::popcount becomes a library call, and a call inside the fetch
// loop makes the compiler keep fewer of the loop's values in registers.
inline uint8_t parity(uint8_t v) {
    v = uint8_t(v ^ v >> 4);
    return uint8_t(0x6996u >> (v & 0x0F) & 1);
}

// ---- ALU ----

// CY, AC and OV from the carries into each bit (a ^ v ^ result, 9 bits): bit 4
// is AC, bit 8 is CY (a borrow for subtraction), bit 7 XOR bit 8 is OV.
inline constexpr std::array<uint8_t, 512> kCarryFlags = [] {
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

}  // namespace
}  // namespace ktx::kit::core
