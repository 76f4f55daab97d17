// The examples that drive output pins, run on the 8051 core with the board
// of their preset: what the board shows is what the example's comments
// promise. The core hands the board its latches after each instruction (the
// pins change at the end of the writing instruction); the examples that read
// pins (teclado, int_externa) or use the serial port wait for the core's
// outside pins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "asm51/asm51.h"
#include "board/board.h"
#include "board/board_file.h"
#include "board/render.h"
#include "kit/cpu8051.h"

namespace ktx::board {
namespace {

// Runs `example` (examples/NAME.asm) for `cycles` machine cycles on the
// preset `preset`, and returns what the board recorded.
std::vector<std::string> runExample(const std::string& example, const std::string& preset,
                                    uint64_t cycles) {
    const asm51::Result assembled =
        asm51::assemble(std::string(KTX_EXAMPLES_DIR) + "/" + example + ".asm");
    EXPECT_EQ(assembled.errorCount, 0) << example;
    auto memory = std::make_unique<kit::Cpu8051::Memory>();
    memory->fill(0);
    for (const asm51::CodeBlock& block : assembled.code)
        for (size_t i = 0; i < block.bytes.size(); ++i)
            (*memory)[uint16_t(block.address + i)] = block.bytes[i];
    kit::Cpu8051 cpu(*memory);
    cpu.reset();

    const BoardPreset* p = findBoardPreset(preset);
    EXPECT_NE(p, nullptr) << preset;
    Board board(*parseBoardText(p->text).board);
    board.setRecording(true);
    constexpr uint8_t kPorts[4] = {kit::sfr::P0, kit::sfr::P1, kit::sfr::P2, kit::sfr::P3};
    uint8_t latches[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    while (cpu.cycles() < cycles) {
        cpu.step();
        for (int port = 0; port < 4; ++port) {
            const uint8_t latch = cpu.readDirect(kPorts[port]);
            if (latch == latches[port]) continue;
            latches[port] = latch;
            board.portWritten(port, latch, cpu.cycles());
        }
    }
    board.finish(cpu.cycles());
    return renderEvents(board.takeEvents());
}

constexpr uint64_t kSecond = kCyclesPerSecond;

TEST(Examples, LcdWritesItsTwoLinesOnTheEightBitPreset) {
    // Each character takes 20 ms: no half-written line is seen twice, so
    // only the finished lines are recorded, at the first look that saw them
    // (the last character of the top line goes out at 241 ms).
    EXPECT_EQ(
        runExample("lcd", "lcd_8bits", kSecond),
        (std::vector<std::string>{
            "t=0.000ms lcd1=\"                \"", "t=0.000ms lcd2=\"                \"",
            "t=250.000ms lcd1=\"KTX-5170        \"", "t=500.000ms lcd2=\"Ola, 8051!      \""}));
}

TEST(Examples, Display7CountsZeroToNineOnTheDirectPreset) {
    const auto lines = runExample("display7", "display_direto", 11 * kSecond / 2);
    std::string digits;
    for (const std::string& line : lines) {
        const auto at = line.find(" display1=\"");
        ASSERT_NE(at, std::string::npos) << line;
        digits += line.substr(at + 11, line.size() - at - 12);
    }
    EXPECT_EQ(digits, "01234567890");
}

TEST(Examples, LedsWalkAZeroAlongP1OnTheDefaultBoard) {
    const auto lines = runExample("leds", "padrao", 2 * kSecond + kSecond / 10);
    std::vector<std::string> p1;
    for (const std::string& line : lines)
        if (line.find(" P1=") != std::string::npos) p1.push_back(line.substr(line.find("P1=")));
    EXPECT_EQ(p1, (std::vector<std::string>{"P1=11111110", "P1=11111101", "P1=11111011",
                                            "P1=11110111", "P1=11101111", "P1=11011111",
                                            "P1=10111111", "P1=01111111", "P1=11111110"}));
}

TEST(Examples, TimerBlinksP1Bit0EverySecond) {
    const auto lines = runExample("timer", "padrao", 3 * kSecond + kSecond / 2);
    std::vector<std::string> p1;
    for (const std::string& line : lines)
        if (line.find(" P1=") != std::string::npos) p1.push_back(line);
    ASSERT_EQ(p1.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_EQ(p1[0], "t=0.000ms P1=11111111");
    EXPECT_EQ(p1[1].substr(p1[1].find("P1=")), "P1=11111110");
    EXPECT_EQ(p1[2].substr(p1[2].find("P1=")), "P1=11111111");
    EXPECT_EQ(p1[3].substr(p1[3].find("P1=")), "P1=11111110");
}

}  // namespace
}  // namespace ktx::board
