#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "isa51/decoder/decoder.h"
#include "isa51/isa51.h"

using namespace ktx::decoder;

namespace {

std::string blanks(int n) {
    return std::string(n, ' ');
}

InstructionRecord makeRecord(uint16_t address, int length, std::vector<uint8_t> bytes) {
    InstructionRecord r;
    r.address = address;
    r.length = length;
    for (size_t i = 0; i < bytes.size() && i < 3; ++i) r.bytes[i] = bytes[i];
    return r;
}

struct DecodeCase {
    uint16_t address;
    std::vector<uint8_t> bytes;
    int length;
    std::string text;
    std::string view;  // empty: not spelled out for this case
    std::string file;  // empty: not spelled out for this case
};

// Every form, the documented examples and the edge cases, at the address the
// examples use (0100h) unless the case is about the address.
// clang-format off
const std::vector<DecodeCase> kCases = {
    // One byte: the table text alone.
    {0x0100, {0xE4}, 1, "CLR   A",
     "E4" + blanks(7) + "<=> CLR   A" + blanks(12), "CLR   A" + blanks(25) + "; [01001\r\n"},
    {0x0100, {0x00}, 1, "NOP", "", "NOP" + blanks(29) + "; [01001\r\n"},
    {0x0100, {0x32}, 1, "RETI", "", ""},
    {0x0100, {0xA5}, 1, "A5    ",
     "A5" + blanks(7) + "<=> A5    " + blanks(13), "A5    " + blanks(26) + "; [01001\r\n"},
    {0x0100, {0x74}, 1, "MOV   A,#",
     "74" + blanks(7) + "<=> MOV   A,#" + blanks(10), "MOV   A,#" + blanks(23) + "; [01001\r\n"},
    // Two bytes.
    {0x0100, {0x74, 0x12}, 2, "MOV   A,#12",
     "74 12" + blanks(4) + "<=> MOV   A,#12" + blanks(8),
     "MOV   A,#12" + blanks(21) + "; [01002\r\n"},
    {0x0100, {0x05, 0x30}, 2, "INC   30", "", ""},
    {0x0100, {0x15, 0x30}, 2, "DEC   30", "", "DEC   30" + blanks(24) + "; [01002\r\n"},
    {0x0100, {0xD2, 0xD7}, 2, "SETB  D7", "", ""},
    {0x0100, {0xF5, 0x30}, 2, "MOV   30,A", "", ""},
    {0x0100, {0x52, 0x30}, 2, "ANL   30,A", "", ""},
    {0x0100, {0x89, 0x30}, 2, "MOV   30,R1", "", ""},
    {0x0100, {0x8F, 0x30}, 2, "MOV   30,R7", "", ""},
    {0x0100, {0x86, 0x30}, 2, "MOV   30,@R0", "", ""},
    {0x0100, {0x87, 0x30}, 2, "MOV   30,@R1", "", ""},
    {0x0100, {0x92, 0xD7}, 2, "MOV   D7,C", "", ""},
    {0x0100, {0x80, 0xFE}, 2, "SJMP  0100",
     "80 FE" + blanks(4) + "<=> SJMP  0100" + blanks(9),
     "SJMP  0100" + blanks(22) + "; [01002\r\n"},
    {0x0100, {0xD8, 0x05}, 2, "DJNZ  R0,0107", "", ""},
    {0x0100, {0x40, 0x80}, 2, "JC    0082", "", ""},
    {0xFFFE, {0x80, 0x05}, 2, "SJMP  0005", "", "SJMP  0005" + blanks(22) + "; [FFFE2\r\n"},
    {0x0000, {0x80, 0xFC}, 2, "SJMP  FFFE", "", ""},
    {0x0100, {0x31, 0x23}, 2, "ACALL 0123", "", ""},
    {0x0100, {0xE1, 0xFF}, 2, "AJMP  07FF", "", ""},
    {0x0100, {0x91, 0x00}, 2, "ACALL 0400", "", ""},
    {0x07FE, {0xE1, 0xFF}, 2, "AJMP  0FFF", "", "AJMP  0FFF" + blanks(22) + "; [07FE2\r\n"},
    {0xFFFE, {0xF1, 0x00}, 2, "ACALL 0700", "", ""},  // the next instruction is in page 0
    {0x0100, {0x75, 0x90}, 2, "MOV   90", "75 90" + blanks(4) + "<=> MOV   90" + blanks(11), ""},
    {0x0100, {0xE4, 0x55}, 2, "CLR   A55", "", ""},  // the length decides, not the opcode
    // Three bytes.
    {0x0100, {0x75, 0x90, 0xFF}, 3, "MOV   90,#FF", "", ""},
    {0x0100, {0x43, 0x20, 0x0F}, 3, "ORL   20,#0F", "", ""},
    {0x0100, {0x02, 0x12, 0x34}, 3, "LJMP  1234",
     "02 12 34 <=> LJMP  1234" + blanks(9), "LJMP  1234" + blanks(22) + "; [01003\r\n"},
    {0x0100, {0x90, 0x80, 0x00}, 3, "MOV   DPTR,#8000", "", ""},
    {0x0100, {0xB4, 0x0D, 0xFB}, 3, "CJNE  A,#0D,00FE", "", ""},
    {0x0100, {0x20, 0xE0, 0x10}, 3, "JB    E0,0113", "", ""},
    {0x0010, {0xD5, 0x30, 0x80}, 3, "DJNZ  30,FF93", "", ""},
    {0x0100, {0xB6, 0x12, 0x05}, 3, "CJNE  @R0,#12,0108",  // the longest text
     "B6 12 05 <=> CJNE  @R0,#12,0108" + blanks(1),
     "CJNE  @R0,#12,0108" + blanks(14) + "; [01003\r\n"},
    {0x0100, {0x85, 0x30, 0x40}, 3, "MOV   40,30",
     "85 30 40 <=> MOV   40,30" + blanks(8), "MOV   40,30" + blanks(21) + "; [01003\r\n"},
    {0x0100, {0x74, 0x12, 0x34}, 3, "MOV   A,#34,12", "", ""},  // src-dest for any other opcode
    // No code bytes.
    {0x1234, {}, 0, "", "<=> " + blanks(28), blanks(32) + "; [12340\r\n"},
};
// clang-format on

}  // namespace

