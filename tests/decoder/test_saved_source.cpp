// A program read back as source keeps the names its listing gives it, and
// asm51 assembles that source to the very bytes it came from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debuginfo/listing.h"
#include "isa51/decoder/decoder.h"
#include "isa51/decoder/operand_names.h"
#include "isa51/decoder/saved_source.h"
#include "isa51/isa51.h"
#include "tests/asm51/helpers.h"

namespace ktx::decoder {
namespace {

using asm51::testing::assembleText;

std::shared_ptr<const debuginfo::ListingInfo> listingOf(const asm51::Result& r) {
    const debuginfo::ListingRead got = debuginfo::readListing(r.listing);
    EXPECT_TRUE(got.info) << got.error;
    return got.info;
}

// The records the kit would report for `bytes` from `origin`: each
// instruction as long as its opcode, the last cut where the bytes end.
std::vector<InstructionRecord> recordsOf(uint16_t origin, const std::vector<uint8_t>& bytes) {
    std::vector<InstructionRecord> out;
    for (size_t at = 0; at < bytes.size();) {
        InstructionRecord r;
        r.address = uint16_t(origin + at);
        r.length = std::min<int>(isa::instruction(bytes[at]).length, int(bytes.size() - at));
        for (int k = 0; k < r.length; ++k) r.bytes[size_t(k)] = bytes[at + size_t(k)];
        out.push_back(r);
        at += size_t(r.length);
    }
    return out;
}

// The code of an assembly as one image: address to byte.
std::map<uint16_t, uint8_t> imageOf(const asm51::Result& r) {
    std::map<uint16_t, uint8_t> image;
    for (const asm51::CodeBlock& b : r.code)
        for (size_t i = 0; i < b.bytes.size(); ++i) image[uint16_t(b.address + i)] = b.bytes[i];
    return image;
}

// Assembles a saved source and checks that it gives back `bytes` at
// `origin`, cleanly.
void expectAssemblesTo(const std::string& text, uint16_t origin,
                       const std::vector<uint8_t>& bytes) {
    const asm51::Result again = assembleText(text);
    ASSERT_EQ(again.errorCount, 0) << again.listing;
    EXPECT_EQ(again.warningCount, 0) << again.listing;
    std::map<uint16_t, uint8_t> want;
    for (size_t i = 0; i < bytes.size(); ++i) want[uint16_t(origin + i)] = bytes[i];
    EXPECT_EQ(imageOf(again), want) << text;
}

// ---- A program with labels ----

const char* const kProgram =
    "$NOMOD51\n"
    "CONTA   DATA    30H\n"
    "FLAG    BIT     01H\n"
    "TMOD    DATA    89H\n"
    "TR0     BIT     8CH\n"
    "        ORG     100H\n"
    "INICIO: MOV     TMOD,#1\n"
    "        SETB    TR0\n"
    "        MOV     CONTA,#10\n"
    "LACO:   LCALL   ATRASO\n"
    "        CPL     90H.0\n"
    "        JNB     FLAG,FIM\n"
    "        DJNZ    CONTA,LACO\n"
    "        MOV     DPTR,#TABELA\n"
    "FIM:    SJMP    INICIO\n"
    "ATRASO: CLR     0D5H\n"
    "        RET\n"
    "TABELA: DB      02H\n"
    "MEIO:   DB      12H,34H\n"
    "        END\n";

TEST(SavedSource, KeepsTheLabelsAndNamesTheRegisters) {
    const asm51::Result r = assembleText(kProgram);
    ASSERT_EQ(r.errorCount, 0) << r.listing;
    ASSERT_EQ(r.code.size(), 1u);
    const OperandNames names(listingOf(r));
    const std::vector<InstructionRecord> records = recordsOf(0x0100, r.code[0].bytes);
    const std::string text = savedSource(0x0100, records, &names);
    EXPECT_EQ(text,
              "$NOMOD51\r\n"
              "CONTA   DATA    30H\r\n"
              "TMOD    DATA    89H\r\n"
              "P1      DATA    90H\r\n"
              "FLAG    BIT     01H\r\n"
              "TR0     BIT     8CH\r\n"
              "F0      BIT     0D5H\r\n"
              "MEIO    CODE    011CH\r\n"
              "ORG   0100H                     ; [0100]\r\n"
              "INICIO:\r\n"
              "MOV   TMOD,#01H                 ; [0100]\r\n"
              "SETB  TR0                       ; [0103]\r\n"
              "MOV   CONTA,#0AH                ; [0105]\r\n"
              "LACO:\r\n"
              "LCALL ATRASO                    ; [0108]\r\n"
              "CPL   P1.0                      ; [010B]\r\n"
              "JNB   FLAG,FIM                  ; [010D]\r\n"
              "DJNZ  CONTA,LACO                ; [0110]\r\n"
              "MOV   DPTR,#TABELA              ; [0113]\r\n"
              "FIM:\r\n"
              "SJMP  INICIO                    ; [0116]\r\n"
              "ATRASO:\r\n"
              "CLR   F0                        ; [0118]\r\n"
              "RET                             ; [011A]\r\n"
              "TABELA:\r\n"
              "LJMP  1234H                     ; [011B]\r\n"
              "END\r\n");
    expectAssemblesTo(text, 0x0100, r.code[0].bytes);
}

// Part of the program: the labels written but outside the range are
// declared, those neither written nor in the range left out.
TEST(SavedSource, DeclaresTheLabelsOutsideTheRange) {
    const asm51::Result r = assembleText(kProgram);
    const OperandNames names(listingOf(r));
    const std::vector<uint8_t> part(r.code[0].bytes.begin() + 8, r.code[0].bytes.begin() + 0x16);
    const std::string text = savedSource(0x0108, recordsOf(0x0108, part), &names);
    EXPECT_NE(text.find("ATRASO  CODE    0118H\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FIM     CODE    0116H\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TABELA  CODE    011BH\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("INICIO"), std::string::npos) << text;
    EXPECT_NE(text.find("LACO:\r\n"), std::string::npos) << text;
    expectAssemblesTo(text, 0x0108, part);
}

// A listing whose bytes are not those read is not trusted: the source is
// the one of numbers only, exactly.
TEST(SavedSource, AStaleListingGivesTheSourceOfNumbers) {
    const asm51::Result r = assembleText(kProgram);
    const OperandNames names(listingOf(r));
    std::vector<uint8_t> bytes = r.code[0].bytes;
    bytes[0x1A] = 0x32;  // RETI where the listing has RET
    const std::vector<InstructionRecord> records = recordsOf(0x0100, bytes);
    std::string plain = sourceHeader(0x0100);
    for (const InstructionRecord& rec : records) plain += sourceLine(rec);
    plain += sourceTrailer();
    EXPECT_EQ(savedSource(0x0100, records, &names), plain);
    EXPECT_EQ(savedSource(0x0100, records), plain);
    EXPECT_EQ(savedSource(0x0100, records, nullptr), plain);
}

// ---- Every opcode with the register and bit names ----

// Every opcode whose second byte is a direct or bit address, with that
// byte over the whole range of the registers (80h to FFh), and every other
// opcode once: named and declared as the saved source does it, assembled
// back to the same bytes.
TEST(SavedSource, EveryRegisterAndBitNameAssemblesBack) {
    // A listing of another program, far away: the 8051's names apply, the
    // program's labels name nothing here.
    const asm51::Result other = assembleText("        ORG 0F000H\nX:      NOP\n        END\n");
    const OperandNames names(listingOf(other));
    std::vector<uint8_t> bytes;
    for (const isa::Instruction& ins : isa::instructions()) {
        const isa::Operand first = [&] {
            for (isa::Operand o : ins.operands)
                if (isa::operandBytes(o) > 0) return o;
            return isa::Operand::None;
        }();
        const bool named = first == isa::Operand::Direct || first == isa::Operand::Bit ||
                           first == isa::Operand::NotBit;
        for (int v = named ? 0x80 : 0; v <= (named ? 0xFF : 0); ++v) {
            bytes.push_back(ins.opcode);
            // MOV direct,direct: both bytes are addresses.
            if (ins.length >= 2) bytes.push_back(uint8_t(v ? v : 0x30));
            if (ins.length == 3) bytes.push_back(ins.opcode == isa::kMovDirectDirect ? 0xE0 : 0x00);
        }
    }
    ASSERT_LT(bytes.size(), 0xF000u);
    const std::vector<InstructionRecord> records = recordsOf(0x0000, bytes);
    const std::string text = savedSource(0x0000, records, &names);
    EXPECT_NE(text.find("TMOD    DATA    89H\r\n"), std::string::npos);
    EXPECT_NE(text.find("ACC     DATA    0E0H\r\n"), std::string::npos);
    EXPECT_NE(text.find("CY      BIT     0D7H\r\n"), std::string::npos);
    EXPECT_NE(text.find("SETB  P3.4 "), std::string::npos);
    EXPECT_NE(text.find("MOV   ACC,B "), std::string::npos);
    expectAssemblesTo(text, 0x0000, bytes);
}

}  // namespace
}  // namespace ktx::decoder
