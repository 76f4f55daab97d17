// The switches the kit's panel adds on the pins a board leaves free: on
// every pin nothing uses or only LEDs show, never on a pin another
// peripheral drives or reads, nor on the terminal's RXD and TXD.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/board_file.h"
#include "board/free_pins.h"

namespace ktx::board {
namespace {

struct FreePinsCase {
    const char* name;
    const char* board;  // a board file, or the name of a preset
    const char* added;  // the switches added, their names joined by spaces
};

class FreePins : public ::testing::TestWithParam<FreePinsCase> {};

TEST_P(FreePins, SwitchesGoOnlyWhereNothingElseIs) {
    const FreePinsCase& c = GetParam();
    const BoardPreset* preset = findBoardPreset(c.board);
    const BoardFileResult parsed = parseBoardText(preset ? preset->text : c.board);
    ASSERT_TRUE(parsed.board) << parsed.error;
    const BoardLayout with = withSwitchesOnFreePins(*parsed.board);
    ASSERT_GE(with.switches.size(), parsed.board->switches.size());
    std::string added;
    for (size_t i = parsed.board->switches.size(); i < with.switches.size(); ++i) {
        const InputLayout& s = with.switches[i];
        if (!added.empty()) added += ' ';
        added += s.name;
        EXPECT_EQ(s.name, "P" + std::to_string(s.pin.port) + "." + std::to_string(s.pin.bit));
    }
    EXPECT_EQ(added, c.added);
    // The board it gives is one the board accepts, and each switch works.
    Board board(with);
    for (size_t i = parsed.board->switches.size(); i < with.switches.size(); ++i) {
        const InputLayout& s = with.switches[i];
        ASSERT_TRUE(board.setInput(s.name, true, 0)) << s.name;
        EXPECT_EQ(board.portInput(s.pin.port) & (1 << s.pin.bit), 0) << s.name;
        ASSERT_TRUE(board.setInput(s.name, false, 0)) << s.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Board, FreePins,
    ::testing::Values(
        FreePinsCase{"EmptyBoard_EveryPin", "",
                     "P0.0 P0.1 P0.2 P0.3 P0.4 P0.5 P0.6 P0.7 P1.0 P1.1 P1.2 P1.3 P1.4 P1.5 P1.6 "
                     "P1.7 P2.0 P2.1 P2.2 P2.3 P2.4 P2.5 P2.6 P2.7 P3.0 P3.1 P3.2 P3.3 P3.4 P3.5 "
                     "P3.6 P3.7"},
        // LEDs on P2 take switches; the keypad (P1), P0's switches, the buttons,
        // pulse sources and the terminal's pins do not.
        FreePinsCase{"Default", "padrao", "P2.0 P2.1 P2.2 P2.3 P2.4 P2.5 P2.6 P2.7 P3.6 P3.7"},
        // Segments and digit selects are read by the displays.
        FreePinsCase{"Multiplexed", "display_mux", "P2.4 P2.5 P2.6 P2.7 P3.4 P3.5 P3.6 P3.7"},
        // P2.3 lies between the LCD's control pins and its D4-D7, unused.
        FreePinsCase{"Lcd4Bits", "lcd_4bits",
                     "P0.0 P0.1 P0.2 P0.3 P0.4 P0.5 P0.6 P0.7 P2.3 P3.4 P3.5 P3.6 P3.7"},
        FreePinsCase{"Lcd8BitsControlPins", "lcd_8bits",
                     "P0.0 P0.1 P0.2 P0.3 P0.4 P0.5 P0.6 P0.7 P2.0 P2.1 P2.2 P2.3 P2.4 P2.5 P2.6 "
                     "P2.7 P3.6 P3.7"},
        // A button the file called P2.1, on another pin, keeps the name.
        FreePinsCase{"NameTakenElsewhere", "botao P2.1=P3.7\nleds P2\n",
                     "P0.0 P0.1 P0.2 P0.3 P0.4 P0.5 P0.6 P0.7 P1.0 P1.1 P1.2 P1.3 P1.4 P1.5 P1.6 "
                     "P1.7 P2.0 P2.2 P2.3 P2.4 P2.5 P2.6 P2.7 P3.0 P3.1 P3.2 P3.3 P3.4 P3.5 "
                     "P3.6"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ktx::board
