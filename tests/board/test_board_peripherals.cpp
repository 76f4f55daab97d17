// The peripherals on their pins: 7-segment displays (direct and multiplexed,
// both polarities, persistence), the keypad's matrix, buttons and switches,
// pulse sources, LEDs, and the events a script compares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_file.h"
#include "board/render.h"
#include "tests/common/test_names.h"

namespace ktx::board {
namespace {

BoardLayout boardOf(std::string_view text) {
    BoardFileResult result = parseBoardText(text);
    EXPECT_TRUE(result.board) << result.error;
    return result.board ? *result.board : BoardLayout{};
}

std::vector<std::string> rendered(Board& board) {
    return renderEvents(board.takeEvents());
}

constexpr uint64_t kMs = 922;  // about a millisecond of machine cycles

// gfedcba of the digits 0-9.
constexpr uint8_t kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// ---- 7-segment displays ----

struct Polarity {
    const char* name;
    const char* words;  // the board file's words for it
    bool segmentsHigh;
    bool digitsHigh;
};

class Multiplexed : public ::testing::TestWithParam<Polarity> {
protected:
    // Four digits, segments on P0, selects on P2.0-P2.3.
    Multiplexed()
        : board(boardOf(std::string("display7 segmentos=P0 digitos=P2.0-P2.3 ") +
                        GetParam().words)) {}

    uint8_t segmentsByte(uint8_t lit) const {
        return GetParam().segmentsHigh ? lit : uint8_t(~lit);
    }
    uint8_t selectByte(int digit) const {
        const uint8_t one = digit < 0 ? 0 : uint8_t(1u << digit);
        return GetParam().digitsHigh ? one : uint8_t(~one);
    }
    // Shows `shown[d]` on digit d, `slot` cycles each, for `cycles`; each
    // slot selects its digit with the previous digit's segments still out
    // for `ghost` cycles (the program updates them a few instructions late).
    void scan(const std::array<uint8_t, 4>& shown, uint64_t slot, uint64_t ghost, uint64_t cycles) {
        const uint64_t end = t + cycles;
        int digit = 0;
        while (t < end) {
            board.portWritten(2, selectByte(digit), t);
            board.portWritten(0, segmentsByte(shown[size_t(digit)]), t + ghost);
            t += slot;
            digit = (digit + 1) % 4;
        }
        board.advanceTo(t);
    }

