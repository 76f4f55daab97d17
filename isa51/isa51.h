// The 8051 instruction set, described once.
//
// One record per opcode: its length in bytes, its machine cycles, its
// mnemonic and operand kinds, and the instruction text that the kit
// companion shows for it. The decoder, the emulator and the assembler all
// read this table; nothing else in the tree spells the opcode map out again.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ktx::isa {

// Instruction mnemonics. `Undefined` is opcode A5h, which the 8051 leaves
// unassigned (the kit runs it as a one-byte no-operation).
enum class Mnemonic : uint8_t {
    Undefined,
    ACALL, ADD, ADDC, AJMP, ANL, CJNE, CLR, CPL, DA, DEC, DIV, DJNZ, INC,
    JB, JBC, JC, JMP, JNB, JNC, JNZ, JZ, LCALL, LJMP, MOV, MOVC, MOVX, MUL,
    NOP, ORL, POP, PUSH, RET, RETI, RL, RLC, RR, RRC, SETB, SJMP, SUBB,
    SWAP, XCH, XCHD, XRL,
};

// Operand kinds, in the order the assembler writes them.
enum class Operand : uint8_t {
    None,
    A,        // accumulator
    AB,       // the register pair of MUL and DIV
    C,        // carry flag
    DPTR,     // data pointer
    AtDptr,   // @DPTR
    AtADptr,  // @A+DPTR
    AtAPc,    // @A+PC
    R0, R1, R2, R3, R4, R5, R6, R7,  // working registers (encoded in the opcode)
    AtR0, AtR1,                      // @R0, @R1 (encoded in the opcode)
    Direct,   // direct address, one byte
    Imm8,     // #data, one byte
    Imm16,    // #data16, two bytes high first
    Bit,      // bit address, one byte
    NotBit,   // /bit, one byte
    Rel,      // relative target, one signed byte
    Addr11,   // 11-bit page address (bits 10..8 in the opcode's top bits)
    Addr16,   // 16-bit address, two bytes high first
};

// One opcode of the instruction set.
struct Instruction {
    uint8_t opcode;
    uint8_t length;               // bytes, 1 to 3
    uint8_t cycles;               // machine cycles (12 oscillator clocks each)
    Mnemonic mnemonic;
    std::array<Operand, 3> operands;  // None past the last operand
    const char* text;             // fixed instruction text shown by the decoder

    // Number of operands actually present.
    int operandCount() const;
};

// The 256 opcodes, indexed by opcode.
const std::array<Instruction, 256>& instructions();

// Shortcut for instructions()[opcode].
inline const Instruction& instruction(uint8_t opcode) { return instructions()[opcode]; }

// Upper-case name of a mnemonic ("MOV"); "" for Undefined.
std::string_view mnemonicName(Mnemonic m);

// Number of bytes an operand kind adds to the encoding (0, 1 or 2).
int operandBytes(Operand o);

// In MOV direct,direct (85h) the source byte comes before the destination
// byte, the reverse of the written order. Every other opcode encodes its
// operand bytes in written order.
constexpr uint8_t kMovDirectDirect = 0x85;

}  // namespace ktx::isa
