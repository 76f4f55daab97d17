// Operands named in the disassembly: the 8051's register and bit names in
// every operand that takes them, the program's labels from its listing,
// and the number wherever a name could read as another address.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debuginfo/listing.h"
#include "isa51/decoder/decoder.h"
#include "isa51/decoder/operand_names.h"
#include "tests/asm51/helpers.h"
#include "tests/common/test_names.h"

namespace ktx::decoder {
namespace {

InstructionRecord makeRecord(uint16_t address, std::vector<uint8_t> bytes, int length = -1) {
    InstructionRecord r;
    r.address = address;
    r.length = length < 0 ? int(bytes.size()) : length;
    for (size_t i = 0; i < bytes.size() && i < 3; ++i) r.bytes[i] = bytes[i];
    return r;
}

struct NameCase {
    std::string name;
    uint16_t address;
    std::vector<uint8_t> bytes;
    std::string text;
};

// ---- The 8051's names, with no listing ----

// Every register, each in another form of direct operand.
const NameCase kRegisterCases[] = {
    {"P0", 0x0100, {0x75, 0x80, 0xFF}, "MOV   P0,#FF"},
    {"SP", 0x0100, {0x05, 0x81}, "INC   SP"},
    {"DPL", 0x0100, {0x15, 0x82}, "DEC   DPL"},
    {"DPH", 0x0100, {0x25, 0x83}, "ADD   A,DPH"},
    {"PCON", 0x0100, {0x42, 0x87}, "ORL   PCON,A"},
    {"TCON", 0x0100, {0x53, 0x88, 0xFE}, "ANL   TCON,#FE"},
    {"TMOD", 0x0100, {0xF5, 0x89}, "MOV   TMOD,A"},
    {"TL0_TH0", 0x0100, {0x85, 0x8A, 0x8C}, "MOV   TH0,TL0"},
    {"TL1", 0x0100, {0x63, 0x8B, 0x01}, "XRL   TL1,#01"},
    {"TH1", 0x0100, {0x88, 0x8D}, "MOV   TH1,R0"},
    {"P1", 0x0100, {0x86, 0x90}, "MOV   P1,@R0"},
    {"SCON", 0x0100, {0xA8, 0x98}, "MOV   R0,SCON"},
    {"SBUF", 0x0100, {0xC5, 0x99}, "XCH   A,SBUF"},
    {"P2", 0x0100, {0xB5, 0xA0, 0x05}, "CJNE  A,P2,0108"},
    {"IE", 0x0100, {0xD5, 0xA8, 0xFD}, "DJNZ  IE,0100"},
    {"P3", 0x0100, {0x45, 0xB0}, "ORL   A,P3"},
    {"IP", 0x0100, {0x55, 0xB8}, "ANL   A,IP"},
    {"PSW", 0x0100, {0xD0, 0xD0}, "POP   PSW"},
    {"ACC", 0x0100, {0xC0, 0xE0}, "PUSH  ACC"},
    {"B", 0x0100, {0xE5, 0xF0}, "MOV   A,B"},
    {"BIsNoBitF0", 0x0100, {0x88, 0xF0}, "MOV   B,R0"},
    // No register of the 8051 there, or below 80h: the number.
    {"NoRegisterAt84", 0x0100, {0xF5, 0x84}, "MOV   84,A"},
    {"NoRegisterAtC0", 0x0100, {0xC0, 0xC0}, "PUSH  C0"},
    {"NoRegisterAtFF", 0x0100, {0x85, 0xFF, 0xE0}, "MOV   ACC,FF"},
    {"InternalRam", 0x0100, {0xF5, 0x30}, "MOV   30,A"},
    {"RegisterBank", 0x0100, {0xE5, 0x07}, "MOV   A,07"},
    // Immediates are numbers, whatever their value.
    {"ImmediateIsANumber", 0x0100, {0x74, 0x89}, "MOV   A,#89"},
    {"DptrWithoutListing", 0x0100, {0x90, 0x00, 0x80}, "MOV   DPTR,#0080"},
    // A record whose length is not its opcode's is no such instruction.
    {"LengthNotTheOpcodes", 0x0100, {0x75, 0x89}, "MOV   89"},
};

// Every named bit, the bits of the other bit-addressable registers, and
// those that keep their number.
const NameCase kBitCases[] = {
    {"IT0", 0x0100, {0xD2, 0x88}, "SETB  IT0"},
    {"IE0", 0x0100, {0xC2, 0x89}, "CLR   IE0"},
    {"IT1", 0x0100, {0xB2, 0x8A}, "CPL   IT1"},
    {"IE1", 0x0100, {0xA2, 0x8B}, "MOV   C,IE1"},
    {"TR0", 0x0100, {0xD2, 0x8C}, "SETB  TR0"},
    {"TF0", 0x0100, {0x30, 0x8D, 0xFD}, "JNB   TF0,0100"},
    {"TR1", 0x0100, {0x92, 0x8E}, "MOV   TR1,C"},
    {"TF1", 0x0100, {0x10, 0x8F, 0x00}, "JBC   TF1,0103"},
    {"RI", 0x0100, {0x20, 0x98, 0xFD}, "JB    RI,0100"},
    {"TI", 0x0100, {0xC2, 0x99}, "CLR   TI"},
    {"RB8", 0x0100, {0x72, 0x9A}, "ORL   C,RB8"},
    {"TB8", 0x0100, {0x82, 0x9B}, "ANL   C,TB8"},
    {"REN", 0x0100, {0xD2, 0x9C}, "SETB  REN"},
    {"SM2", 0x0100, {0xA0, 0x9D}, "ORL   C,/SM2"},
    {"SM1", 0x0100, {0xB0, 0x9E}, "ANL   C,/SM1"},
    {"SM0", 0x0100, {0xD2, 0x9F}, "SETB  SM0"},
    {"EX0", 0x0100, {0xD2, 0xA8}, "SETB  EX0"},
    {"ET0", 0x0100, {0xD2, 0xA9}, "SETB  ET0"},
    {"EX1", 0x0100, {0xD2, 0xAA}, "SETB  EX1"},
    {"ET1", 0x0100, {0xD2, 0xAB}, "SETB  ET1"},
    {"ES", 0x0100, {0xD2, 0xAC}, "SETB  ES"},
    {"IE5Unnamed", 0x0100, {0xD2, 0xAD}, "SETB  IE.5"},
    {"IE6Unnamed", 0x0100, {0xD2, 0xAE}, "SETB  IE.6"},
    // EA reads as bit EAh, which has no register and shows as a number.
    {"EAIsIE7", 0x0100, {0xD2, 0xAF}, "SETB  IE.7"},
    {"BitEAhHasNoRegister", 0x0100, {0xD2, 0xEA}, "SETB  EA"},
    {"P3PinRxdIsP3_0", 0x0100, {0x20, 0xB0, 0x00}, "JB    P3.0,0103"},
    {"P3PinTxdIsP3_1", 0x0100, {0xC2, 0xB1}, "CLR   P3.1"},
    {"P3PinInt0IsP3_2", 0x0100, {0x30, 0xB2, 0xFD}, "JNB   P3.2,0100"},
    {"P3PinInt1IsP3_3", 0x0100, {0xA2, 0xB3}, "MOV   C,P3.3"},
    {"P3PinT0IsP3_4", 0x0100, {0xD2, 0xB4}, "SETB  P3.4"},
    {"P3PinT1IsP3_5", 0x0100, {0xB2, 0xB5}, "CPL   P3.5"},
    {"P3PinWrIsP3_6", 0x0100, {0x92, 0xB6}, "MOV   P3.6,C"},
    {"P3PinRdIsP3_7", 0x0100, {0xC2, 0xB7}, "CLR   P3.7"},
    {"PX0", 0x0100, {0xD2, 0xB8}, "SETB  PX0"},
    {"PT0", 0x0100, {0xD2, 0xB9}, "SETB  PT0"},
    {"PX1", 0x0100, {0xD2, 0xBA}, "SETB  PX1"},
    {"PT1", 0x0100, {0xD2, 0xBB}, "SETB  PT1"},
    {"PS", 0x0100, {0xD2, 0xBC}, "SETB  PS"},
    {"IP7Unnamed", 0x0100, {0xD2, 0xBF}, "SETB  IP.7"},
    {"P", 0x0100, {0xA2, 0xD0}, "MOV   C,P"},
    {"PSW1Unnamed", 0x0100, {0xD2, 0xD1}, "SETB  PSW.1"},
    {"OV", 0x0100, {0x20, 0xD2, 0xFD}, "JB    OV,0100"},
    {"RS0", 0x0100, {0xD2, 0xD3}, "SETB  RS0"},
    {"RS1", 0x0100, {0xC2, 0xD4}, "CLR   RS1"},
    // F0 is B as a byte, PSW.5 as a bit; bit F0h shows as B.0, so "F0"
    // reads as one bit only. The same for AC (bit ACh is ES).
    {"F0", 0x0100, {0xC2, 0xD5}, "CLR   F0"},
    {"AC", 0x0100, {0x20, 0xD6, 0x00}, "JB    AC,0103"},
    {"CY", 0x0100, {0xB2, 0xD7}, "CPL   CY"},
    {"P0_0", 0x0100, {0xD2, 0x80}, "SETB  P0.0"},
    {"P1_0", 0x0100, {0xB2, 0x90}, "CPL   P1.0"},
    {"P1_7", 0x0100, {0xC2, 0x97}, "CLR   P1.7"},
    {"P2_3", 0x0100, {0xD2, 0xA3}, "SETB  P2.3"},
    {"ACC_7", 0x0100, {0x30, 0xE7, 0xFD}, "JNB   ACC.7,0100"},
    {"ACC_0", 0x0100, {0xA2, 0xE0}, "MOV   C,ACC.0"},
    {"B_0IsNotB", 0x0100, {0xD2, 0xF0}, "SETB  B.0"},
    {"B_7", 0x0100, {0xC2, 0xF7}, "CLR   B.7"},
    // No register at C0h, C8h, D8h, E8h, F8h; the RAM's bits below 80h.
    {"NoRegisterBitC0", 0x0100, {0xD2, 0xC0}, "SETB  C0"},
    {"NoRegisterBitCF", 0x0100, {0xD2, 0xCF}, "SETB  CF"},
    {"NoRegisterBitDF", 0x0100, {0xD2, 0xDF}, "SETB  DF"},
    {"NoRegisterBitE8", 0x0100, {0xD2, 0xE8}, "SETB  E8"},
    {"NoRegisterBitFF", 0x0100, {0xD2, 0xFF}, "SETB  FF"},
    {"RamBit00", 0x0100, {0xD2, 0x00}, "SETB  00"},
    {"RamBit7F", 0x0100, {0xD2, 0x7F}, "SETB  7F"},
};

class RegisterNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(RegisterNames, NameTheOperandsThatTakeThem) {
    const NameCase& c = GetParam();
    const OperandNames names;
    const InstructionRecord r = c.name == "LengthNotTheOpcodes" ? makeRecord(c.address, c.bytes, 2)
                                                                : makeRecord(c.address, c.bytes);
    EXPECT_EQ(instructionText(r, names), c.text);
    // Within the view line, whose text starts in column 14.
    const std::string view = viewLine(r, names);
    EXPECT_EQ(view.size(), size_t(kLineWidth));
    EXPECT_EQ(view.substr(13, c.text.size()), c.text);
}

INSTANTIATE_TEST_SUITE_P(Registers, RegisterNames, ::testing::ValuesIn(kRegisterCases),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Bits, RegisterNames, ::testing::ValuesIn(kBitCases),
                         [](const auto& info) { return info.param.name; });

// The plain decoder keeps the numbers: the designed look is untouched.
TEST(RegisterNames, ThePlainLinesKeepTheirNumbers) {
    const InstructionRecord r = makeRecord(0x0100, {0x75, 0x89, 0x01});
    EXPECT_EQ(instructionText(r), "MOV   89,#01");
    EXPECT_EQ(viewLine(r), "75 89 01 <=> MOV   89,#01       ");
    EXPECT_EQ(viewLine(r, OperandNames()), "75 89 01 <=> MOV   TMOD,#01     ");
}

// ---- The program's names, from its listing ----

const char* const kProgram =
    "$NOMOD51\n"
    "CONTA   DATA    30H\n"
    "FLAG    BIT     01H\n"
    "X1      DATA    32H\n"
    "X2      DATA    32H\n"
    "P1      DATA    33H\n"
    "LONGDATA_NAME DATA 34H\n"
    "TABXD   XDATA   8000H\n"
    "LCD     EQU     4000H\n"
    "        ORG     0\n"
    "INICIO: MOV     CONTA,#10\n"     // 0000
    "        SETB    FLAG\n"          // 0003
    "        MOV     X1,A\n"          // 0005
    "        MOV     P1,A\n"          // 0007
    "        MOV     89H,#1\n"        // 0009
    "        LCALL   ATRASO\n"        // 000C
    "        MOV     DPTR,#TABELA\n"  // 000F
    "        MOV     DPTR,#TABXD\n"   // 0012
    "        MOV     DPTR,#LCD\n"     // 0015
    "        MOV     DPTR,#0\n"       // 0018
    "        SJMP    INICIO\n"        // 001B
    "        DJNZ    CONTA,INICIO\n"  // 001D
    "        JB      FLAG,AQUI\n"     // 0020
    "AQUI:\n"
    "AQUI2:  NOP\n"                           // 0023
    "        SJMP    AQUI\n"                  // 0024
    "FACE:   NOP\n"                           // 0026
    "        SJMP    FACE\n"                  // 0027
    "        CJNE    A,#12H,DESTINO_LONGO\n"  // 0029
    "        JB      0D5H,DESTINO_LONGO\n"    // 002C
    "        MOV     LONGDATA_NAME,0F0H\n"    // 002F
    "DESTINO_LONGO: NOP\n"                    // 0032
    "ATRASO: RET\n"                           // 0033
    "TABELA: DB      2\n"                     // 0034
    "MEIO:   DB      12H,34H\n"               // 0035
    "        END\n";

std::shared_ptr<const debuginfo::ListingInfo> programListing() {
    static const std::shared_ptr<const debuginfo::ListingInfo> listing = [] {
        const asm51::Result r = asm51::testing::assembleText(kProgram);
        EXPECT_EQ(r.errorCount, 0) << r.listing;
        const debuginfo::ListingRead got = debuginfo::readListing(r.listing);
        EXPECT_TRUE(got.info) << got.error;
        return got.info;
    }();
    return listing;
}

const NameCase kLabelCases[] = {
    {"DataLabel", 0x0000, {0x75, 0x30, 0x0A}, "MOV   CONTA,#0A"},
    {"BitLabel", 0x0003, {0xD2, 0x01}, "SETB  FLAG"},
    {"TwoNamesOnOneAddress", 0x0005, {0xF5, 0x32}, "MOV   32,A"},
    {"LabelNamedAsARegister", 0x0007, {0xF5, 0x33}, "MOV   33,A"},
    {"RegisterWrittenAsANumber", 0x0009, {0x75, 0x89, 0x01}, "MOV   TMOD,#01"},
    {"CallTarget", 0x000C, {0x12, 0x00, 0x33}, "LCALL ATRASO"},
    {"DptrCodeLabel", 0x000F, {0x90, 0x00, 0x34}, "MOV   DPTR,#TABELA"},
    {"DptrXdataLabel", 0x0012, {0x90, 0x80, 0x00}, "MOV   DPTR,#TABXD"},
    {"DptrNumber", 0x0015, {0x90, 0x40, 0x00}, "MOV   DPTR,#LCD"},
    // INICIO is 0000, but the line wrote a number.
    {"DptrNumberThatEqualsALabel", 0x0018, {0x90, 0x00, 0x00}, "MOV   DPTR,#0000"},
    {"RelativeJump", 0x001B, {0x80, 0xE3}, "SJMP  INICIO"},
    {"DirectAndTarget", 0x001D, {0xD5, 0x30, 0xE0}, "DJNZ  CONTA,INICIO"},
    {"TwoLabelsOnTheTarget", 0x0020, {0x20, 0x01, 0x00}, "JB    FLAG,0023"},
    {"LabelThatReadsAsANumber", 0x0027, {0x80, 0xFD}, "SJMP  0026"},
    {"LongTarget", 0x0029, {0xB4, 0x12, 0x06}, "CJNE  A,#12,DESTINO_LONGO"},
    {"RegisterBitAndLongTarget", 0x002C, {0x20, 0xD5, 0x03}, "JB    F0,DESTINO_LONGO"},
    {"LongDataAndRegister", 0x002F, {0x85, 0xF0, 0x34}, "MOV   LONGDATA_NAME,B"},
    // Bytes other than the listing's: a stale listing names nothing of the
    // program, the 8051's names stay.
    {"StaleListing", 0x0000, {0x75, 0x89, 0x01}, "MOV   TMOD,#01"},
    {"StaleListingJump", 0x0000, {0x02, 0x00, 0x33}, "LJMP  0033"},
    // Where the listing places no code.
    {"NoCodeListedThere", 0x0100, {0x02, 0x00, 0x33}, "LJMP  0033"},
    {"InTheMiddleOfAnInstruction", 0x0001, {0x30, 0x0A, 0xD2}, "JNB   0A,FFD6"},
};

class LabelNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(LabelNames, ComeFromTheListingWhenTheyReadAsNothingElse) {
    const NameCase& c = GetParam();
    const OperandNames names(programListing());
    EXPECT_EQ(instructionText(makeRecord(c.address, c.bytes), names), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelNames, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return info.param.name; });

// In the view's 19 columns a name that does not fit gives way to its
// number, the last operand's first; a name is never cut.
const NameCase kFitCases[] = {
    {"TargetGivesWay", 0x0029, {0xB4, 0x12, 0x06}, "B4 12 06 <=> CJNE  A,#12,0032"},
    {"BitStaysTargetGivesWay", 0x002C, {0x20, 0xD5, 0x03}, "20 D5 03 <=> JB    F0,0032"},
    {"FirstGivesWayWhenOnlyThatFits", 0x002F, {0x85, 0xF0, 0x34}, "85 F0 34 <=> MOV   34,B"},
    {"LongestThatFits", 0x001D, {0xD5, 0x30, 0xE0}, "D5 30 E0 <=> DJNZ  CONTA,INICIO"},
};

class ViewWidth : public ::testing::TestWithParam<NameCase> {};

TEST_P(ViewWidth, NamesThatDoNotFitGiveWay) {
    const NameCase& c = GetParam();
    const std::string line =
        viewLine(makeRecord(c.address, c.bytes), OperandNames(programListing()));
    EXPECT_EQ(line, c.text + std::string(kLineWidth - c.text.size(), ' '));
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewWidth, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return info.param.name; });

TEST(LabelNames, CodeLabelsAtAnAddressForItsHint) {
    const OperandNames names(programListing());
    EXPECT_EQ(names.codeLabelsAt(0x0000), std::vector<std::string>{"INICIO"});
    EXPECT_EQ(names.codeLabelsAt(0x0023), (std::vector<std::string>{"AQUI", "AQUI2"}));
    EXPECT_TRUE(names.codeLabelsAt(0x0026).empty());  // FACE reads as a number
    EXPECT_TRUE(names.codeLabelsAt(0x0001).empty());
    EXPECT_TRUE(OperandNames().codeLabelsAt(0x0000).empty());
}

}  // namespace
}  // namespace ktx::decoder
