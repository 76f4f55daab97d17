#include <gtest/gtest.h>

#include "isa51/isa51.h"

using namespace ktx::isa;

// The encoded length of every opcode is the opcode byte plus its operands'
// bytes; a slip here would desynchronise decoder, emulator and assembler.
TEST(Isa51, LengthMatchesOperandBytes) {
    for (const Instruction& in : instructions()) {
        int n = 1;
        for (Operand o : in.operands) n += operandBytes(o);
        EXPECT_EQ(in.length, n) << std::hex << int(in.opcode);
    }
}

// Register and @Ri opcodes carry the register number in their low bits.
TEST(Isa51, RegisterOperandsMatchOpcodeBits) {
    for (const Instruction& in : instructions()) {
        for (Operand o : in.operands) {
            if (o >= Operand::R0 && o <= Operand::R7) {
                EXPECT_EQ(int(o) - int(Operand::R0), in.opcode & 7) << std::hex << int(in.opcode);
            }
            if (o == Operand::AtR0 || o == Operand::AtR1) {
                EXPECT_EQ(int(o) - int(Operand::AtR0), in.opcode & 1) << std::hex << int(in.opcode);
            }
        }
    }
}

TEST(Isa51, CyclesAndCountsOfTheInstructionSet) {
    int perCycles[5] = {};
    int defined = 0;
    for (const Instruction& in : instructions()) {
        ASSERT_TRUE(in.cycles == 1 || in.cycles == 2 || in.cycles == 4);
        ++perCycles[in.cycles];
        if (in.mnemonic != Mnemonic::Undefined) ++defined;
    }
    EXPECT_EQ(defined, 255);
    EXPECT_EQ(perCycles[4], 2);  // MUL and DIV
    EXPECT_EQ(instruction(0x84).mnemonic, Mnemonic::DIV);
    EXPECT_EQ(instruction(0xA5).length, 1);
    EXPECT_STREQ(instruction(0xA5).text, "A5    ");
    EXPECT_EQ(mnemonicName(Mnemonic::ACALL), "ACALL");
    EXPECT_EQ(mnemonicName(Mnemonic::XRL), "XRL");
}
