// The serial terminal: the chip's frames sampled at the terminal's own rate
// (the text at a matching rate, wrong characters and a note at another),
// framing errors, the recorded lines, and typed bytes leaving for the chip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_file.h"
#include "board/render.h"
#include "tests/common/test_names.h"

namespace ktx::board {
namespace {

Board terminalBoard(uint32_t baud) {
    BoardLayout layout;
    layout.serial = SerialLayout{baud};
    return Board(layout);
}

// The chip sends `text` back to back in mode 1 from `start`; returns the
// cycle at which the last stop bit ends.
uint64_t send(Board& board, const std::string& text, uint32_t bit, uint64_t start) {
    uint64_t t = start;
    for (char c : text) {
        board.advanceTo(t);
        board.serialFromChip(uint8_t(c), true, t, bit);
        t += 10 * uint64_t(bit);
    }
    return t;
}

std::vector<std::string> keyed(const std::vector<BoardEvent>& events, const std::string& key) {
    std::vector<std::string> values;
    for (const BoardEvent& e : events)
        if (e.key == key) values.push_back(e.value);
    return values;
}

struct RateCase {
    const char* name;
    uint32_t chipBit;  // machine cycles per bit at the chip
    uint32_t baud;     // the terminal's rate
    bool readsRight;   // the terminal shows the text as sent
    bool noted;        // a note tells of the rates
};

class Rates : public ::testing::TestWithParam<RateCase> {};

TEST_P(Rates, TerminalSamplesAtItsOwnRate) {
    const RateCase& c = GetParam();
    Board board = terminalBoard(c.baud);
    board.setRecording(true);
    const std::string text = "Ola! KTX-5170 aqui.\r\n";
    const uint64_t end = send(board, text, c.chipBit, 1000);
    board.finish(end + 20 * uint64_t(c.chipBit));
    const std::string& screen = board.terminal()->screen();
    if (c.readsRight) {
        EXPECT_EQ(screen, text);
    } else {
        EXPECT_NE(screen, text);
        EXPECT_FALSE(screen.empty());  // a UART at the wrong rate sees bytes, wrong ones
    }
    const auto events = board.takeEvents();
    const auto notes = keyed(events, "nota");
    if (c.noted) {
        ASSERT_EQ(notes.size(), 1u);
        const std::string chipRate =
            std::to_string((kCyclesPerSecond + c.chipBit / 2) / c.chipBit) + " bit/s";
        EXPECT_NE(notes[0].find(chipRate), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find(std::to_string(c.baud) + " bit/s"), std::string::npos);
    } else {
        EXPECT_TRUE(notes.empty());
    }
    if (c.readsRight) {
        EXPECT_EQ(keyed(events, "serial"),
                  std::vector<std::string>{"\"Ola! KTX-5170 aqui.\\r\\n\""});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Serial, Rates,
    ::testing::Values(RateCase{"Both9600", 96, 9600, true, false},   // TH1 = FDh
                      RateCase{"Both4800", 192, 4800, true, false},  // TH1 = FAh
                      RateCase{"Both115200", 8, 115200, true, false},
                      RateCase{"TwoPercentSlowReadsRight", 98, 9600, true, false},
                      RateCase{"FourPercentReadsRightButIsNoted", 736, 1200, true,
                               true},                                      // TH1 = E9h
                      RateCase{"ChipTwiceAsFast", 48, 9600, false, true},  // SMOD = 1
                      RateCase{"ChipHalfAsFast", 192, 9600, false, true},
                      RateCase{"TwelveMegahertzReload", 416, 2400, false, true}),  // TH1 = F3h
    ktx::testing::NameBy<RateCase>{[](const RateCase& c) { return std::string(c.name); }});

// The kit reports each frame once its transmitter is done with it (TI set),
// after the board's time has gone past the frame's start, often by a
// varying stretch: back-to-back frames still read as sent.
TEST(Serial, FramesReportedAsTheyEndReadAsSent) {
    Board board = terminalBoard(9600);
    std::string text;
    for (int line = 0; line < 40; ++line) text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
    uint64_t t = 1000;
    int i = 0;
    for (char c : text) {
        board.advanceTo(t + (i++ % 2 ? 100 : 850));  // the board's time, up to TI
        board.serialFromChip(uint8_t(c), true, t, 96);
        t += 10 * 96 + 2;  // the next byte written right after TI
    }
    board.advanceTo(t + 2000);
    EXPECT_EQ(board.terminal()->screen(), text);
}

TEST(Serial, ANinthBitAtZeroIsAFramingError) {
    Board board = terminalBoard(9600);
    board.setRecording(true);
    board.serialFromChip('A', true, 100, 96);  // mode 3, ninth bit 1: reads as a stop bit
    board.serialFromChip('B', false, 100 + 11 * 96, 96);  // ninth bit 0
    board.serialFromChip('C', true, 100 + 22 * 96, 96);
    board.finish(100 + 40 * 96);
    EXPECT_EQ(board.terminal()->screen(),
              "A\xEF\xBF\xBD"
              "C");
    EXPECT_EQ(keyed(board.takeEvents(), "serial"), std::vector<std::string>{"\"A\xEF\xBF\xBD"
                                                                            "C\""});
}

TEST(Serial, LinesAreRecordedAtTheirFirstCharacter) {
    Board board = terminalBoard(9600);
    board.setRecording(true);
    uint64_t t = send(board, "um\ndois\n", 96, 0);
    send(board, "tres", 96, t + 50'000);
    board.finish(t + 100'000);
    const auto lines = renderEvents(board.takeEvents());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "t=0.000ms serial=\"um\\n\"", "t=3.125ms serial=\"dois\\n\"",
                         "t=" + formatMillis(t + 50'000) + "ms serial=\"tres\""}));
}

TEST(Serial, BytesAreReceivedOnlyOnceTheirStopBitIsSampled) {
    Board board = terminalBoard(9600);
    board.serialFromChip('X', true, 1000, 96);
    board.advanceTo(1000 + 96 * 9 + 47);
    EXPECT_EQ(board.terminal()->screen(), "");
    board.advanceTo(1000 + 96 * 9 + 48);
    EXPECT_EQ(board.terminal()->screen(), "X");
}

TEST(Serial, TypedBytesLeaveBackToBackAtTheTerminalsRate) {
    Board board = terminalBoard(9600);
    ASSERT_TRUE(board.typeSerial("AB", 1000));
    EXPECT_EQ(board.nextInputChange(), 1000u);
    EXPECT_FALSE(board.serialToChip());
    board.advanceTo(1000);
    const auto a = board.serialToChip();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->value, 'A');
    EXPECT_TRUE(a->ninth);
    EXPECT_EQ(a->startCycle, 1000u);
    EXPECT_EQ(a->bitCycles, 96u);
    EXPECT_FALSE(board.serialToChip());
    EXPECT_EQ(board.nextInputChange(), 1960u);
    board.advanceTo(5000);
    const auto b = board.serialToChip();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->value, 'B');
    EXPECT_EQ(b->startCycle, 1960u);
    EXPECT_FALSE(board.nextInputChange());
    // Typed later than the line is free: from the time of typing.
    board.typeSerial("C", 4000);
    EXPECT_EQ(board.nextInputChange(), 5000u);
}

TEST(Serial, NoTerminalNoSerial) {
    Board board(BoardLayout{});
    EXPECT_FALSE(board.typeSerial("x", 0));
    board.serialFromChip('x', true, 0, 96);
    EXPECT_FALSE(board.serialToChip());
    EXPECT_EQ(board.terminal(), nullptr);
}

}  // namespace
}  // namespace ktx::board
