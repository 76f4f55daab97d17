// Instruction cases for the 8051 core, one table per group: the code bytes,
// the state before, the state after (see cpu_state.h for the notation).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "isa51/isa51.h"
#include "kit/cpu8051.h"
#include "tests/cpu8051/cpu_state.h"

namespace ktx::kit {
namespace {

using testing::applyState;
using testing::expectState;

struct Case {
    const char* name;
    std::vector<uint8_t> code;
    const char* before;
    const char* after;
    uint16_t at = 0x0100;  // where the code goes and where PC starts
    int steps = 1;
};

void runCases(const std::vector<Case>& cases) {
    auto memory = std::make_unique<Cpu8051::Memory>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory->fill(0);
        for (size_t i = 0; i < c.code.size(); ++i) (*memory)[uint16_t(c.at + i)] = c.code[i];
        Cpu8051 cpu(*memory);
        cpu.setPc(c.at);
        applyState(cpu, c.before);
        uint64_t cycles = 0;
        for (int i = 0; i < c.steps; ++i) cycles += uint64_t(cpu.step());
        expectState(cpu, c.after, cycles);
    }
}

TEST(Cpu8051Instructions, Arithmetic) {
    // clang-format off
    runCases({
        {"ADD A,#data carries out of bit 7 and bit 3", {0x24, 0xF9},
         "A=08 CY=0", "A=01 CY=1 AC=1 OV=0 P=1 PC=0102 cyc=1"},
        {"ADD A,direct positive overflow", {0x25, 0x30}, "A=7F d:30=01", "A=80 CY=0 AC=1 OV=1 P=1"},
        {"ADD A,R0 two negatives overflow", {0x28}, "A=80 R0=80", "A=00 CY=1 AC=0 OV=1 P=0"},
        {"ADD A,@R1", {0x27}, "A=11 R1=40 d:40=22", "A=33 CY=0 AC=0 OV=0 P=0"},
        {"ADDC carry in reaches bit 4 (AC)", {0x34, 0x00}, "A=0F CY=1", "A=10 CY=0 AC=1 OV=0 P=1"},
        {"ADDC FF+00+carry wraps to 00", {0x34, 0x00}, "A=FF CY=1", "A=00 CY=1 AC=1 OV=0 P=0"},
        {"ADDC A,R3 of bank 2", {0x3B},
         "PSW=10 R3=45 A=38 CY=1", "A=7E CY=0 AC=0 OV=0 P=0 d:13=45"},
        {"SUBB with borrow in", {0x94, 0x03}, "A=05 CY=1", "A=01 CY=0 AC=0 OV=0"},
        {"SUBB borrows out of both nibbles", {0x94, 0x01}, "A=00 CY=0", "A=FF CY=1 AC=1 OV=0 P=0"},
        {"SUBB negative minus positive overflows", {0x94, 0x01},
         "A=80 CY=0", "A=7F CY=0 AC=1 OV=1"},
        {"SUBB positive minus negative overflows", {0x95, 0x31},
         "A=7F d:31=FF CY=0", "A=80 CY=1 AC=0 OV=1"},
        {"SUBB borrow in makes the low nibble borrow", {0x9A},
         "A=10 R2=0F CY=1", "A=00 CY=0 AC=1 OV=0 P=0"},
        {"SUBB the borrow in alone borrows from bit 4", {0x9A},
         "A=10 R2=00 CY=1", "A=0F CY=0 AC=1 OV=0 P=0"},
        {"INC A leaves the flags", {0x04}, "A=FF CY=1 AC=1", "A=00 CY=1 AC=1 P=0"},
        {"DEC @R1 wraps", {0x17}, "R1=50 d:50=00", "d:50=FF"},
        {"INC DPTR wraps from FFFF", {0xA3}, "DPTR=FFFF", "DPTR=0000 cyc=2"},
        {"INC DPTR carries into DPH", {0xA3}, "DPTR=12FF", "DPTR=1300"},
        {"MUL AB sets OV when B gets bits", {0xA4}, "A=50 B=A0 CY=1", "A=00 B=32 CY=0 OV=1 cyc=4"},
        {"MUL AB small product clears OV", {0xA4}, "A=0C B=0B OV=1", "A=84 B=00 OV=0 CY=0"},
        {"DIV AB", {0x84}, "A=FB B=12 CY=1 OV=1", "A=0D B=11 CY=0 OV=0 cyc=4"},
        {"DIV AB by zero sets OV and keeps A and B", {0x84},
         "A=12 B=00 CY=1", "A=12 B=00 OV=1 CY=0"},
        {"DA A after 56h+67h", {0xD4}, "A=BD CY=0 AC=0 OV=1", "A=23 CY=1 OV=1"},
        {"DA A uses AC (09h+09h)", {0xD4}, "A=12 AC=1 CY=0", "A=18 CY=0 AC=1"},
        {"DA A keeps CY (99h+99h)", {0xD4}, "A=32 CY=1 AC=1", "A=98 CY=1"},
        {"DA A carry out of the low adjustment", {0xD4}, "A=FA CY=0 AC=0", "A=60 CY=1"},
        {"DA A leaves a valid BCD byte alone", {0xD4}, "A=42 CY=0 AC=0", "A=42 CY=0"},

    });
    // clang-format on
}

TEST(Cpu8051Instructions, LogicAndRotates) {
    // clang-format off
    runCases({
        {"ANL A,#data", {0x54, 0x0F}, "A=5A", "A=0A P=0"},
        {"ORL direct,A on the P1 latch", {0x42, 0x90}, "A=0F d:90=50", "d:90=5F"},
        {"XRL direct,#data", {0x63, 0x30, 0xFF}, "d:30=0F", "d:30=F0 cyc=2"},
        {"ANL A,@R0", {0x56}, "A=F3 R0=7F d:7F=3C", "A=30"},
        {"ORL A,R6", {0x4E}, "A=01 R6=80", "A=81"},
        {"XRL A,direct", {0x65, 0xF0}, "A=FF B=0F", "A=F0"},
        {"RLC A through carry", {0x33}, "A=85 CY=0", "A=0A CY=1"},
        {"RRC A through carry", {0x13}, "A=01 CY=0", "A=00 CY=1 P=0"},
        {"RRC A carry into bit 7", {0x13}, "A=02 CY=1", "A=81 CY=0"},
        {"RL A", {0x23}, "A=81 CY=0", "A=03 CY=0"},
        {"RR A", {0x03}, "A=81", "A=C0"},
        {"SWAP A", {0xC4}, "A=5A", "A=A5"},
        {"CPL A", {0xF4}, "A=55", "A=AA"},
        {"CLR A clears parity", {0xE4}, "A=FE", "A=00 P=0"},

    });
    // clang-format on
}

TEST(Cpu8051Instructions, BitAddressing) {
    // clang-format off
    runCases({
        {"SETB ACC.7 sets parity", {0xD2, 0xE7}, "A=00", "A=80 P=1"},
        {"CLR PSW.3 switches to bank 0", {0xC2, 0xD3}, "PSW=08 d:00=11 d:08=22", "PSW=00 R0=11"},
        {"SETB PSW.4 selects bank 2", {0xD2, 0xD4}, "d:10=77", "R0=77 PSW=10"},
        {"CPL P1.0", {0xB2, 0x90}, "d:90=FF", "d:90=FE"},
        {"SETB bit 7Fh is bit 7 of 2Fh", {0xD2, 0x7F}, "d:2F=00", "d:2F=80"},
        {"CLR bit 00h is bit 0 of 20h", {0xC2, 0x00}, "d:20=FF", "d:20=FE"},
        {"MOV C,B.3", {0xA2, 0xF3}, "B=08 CY=0", "CY=1"},
        {"MOV P1.7,C", {0x92, 0x97}, "CY=0 d:90=FF", "d:90=7F cyc=2"},
        {"ORL C,/bit", {0xA0, 0x01}, "CY=0 d:20=00", "CY=1"},
        {"ANL C,/bit", {0xB0, 0x01}, "CY=1 d:20=02", "CY=0"},
        {"ANL C,bit", {0x82, 0x00}, "CY=1 d:20=00", "CY=0 cyc=2"},
        {"CPL C", {0xB3}, "CY=0", "CY=1"},
        {"MOV C,PSW.0 reads the parity of A", {0xA2, 0xD0}, "A=01 CY=0", "CY=1"},
        {"SETB PSW.0 cannot change P", {0xD2, 0xD0}, "A=00", "P=0 PSW=00"},
        {"CLR TCON.4 stops timer 0 (TR0)", {0xC2, 0x8C}, "d:88=30", "d:88=20"},

    });
    // clang-format on
}

TEST(Cpu8051Instructions, DataTransfer) {
    // clang-format off
    runCases({
        {"MOV direct,direct takes the source byte first", {0x85, 0x30, 0x40},
         "d:30=AB d:40=00", "d:40=AB d:30=AB cyc=2"},
        {"MOV @R0,#data above 7Fh reaches neither RAM nor P1", {0x76, 0x55},
         "R0=90 d:90=12", "d:90=12 i:90=FF"},
        {"MOV A,@R0 above 7Fh reads FFh, not P1", {0xE6}, "R0=90 d:90=12", "A=FF"},
        {"MOV A,P1 reads the latch", {0xE5, 0x90}, "d:90=12", "A=12"},
        {"MOV A,R4 of bank 1", {0xEC}, "PSW=08 d:0C=42", "A=42"},
        {"MOV direct,Rn", {0x8A, 0x30}, "R2=9C", "d:30=9C cyc=2"},
        {"MOV DPTR,#data16", {0x90, 0x12, 0x34}, "", "DPTR=1234 cyc=2"},
        {"MOV Rn,direct from B", {0xAD, 0xF0}, "B=3C", "R5=3C cyc=2"},
        {"MOV @R1,direct", {0xA7, 0xF0}, "B=3C R1=31", "d:31=3C"},
        {"XCH A,@R1", {0xC7}, "A=12 R1=30 d:30=34", "A=34 d:30=12"},
        {"XCHD A,@R0", {0xD6}, "A=12 R0=30 d:30=34", "A=14 d:30=32"},
        {"XCH A,R7 of bank 3", {0xCF}, "PSW=18 A=01 R7=02", "A=02 d:1F=01"},
        {"PUSH increments SP first", {0xC0, 0xE0}, "SP=07 A=5A", "SP=08 d:08=5A cyc=2"},
        {"POP PSW", {0xD0, 0xD0}, "SP=09 d:09=18 A=00", "SP=08 PSW=18"},
        {"PUSH SP stores the new SP", {0xC0, 0x81}, "SP=30", "SP=31 d:31=31"},
        {"POP SP keeps the popped value", {0xD0, 0x81}, "SP=31 d:31=20", "SP=20"},
        {"PUSH above 7Fh is lost", {0xC0, 0xE0}, "SP=7F A=99 d:00=00", "SP=80 d:00=00"},
        {"MOVX A,@R0 puts P2 on the high address byte", {0xE2},
         "d:A0=12 R0=34 x:1234=99 x:0034=11", "A=99 cyc=2"},
        {"MOVX @R1,A", {0xF3}, "R1=10 A=66", "x:FF10=66"},
        {"MOVX @DPTR,A", {0xF0}, "DPTR=0200 A=77", "x:0200=77 cyc=2"},
        {"MOVX A,@DPTR", {0xE0}, "DPTR=8001 x:8001=5C", "A=5C"},
        {"MOVC A,@A+PC uses the address of the next instruction", {0x83},
         "A=02 x:0103=5A", "A=5A PC=0101 cyc=2"},
        {"MOVC A,@A+DPTR wraps at 64 KB", {0x93}, "DPTR=FFFF A=02 x:0001=C3", "A=C3"},
        {"MOVX writes the program that MOVC reads", {0xF0, 0xE4, 0x93},
         "DPTR=0200 A=77", "A=77 PC=0103", 0x0100, 3},
    });
    // clang-format on
}

TEST(Cpu8051Instructions, Branches) {
    // clang-format off
    runCases({
        {"CJNE A,#data: A below jumps, sets CY", {0xB4, 0x20, 0x05},
         "A=10 CY=0", "CY=1 PC=0108 cyc=2"},
        {"CJNE A,#data: A above jumps, clears CY", {0xB4, 0x10, 0x05}, "A=20 CY=1", "CY=0 PC=0108"},
        {"CJNE A,#data: equal falls through", {0xB4, 0x10, 0x05}, "A=10 CY=1", "CY=0 PC=0103"},
        {"CJNE @R0,#data backwards", {0xB6, 0x80, 0xFD}, "R0=30 d:30=7F", "CY=1 PC=0100"},
        {"CJNE A,direct with B equal", {0xB5, 0xF0, 0x02}, "A=05 B=05 CY=1", "CY=0 PC=0103"},
        {"CJNE R7,#data", {0xBF, 0x00, 0xF0}, "R7=01", "CY=0 PC=00F3"},
        {"DJNZ R7 wraps 00 to FF and jumps", {0xDF, 0xFE}, "R7=00", "R7=FF PC=0100 cyc=2"},
        {"DJNZ direct reaching zero falls through", {0xD5, 0x30, 0xFB},
         "d:30=01", "d:30=00 PC=0103"},
        {"JBC jumps and clears a set bit", {0x10, 0x00, 0x10}, "d:20=01", "d:20=00 PC=0113"},
        {"JBC leaves a clear bit", {0x10, 0x01, 0x10}, "d:20=01", "d:20=01 PC=0103"},
        {"JBC TF0 clears the flag", {0x10, 0x8D, 0x10}, "d:88=20", "d:88=00 PC=0113"},
        {"JB ACC.0", {0x20, 0xE0, 0x10}, "A=01", "PC=0113"},
        {"JNB ACC.0", {0x30, 0xE0, 0x10}, "A=01", "PC=0103"},
        {"JZ taken", {0x60, 0x05}, "A=00", "PC=0107"},
        {"JNZ not taken", {0x70, 0x05}, "A=00", "PC=0102"},
        {"JC backwards", {0x40, 0x80}, "CY=1", "PC=0082"},
        {"JNC not taken", {0x50, 0x02}, "CY=1", "PC=0102"},
        {"SJMP wraps below 0000", {0x80, 0xFC}, "", "PC=FFFE", 0x0000},
        {"AJMP uses the 2 KB page of the next instruction", {0xE1, 0xFF}, "", "PC=0FFF", 0x07FE},
        {"ACALL pushes the return address low byte first", {0x71, 0x23},
         "SP=07", "PC=0323 SP=09 d:08=02 d:09=01 cyc=2"},
        {"LCALL", {0x12, 0x12, 0x34}, "SP=20", "PC=1234 SP=22 d:21=03 d:22=01"},
        {"RET pops the high byte first", {0x22}, "SP=09 d:08=34 d:09=12", "PC=1234 SP=07 cyc=2"},
        {"JMP @A+DPTR wraps", {0x73}, "A=10 DPTR=FFF8", "PC=0008"},
        {"LJMP", {0x02, 0xAB, 0xCD}, "", "PC=ABCD"},
        {"A5h is a one-byte no-operation", {0xA5},
         "A=12 CY=1 SP=07", "PC=0101 A=12 CY=1 SP=07 cyc=1"},
        {"NOP", {0x00}, "", "PC=0101 cyc=1"},

    });
    // clang-format on
}

// Every opcode advances the cycle count by its machine cycles in the shared
// instruction table and, unless it jumps, PC by its length there. With zero
// operand bytes every relative branch lands on the next instruction anyway.
TEST(Cpu8051Instructions, EveryOpcodeTakesItsTableLengthAndCycles) {
    auto memory = std::make_unique<Cpu8051::Memory>();
    for (int op = 0; op < 256; ++op) {
        const isa::Instruction& in = isa::instruction(uint8_t(op));
        memory->fill(0);
        (*memory)[0x0100] = uint8_t(op);
        Cpu8051 cpu(*memory);
        cpu.setPc(0x0100);
        EXPECT_EQ(cpu.step(), in.cycles) << std::hex << op;
        EXPECT_EQ(cpu.cycles(), in.cycles) << std::hex << op;
        EXPECT_EQ(cpu.lastOpcode(), op);
        using M = isa::Mnemonic;
        const bool jumps = in.mnemonic == M::AJMP || in.mnemonic == M::LJMP ||
                           in.mnemonic == M::JMP || in.mnemonic == M::ACALL ||
                           in.mnemonic == M::LCALL || in.mnemonic == M::RET ||
                           in.mnemonic == M::RETI;
        if (!jumps) {
            EXPECT_EQ(cpu.pc(), 0x0100 + in.length) << std::hex << op;
        }
    }
}

// PSW's P bit is the parity of A for every value, as a program reads it
// (MOV R0,PSW inside the fetch loop) and as the views read it.
TEST(Cpu8051Instructions, ParityFollowsEveryValueOfA) {
    auto memory = std::make_unique<Cpu8051::Memory>();
    for (int v = 0; v < 256; ++v) {
        const std::vector<uint8_t> code = {0x74, uint8_t(v), 0xA8, 0xD0};  // MOV A,#v; MOV R0,PSW
        std::copy(code.begin(), code.end(), memory->begin() + 0x0100);
        Cpu8051 cpu(*memory);
        cpu.setPc(0x0100);
        cpu.step();
        cpu.step();
        const int expected = std::popcount(unsigned(v)) & 1;
        EXPECT_EQ(cpu.reg(0) & 1, expected) << std::hex << v;
        EXPECT_EQ(cpu.psw() & 1, expected) << std::hex << v;
    }
}

// After reset: PC 0000h, SP 07h, ports FFh, the rest cleared; RAM kept.
TEST(Cpu8051Instructions, ResetState) {
    auto memory = std::make_unique<Cpu8051::Memory>();
    Cpu8051 cpu(*memory);
    applyState(cpu, "PC=1234 SP=40 A=55 PSW=18 d:90=00 d:A8=82 d:89=11 d:30=5A");
    cpu.reset();
    expectState(cpu,
                "PC=0000 SP=07 A=00 PSW=00 d:80=FF d:90=FF d:A0=FF d:B0=FF d:A8=00 "
                "d:89=00 DPTR=0000 d:30=5A",
                0);
}

}  // namespace
}  // namespace ktx::kit
