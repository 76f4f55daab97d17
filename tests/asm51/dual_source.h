// One program written twice from the shared instruction table: in ASM51
// syntax for asm51 and in as31's syntax, with the same bytes expected.
// Used by the differential test and by the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ktx::asm51::testing {

// The two texts of one generated program.
struct DualSource {
    std::string asm51;             // ASM51 syntax: upper case, mixed number bases, $, BYTE.BIT
    std::string as31;              // as31 syntax: lower case, hex numbers, absolute targets
    std::vector<uint16_t> starts;  // address of each instruction
    std::vector<uint8_t> opcodes;  // its table opcode
    int lines = 0;                 // lines in each text
    uint32_t size = 0;             // code bytes
};

// Every defined opcode once (255 instructions), operands drawn from `seed`.
DualSource allOpcodes(uint32_t seed);

// A program of about `lines` lines: instructions cycling through the table,
// with labels, comments and blank lines between them as a student writes.
DualSource longProgram(int lines, uint32_t seed);

// A program of about `lines` lines as people write them: modules with their
// EQUs, labels, loops, expressions (HIGH, LOW, sums), bit work on the SFRs
// without $MOD51, calls between modules, DB and DW tables, strings,
// Portuguese comments and blank lines; number notations drawn at random.
// `starts` and `opcodes` stay empty; `size` counts the code bytes.
DualSource realisticProgram(int lines, uint32_t seed);

}  // namespace ktx::asm51::testing
