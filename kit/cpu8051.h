// An exact 8051 core: all 256 opcodes, register banks, SFRs, timers 0 and 1,
// the two-level interrupt system, machine-cycle timing.
//
// The core knows nothing of the kit or of any window: it reads and writes a
// 64 KB memory that is both program and external data memory (the kit has
// one address space for both), and it advances in machine cycles, never by
// the wall clock.
#pragma once

#include <array>
#include <cstdint>

namespace ktx::kit {

// SFR direct addresses used by the kit and its views.
namespace sfr {
constexpr uint8_t P0 = 0x80, SP = 0x81, DPL = 0x82, DPH = 0x83, PCON = 0x87, TCON = 0x88,
                  TMOD = 0x89, TL0 = 0x8A, TL1 = 0x8B, TH0 = 0x8C, TH1 = 0x8D, P1 = 0x90,
                  SCON = 0x98, SBUF = 0x99, P2 = 0xA0, IE = 0xA8, P3 = 0xB0, IP = 0xB8,
                  PSW = 0xD0, ACC = 0xE0, B = 0xF0;
}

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

    // ---- State access (no side effects beyond what is named) ----
    uint16_t pc() const { return pc_; }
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

    // Machine cycles since construction.
    uint64_t cycles() const { return cycles_; }

    Memory& memory() { return mem_; }

private:
    Memory& mem_;
    uint16_t pc_ = 0;
    uint64_t cycles_ = 0;
    std::array<uint8_t, 128> iram_{};
    std::array<uint8_t, 128> sfr_{};  // index = address - 80h
    // The implementation adds what it needs (interrupt-in-service levels...).
};

}  // namespace ktx::kit
