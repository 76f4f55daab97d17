#include "isa51/sfr_names.h"

namespace ktx::isa {

const std::vector<SfrName>& sfrRegisters() {
    static const std::vector<SfrName> kRegisters = {
        {"P0", 0x80},   {"SP", 0x81},   {"DPL", 0x82},  {"DPH", 0x83},  {"PCON", 0x87},
        {"TCON", 0x88}, {"TMOD", 0x89}, {"TL0", 0x8A},  {"TL1", 0x8B},  {"TH0", 0x8C},
        {"TH1", 0x8D},  {"P1", 0x90},   {"SCON", 0x98}, {"SBUF", 0x99}, {"P2", 0xA0},
        {"IE", 0xA8},   {"P3", 0xB0},   {"IP", 0xB8},   {"PSW", 0xD0},  {"ACC", 0xE0},
        {"B", 0xF0},
    };
    return kRegisters;
}

const std::vector<SfrName>& sfrBits() {
    static const std::vector<SfrName> kBits = {
        // TCON
        {"IT0", 0x88},
        {"IE0", 0x89},
        {"IT1", 0x8A},
        {"IE1", 0x8B},
        {"TR0", 0x8C},
        {"TF0", 0x8D},
        {"TR1", 0x8E},
        {"TF1", 0x8F},
        // SCON
        {"RI", 0x98},
        {"TI", 0x99},
        {"RB8", 0x9A},
        {"TB8", 0x9B},
        {"REN", 0x9C},
        {"SM2", 0x9D},
        {"SM1", 0x9E},
        {"SM0", 0x9F},
        // IE
        {"EX0", 0xA8},
        {"ET0", 0xA9},
        {"EX1", 0xAA},
        {"ET1", 0xAB},
        {"ES", 0xAC},
        {"EA", 0xAF},
        // P3: the pins' other functions
        {"RXD", 0xB0},
        {"TXD", 0xB1},
        {"INT0", 0xB2},
        {"INT1", 0xB3},
        {"T0", 0xB4},
        {"T1", 0xB5},
        {"WR", 0xB6},
        {"RD", 0xB7},
        // IP
        {"PX0", 0xB8},
        {"PT0", 0xB9},
        {"PX1", 0xBA},
        {"PT1", 0xBB},
        {"PS", 0xBC},
        // PSW
        {"P", 0xD0},
        {"OV", 0xD2},
        {"RS0", 0xD3},
        {"RS1", 0xD4},
        {"F0", 0xD5},
        {"AC", 0xD6},
        {"CY", 0xD7},
    };
    return kBits;
}

namespace {

std::optional<std::string_view> find(const std::vector<SfrName>& names, uint8_t address) {
    for (const SfrName& n : names)
        if (n.address == address) return n.name;
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> sfrName(uint8_t address) {
    return find(sfrRegisters(), address);
}

std::optional<std::string_view> bitName(uint8_t bit) {
    return find(sfrBits(), bit);
}

std::optional<std::string_view> bitRegister(uint8_t bit) {
    if (bit < 0x80) return std::nullopt;
    return sfrName(uint8_t(bit & 0xF8));
}

bool isSfrOrBitName(std::string_view name) {
    for (const SfrName& n : sfrRegisters())
        if (n.name == name) return true;
    for (const SfrName& n : sfrBits())
        if (n.name == name) return true;
    return false;
}

}  // namespace ktx::isa
