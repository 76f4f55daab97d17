// Test helpers: a compact text notation for the state of the 8051 core.
//
// A state is a list of KEY=VALUE items separated by blanks, values in hex
// (cyc in decimal). Items are applied and checked in order:
//   A B SP PSW DPTR PC R0..R7   registers (R0..R7 of the bank in use)
//   CY AC F0 OV P               PSW flags, 0 or 1
//   d:XX                        direct address (RAM or SFR)
//   i:XX                        indirect address (@Ri view of internal RAM)
//   x:XXXX                      external memory, which is also the program
//   bit:XX                      bit address, 0 or 1 (a port's from its latch)
//   pins:N                      the pins of port N, latch AND outside (check only)
//   IS                          interrupt levels in service (check only)
//   cyc                         machine cycles used (check only)
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kit/cpu8051.h"

namespace ktx::kit::testing {

struct StateItem {
    std::string key;
    unsigned value;
};

inline std::vector<StateItem> parseState(const std::string& text) {
    std::vector<StateItem> items;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos) {
            ADD_FAILURE() << "bad state item " << word;
            continue;
        }
        const std::string key = word.substr(0, eq);
        const int base = key == "cyc" ? 10 : 16;
        items.push_back({key, unsigned(std::stoul(word.substr(eq + 1), nullptr, base))});
    }
    return items;
}

inline constexpr const char* kFlagNames[] = {"P", "", "OV", "", "", "F0", "AC", "CY"};

inline int flagBit(const std::string& key) {
    for (int i = 0; i < 8; ++i)
        if (key == kFlagNames[i] && *kFlagNames[i]) return i;
    return -1;
}

inline unsigned hexSuffix(const std::string& key) {
    return unsigned(std::stoul(key.substr(key.find(':') + 1), nullptr, 16));
}

// Puts the state described by `text` into the core.
inline void applyState(Cpu8051& cpu, const std::string& text) {
    for (const StateItem& it : parseState(text)) {
        const uint8_t v = uint8_t(it.value);
        const std::string& k = it.key;
        if (k == "A")
            cpu.writeDirect(sfr::ACC, v);
        else if (k == "B")
            cpu.writeDirect(sfr::B, v);
        else if (k == "SP")
            cpu.writeDirect(sfr::SP, v);
        else if (k == "PSW")
            cpu.writeDirect(sfr::PSW, v);
        else if (k == "DPTR") {
            cpu.writeDirect(sfr::DPH, uint8_t(it.value >> 8));
            cpu.writeDirect(sfr::DPL, v);
        } else if (k == "PC")
            cpu.setPc(uint16_t(it.value));
        else if (k.size() == 2 && k[0] == 'R')
            cpu.setReg(k[1] - '0', v);
        else if (flagBit(k) >= 0)
            cpu.writeBit(uint8_t(sfr::PSW + flagBit(k)), it.value != 0);
        else if (k.rfind("d:", 0) == 0)
            cpu.writeDirect(uint8_t(hexSuffix(k)), v);
        else if (k.rfind("i:", 0) == 0)
            cpu.writeIndirect(uint8_t(hexSuffix(k)), v);
        else if (k.rfind("x:", 0) == 0)
            cpu.memory()[hexSuffix(k)] = v;
        else if (k.rfind("bit:", 0) == 0)
            cpu.writeBit(uint8_t(hexSuffix(k)), it.value != 0);
        else
            ADD_FAILURE() << "unknown state key " << k;
    }
}

// Checks the state described by `text`; `cycles` is what the run used.
inline void expectState(Cpu8051& cpu, const std::string& text, uint64_t cycles) {
    for (const StateItem& it : parseState(text)) {
        const std::string& k = it.key;
        unsigned actual = 0;
        if (k == "A")
            actual = cpu.acc();
        else if (k == "B")
            actual = cpu.b();
        else if (k == "SP")
            actual = cpu.sp();
        else if (k == "PSW")
            actual = cpu.psw();
        else if (k == "DPTR")
            actual = cpu.dptr();
        else if (k == "PC")
            actual = cpu.pc();
        else if (k.size() == 2 && k[0] == 'R')
            actual = cpu.reg(k[1] - '0');
        else if (flagBit(k) >= 0)
            actual = (cpu.psw() >> flagBit(k)) & 1;
        else if (k.rfind("d:", 0) == 0)
            actual = cpu.readDirect(uint8_t(hexSuffix(k)));
        else if (k.rfind("i:", 0) == 0)
            actual = cpu.readIndirect(uint8_t(hexSuffix(k)));
        else if (k.rfind("x:", 0) == 0)
            actual = cpu.memory()[hexSuffix(k)];
        else if (k.rfind("bit:", 0) == 0)
            actual = cpu.readBit(uint8_t(hexSuffix(k)));
        else if (k.rfind("pins:", 0) == 0)
            actual = cpu.portPins(int(hexSuffix(k)));
        else if (k == "IS")
            actual = cpu.interruptsInService();
        else if (k == "cyc")
            actual = unsigned(cycles);
        else {
            ADD_FAILURE() << "unknown state key " << k;
            continue;
        }
        EXPECT_EQ(actual, it.value)
            << k << " is " << std::hex << actual << ", expected " << it.value;
    }
}

}  // namespace ktx::kit::testing
