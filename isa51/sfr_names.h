// The 8051's names for its special-function registers and their bits: the
// names mod51 defines (P0 to B, IT0 to CY, the pins of P3), and nothing of
// the 8052 or later parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ktx::isa {

// One register or bit name and its address.
struct SfrName {
    std::string_view name;  // upper case: "TMOD", "TR0"
    uint8_t address;        // direct address of a register, bit address of a bit
};

// The 21 registers, by ascending address.
const std::vector<SfrName>& sfrRegisters();
// The named bits (TCON, SCON, IE, P3, IP and PSW), by ascending address.
const std::vector<SfrName>& sfrBits();

// The register at direct address `address`; nothing below 80h or where no
// register of the 8051 is.
std::optional<std::string_view> sfrName(uint8_t address);
// mod51's name of bit `bit` ("TR0", "F0", "RXD"); nothing for a bit it
// leaves unnamed.
std::optional<std::string_view> bitName(uint8_t bit);
// The register that holds bit `bit` (80h and up, in a register whose
// address is a multiple of 8); nothing otherwise.
std::optional<std::string_view> bitRegister(uint8_t bit);
// Whether `name` (upper case) is one of these register or bit names.
bool isSfrOrBitName(std::string_view name);

}  // namespace ktx::isa