    Board board;
    uint64_t t = 0;
};

TEST_P(Multiplexed, DigitsLitAQuarterOfTheTimeShowAndGhostsDoNot) {
    board.setRecording(true);
    // 1 ms per digit; each digit shows the digit before it for 8% of its
    // slot, 2% of the time.
    scan({kDigits[1], kDigits[2], kDigits[3], kDigits[4]}, kMs, kMs * 8 / 100, 300 * kMs);
    const SevenSegmentDisplay& d = board.displays()[0];
    EXPECT_EQ(d.seenText(), "1234");
    // Segment b of "1" is lit a quarter of the time; segment f only as the
    // ghost of "4".
    EXPECT_NEAR(d.brightness(0, 1), 255 / 4, 6);
    EXPECT_NEAR(d.brightness(0, 5), 255 / 50, 2);
    EXPECT_EQ(d.brightness(0, 0), 0);
    EXPECT_EQ(rendered(board), std::vector<std::string>{"t=0.000ms display1=\"1234\""});
}

TEST_P(Multiplexed, ASlowScanIsNotSeenAsAllDigits) {
    // 40 ms per digit: a person sees the digits one after the other.
    scan({kDigits[5], kDigits[6], kDigits[7], kDigits[8]}, 40 * kMs, 0, 400 * kMs);
    const std::string seen = board.displays()[0].seenText();
    EXPECT_GE(std::count(seen.begin(), seen.end(), ' '), 2) << seen;
}

TEST_P(Multiplexed, NoDigitSelectedIsDark) {
    board.portWritten(0, segmentsByte(0xFF), 0);
    board.portWritten(2, selectByte(-1), 0);
    board.advanceTo(200 * kMs);
    EXPECT_EQ(board.displays()[0].seenText(), "    ");
    EXPECT_EQ(board.displays()[0].litNow(2), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Display, Multiplexed,
    ::testing::Values(Polarity{"CommonAnodeSelectLow", "anodo_comum", false, false},
                      Polarity{"CommonCathodeSelectLow", "catodo_comum", true, false},
                      Polarity{"CommonAnodeSelectHigh", "anodo_comum digito_ativo=1", false, true},
                      Polarity{"CommonCathodeSelectHigh", "cátodo_comum dígito_ativo=1", true,
                               true}),
    ktx::testing::NameBy<Polarity>{[](const Polarity& p) { return std::string(p.name); }});

TEST(Display, DirectDigitCountsWithThePoint) {
    Board anode(boardOf("display7 segmentos=P1 anodo_comum"));
    Board cathode(boardOf("display7 segmentos=P1.0-P1.7 catodo_comum"));
    anode.setRecording(true);
    for (int n = 0; n < 10; ++n) {
        const uint8_t lit = uint8_t(kDigits[n] | (n == 3 ? 0x80 : 0));
        anode.portWritten(1, uint8_t(~lit), uint64_t(n) * 500 * kMs);
        cathode.portWritten(1, lit, uint64_t(n) * 500 * kMs);
        anode.advanceTo(uint64_t(n) * 500 * kMs + 200 * kMs);
        cathode.advanceTo(uint64_t(n) * 500 * kMs + 200 * kMs);
        const std::string want = std::to_string(n) + (n == 3 ? "." : "");
        EXPECT_EQ(anode.displays()[0].seenText(), want);
        EXPECT_EQ(cathode.displays()[0].seenText(), want);
    }
    const auto lines = rendered(anode);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "t=0.000ms display1=\"0\"");
    EXPECT_EQ(lines[3], "t=1500.000ms display1=\"3.\"");
}

TEST(Display, AWindowShowsWhatHeldMostOfItAndFlickerIsNotRecorded) {
    Board board(boardOf("display7 segmentos=P1 catodo_comum"));
    board.setRecording(true);
    const auto ms = [](uint64_t n) { return n * kCyclesPerSecond / 1000; };
    board.portWritten(1, kDigits[1], 0);
    board.portWritten(1, kDigits[2], ms(130));  // 60% of the third window is "1"
    board.portWritten(1, kDigits[3], ms(160));  // "2" for 30 ms only
    board.advanceTo(ms(400));
    EXPECT_EQ(rendered(board),
              (std::vector<std::string>{"t=0.000ms display1=\"1\"", "t=150.000ms display1=\"3\""}));
}

TEST(Display, SegmentCharacters) {
    const std::string want = "0123456789";
    for (int n = 0; n < 10; ++n) EXPECT_EQ(segmentCharacter(kDigits[n]), want[size_t(n)]);
    EXPECT_EQ(segmentCharacter(0x77), 'A');
    EXPECT_EQ(segmentCharacter(0x7C), 'b');
    EXPECT_EQ(segmentCharacter(0x40), '-');
    EXPECT_EQ(segmentCharacter(0x00), ' ');
    EXPECT_EQ(segmentCharacter(0x49), '?');
    EXPECT_EQ(segmentCharacter(0x80 | 0x06), '1');  // the point is not part of it
}

// ---- Keypad ----

struct KeyCase {
    char label;
    int row, column;
};

class KeypadMatrix : public ::testing::TestWithParam<KeyCase> {
protected:
    KeypadMatrix() : board(defaultBoard()) {}  // rows P1.0-P1.3, columns P1.4-P1.7
    Board board;
};

TEST_P(KeypadMatrix, KeyReadsLowOnItsColumnOnlyUnderItsRow) {
    const KeyCase& k = GetParam();
    ASSERT_TRUE(board.setKey(k.label, true, 0));
    uint64_t t = 10;
    for (int row = 0; row < 4; ++row) {
        board.portWritten(1, uint8_t(0xF0 | (~(1u << row) & 0x0F)), t);
        const uint8_t columns = board.pins(1) >> 4;
        const uint8_t want = row == k.row ? uint8_t(0x0F & ~(1u << k.column)) : 0x0F;
        EXPECT_EQ(columns, want) << "row " << row;
        t += 10;
    }
    // The reverse scan: a column driven low shows on the key's row.
    board.portWritten(1, uint8_t(0x0F | (~(0x10u << k.column) & 0xF0)), t);
    EXPECT_EQ(board.pins(1) & 0x0F, 0x0F & ~(1u << k.row));
    // Released, nothing reads low but what the program drives.
    board.setKey(k.label, false, t + 10);
    board.portWritten(1, 0xF0, t + 20);
    EXPECT_EQ(board.pins(1), 0xF0);
    EXPECT_EQ(board.portInput(1), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(
    Keypad, KeypadMatrix,
    ::testing::Values(KeyCase{'1', 0, 0}, KeyCase{'2', 0, 1}, KeyCase{'3', 0, 2},
                      KeyCase{'A', 0, 3}, KeyCase{'4', 1, 0}, KeyCase{'5', 1, 1},
                      KeyCase{'6', 1, 2}, KeyCase{'B', 1, 3}, KeyCase{'7', 2, 0},
                      KeyCase{'8', 2, 1}, KeyCase{'9', 2, 2}, KeyCase{'C', 2, 3},
                      KeyCase{'*', 3, 0}, KeyCase{'0', 3, 1}, KeyCase{'#', 3, 2},
                      KeyCase{'D', 3, 3}),
    ktx::testing::NameBy<KeyCase>{[](const KeyCase& k) { return std::string("Key_") + k.label; }});

TEST(Keypad, ThreeKeysMakeTheMatrixGhost) {
    Board board(defaultBoard());
    // 1 (row 0, col 0), 2 (row 0, col 1) and 4 (row 1, col 0) joined: row 1
    // reaches column 1 through them, as if 5 were pressed.
    board.setKey('1', true, 0);
    board.setKey('2', true, 0);
    board.setKey('4', true, 0);
    board.portWritten(1, 0xFD, 5);  // row 1 low
    EXPECT_EQ(board.pins(1) >> 4, 0x0C);
    EXPECT_EQ(board.pins(1) & 0x0F, 0x0C);  // row 0 pulled down with it
}

TEST(Keypad, OwnLabelsAndUnknownKeys) {
    Board board(boardOf("teclado linhas=P2.0-P2.3 colunas=P2.4-P2.7 teclas=0123456789ABCDEF"));
    EXPECT_FALSE(board.setKey('*', true, 0));
    ASSERT_TRUE(board.setKey('e', true, 0));  // E: row 3, column 2
    board.portWritten(2, 0xF7, 1);
    EXPECT_EQ(board.pins(2), 0xB7);
    Board none(boardOf("leds P1"));
    EXPECT_FALSE(none.setKey('1', true, 0));
}

// ---- Buttons, switches, pulse sources ----

TEST(Inputs, ScriptedButtonChangesAtItsCycle) {
    Board board(defaultBoard());
    EXPECT_FALSE(board.nextInputChange());
    ASSERT_TRUE(board.setInput("int0", true, 5000));
    ASSERT_TRUE(board.setInput("INT0", false, 9000));
    EXPECT_FALSE(board.setInput("INT2", true, 0));
    EXPECT_EQ(board.nextInputChange(), 5000u);
    board.advanceTo(4999);
    EXPECT_EQ(board.portInput(3), 0xFF);
    board.advanceTo(5000);
    EXPECT_EQ(board.portInput(3), 0xFB);
    EXPECT_EQ(board.pins(3), 0xFB);
    EXPECT_TRUE(board.inputClosed("P3.2"));
    EXPECT_EQ(board.nextInputChange(), 9000u);
    board.advanceTo(20000);
    EXPECT_EQ(board.portInput(3), 0xFF);
    EXPECT_FALSE(board.nextInputChange());
}

TEST(Inputs, ClosedSwitchHoldsThePinWhateverTheLatch) {
    Board board(defaultBoard());  // switches on P0, called P0.0 to P0.7
    board.setInput("P0.5", true, 0);
    EXPECT_EQ(board.pins(0), 0xDF);
    board.portWritten(0, 0x0F, 10);
    EXPECT_EQ(board.pins(0), 0x0F);
    EXPECT_EQ(board.portInput(0), 0xDF);
    board.setInput("P0.5", false, 20);
    EXPECT_EQ(board.portInput(0), 0xDF);  // not yet
    board.advanceTo(20);
    EXPECT_EQ(board.portInput(0), 0xFF);
    EXPECT_EQ(board.pins(0), 0x0F);
}

TEST(Inputs, ActionsAtOneCycleHappenInTheOrderGiven) {
    Board board(defaultBoard());
    board.setInput("INT1", true, 100);
    board.setInput("INT1", false, 100);
    board.setInput("INT0", false, 100);
    board.setInput("INT0", true, 100);
    board.advanceTo(100);
    EXPECT_FALSE(board.inputClosed("INT1"));
    EXPECT_TRUE(board.inputClosed("INT0"));
}

TEST(Pulses, CountedPulsesAtTheirEdges) {
    Board board(defaultBoard());                           // T0 waits to be started
    EXPECT_FALSE(board.startPulses("T0", 500'000, 0, 0));  // more than a cycle per level
    ASSERT_TRUE(board.startPulses("t0", 1000, 3, 1000));
    // 1 kHz: 460.8 cycles per level.
    std::vector<uint64_t> edges;
    std::vector<bool> levels;
    while (auto next = board.nextInputChange()) {
        board.advanceTo(*next);
        edges.push_back(*next);
        levels.push_back(board.portInput(3) & 0x10);
    }
    EXPECT_EQ(edges, (std::vector<uint64_t>{1000, 1461, 1922, 2382, 2843, 3304, 3765}));
    EXPECT_EQ(levels, (std::vector<bool>{true, false, true, false, true, false, true}));
    EXPECT_TRUE(board.pulseLevel("T0"));
}

TEST(Pulses, FromTheBoardFileRunUntilStopped) {
    Board board(boardOf("pulsos T1 frequencia=2kHz"));
    uint64_t falling = 0;
    bool high = true;
    for (int i = 0; i < 100; ++i) {
        const auto next = board.nextInputChange();
        ASSERT_TRUE(next);
        board.advanceTo(*next);
        const bool now = board.portInput(3) & 0x20;
        if (high && !now) ++falling;
        high = now;
    }
    EXPECT_EQ(falling, 50u);
    EXPECT_EQ(board.now(), 23040u);  // 50 periods of 460.8 cycles
    board.stopPulses("T1", board.now() + 1);
    board.advanceTo(board.now() + 1);
    EXPECT_FALSE(board.nextInputChange());
    EXPECT_EQ(board.portInput(3), 0xFF);
}

// ---- LEDs and what a script sees ----

TEST(Leds, RecordTheLatchHeldForMostOfAWindow) {
    Board board(boardOf("leds P1\nleds P2.0-P2.3 aceso=0"));
    board.setRecording(true);
    // P1 blinks fast (an eighth of the time low): seen steady at 1.
    for (uint64_t t = 0; t < 200 * kMs; t += 8 * kMs) {
        board.portWritten(1, 0xFE, t);
        board.portWritten(1, 0xFF, t + kMs);
    }
    board.portWritten(2, 0xF5, 200 * kMs);
    board.portWritten(1, 0x0F, 200 * kMs);
    board.finish(400 * kMs);
    EXPECT_EQ(rendered(board),
              (std::vector<std::string>{"t=0.000ms P1=11111111", "t=0.000ms P2.0-P2.3=1111",
                                        "t=200.000ms P1=00001111", "t=200.000ms P2.0-P2.3=0101"}));
    EXPECT_EQ(board.ledBits(1), 0x5u);
    EXPECT_EQ(board.ledBrightness(1, 1), 255);  // lit at 0
    EXPECT_EQ(board.ledBrightness(0, 7), 0);
}

TEST(Render, EscapesAndTime) {
    EXPECT_EQ(quoteText("a\"b\\c\r\n\x01"), "\"a\\\"b\\\\c\\r\\n\\x01\"");
    EXPECT_EQ(serialText(0xE7, false), "ç");
    EXPECT_EQ(serialText(0x85, false), "\\x85");
    EXPECT_EQ(serialText('A', true), "�");
    EXPECT_EQ(renderEvent({921'600 + 1, "lcd1", "\"x\""}), "t=1000.001ms lcd1=\"x\"");
    EXPECT_EQ(formatMillis(1), "0.001");
    EXPECT_EQ(formatMillis(0), "0.000");
    const auto lines = renderEvents({{50, "b", "2"}, {10, "a", "1"}, {50, "c", "3"}});
    EXPECT_EQ(lines, (std::vector<std::string>{"t=0.010ms a=1", "t=0.054ms b=2", "t=0.054ms c=3"}));
}

TEST(Board, WritesOfTheSameLatchAndOldCyclesChangeNothing) {
    Board board(defaultBoard());
    board.portWritten(1, 0x55, 100);
    board.portWritten(1, 0x55, 200);
    board.portWritten(1, 0xAA, 150);  // behind the board's time: taken as now
    EXPECT_EQ(board.now(), 200u);
    EXPECT_EQ(board.latch(1), 0xAA);
    EXPECT_EQ(board.pins(1), 0xAA);
}

}  // namespace
}  // namespace ktx::board