TEST(Decoder, TextViewLineAndFileLineOfEveryCase) {
    for (const DecodeCase& c : kCases) {
        SCOPED_TRACE("case \"" + c.text + "\"");
        EXPECT_EQ(Assemblar(c.address, c.length, c.bytes.empty() ? nullptr : c.bytes.data()),
                  c.text);
        const InstructionRecord r = makeRecord(c.address, c.length, c.bytes);
        EXPECT_EQ(instructionText(r), c.text);
        const std::string view = viewLine(r);
        EXPECT_EQ(view.size(), 32u);
        if (!c.view.empty()) {
            EXPECT_EQ(view, c.view);
        }
        if (!c.file.empty()) {
            EXPECT_EQ(fileLine(r), c.file);
        }
    }
}

// Every opcode at its own length: the view line is 32 characters with the
// text from column 14, and the file line has its comment in columns 33-40.
TEST(Decoder, EveryOpcodeAtItsLengthFitsBothLines) {
    for (const ktx::isa::Instruction& in : ktx::isa::instructions()) {
        SCOPED_TRACE(int(in.opcode));
        const InstructionRecord r = makeRecord(0xABCD, in.length, {in.opcode, 0xFF, 0x80});
        const std::string text = instructionText(r);
        ASSERT_EQ(text.rfind(in.text, 0), 0u) << text;
        if (in.length == 1) {
            EXPECT_EQ(text, in.text);
        }

        const std::string view = viewLine(r);
        ASSERT_EQ(view.size(), 32u) << view;
        EXPECT_EQ(view.substr(9, 4), "<=> ");
        EXPECT_EQ(view.substr(13, text.size()), text);
        EXPECT_EQ(view.find_last_not_of(' '), 13 + text.find_last_not_of(' '));

        const std::string file = fileLine(r);
        ASSERT_EQ(file.size(), 42u);
        EXPECT_EQ(file.substr(0, text.size()), text);
        EXPECT_EQ(file.substr(32), "; [ABCD" + std::to_string(in.length) + "\r\n");
        const std::string source = sourceLine(r);
        ASSERT_EQ(source.size(), 42u) << source;
        EXPECT_EQ(source.substr(32), "; [ABCD]\r\n");
    }
}

