// Round trip between the decoder and the assembler: every opcode, written as
// the source line of a saved program and assembled again, must give back the
// very bytes it came from, at the same address.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "asm51/asm51.h"
#include "isa51/decoder/decoder.h"
#include "isa51/isa51.h"

namespace {

std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string s;
    for (uint8_t b : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// Bytes the assembler makes of one source line placed at `address`; nullopt
// with the messages in `why` when it does not give exactly one block there.
std::optional<std::vector<uint8_t>> assembleAt(uint16_t address, const std::string& line,
                                               std::string* why) {
    char org[16];
    std::snprintf(org, sizeof org, "%04XH", address);
    const std::string source = "\tORG\t0" + std::string(org) + "\n" + line + "\tEND\n";
    ktx::asm51::Options options;
    options.readFile = [&source](const std::string& path) -> std::optional<std::string> {
        if (path == "rt.a51") return source;
        return std::nullopt;
    };
    const ktx::asm51::Result result = ktx::asm51::assemble("rt.a51", options);
    for (const auto& d : result.diagnostics)
        *why += (d.error ? " error: " : " warning: ") + d.message;
    if (!result.sourceRead || result.errorCount > 0 || result.code.size() != 1 ||
        result.code[0].address != address) {
        if (result.code.size() != 1) *why += " (" + std::to_string(result.code.size()) + " blocks)";
        return std::nullopt;
    }
    return result.code[0].bytes;
}

// Operand-byte draws. Byte 2 and byte 3 each take the rel extremes (80h, 7Fh),
// -1 (FFh) and, for byte 3, 0; both orders of unequal bytes show a swapped
// MOV direct,direct; FFh with every AJMP/ACALL page makes the page's last
// address.
constexpr std::array<std::array<uint8_t, 2>, 3> kDraws{{{0x80, 0x00}, {0x7F, 0xFF}, {0xFF, 0x80}}};

class DecoderRoundTrip : public testing::TestWithParam<uint16_t> {};

TEST_P(DecoderRoundTrip, EveryOpcodeAssemblesBackToItsBytes) {
    const uint16_t address = GetParam();
    for (const auto& ins : ktx::isa::instructions()) {
        const size_t draws = ins.length == 1 ? 1 : kDraws.size();  // no operand byte to vary
        for (size_t d = 0; d < draws; ++d) {
            const auto& draw = kDraws[d];
            ktx::decoder::InstructionRecord record;
            record.address = address;
            record.length = ins.length;
            record.bytes = {ins.opcode, draw[0], draw[1]};
            const std::vector<uint8_t> bytes(record.bytes.begin(),
                                             record.bytes.begin() + ins.length);
            const std::string line = ktx::decoder::sourceLine(record);
            std::string why;
            const auto got = assembleAt(address, line, &why);
            if (got == bytes) continue;
            char head[16];
            std::snprintf(head, sizeof head, "%02Xh at %04Xh", ins.opcode, address);
            ADD_FAILURE() << "opcode " << head << ": source \"" << line << "\"; bytes "
                          << hexBytes(bytes) << ", assembled " << (got ? hexBytes(*got) : "nothing")
                          << why;
        }
    }
}

// Bytes that no instruction text gives back are written as data: a length
// the kit reports against the opcode's own, and jumps whose target wraps
// past either end of the code space.
struct DataCase {
    const char* name;
    uint16_t address;
    int length;
    std::array<uint8_t, 3> bytes;
    const char* text;  // the source text expected
};

class DecoderDataBytes : public testing::TestWithParam<DataCase> {};

TEST_P(DecoderDataBytes, AreWrittenAsDbAndAssembleBack) {
    const DataCase& c = GetParam();
    ktx::decoder::InstructionRecord record;
    record.address = c.address;
    record.length = c.length;
    record.bytes = c.bytes;
    EXPECT_EQ(ktx::decoder::sourceText(record), c.text);
    std::string why;
    const auto got = assembleAt(c.address, ktx::decoder::sourceLine(record), &why);
    EXPECT_EQ(got, std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + c.length)) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecoderDataBytes,
    testing::Values(DataCase{"UndefinedOpcode", 0x0100, 1, {0xA5}, "DB    0A5H"},
                    DataCase{"ShorterThanTheOpcode", 0x0100, 1, {0x74}, "DB    74H"},
                    DataCase{"LongerThanTheOpcode", 0x0100, 2, {0x00, 0x12}, "DB    00H,12H"},
                    DataCase{"JumpBelowZero", 0x0000, 2, {0x80, 0x80}, "DB    80H,80H"},
                    DataCase{"JumpPastTheTop", 0xFF80, 3, {0xB4, 0x12, 0x7F},
                             "DB    0B4H,12H,7FH"},
                    DataCase{"JumpToZero", 0x0002, 2, {0x80, 0xFC}, "SJMP  0000H"},
                    DataCase{"DirectAddressThatIsAlsoABitName", 0x0100, 2, {0x88, 0xF0},
                             "MOV   0F0H,R0"}),
    [](const testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

// 0100h: rel targets fall on both sides of the instruction. 07FEh: a
// two-byte instruction ends the 2 KB page, so AJMP/ACALL reach into the next
// one, and the three-byte ones straddle the boundary.
INSTANTIATE_TEST_SUITE_P(Addresses, DecoderRoundTrip, testing::Values(0x0100, 0x07FE),
                         [](const testing::TestParamInfo<uint16_t>& info) {
                             char name[8];
                             std::snprintf(name, sizeof name, "At%04X", info.param);
                             return std::string(name);
                         });

}  // namespace
