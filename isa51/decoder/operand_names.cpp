#include "isa51/decoder/operand_names.h"

#include "isa51/isa51.h"
#include "isa51/sfr_names.h"

namespace ktx::decoder {

namespace {

using debuginfo::SymbolType;

// ASM51's reserved words besides the mnemonics: registers, operators and
// directives; and the bank registers AR0 to AR7, which USING defines.
constexpr std::string_view kReservedWords[] = {
    "A",     "AB",  "C",    "DPTR", "PC",    "R0",    "R1",   "R2",   "R3",   "R4",  "R5",  "R6",
    "R7",    "AR0", "AR1",  "AR2",  "AR3",   "AR4",   "AR5",  "AR6",  "AR7",  "MOD", "SHL", "SHR",
    "AND",   "OR",  "XOR",  "NOT",  "HIGH",  "LOW",   "EQ",   "NE",   "LT",   "LE",  "GT",  "GE",
    "ORG",   "EQU", "SET",  "DATA", "IDATA", "XDATA", "BIT",  "CODE", "DB",   "DW",  "DS",  "DBIT",
    "USING", "END", "CSEG", "DSEG", "ISEG",  "BSEG",  "XSEG", "AT",   "CALL",
};

bool isReserved(std::string_view name) {
    for (std::string_view w : kReservedWords)
        if (w == name) return true;
    for (int m = 1; m <= int(isa::Mnemonic::XRL); ++m)
        if (isa::mnemonicName(isa::Mnemonic(m)) == name) return true;
    return false;
}

// Whether `name` reads as a hexadecimal number: two characters or more, all
// hexadecimal digits ("F0", "AC", "CAFE"). A lone "B" is the register.
bool readsAsNumber(std::string_view name) {
    if (name.size() < 2) return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Whether a bit name reads as a bit address that is shown as a number:
// "EA" (bit AFh) reads as bit EAh, which no register of the 8051 holds.
// "F0" and "AC" read as bits F0h and ACh, which are shown as B.0 and ES.
bool readsAsRawBit(std::string_view name) {
    if (!readsAsNumber(name) || name.size() != 2) return false;
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    const uint8_t bit = uint8_t(digit(name[0]) << 4 | digit(name[1]));
    return bit < 0x80 || !isa::bitRegister(bit);
}

}  // namespace

OperandNames::OperandNames(std::shared_ptr<const debuginfo::ListingInfo> listing)
    : listing_(std::move(listing)) {}

bool OperandNames::listingAgrees(const InstructionRecord& record) const {
    if (!listing_ || record.codeLength() == 0) return false;
    if (!listing_->byteAt(record.address)) return false;
    for (int i = 0; i < record.codeLength(); ++i) {
        const std::optional<uint8_t> listed = listing_->byteAt(uint16_t(record.address + i));
        if (listed && *listed != record.bytes[size_t(i)]) return false;
    }
    return true;
}

bool OperandNames::usable(const debuginfo::Symbol& y) {
    return y.defined && !y.isSet && !y.fromMod51 && !y.name.empty() &&
           !isa::isSfrOrBitName(y.name) && !isReserved(y.name) && !readsAsNumber(y.name);
}

std::optional<OperandName> OperandNames::label(uint32_t value, SymbolType type,
                                               NameKind kind) const {
    if (!listing_) return std::nullopt;
    const debuginfo::Symbol* y = listing_->labelAt(value, type);
    if (!y || !usable(*y)) return std::nullopt;
    return OperandName{y->name, y->name, kind, uint16_t(value)};
}

std::optional<OperandName> OperandNames::direct(uint8_t address, bool labels) const {
    if (address >= 0x80) {
        const std::optional<std::string_view> name = isa::sfrName(address);
        if (!name) return std::nullopt;
        return OperandName{std::string(*name), std::string(*name), NameKind::Data, address};
    }
    return labels ? label(address, SymbolType::Data, NameKind::Data) : std::nullopt;
}

std::optional<OperandName> OperandNames::bit(uint8_t bit, bool labels) const {
    if (bit < 0x80) return labels ? label(bit, SymbolType::Bit, NameKind::Bit) : std::nullopt;
    const std::optional<std::string_view> reg = isa::bitRegister(bit);
    if (!reg) return std::nullopt;
    const std::optional<std::string_view> name = isa::bitName(bit);
    if (name && *reg != "P3" && !readsAsRawBit(*name))
        return OperandName{std::string(*name), std::string(*name), NameKind::Bit, bit};
    return OperandName{std::string(*reg) + '.' + char('0' + (bit & 7)), std::string(*reg),
                       NameKind::Data, uint16_t(bit & 0xF8)};
}

std::optional<OperandName> OperandNames::code(uint16_t target, bool labels) const {
    return labels ? label(target, SymbolType::Code, NameKind::Code) : std::nullopt;
}

std::optional<OperandName> OperandNames::dptrData(uint16_t value, uint16_t at, bool labels) const {
    if (!labels || !listing_) return std::nullopt;
    // The source line that placed this very instruction.
    const std::optional<int> number = listing_->lineForAddress(at);
    const debuginfo::SourceLine* line = number ? listing_->line(*number) : nullptr;
    if (!line || line->address != at) return std::nullopt;
    std::optional<OperandName> found;
    int count = 0;
    const std::pair<SymbolType, NameKind> kinds[] = {{SymbolType::Code, NameKind::Code},
                                                     {SymbolType::XData, NameKind::XData},
                                                     {SymbolType::Number, NameKind::Number}};
    for (const auto& [type, kind] : kinds) {
        for (const debuginfo::Symbol* y : listing_->labelsAt(value, type)) {
            if (!debuginfo::mentionsName(line->text, y->name)) continue;
            ++count;
            if (usable(*y)) found = OperandName{y->name, y->name, kind, value};
        }
    }
    return count == 1 ? found : std::nullopt;
}

std::vector<std::string> OperandNames::codeLabelsAt(uint16_t address) const {
    std::vector<std::string> out;
    if (!listing_) return out;
    for (const debuginfo::Symbol* y : listing_->labelsAt(address, SymbolType::Code))
        if (usable(*y)) out.push_back(y->name);
    return out;
}

}  // namespace ktx::decoder
