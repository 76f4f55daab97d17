#include "isa51/isa51.h"

#include "isa51/instruction_table.h"

namespace ktx::isa {

namespace {

constexpr std::string_view kNames[] = {
    "",     "ACALL", "ADD",  "ADDC", "AJMP", "ANL",  "CJNE",  "CLR", "CPL",  "DA",   "DEC",
    "DIV",  "DJNZ",  "INC",  "JB",   "JBC",  "JC",   "JMP",   "JNB", "JNC",  "JNZ",  "JZ",
    "LCALL", "LJMP", "MOV",  "MOVC", "MOVX", "MUL",  "NOP",   "ORL", "POP",  "PUSH", "RET",
    "RETI", "RL",    "RLC",  "RR",   "RRC",  "SETB", "SJMP",  "SUBB", "SWAP", "XCH", "XCHD",
    "XRL",
};
static_assert(std::size(kNames) == static_cast<size_t>(Mnemonic::XRL) + 1);

}  // namespace

int Instruction::operandCount() const {
    int n = 0;
    while (n < 3 && operands[n] != Operand::None) ++n;
    return n;
}

const std::array<Instruction, 256>& instructions() { return kInstructionTable; }

std::string_view mnemonicName(Mnemonic m) { return kNames[static_cast<size_t>(m)]; }

int operandBytes(Operand o) {
    switch (o) {
    case Operand::Direct:
    case Operand::Imm8:
    case Operand::Bit:
    case Operand::NotBit:
    case Operand::Rel:
    case Operand::Addr11:  // the low eight bits; the rest rides in the opcode
        return 1;
    case Operand::Imm16:
    case Operand::Addr16:
        return 2;
    default:
        return 0;
    }
}

}  // namespace ktx::isa
