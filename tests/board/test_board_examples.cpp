// The examples that drive output pins, run on the 8051 core with the board
// of their preset wired to its pins (kit/board_wiring.h): what the board
// shows is what the example's comments promise. The examples that read pins
// or use the serial port, with the user's actions, are kit51's tests
// (tests/kit/test_kit51_board.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "asm51/asm51.h"
#include "board/board.h"
#include "board/board_file.h"
#include "board/render.h"
#include "kit/board_wiring.h"
#include "kit/cpu8051.h"
#include "kit/program_run.h"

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
    Board board(*parseBoardText(p->text).board, cpu.cycles());
    board.setRecording(true);
    {
        kit::BoardWiring wiring(cpu, board);
        kit::ProgramRun run(cpu);
        while (cpu.cycles() < cycles)
            if (wiring.advance(run, cycles - cpu.cycles()).reason != kit::StopReason::Cycles) break;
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
