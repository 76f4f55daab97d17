// The register and bit names are mod51's, one for one: the names a program
// reads in the program memory view are the names it may write.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "isa51/sfr_names.h"

namespace ktx::isa {
namespace {

// mod51's DATA and BIT names, from the file asm51 reads.
std::map<std::string, std::pair<std::string, unsigned>> mod51Names() {
    std::ifstream in(ASM51_MOD51);
    std::map<std::string, std::pair<std::string, unsigned>> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find(';')));
        std::string name, kind, value;
        if (!(words >> name >> kind >> value) || (kind != "DATA" && kind != "BIT")) continue;
        out[name] = {kind, unsigned(std::stoul(value.substr(0, value.size() - 1), nullptr, 16))};
    }
    return out;
}

TEST(SfrNames, AreThoseOfMod51) {
    const auto mod51 = mod51Names();
    ASSERT_EQ(mod51.size(), sfrRegisters().size() + sfrBits().size());
    for (const SfrName& n : sfrRegisters()) {
        const auto it = mod51.find(std::string(n.name));
        ASSERT_NE(it, mod51.end()) << n.name;
        EXPECT_EQ(it->second, std::make_pair(std::string("DATA"), unsigned(n.address))) << n.name;
        EXPECT_EQ(sfrName(n.address), n.name);
        EXPECT_TRUE(isSfrOrBitName(n.name));
    }
    for (const SfrName& n : sfrBits()) {
        const auto it = mod51.find(std::string(n.name));
        ASSERT_NE(it, mod51.end()) << n.name;
        EXPECT_EQ(it->second, std::make_pair(std::string("BIT"), unsigned(n.address))) << n.name;
        EXPECT_EQ(bitName(n.address), n.name);
        EXPECT_TRUE(isSfrOrBitName(n.name));
    }
}

TEST(SfrNames, AddressesWithoutAName) {
    EXPECT_EQ(sfrName(0x30), std::nullopt);
    EXPECT_EQ(sfrName(0x84), std::nullopt);
    EXPECT_EQ(sfrName(0xC0), std::nullopt);  // an 8052 register, not the 8051's
    EXPECT_EQ(bitName(0xD1), std::nullopt);  // PSW.1
    EXPECT_EQ(bitName(0x20), std::nullopt);
    EXPECT_FALSE(isSfrOrBitName("TEMPO"));
    EXPECT_FALSE(isSfrOrBitName("tmod"));
}

TEST(SfrNames, BitsBelongToTheRegisterAtTheirByte) {
    EXPECT_EQ(bitRegister(0x97), "P1");
    EXPECT_EQ(bitRegister(0xD5), "PSW");
    EXPECT_EQ(bitRegister(0xE7), "ACC");
    EXPECT_EQ(bitRegister(0xF0), "B");
    EXPECT_EQ(bitRegister(0xC3), std::nullopt);  // no register at C0h
    EXPECT_EQ(bitRegister(0x7F), std::nullopt);  // the bit area of the internal RAM
}

}  // namespace
}  // namespace ktx::isa
