// Reserved words of the ASM51 language: registers, operators, directives
// and mnemonics, found by their packed upper-case names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "asm51/lexer.h"

namespace ktx::asm51::detail {

// What kind of reserved word a name is.
enum class Cat : uint8_t { Register, Operator, Directive, Mnemonic };

// The directives, in the order of their reserved words.
enum class Dir : uint8_t {
    ORG,
    EQU,
    SET,
    DATA,
    IDATA,
    XDATA,
    BIT,
    CODE,
    DB,
    DW,
    DS,
    DBIT,
    USING,
    END,
    CSEG,
    DSEG,
    ISEG,
    BSEG,
    XSEG,
    AT,
};

constexpr uint8_t kPcRegister = 0xFF;  // Register keyword PC (only in @A+PC)
constexpr int kCall = 100;             // generic CALL, beside the table's mnemonics

// One reserved word: its kind and, within the kind, which one (a Cls for a
// register, an Op for an operator, a Dir, or an isa::Mnemonic or kCall).
struct Keyword {
    Cat cat;
    uint8_t id;
};

// The reserved words, found by their packed upper-case names.
class KeywordTable {
public:
    KeywordTable();
    // Index of the reserved word with this packed name; -1 when there is none.
    int16_t find(uint64_t key) const {
        if (key == 0) return -1;
        for (size_t i = slotOf(key);; i = (i + 1) & (kSlots - 1)) {
            if (keys_[i] == key) return index_[i];
            if (keys_[i] == 0) return -1;
        }
    }
    const Keyword& at(int16_t i) const { return list_[size_t(i)]; }

private:
    // An open-addressing table, a quarter full: every name is looked up here.
    static constexpr size_t kSlots = 512;
    static size_t slotOf(uint64_t key) {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 55);
    }
    void add(const std::string& name, Cat cat, uint8_t id);
    std::vector<Keyword> list_;
    std::array<uint64_t, kSlots> keys_{};
    std::array<int16_t, kSlots> index_{};
};

// The one table of reserved words.
const KeywordTable& keywords();

// The reserved word a token is, if any.
inline const Keyword* keywordOf(const Token& t) {
    return t.kind == Tok::Ident && t.keyword >= 0 ? &keywords().at(t.keyword) : nullptr;
}

}  // namespace ktx::asm51::detail
