#include "asm51/keywords.h"

#include <string>

#include "asm51/assembler.h"
#include "isa51/isa51.h"

namespace ktx::asm51::detail {

KeywordTable::KeywordTable() {
    auto reg = [&](const std::string& n, Cls c) { add(n, Cat::Register, uint8_t(c)); };
    reg("A", Cls::A);
    reg("AB", Cls::AB);
    reg("C", Cls::C);
    reg("DPTR", Cls::DPTR);
    for (int i = 0; i < 8; ++i) reg("R" + std::to_string(i), static_cast<Cls>(int(Cls::R0) + i));
    add("PC", Cat::Register, kPcRegister);
    const std::pair<const char*, Op> ops[] = {
        {"MOD", Op::Mod}, {"SHL", Op::Shl}, {"SHR", Op::Shr},   {"AND", Op::And}, {"OR", Op::Or},
        {"XOR", Op::Xor}, {"NOT", Op::Not}, {"HIGH", Op::High}, {"LOW", Op::Low}, {"EQ", Op::Eq},
        {"NE", Op::Ne},   {"LT", Op::Lt},   {"LE", Op::Le},     {"GT", Op::Gt},   {"GE", Op::Ge}};
    for (const auto& [n, o] : ops) add(n, Cat::Operator, uint8_t(o));
    const char* dirs[] = {"ORG",  "EQU",  "SET",  "DATA", "IDATA", "XDATA", "BIT",
                          "CODE", "DB",   "DW",   "DS",   "DBIT",  "USING", "END",
                          "CSEG", "DSEG", "ISEG", "BSEG", "XSEG",  "AT"};
    for (size_t i = 0; i < std::size(dirs); ++i) add(dirs[i], Cat::Directive, uint8_t(i));
    for (int i = 1; i <= static_cast<int>(isa::Mnemonic::XRL); ++i)
        add(std::string(isa::mnemonicName(static_cast<isa::Mnemonic>(i))), Cat::Mnemonic,
            uint8_t(i));
    add("CALL", Cat::Mnemonic, uint8_t(kCall));
}

void KeywordTable::add(const std::string& name, Cat cat, uint8_t id) {
    uint64_t key = packedName(name);
    size_t i = slotOf(key);
    while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & (kSlots - 1);
    keys_[i] = key;
    index_[i] = static_cast<int16_t>(list_.size());
    list_.push_back({cat, id});
}

const KeywordTable& keywords() {
    static const KeywordTable table;
    return table;
}

}  // namespace ktx::asm51::detail