namespace {

// The kit's side of the line: hands out queued bytes, fails when they run out.
struct KitBytes {
    std::deque<uint8_t> pending;
    int receives = 0;

    ReceiveByte receiver() {
        return [this](uint8_t& b) {
            ++receives;
            if (pending.empty()) return false;
            b = pending.front();
            pending.pop_front();
            return true;
        };
    }
};

}  // namespace

TEST(DecoderRecordReader, ReadsConsecutiveRecords) {
    KitBytes kit{{0x01, 0x00, 0x03, 0x02, 0x12, 0x34, 0x01, 0x03, 0x01, 0xE4, 0x12, 0x34, 0x00}};
    const auto first = readInstructionRecord(kit.receiver());
    ASSERT_TRUE(first);
    EXPECT_EQ(fileLine(*first), "LJMP  1234" + blanks(22) + "; [01003\r\n");
    const auto second = readInstructionRecord(kit.receiver());
    ASSERT_TRUE(second);
    EXPECT_EQ(viewLine(*second), "E4" + blanks(7) + "<=> CLR   A" + blanks(12));
    const auto third = readInstructionRecord(kit.receiver());  // a record of length 0
    ASSERT_TRUE(third);
    EXPECT_EQ(viewLine(*third), "<=> " + blanks(28));
    EXPECT_EQ(fileLine(*third), blanks(32) + "; [12340\r\n");
    EXPECT_EQ(kit.receives, 13);
}

// A length above 3: every announced byte is taken, the first three are kept
// and the record reads as a three-byte instruction; the next bytes on the
// line are the next record.
TEST(DecoderRecordReader, OverlongRecordKeepsTheLinkInStep) {
    KitBytes kit{{0x01, 0x00, 0x05, 0xD5, 0x30, 0x80, 0xAA, 0xBB,  // DJNZ + 2 extra bytes
                  0x01, 0x05, 0x01, 0xE4}};
    const auto overlong = readInstructionRecord(kit.receiver());
    ASSERT_TRUE(overlong);
    EXPECT_EQ(overlong->address, 0x0100);
    EXPECT_EQ(overlong->length, 5);
    EXPECT_EQ(overlong->codeLength(), 3);
    EXPECT_EQ(viewLine(*overlong), "D5 30 80 <=> DJNZ  30,0083" + blanks(6));
    EXPECT_EQ(fileLine(*overlong), "DJNZ  30,0083" + blanks(19) + "; [01003\r\n");

    const auto next = readInstructionRecord(kit.receiver());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->address, 0x0105);
    EXPECT_EQ(instructionText(*next), "CLR   A");
    EXPECT_TRUE(kit.pending.empty());
}

// A failed receive ends the record at once: nothing more is asked for.
TEST(DecoderRecordReader, StopsAtTheFirstFailedReceive) {
    for (size_t available = 0; available < 6; ++available) {
        KitBytes kit;
        const uint8_t record[] = {0x01, 0x00, 0x03, 0x02, 0x12, 0x34};
        kit.pending.assign(record, record + available);
        EXPECT_FALSE(readInstructionRecord(kit.receiver())) << available;
        EXPECT_EQ(kit.receives, static_cast<int>(available) + 1);
    }
}
