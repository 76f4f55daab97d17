// The names the decoder may write in place of an operand's number.
//
// A name must never read as another address. The rules, by operand:
//  - Direct address from 80h: the 8051's register there ("TMOD", "B",
//    "ACC"); an address where the 8051 has no register stays a number.
//  - Bit address from 80h: mod51's name of the bit ("TR0", "CY", "F0"),
//    else the register and the bit number ("P1.0", "ACC.7", "PSW.1"). The
//    pins of P3 are always "P3.n": their other names (RD, T0, INT0...) tell
//    a use the program may not make. The operand's kind tells a bit from a
//    byte: a direct F0h is "B", a bit D5h is "F0", and bit F0h is "B.0". A
//    bit name must not read as a bit shown as a number: bit AFh is "IE.7",
//    not "EA", since bit EAh (no register of the 8051 holds it) shows as
//    "EA"; "F0" and "AC" are safe, bits F0h and ACh show as "B.0" and "ES".
//  - With a listing of the program (its code bytes equal to the
//    instruction's, so that a stale listing names nothing):
//    - direct address below 80h: the program's DATA name of that address;
//    - bit address below 80h: its BIT name;
//    - jump and call targets: its CODE name;
//    - MOV DPTR,#data16: its CODE, XDATA or NUMBER name of that value, but
//      only when the instruction's own source line writes that name (a
//      number that happens to equal a label is no address of it).
//  A program's name is used only when it is the one name of that type with
//  that value (two labels on one address name neither), is not SET, not
//  one of mod51's, not one of the 8051's register or bit names, not a
//  reserved word of ASM51 (a register, an operator, a directive, a
//  mnemonic), and not made of hexadecimal digits alone.
//
// Any other operand, and every operand of a record whose length is not its
// opcode's (the kit reported bytes that are no such instruction), keeps
// its number.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debuginfo/listing.h"
#include "isa51/decoder/decoder.h"

namespace ktx::decoder {

// What the name behind an operand is, for a source that declares it.
enum class NameKind : uint8_t { Data, Bit, Code, XData, Number };

// One name an operand is written with.
struct OperandName {
    std::string text;      // as the operand writes it: "TMOD", "P1.0", "INICIO"
    std::string declared;  // the name behind it: "TMOD", "P1", "INICIO"
    NameKind kind;         // what `declared` is
    uint16_t value;        // the value of `declared`
};

class OperandNames {
public:
    // The 8051's register and bit names only.
    OperandNames() = default;
    // Those and the program's own names, from its listing (null: none).
    explicit OperandNames(std::shared_ptr<const debuginfo::ListingInfo> listing);

    // The listing the program's names come from; null when none.
    const std::shared_ptr<const debuginfo::ListingInfo>& listing() const { return listing_; }

    // Whether the listing may name the operands of `record`: it places code
    // on the record's first byte, and every byte it places on the record's
    // addresses is the record's.
    bool listingAgrees(const InstructionRecord& record) const;

    // The name of a direct address. `labels`: the program's names may be used.
    std::optional<OperandName> direct(uint8_t address, bool labels) const;
    // The name of a bit address.
    std::optional<OperandName> bit(uint8_t bit, bool labels) const;
    // The name of a jump or call target.
    std::optional<OperandName> code(uint16_t target, bool labels) const;
    // The name of the data of MOV DPTR,#data16 at `at`.
    std::optional<OperandName> dptrData(uint16_t value, uint16_t at, bool labels) const;

    // The program's CODE names of `address` that may be written (in the
    // symbol table's order); none without a listing.
    std::vector<std::string> codeLabelsAt(uint16_t address) const;
    // Whether the program's name `y` may be written at all (see above).
    static bool usable(const debuginfo::Symbol& y);

private:
    std::optional<OperandName> label(uint32_t value, debuginfo::SymbolType type,
                                     NameKind kind) const;

    std::shared_ptr<const debuginfo::ListingInfo> listing_;
};

}  // namespace ktx::decoder
