// The 8051 instruction decoder.
//
// The kit sends program memory as instruction records: the address, the
// length the kit gives the instruction and its code bytes. The decoder turns
// one record into text: the instruction (`Assemblar`), the line of the
// program memory view and the line of a disassembled ".ASM" file.
//
// Lengths above 3: the kit should never report one, but if it does the
// record reader still takes every byte the kit announces, so that the link
// stays in step, keeps the first three and formats the record as a
// three-byte instruction (its length digit in the file line is then 3 too).
// `InstructionRecord::length` keeps the length as reported, so that a caller
// walking memory advances by what the kit said.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ktx::decoder {

class OperandNames;
struct OperandName;

// Most code bytes an instruction has and a record keeps.
constexpr int kMaxCodeBytes = 3;

// Width of the view line and of the instruction column of the file line.
constexpr int kLineWidth = 32;

// One instruction record as the kit reports it.
struct InstructionRecord {
    uint16_t address = 0;                        // address of the first code byte
    int length = 0;                              // length as reported by the kit (0..255)
    std::array<uint8_t, kMaxCodeBytes> bytes{};  // the first min(length, 3) code bytes

    // Number of code bytes kept and formatted: the length limited to 0..3.
    int codeLength() const { return std::clamp(length, 0, kMaxCodeBytes); }
};

// Instruction text of one record: the opcode's fixed text followed by the
// operands chosen from `length` and the opcode. Lengths below 0 are taken as
// 0 and above 3 as 3. `bytes` holds `length` bytes in memory order (byte 0 is
// the opcode) and may be null when length is 0. Pure.
std::string Assemblar(uint16_t address, int length, const uint8_t* bytes);

// Instruction text of a record.
std::string instructionText(const InstructionRecord& record);

// Instruction text of a record with its operands named by `names` (see
// operand_names.h for which). When the text with every name is wider than
// `width`, names are given up until it fits: first the last operand's, then
// the first's, then both; a name is never cut.
std::string instructionText(const InstructionRecord& record, const OperandNames& names,
                            size_t width = std::string::npos);

// Line of the program memory view, 32 characters: the code bytes ("XX "
// each), the arrow, the instruction text from column 14, blanks.
std::string viewLine(const InstructionRecord& record);

// The same line with the operands named by `names`, within the same 32
// characters (the instruction text has the 19 from column 14).
std::string viewLine(const InstructionRecord& record, const OperandNames& names);

// Line of a disassembled file: the instruction text padded to 32, "; [",
// the address in four digits, the length digit, CR LF.
std::string fileLine(const InstructionRecord& record);

// The instruction of a record as ASM51 source that assembles back to the
// same bytes at the same address: numbers with their H suffix ("0F0H", so
// that none reads as decimal or as a name), targets as absolute addresses.
// Bytes that no instruction written in source gives back (opcode A5h, a
// length the kit reports against the instruction's own, a jump whose
// target wraps past the ends of the code space) are written as DB.
std::string sourceText(const InstructionRecord& record);

// The same with the operands named by `names`; every name written is added
// to `used` (when given), for the source to declare it.
std::string sourceText(const InstructionRecord& record, const OperandNames& names,
                       std::vector<OperandName>* used);

// Line written to a saved ".ASM" source: the record's source text padded
// to 32 characters, "; [", the address in four digits, "]", CR LF.
std::string sourceLine(const InstructionRecord& record);

// First and last lines of a saved source that starts at `address`: the
// origin and the end, in the shape of the instruction lines.
std::string sourceHeader(uint16_t address);
std::string sourceTrailer();

// Receives one byte from the kit into its argument; false when the receive
// failed (the link has then been dealt with by the caller's link layer).
using ReceiveByte = std::function<bool(uint8_t&)>;

// Reads one instruction record: address high, address low, length, then
// every code byte the length announces, one receive each. Bytes past the
// third are received and dropped. Returns nothing as soon as a receive fails;
// the remaining bytes of the record are then not asked for.
std::optional<InstructionRecord> readInstructionRecord(const ReceiveByte& receive);

}  // namespace ktx::decoder
