// `kit51`: runs an Intel HEX program on the virtual kit from the command
// line and prints its trace and final state.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "kit/cpu8051.h"

namespace ktx::kit {

// "A=00 B=00 PSW=00 SP=07 DPTR=0000 R0=00 ... R7=00" (R0-R7 of the bank in use).
std::string formatState(const Cpu8051& cpu);

// One trace line: "0100 75 90 FF  " followed by formatState.
std::string formatTraceLine(uint16_t address, std::span<const uint8_t> code, const Cpu8051& cpu);

// Exit status when --max cut the program before it returned to the monitor.
constexpr int kExitCut = 3;

// The whole command: arguments without the program name; output and
// errors go to `out` and `err`. Returns the exit status (0 the program
// returned to the monitor, kExitCut cut by --max, 2 bad arguments or file).
int kit51Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ktx::kit
