// The LCD's HD44780 controller: each instruction's effect and busy time, the
// busy flag and address read, writes while busy, data reads, and the LCD on
// port pins in the 4-bit interface with R/W (the datasheet's start-up, the
// bus read back through the pins).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_file.h"
#include "board/hd44780.h"
#include "tests/common/test_names.h"

namespace ktx::board {
namespace {

// One bus write: RS and the byte.
struct Write {
    bool rs;
    uint8_t value;
};
constexpr Write I(uint8_t v) {
    return {false, v};
}
constexpr Write D(uint8_t v) {
    return {true, v};
}

// A controller past its power-on reset, written one transfer at a time, each
// when the previous one is done.
class Controller {
public:
    Hd44780 lcd{0};
    uint64_t now = Hd44780::kPowerOnCycles;

    void send(Write w) {
        lcd.write(w.rs, w.value, now);
        now = std::max(now + 1, lcd.busyUntil());
    }
    void send(const std::vector<Write>& writes) {
        for (Write w : writes) send(w);
    }
    void text(const std::string& s) {
        for (char c : s) send(D(uint8_t(c)));
    }
};

// 8 bits, two lines, display on, increment: the usual start.
const std::vector<Write> kStart = {I(0x38), I(0x0C), I(0x06)};

std::vector<Write> operator+(std::vector<Write> a, const std::vector<Write>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Write> text(const std::string& s) {
    std::vector<Write> w;
    for (char c : s) w.push_back(D(uint8_t(c)));
    return w;
}

struct InstructionCase {
    const char* name;
    std::vector<Write> before;  // brings the controller to the state under test
    Write write;                // the transfer under test
    uint64_t busy;              // cycles of BF = 1 after it
    // What it leaves (unset: not checked).
    std::optional<uint8_t> address;
    std::optional<bool> cgram;
    std::optional<int> shift;
    const char* top = nullptr;
    const char* bottom = nullptr;
    // D C B, I/D S, DL N F as the text "DCB=101 IS=10 DNF=110".
    const char* flags = nullptr;
};

std::string flagsOf(const Hd44780& lcd) {
    std::string s = "DCB=";
    s += lcd.displayOn() ? '1' : '0';
    s += lcd.cursorOn() ? '1' : '0';
    s += lcd.blinkOn() ? '1' : '0';
    s += " IS=";
    s += lcd.increments() ? '1' : '0';
    s += lcd.shiftsOnWrite() ? '1' : '0';
    s += " DNF=";
    s += lcd.eightBit() ? '1' : '0';
    s += lcd.twoLines() ? '1' : '0';
    s += lcd.bigFont() ? '1' : '0';
    return s;
}

class Instruction : public ::testing::TestWithParam<InstructionCase> {};

TEST_P(Instruction, HasItsEffectAndBusyTime) {
    const InstructionCase& c = GetParam();
    Controller k;
    k.send(c.before);
    const uint64_t at = k.now;
    const uint64_t ignoredBefore = k.lcd.ignoredWrites();
    k.lcd.write(c.write.rs, c.write.value, at);
    EXPECT_EQ(k.lcd.ignoredWrites(), ignoredBefore);
    if (c.busy > 0) {
        EXPECT_TRUE(k.lcd.busy(at + c.busy - 1));
    }
    EXPECT_FALSE(k.lcd.busy(at + c.busy));
    if (c.address) {
        EXPECT_EQ(k.lcd.address(), *c.address);
    }
    if (c.cgram) {
        EXPECT_EQ(k.lcd.addressInCgram(), *c.cgram);
    }
    if (c.shift) {
        EXPECT_EQ(k.lcd.shift(), *c.shift);
    }
    if (c.top) {
        EXPECT_EQ(k.lcd.visibleText(0), c.top);
    }
    if (c.bottom) {
        EXPECT_EQ(k.lcd.visibleText(1), c.bottom);
    }
    if (c.flags) {
        EXPECT_EQ(flagsOf(k.lcd), c.flags);
    }
}

constexpr uint64_t kShort = Hd44780::kInstructionCycles;
constexpr uint64_t kLong = Hd44780::kClearCycles;

INSTANTIATE_TEST_SUITE_P(
    Hd44780, Instruction,
    ::testing::Values(
        InstructionCase{"ClearBlanksHomesAndSetsIncrement",
                        kStart + std::vector{I(0x04)} + text("AB") + std::vector{I(0x18), I(0xC5)},
                        I(0x01), kLong, 0x00, false, 0, "                ", "                ",
                        "DCB=100 IS=10 DNF=110"},
        InstructionCase{"HomeUndoesTheShiftKeepsTheText",
                        kStart + text("ABC") + std::vector{I(0x18), I(0x18)}, I(0x02), kLong, 0x00,
                        false, 0, "ABC             "},
        InstructionCase{"EntryModeDecrementWithShift", kStart, I(0x05), kShort, 0x00, false, 0,
                        nullptr, nullptr, "DCB=100 IS=01 DNF=110"},
        InstructionCase{"WriteIncrements", kStart + std::vector{I(0x85)}, D('X'), kShort, 0x06,
                        false, 0, "     X          "},
        InstructionCase{"WriteDecrements", kStart + std::vector{I(0x04), I(0x85)}, D('X'), kShort,
                        0x04, false, 0, "     X          "},
        InstructionCase{"WriteWithShiftMovesTheDisplayLeft",
                        kStart + std::vector{I(0x07), I(0x80)} + text("AB"), D('C'), kShort, 0x03,
                        false, 3, "                "},
        InstructionCase{"WriteWithShiftDecrementingMovesItRight",
                        kStart + std::vector{I(0x05), I(0x81)}, D('Z'), kShort, 0x00, false, 39,
                        "  Z             "},
        InstructionCase{"WriteAtTheEndOfLineOneGoesToLineTwo", kStart + std::vector{I(0x80 | 0x27)},
                        D('E'), kShort, 0x40, false, std::nullopt},
        InstructionCase{"WriteAtTheEndOfLineTwoGoesToLineOne", kStart + std::vector{I(0x80 | 0x67)},
                        D('E'), kShort, 0x00, false, std::nullopt},
        InstructionCase{"OneLineWrapsAt4Fh", std::vector{I(0x30), I(0x0C), I(0x06), I(0xCF)},
                        D('E'), kShort, 0x00, false, 0, nullptr, "                "},
        InstructionCase{"OneLineRunsOnPast27h", std::vector{I(0x30), I(0x0C), I(0x06), I(0xA7)},
                        D('E'), kShort, 0x28, false, std::nullopt},
        InstructionCase{"DisplayCursorBlinkOn", kStart, I(0x0F), kShort, std::nullopt, std::nullopt,
                        std::nullopt, nullptr, nullptr, "DCB=111 IS=10 DNF=110"},
        InstructionCase{"DisplayOffShowsNothingKeepsRam", kStart + text("Oi"), I(0x08), kShort,
                        0x02, false, 0, "                ", nullptr, "DCB=000 IS=10 DNF=110"},
        InstructionCase{"CursorRight", kStart + std::vector{I(0x83)}, I(0x14), kShort, 0x04, false,
                        0},
        InstructionCase{"CursorLeftFromLineTwoToLineOne", kStart + std::vector{I(0xC0)}, I(0x10),
                        kShort, 0x27, false, 0},
        InstructionCase{"DisplayShiftLeft", kStart + text("ABCDEFGHIJKLMNOPQ"), I(0x18), kShort,
                        0x11, false, 1, "BCDEFGHIJKLMNOPQ"},
        InstructionCase{"DisplayShiftRight", kStart + text("ABC"), I(0x1C), kShort, 0x03, false, 39,
                        " ABC            "},
        InstructionCase{"FunctionSetOneLineHidesTheBottomRow",
                        kStart + std::vector{I(0xC0)} + text("lower"), I(0x30), kShort,
                        std::nullopt, std::nullopt, std::nullopt, nullptr, "                ",
                        "DCB=100 IS=10 DNF=100"},
        InstructionCase{"FunctionSetFourBitsAndBigFont", kStart, I(0x24), kShort, std::nullopt,
                        std::nullopt, std::nullopt, nullptr, nullptr, "DCB=100 IS=10 DNF=001"},
        InstructionCase{"SetCgramAddress", kStart, I(0x48), kShort, 0x08, true, std::nullopt},
        InstructionCase{"CgramWriteSteps", kStart + std::vector{I(0x7F)}, D(0x1F), kShort, 0x00,
                        true, std::nullopt},
        InstructionCase{"SetDdramAddressLineTwo", kStart + std::vector{I(0x48)}, I(0xC3), kShort,
                        0x43, false, std::nullopt},
        InstructionCase{"DataOnLineTwo", kStart + std::vector{I(0xC0)} + text("Ola"), D('!'),
                        kShort, 0x44, false, 0, "                ", "Ola!            "},
        InstructionCase{"NoInstructionTakesNoTime", kStart + text("A"), I(0x00), 0, 0x01, false, 0,
                        "A               "}),
    ktx::testing::NameBy<InstructionCase>{
        [](const InstructionCase& c) { return std::string(c.name); }});

TEST(Hd44780, CustomCharactersComeFromCgramAndRepeatAt8) {
    Controller k;
    k.send(kStart);
    k.send(I(0x40 | 3 * 8));  // character 3
    const uint8_t arrow[8] = {0x04, 0x0E, 0x15, 0x04, 0x04, 0x04, 0x04, 0x00};
    for (uint8_t row : arrow) k.send(D(row));
    k.send(I(0x80));
    k.send(D(0x03));
    k.send(D(0x0B));  // the same character
    k.send(D('A'));
    for (int row = 0; row < 8; ++row) EXPECT_EQ(k.lcd.cgram(3 * 8 + row), arrow[row]);
    EXPECT_EQ(k.lcd.visibleText(0), "③③A             ");
}

TEST(Hd44780, CharacterRomIsA00) {
    EXPECT_EQ(lcdCharacter('A'), "A");
    EXPECT_EQ(lcdCharacter(0x5C), "¥");
    EXPECT_EQ(lcdCharacter(0x7E), "→");
    EXPECT_EQ(lcdCharacter(0x7F), "←");
    EXPECT_EQ(lcdCharacter(0xB1), "ｱ");  // katakana A
    EXPECT_EQ(lcdCharacter(0xDF), "°");
    EXPECT_EQ(lcdCharacter(0xF4), "Ω");
    EXPECT_EQ(lcdCharacter(0x90), "▒");
}

TEST(Hd44780, BusyFlagAndAddressRead) {
    Controller k;
    k.send(kStart);
    k.send(I(0x85));
    const uint64_t at = k.now;
    k.lcd.write(true, 'X', at);
    EXPECT_EQ(k.lcd.output(false, at), 0x80 | 0x06);
    EXPECT_EQ(k.lcd.output(false, at + kShort - 1), 0x80 | 0x06);
    EXPECT_EQ(k.lcd.output(false, at + kShort), 0x06);
    // Reading the flag takes no time and changes nothing.
    k.lcd.readEnd(false);
    EXPECT_EQ(k.lcd.address(), 0x06);
    EXPECT_FALSE(k.lcd.busy(at + kShort));
}

TEST(Hd44780, PowerOnResetIsBusyAndDropsEarlyWrites) {
    Hd44780 lcd(1000);
    EXPECT_TRUE(lcd.busy(1000 + Hd44780::kPowerOnCycles - 1));
    EXPECT_EQ(lcd.output(false, 1000) & 0x80, 0x80);
    lcd.write(false, 0x38, 1000 + 100);
    EXPECT_EQ(lcd.ignoredWrites(), 1u);
    EXPECT_FALSE(lcd.twoLines());
    EXPECT_FALSE(lcd.displayOn());
    EXPECT_TRUE(lcd.eightBit());
    lcd.write(false, 0x38, 1000 + Hd44780::kPowerOnCycles);
    EXPECT_TRUE(lcd.twoLines());
}

TEST(Hd44780, WriteWhileBusyIsIgnored) {
    Controller k;
    k.send(kStart + text("Oi"));
    const uint64_t at = k.now;
    k.lcd.write(false, 0x01, at);              // clear: 1.52 ms
    k.lcd.write(true, 'Z', at + kShort + 10);  // far too soon
    EXPECT_EQ(k.lcd.ignoredWrites(), 1u);
    EXPECT_EQ(k.lcd.visibleText(0), "                ");
    EXPECT_EQ(k.lcd.address(), 0x00);
    k.lcd.write(true, 'Z', at + kLong);
    EXPECT_EQ(k.lcd.visibleText(0), "Z               ");
}

TEST(Hd44780, DataReadGivesTheRamAndMovesTheAddress) {
    Controller k;
    k.send(kStart + text("KTX"));
    k.send(I(0x81));
    EXPECT_EQ(k.lcd.output(true, k.now), 'T');
    k.lcd.readEnd(true);
    EXPECT_EQ(k.lcd.address(), 0x02);
    EXPECT_FALSE(k.lcd.busy(k.now));
    EXPECT_EQ(k.lcd.output(true, k.now), 'X');
    // CGRAM reads the same way.
    k.send(I(0x40));
    k.send(D(0x15));
    k.send(I(0x40));
    EXPECT_EQ(k.lcd.output(true, k.now), 0x15);
}

TEST(Hd44780, CursorCellFollowsTheAddressAndTheShift) {
    Controller k;
    k.send(kStart);
    k.send(I(0xC5));
    ASSERT_TRUE(k.lcd.cursorCell());
    EXPECT_EQ(k.lcd.cursorCell()->row, 1);
    EXPECT_EQ(k.lcd.cursorCell()->column, 5);
    k.send(I(0x18));  // the display moves left: the cursor with it
    EXPECT_EQ(k.lcd.cursorCell()->column, 4);
    k.send(I(0x80 | 0x20));  // beyond the window
    EXPECT_FALSE(k.lcd.cursorCell());
    EXPECT_TRUE(Hd44780::blinkPhase(0));
    EXPECT_FALSE(Hd44780::blinkPhase(Hd44780::kBlinkCycles));
}

// ---- On the pins: the preset "lcd_4bits" (RS P2.0, R/W P2.1, E P2.2,
// D4-D7 on P2.4-P2.7) ----

class FourBitLcd : public ::testing::Test {
protected:
    FourBitLcd() : board(*parseBoardText(findBoardPreset("lcd_4bits")->text).board) {}

    static constexpr uint8_t kRs = 0x01, kRw = 0x02, kE = 0x04;

    // One nibble with a pulse on E; the program waits `gap` cycles after.
    void nibble(bool rs, uint8_t n, uint64_t gap = 50) {
        const uint8_t base = uint8_t((n & 0x0F) << 4 | (rs ? kRs : 0));
        write(base);
        write(base | kE);
        write(base);
        t += gap;
    }
    void byte(bool rs, uint8_t b, uint64_t gap = 50) {
        nibble(rs, b >> 4, 2);
        nibble(rs, b & 0x0F, gap);
    }
    void write(uint8_t p2) {
        board.portWritten(2, p2, t);
        t += 2;
    }
    // The datasheet's start-up in 4 bits, then two lines, display on,
    // increment, clear.
    void start() {
        nibble(false, 0x3, 4000);
        nibble(false, 0x3, 100);
        nibble(false, 0x3, 100);
        nibble(false, 0x2, 100);
        byte(false, 0x28);
        byte(false, 0x0C);
        byte(false, 0x06);
        byte(false, 0x01, 2000);
    }
    // Reads BF and the address through the pins: two nibbles.
    uint8_t readStatus() {
        uint8_t value = 0;
        for (int half = 0; half < 2; ++half) {
            write(0xF0 | kRw);
            write(0xF0 | kRw | kE);
            const uint8_t pins = board.pins(2);
            value = uint8_t(value << 4 | pins >> 4);
            write(0xF0 | kRw);
        }
        return value;
    }

    Board board;
    uint64_t t = 20'000;  // past the power-on reset
};

TEST_F(FourBitLcd, DatasheetStartUpThenText) {
    const Hd44780& lcd = *board.lcd();
    // While E and R/W sit at 1 after reset the LCD drives the bus.
    EXPECT_NE(board.portInput(2) & 0xF0, 0xF0);
    start();
    for (char c : std::string("Hi!")) byte(true, uint8_t(c));
    EXPECT_EQ(lcd.visibleText(0), "Hi!             ");
    EXPECT_TRUE(lcd.twoLines());
    EXPECT_FALSE(lcd.bigFont());
    EXPECT_EQ(lcd.ignoredWrites(), 0u);
}

TEST_F(FourBitLcd, StartUpWorksFromTheMiddleOfAByte) {
    start();
    byte(true, 'Q');
    nibble(false, 0x8, 100);  // a reset left the controller waiting for a low nibble
    ASSERT_TRUE(board.lcd()->betweenNibbles());
    start();
    byte(true, 'K');
    EXPECT_EQ(board.lcd()->visibleText(0), "K               ");
}

TEST_F(FourBitLcd, BusyFlagReadsThroughThePinsAndItsEndIsAnnounced) {
    start();
    byte(true, 'A');
    byte(true, 'B', 100);
    EXPECT_EQ(readStatus(), 0x02);  // BF = 0, address 2
    byte(false, 0x01, 0);           // clear: busy 1.52 ms
    EXPECT_EQ(readStatus(), 0x80);  // BF = 1, address 0
    // Hold E high on the high nibble: the board says when BF falls.
    write(0xF0 | kRw);
    write(0xF0 | kRw | kE);
    EXPECT_EQ(board.pins(2) & 0xF0, 0x80);
    const auto change = board.nextInputChange();
    ASSERT_TRUE(change);
    EXPECT_EQ(*change, board.lcd()->busyUntil());
    board.advanceTo(*change - 1);
    EXPECT_EQ(board.portInput(2) & 0x80, 0x80);
    board.advanceTo(*change);
    EXPECT_EQ(board.portInput(2) & 0xF0, 0x00);
    EXPECT_EQ(board.pins(2) & 0xF0, 0x00);
    EXPECT_FALSE(board.nextInputChange());
}

TEST_F(FourBitLcd, IgnoredWritesLeaveNotes) {
    board.setRecording(true);
    start();
    byte(false, 0x01, 10);  // clear, then no wait
    byte(true, 'A');
    byte(true, 'B');
    board.finish(t);
    std::vector<std::string> notes;
    for (const BoardEvent& e : board.takeEvents())
        if (e.key == "nota") notes.push_back(e.value);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "\"lcd: escrita ignorada porque o LCD estava ocupado (BF = 1)\"",
                         "\"lcd: 2 escritas ignoradas ao todo porque o LCD estava ocupado\""}));
    EXPECT_EQ(board.lcd()->ignoredWrites(), 2u);
}

TEST(LcdOnPins, TheFallOfEDuringPowerOnIsIgnoredWithoutANote) {
    Board board(*parseBoardText(findBoardPreset("lcd_8bits")->text).board);  // E = P3.5
    board.setRecording(true);
    board.portWritten(3, 0xDF, 10);  // CLR E as a program's first instruction
    board.finish(100'000);
    EXPECT_EQ(board.lcd()->ignoredWrites(), 1u);
    for (const BoardEvent& e : board.takeEvents()) EXPECT_NE(e.key, "nota") << e.value;
}

}  // namespace
}  // namespace ktx::board
