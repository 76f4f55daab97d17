// Round trip between the decoder and the assembler: every defined opcode,
// decoded to text, turned into ASM51 source and assembled again, must give
// back the very bytes it came from.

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

using ktx::isa::Operand;

bool isHexNumber(const std::string& token) {
    return (token.size() == 2 || token.size() == 4) &&
           std::all_of(token.begin(), token.end(),
                       [](unsigned char c) { return std::isxdigit(c); });
}

// ASM51 source for a decoder text: the decoder writes numbers as bare hex
// digits ("MOV   40,#FF"), ASM51 wants "40H" and "0FFH". The mnemonic is never a
// number (DA, ADD, ADDC, DEC look like one) and "AB" is the register pair
// only where the opcode takes it; anywhere else it is a direct address.
std::string toAsm51(const std::string& text, const ktx::isa::Instruction& ins) {
    const auto& ops = ins.operands;
    const bool hasAB = std::find(ops.begin(), ops.end(), Operand::AB) != ops.end();
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) return text;
    std::string out = text.substr(0, blank) + ' ';
    const size_t start = text.find_first_not_of(' ', blank);
    for (size_t i = start; i < text.size();) {
        if (!std::isalnum(static_cast<unsigned char>(text[i]))) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
        const std::string token = text.substr(i, end - i);
        if (isHexNumber(token) && !(hasAB && token == "AB")) {
            if (std::isalpha(static_cast<unsigned char>(token[0]))) out += '0';
            out += token + 'H';
        } else {
            out += token;
        }
        i = end;
    }
    return out;
}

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
    const std::string source = "\tORG\t0" + std::string(org) + "\n\t" + line + "\n\tEND\n";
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

TEST_P(DecoderRoundTrip, EveryDefinedOpcodeAssemblesBackToItsBytes) {
    const uint16_t address = GetParam();
    int opcodes = 0;
    for (const auto& ins : ktx::isa::instructions()) {
        if (ins.mnemonic == ktx::isa::Mnemonic::Undefined) continue;
        ++opcodes;
        const size_t draws = ins.length == 1 ? 1 : kDraws.size();  // no operand byte to vary
        for (size_t d = 0; d < draws; ++d) {
            const auto& draw = kDraws[d];
            std::vector<uint8_t> bytes{ins.opcode};
            for (int i = 1; i < ins.length; ++i) bytes.push_back(draw[i - 1]);
            const std::string text = ktx::decoder::Assemblar(address, ins.length, bytes.data());
            const std::string line = toAsm51(text, ins);
            std::string why;
            const auto got = assembleAt(address, line, &why);
            if (got == bytes) continue;
            char head[16];
            std::snprintf(head, sizeof head, "%02Xh at %04Xh", ins.opcode, address);
            ADD_FAILURE() << "opcode " << head << ": decoder \"" << text << "\", source \"" << line
                          << "\"; bytes " << hexBytes(bytes) << ", assembled "
                          << (got ? hexBytes(*got) : "nothing") << why;
        }
    }
    EXPECT_EQ(opcodes, 255);  // all but A5h
}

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
