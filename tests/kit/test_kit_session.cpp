// A whole PC-mode session of the program's command layer (KitCommands over
// the Link) against the virtual kit: every exchange must end Ok and the
// values must be the kit's.
#include <gtest/gtest.h>

#include <vector>

#include "link/kit_commands.h"
#include "tests/kit/kit_host.h"

using ktx::kit::test_support::KitHost;
using ktx::link::CellWrite;
using ktx::link::KitCommands;
using ktx::link::Outcome;
namespace sfr = ktx::kit::sfr;

namespace {

struct Sink : ktx::link::BlockSink {
    void registers(const ktx::link::RegImage& r) override { regs = r; }
    void intCell(int row, int col, uint8_t v) override { in[row * 8 + col] = v; }
    void extCell(int row, int col, uint8_t v) override { ext[row * 8 + col] = v; }
    void progLine(int line, const ktx::decoder::InstructionRecord& r) override { prog[line] = r; }
    ktx::link::RegImage regs;
    std::array<uint8_t, 48> in{};
    std::array<uint8_t, 72> ext{};
    std::array<ktx::decoder::InstructionRecord, 11> prog{};
};

TEST(KitSession, EveryCommandOfTheProgramEndsOk) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    KitCommands kit(h.link);
    Sink sink;

    ASSERT_EQ(kit.getData(0, sink), Outcome::Ok);
    EXPECT_EQ(sink.regs.sp(), 0x07);

    // Load from the menu: 0200: MOV P1,#55h / INC A / RET
    ASSERT_EQ(kit.loadCommand(), Outcome::Ok);
    ASSERT_EQ(kit.loadRecord(0x0200, {0x75, 0x90, 0x55, 0x04, 0x22}), Outcome::Ok);
    ASSERT_EQ(kit.loadRecord(0, {}), Outcome::Ok);
    ASSERT_EQ(kit.readRamExt(0x0200 / 8, sink), Outcome::Ok);
    EXPECT_EQ(sink.ext[0], 0x75);

    // The program counter in two writes.
    uint8_t stored = 0;
    ASSERT_EQ(kit.writeRegEsp(0x7A, 0x02, sink, &stored), Outcome::Ok);
    EXPECT_EQ(stored, 0x02);
    ASSERT_EQ(kit.writeRegEsp(0x10, 0x00, sink, &stored, 0x0200), Outcome::Ok);
    EXPECT_EQ(sink.prog[0].address, 0x0200);
    EXPECT_EQ(sink.prog[0].length, 3);
    EXPECT_EQ(sink.prog[1].length, 1);
    ASSERT_EQ(kit.writeRegEsp(sfr::PSW, 0x08, sink, &stored), Outcome::Ok);
    ASSERT_EQ(kit.writeRegEsp(sfr::PSW, 0x00, sink, &stored), Outcome::Ok);

    // Cell writes and the stack view.
    const CellWrite inCell{0x30, 'w', 0xA2};
    ASSERT_EQ(kit.readRamInt(0, sink, &inCell, &stored), Outcome::Ok);
    EXPECT_EQ(stored, 0xA2);
    std::array<uint8_t, 5> stack{};
    ASSERT_EQ(kit.readStack(0x2E, stack), Outcome::Ok);
    EXPECT_EQ(stack[2], 0xA2);
    const CellWrite extCell{0x0201, 'W', 0x99};
    ASSERT_EQ(kit.readRamExt(0x0200 / 8, sink, &extCell, &stored, 0x0200), Outcome::Ok);
    EXPECT_EQ(sink.prog[0].bytes[1], 0x99);
    const CellWrite back{0x0201, 'W', 0x90};
    ASSERT_EQ(kit.readRamExt(0x0200 / 8, sink, &back, &stored), Outcome::Ok);

    // Bits, fills, program window, saving.
    uint8_t present = 0;
    ASSERT_EQ(kit.changeBit(0x00, true, 4, sink, &present), Outcome::Ok);
    EXPECT_EQ(present, 0);
    EXPECT_EQ(sink.in[0], 0x01);
    ASSERT_EQ(kit.changeBit(0x00, std::nullopt, 4, sink, &present), Outcome::Ok);
    EXPECT_EQ(present, 1);
    ASSERT_EQ(kit.fill(false, 0x40, 0x47, 0x11, 8, sink), Outcome::Ok);
    EXPECT_EQ(sink.in[0], 0x11);
    ASSERT_EQ(kit.fill(true, 0x5000, 0x5007, 0x22, 0x5000 / 8, sink), Outcome::Ok);
    EXPECT_EQ(sink.ext[7], 0x22);
    EXPECT_EQ(sink.ext[8], 0x00);
    ASSERT_EQ(kit.readProg(0x0200, sink), Outcome::Ok);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(kit.readRange(0x0200, 0x0204, bytes), Outcome::Ok);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x75, 0x90, 0x55, 0x04, 0x22}));

    // Run to a breakpoint, then a free run to the RET.
    ASSERT_EQ(kit.startRunToBreakPoint(0x0203), Outcome::Ok);
    ASSERT_TRUE(h.waitUnasked('y'));
    ASSERT_EQ(kit.finishRunToBreakPoint(0x0203, 0, 0, sink), Outcome::Ok);
    EXPECT_EQ(sink.regs.pc(), 0x0203);
    EXPECT_EQ(sink.regs.p1(), 0x55);
    ASSERT_EQ(kit.startRun(), Outcome::Ok);
    ASSERT_TRUE(h.waitUnasked('y'));
    ASSERT_EQ(kit.finishRun(0, 0, 0x0200, sink), Outcome::Ok);
    EXPECT_EQ(sink.regs.pc(), 0x0204);
    EXPECT_EQ(sink.regs.acc(), 0x01);

    // Steps: a single step with its check byte, then a step of the
    // multi-stop chain, which the next command follows without a check byte.
    ASSERT_EQ(kit.writeRegEsp(0x7A, 0x02, sink, &stored), Outcome::Ok);
    ASSERT_EQ(kit.writeRegEsp(0x10, 0x00, sink, &stored, 0x0200), Outcome::Ok);
    ktx::link::RegImage image;
    ASSERT_EQ(kit.stepBegin(image, sink), Outcome::Ok);
    EXPECT_EQ(image.pc(), 0x0203);
    ASSERT_EQ(kit.stepProgram(std::nullopt, sink), Outcome::Ok);
    ASSERT_EQ(kit.stepEnd(0, 0, sink), Outcome::Ok);
    uint8_t pcLength = 0;
    ASSERT_EQ(kit.chainStep(image, pcLength), Outcome::Ok);
    EXPECT_EQ(image.pc(), 0x0204);
    EXPECT_EQ(pcLength, 1);  // the RET
    ASSERT_EQ(kit.readProg(0x0200, sink), Outcome::Ok);
    EXPECT_EQ(sink.prog[0].address, 0x0200);

    // "&Desconectar".
    EXPECT_TRUE(h.link.End_Command());
    EXPECT_TRUE(h.linkUp());
    EXPECT_TRUE(h.kit->monitor().idle());
}

}  // namespace
