// A small Intel HEX reader that puts a program into the kit's 64 KB.
//
// Records: 00 data, 01 end of file (nothing after it is read), 02 and 04
// extended addresses (only 0: the kit has 64 KB), 03 and 05 start
// addresses (ignored). Every line is checked (mark, hexadecimal digits,
// byte count, checksum); blank lines are skipped. Errors are reported in
// Portuguese with the line number.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "kit/cpu8051.h"

namespace ktx::kit {

// Outcome of reading an Intel HEX file.
struct HexReadResult {
    bool ok = true;
    int errorLine = 0;                     // 1-based line of the error
    std::string error;                     // what is wrong with that line
    size_t dataBytes = 0;                  // data bytes written into memory
    std::optional<uint16_t> firstAddress;  // address of the first data record
};

// Reads records from `in` into `memory`. Stops at the first bad line; the
// records before it stay written.
HexReadResult readIntelHex(std::istream& in, Cpu8051::Memory& memory);

}  // namespace ktx::kit
