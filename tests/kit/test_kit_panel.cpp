// The virtual kit's panel with the lab board: the four ports, the board's
// switches, buttons, keypad, pulse sources, displays, LCD and terminal, as a
// running program sees and drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "asm51/asm51.h"
#include "board/board.h"
#include "board/board_file.h"
#include "kit/virtual_kit.h"
#include "kit/window/board_chooser.h"
#include "kit/window/keypad_widget.h"
#include "kit/window/lcd_widget.h"
#include "kit/window/port_strip.h"
#include "kit/window/seven_segment_widget.h"
#include "kit/window/sources_widget.h"
#include "kit/window/terminal_widget.h"
#include "kit/window/virtual_kit_window.h"
#include "platform/test_platform.h"
#include "tests/common/test_names.h"
#include "tests/kit/panel_rig.h"

namespace {

using ktx::kit::KitClock;
using ktx::kit::VirtualKit;
using ktx::kit::VirtualKitPort;
using ktx::kit::VirtualKitWindow;
using ktx::testing::PanelRig;

// ---- The four ports ----

struct PortCase {
    const char* name;
    const char* preset;  // "" for a kit without a board
};

class PortLeds : public ::testing::TestWithParam<PortCase> {};

// The program writes P0, P2 and P3; every pin's LED shows its latch bit,
// from the core or, for P2 on the default board, from the board's LEDs.
TEST_P(PortLeds, FollowTheProgramsWritesOnEveryPort) {
    PanelRig rig(GetParam().preset);
    rig.run(R"(
        MOV 80H,#5AH    ; P0
        MOV 0A0H,#0C3H  ; P2
        MOV 0B0H,#0A5H  ; P3
        MOV 90H,#3CH    ; P1
        SJMP $
        END
)");
    rig.poll(3);
    const uint8_t expected[4] = {0x5A, 0x3C, 0xC3, 0xA5};
    for (int port = 0; port < 4; ++port)
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_EQ(rig.window->ports()->led(port, bit)->level(),
                      (expected[port] >> bit) & 1 ? 255 : 0)
                << "P" << port << "." << bit;
    // Stopped, the LEDs keep showing the latches.
    rig.window->resetButton()->click();
    rig.kit.cpu().writeDirect(0xA0, 0x0F);
    rig.poll();
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(rig.window->ports()->led(2, bit)->isLit(), bit < 4) << bit;
}

INSTANTIATE_TEST_SUITE_P(Boards, PortLeds,
                         ::testing::Values(PortCase{"default_board", "padrao"},
                                           PortCase{"no_board", ""},
                                           PortCase{"lcd_board", "lcd_8bits"}),
                         ktx::testing::NameBy<PortCase>{
                             [](const PortCase& c) { return std::string(c.name); }});

// A pin the program toggles faster than the panel looks glows part way, on
// P0 (no board LED) and on P2 (the board's LEDs) alike.
TEST(PortLedsLive, TogglingPinsGlowPartWay) {
    PanelRig rig;
    rig.run(R"(
LOOP:   CPL 80H         ; P0.0
        CPL 0A7H        ; P2.7
        SJMP LOOP
        END
)");
    rig.poll(3);
    for (const auto& [port, bit] : {std::pair{0, 0}, std::pair{2, 7}}) {
        const uint8_t level = rig.window->ports()->led(port, bit)->level();
        EXPECT_GT(level, 60) << port;
        EXPECT_LT(level, 200) << port;
    }
    EXPECT_EQ(rig.window->ports()->led(0, 1)->level(), 255);
}

TEST(PortStripLabels, P3PinsAreNamedByTheirOtherFunctions) {
    const char* names[8] = {"RXD", "TXD", "INT0", "INT1", "T0", "T1", "WR", "RD"};
    for (int bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(ktx::kit::PortStrip::alternateName(3, bit), QString::fromLatin1(names[bit]));
        EXPECT_TRUE(ktx::kit::PortStrip::alternateName(1, bit).isEmpty());
    }
}

// The default board's switches on P0: closing one pulls its pin low for the
// program; opening it again releases it.
TEST(PanelInputs, SwitchOnP0IsReadByTheProgram) {
    PanelRig rig;
    rig.run(R"(
LOOP:   MOV 30H,80H     ; P0 into RAM 30h
        SJMP LOOP
        END
)");
    rig.poll();
    EXPECT_EQ(rig.ram(0x30), 0xFF);
    QAbstractButton* sw = rig.window->ports()->input(0, 3);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(rig.window->ports()->input(1, 3), nullptr);  // P1 has no switches
    sw->click();
    rig.poll();
    EXPECT_EQ(rig.ram(0x30), 0xF7);
    EXPECT_EQ(sw->text(), QStringLiteral("0"));
    rig.window->ports()->input(0, 6)->click();
    rig.poll();
    EXPECT_EQ(rig.ram(0x30), 0xB7);
    sw->click();
    rig.poll();
    EXPECT_EQ(rig.ram(0x30), 0xBF);
    EXPECT_EQ(sw->text(), QStringLiteral("1"));
}

// A pin the board leaves free, or shows only on a LED, has a switch too:
// the default board's P2 (LEDs) and P3.6/P3.7; not the keypad's P1, nor RXD.
TEST(PanelInputs, FreePinsHaveSwitchesTheProgramReads) {
    PanelRig rig;
    rig.run(R"(
LOOP:   MOV 30H,0A0H    ; P2 into RAM 30h
        MOV 31H,0B0H    ; P3 into RAM 31h
        SJMP LOOP
        END
)");
    rig.poll();
    EXPECT_EQ(rig.window->ports()->input(3, 0), nullptr);  // RXD: the terminal's
    QAbstractButton* p23 = rig.window->ports()->input(2, 3);
    QAbstractButton* p37 = rig.window->ports()->input(3, 7);
    ASSERT_NE(p23, nullptr);
    ASSERT_NE(p37, nullptr);
    p23->click();
    p37->click();
    rig.poll();
    EXPECT_EQ(rig.ram(0x30), 0xF7);
    EXPECT_EQ(rig.ram(0x31), 0x7F);
    EXPECT_TRUE(rig.window->ports()->led(2, 3)->isLit()) << "the LED shows what the program drives";
}

// int_externa.asm counts the falling edges of INT0: each press of the
// board's INT0 button, on the panel's button row or under P3.2, counts once.
TEST(PanelInputs, Int0ButtonPressesAreCounted) {
    PanelRig rig;
    rig.run("int_externa");
    rig.poll();
    ASSERT_NE(rig.window->sources(), nullptr);
    QPushButton* int0 = rig.window->sources()->button(QStringLiteral("INT0"));
    ASSERT_NE(int0, nullptr);
    for (int i = 0; i < 3; ++i) {
        QTest::mousePress(int0, Qt::LeftButton);
        rig.poll();
        QTest::mouseRelease(int0, Qt::LeftButton);
        rig.poll();
    }
    EXPECT_EQ(rig.ram(0x30), 3);
    QAbstractButton* underPin = rig.window->ports()->input(3, 2);
    ASSERT_NE(underPin, nullptr);
    QTest::mousePress(underPin, Qt::LeftButton);
    rig.poll(2);  // held: still one edge
    QTest::mouseRelease(underPin, Qt::LeftButton);
    rig.poll();
    EXPECT_EQ(rig.ram(0x30), 4);
}

// ---- The keypad ----

struct KeyCase {
    const char* name;
    bool mouse;  // clicked on the panel, else a PC key
    char label;
    uint8_t index;  // teclado.asm's number: 4 x row + column
};

class PanelKeypad : public ::testing::TestWithParam<KeyCase> {};

// teclado.asm scans the keypad: the number of the key held is in RAM 30h,
// FFh while none is.
TEST_P(PanelKeypad, HeldKeyReachesTheProgramsScan) {
    const KeyCase& c = GetParam();
    PanelRig rig;
    rig.run("teclado");
    rig.poll();
    ASSERT_NE(rig.window->keypad(), nullptr);
    EXPECT_EQ(rig.ram(0x30), 0xFF);
    QPushButton* key = rig.window->keypad()->key(c.label);
    ASSERT_NE(key, nullptr);
    if (c.mouse)
        QTest::mousePress(key, Qt::LeftButton);
    else
        QTest::keyPress(rig.window.get(), c.label);
    rig.poll(2);
    EXPECT_EQ(rig.ram(0x30), c.index);
    EXPECT_TRUE(key->isDown());
    if (c.mouse)
        QTest::mouseRelease(key, Qt::LeftButton);
    else
        QTest::keyRelease(rig.window.get(), c.label);
    rig.poll(2);
    EXPECT_EQ(rig.ram(0x30), 0xFF);
    EXPECT_FALSE(key->isDown());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PanelKeypad,
    ::testing::Values(KeyCase{"mouse_1", true, '1', 0}, KeyCase{"mouse_6", true, '6', 6},
                      KeyCase{"mouse_D", true, 'D', 15}, KeyCase{"key_9", false, '9', 10},
                      KeyCase{"key_star", false, '*', 12}, KeyCase{"key_hash", false, '#', 14},
                      KeyCase{"key_lower_b", false, 'b', 7}, KeyCase{"key_0", false, '0', 13}),
    ktx::testing::NameBy<KeyCase>{[](const KeyCase& c) { return std::string(c.name); }});

// Keys with Ctrl or Alt are the shortcuts': the panel leaves them alone (the
// event goes on unaccepted), and keys typed on the terminal go to the serial
// line, not to the keypad.
TEST(PanelKeypadKeys, ShortcutsAndTerminalKeysAreNotKeypadKeys) {
    PanelRig rig;
    rig.run("teclado");
    rig.poll();
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_5, modifier, QStringLiteral("5"));
        QApplication::sendEvent(rig.window.get(), &press);
        EXPECT_FALSE(press.isAccepted());
        rig.poll(2);
        EXPECT_EQ(rig.ram(0x30), 0xFF);
    }
    QTest::keyPress(rig.window->terminal()->screen(), '5');
    rig.poll(2);
    EXPECT_EQ(rig.ram(0x30), 0xFF);
    QTest::keyRelease(rig.window->terminal()->screen(), '5');
}

// A key held on the PC keyboard is let go when the panel loses the keyboard
// (its release would go to another window).
TEST(PanelKeypadKeys, KeyboardKeysAreReleasedWhenThePanelLetsTheKeyboardGo) {
    PanelRig rig;
    rig.run("teclado");
    QTest::keyPress(rig.window.get(), '5');
    rig.poll(2);
    EXPECT_EQ(rig.ram(0x30), 5);
    rig.window->keypad()->releaseKeyboardKeys();
    rig.poll(2);
    EXPECT_EQ(rig.ram(0x30), 0xFF);
}

// ---- Pulses ----

// A program counting T0's pulses (timer 0 as a 16-bit counter) counts what
// the panel's pulse source gives while it runs, at its frequency.
TEST(PanelPulses, StartedSourceIsCountedAtItsFrequency) {
    PanelRig rig;
    rig.run(R"(
        MOV 89H,#05H    ; TMOD: timer 0 counts T0, 16 bits
        SETB 8CH        ; TR0
        SJMP $
        END
)");
    rig.poll();
    ktx::kit::SourcesWidget* sources = rig.window->sources();
    ASSERT_NE(sources, nullptr);
    QPushButton* toggle = sources->pulseSwitch(QStringLiteral("T0"));
    ASSERT_NE(toggle, nullptr);
    sources->pulseFrequency(QStringLiteral("T0"))->setValue(2000);
    const auto counted = [&rig] { return rig.ram(0x8C) * 256 + rig.ram(0x8A); };
    EXPECT_EQ(counted(), 0);
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("Parar"));
    const uint64_t start = rig.kit.cpu().cycles();
    rig.poll(5);
    const double seconds = double(rig.kit.cpu().cycles() - start) / VirtualKit::kCyclesPerSecond;
    EXPECT_NEAR(counted(), 2000 * seconds, 2);
    toggle->click();
    const int stopped = counted();
    rig.poll(3);
    EXPECT_EQ(counted(), stopped);
}

// A source the board file starts with a count of pulses stops by itself:
// its switch then offers to start it again.
TEST(PanelPulses, SourceThatGaveItsCountShowsStopped) {
    PanelRig rig;
    rig.run(R"(
        SJMP $
        END
)");
    const ktx::board::BoardFileResult parsed =
        ktx::board::parseBoardText("pulsos T0 frequencia=1000 quantidade=500\n");
    ASSERT_TRUE(parsed.board) << parsed.error;
    rig.kit.setBoard(std::make_unique<ktx::board::Board>(*parsed.board, rig.kit.cpu().cycles()));
    rig.poll();  // 100,000 cycles: about 108 of the 500 pulses
    ASSERT_NE(rig.window->sources(), nullptr);
    QPushButton* toggle = rig.window->sources()->pulseSwitch(QStringLiteral("T0"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), QStringLiteral("Parar"));
    rig.poll(5);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), QStringLiteral("Ligar"));
}

// ---- Displays and LCD ----

// Four digits multiplexed on the display_mux board: each shows its digit
// through persistence, lit a quarter of the time.
TEST(PanelDisplays, MultiplexedDigitsShowThroughPersistence) {
    PanelRig rig("display_mux");
    ASSERT_EQ(rig.window->displays().size(), 1u);
    rig.run(R"(
LOOP:   MOV 0A0H,#0FFH
        MOV 80H,#0F9H   ; "1", common anode
        MOV 0A0H,#0FEH  ; leftmost digit
        ACALL ESPERA
        MOV 0A0H,#0FFH
        MOV 80H,#0A4H   ; "2"
        MOV 0A0H,#0FDH
        ACALL ESPERA
        MOV 0A0H,#0FFH
        MOV 80H,#0B0H   ; "3"
        MOV 0A0H,#0FBH
        ACALL ESPERA
        MOV 0A0H,#0FFH
        MOV 80H,#99H    ; "4"
        MOV 0A0H,#0F7H
        ACALL ESPERA
        SJMP LOOP
ESPERA: MOV R7,#200
        DJNZ R7,$
        RET
        END
)");
    rig.poll(3);
    const ktx::kit::SevenSegmentWidget* display = rig.window->displays()[0];
    std::string shown;
    for (int digit = 0; digit < 4; ++digit) {
        uint8_t lit = 0;
        for (int segment = 0; segment < 8; ++segment) {
            const uint8_t level = display->segmentLevel(digit, segment);
            if (level > 40) lit |= uint8_t(1u << segment);
            // A quarter of the time, not all of it: persistence, not the pins now.
            EXPECT_LT(level, 100) << digit << segment;
        }
        shown += ktx::board::segmentCharacter(lit);
    }
    EXPECT_EQ(shown, "1234");
}

// A custom character defined in CGRAM is drawn from its dots; the cursor is
// the eighth dot row of its cell; the display is dark until switched on.
TEST(PanelLcd, CustomCharacterAndCursorAreDrawnDotByDot) {
    PanelRig rig("lcd_8bits");
    ASSERT_NE(rig.window->lcd(), nullptr);
    EXPECT_FALSE(rig.window->lcd()->displayOn());
    rig.run(R"(
RS      BIT     0B4H
E       BIT     0B5H
        CLR     E
        ACALL   ESPERA
        MOV     A,#38H          ; 8 bits, 2 lines
        ACALL   COMANDO
        MOV     A,#0EH          ; display on, cursor on
        ACALL   COMANDO
        MOV     A,#06H
        ACALL   COMANDO
        MOV     A,#01H
        ACALL   COMANDO
        MOV     A,#40H          ; CGRAM, character 0
        ACALL   COMANDO
        MOV     DPTR,#PADRAO
        MOV     R5,#8
DEF:    CLR     A
        MOVC    A,@A+DPTR
        ACALL   DADO
        INC     DPTR
        DJNZ    R5,DEF
        MOV     A,#80H          ; DDRAM 00h
        ACALL   COMANDO
        MOV     A,#0
        ACALL   DADO
        MOV     A,#'K'
        ACALL   DADO
PARADO: SJMP    PARADO
COMANDO:CLR     RS
        SJMP    ENVIA
DADO:   SETB    RS
ENVIA:  MOV     90H,A
        SETB    E
        NOP
        CLR     E
        ACALL   ESPERA
        RET
ESPERA: MOV     R6,#40
ESP1:   MOV     R7,#230
        DJNZ    R7,$
        DJNZ    R6,ESP1
        RET
PADRAO: DB      0AH,15H,0AH,15H,0AH,15H,0AH,1FH
        END
)");
    rig.poll(10);
    const ktx::kit::LcdWidget* lcd = rig.window->lcd();
    ASSERT_TRUE(lcd->displayOn());
    const ktx::kit::LcdWidget::CellDots pattern{0x0A, 0x15, 0x0A, 0x15, 0x0A, 0x15, 0x0A, 0x1F};
    EXPECT_EQ(lcd->cellDots(0, 0), pattern);
    EXPECT_TRUE(lcd->cellText(0, 0).isEmpty());
    EXPECT_EQ(lcd->cellText(0, 1), QStringLiteral("K"));
    EXPECT_EQ(lcd->cellDots(0, 1), ktx::kit::LcdWidget::CellDots{});
    const ktx::kit::LcdWidget::CellDots cursor{0, 0, 0, 0, 0, 0, 0, 0x1F};
    EXPECT_EQ(lcd->cellDots(0, 2), cursor);
    // RESET leaves the LCD as it is; the program's display-off darkens it.
    rig.kit.cpu().writeDirect(0x90, 0x08);  // display off
    rig.kit.cpu().writeDirect(0xB0, 0xCF);  // RS = 0, E = 0
    rig.kit.cpu().writeDirect(0xB0, 0xEF);  // E = 1
    rig.kit.cpu().writeDirect(0xB0, 0xCF);  // E falls: the LCD takes it
    rig.kit.syncBoard();
    rig.poll();
    EXPECT_FALSE(lcd->displayOn());
    EXPECT_EQ(lcd->cellDots(0, 0), ktx::kit::LcdWidget::CellDots{});
    EXPECT_TRUE(lcd->cellText(0, 1).isEmpty());
}

// The blinking cursor: its cell shows all its dots in one half of the blink
// period and its plain look in the other, as the kit's time goes on.
TEST(PanelLcd, BlinkingCursorCellAlternates) {
    PanelRig rig("lcd_8bits");
    rig.run(R"(
RS      BIT     0B4H
E       BIT     0B5H
        CLR     E
        ACALL   ESPERA
        MOV     A,#38H
        ACALL   COMANDO
        MOV     A,#0DH          ; display on, blinking cursor
        ACALL   COMANDO
        MOV     A,#01H
        ACALL   COMANDO
PARADO: SJMP    PARADO
COMANDO:CLR     RS
        MOV     90H,A
        SETB    E
        NOP
        CLR     E
        ACALL   ESPERA
        RET
ESPERA: MOV     R6,#40
ESP1:   MOV     R7,#230
        DJNZ    R7,$
        DJNZ    R6,ESP1
        RET
        END
)");
    rig.poll(2);
    const ktx::kit::LcdWidget::CellDots block{0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F};
    int shownBlock = 0, shownPlain = 0;
    for (int i = 0; i < 12; ++i) {
        rig.poll();
        const ktx::kit::LcdWidget::CellDots dots = rig.window->lcd()->cellDots(0, 0);
        if (dots == block) ++shownBlock;
        if (dots == ktx::kit::LcdWidget::CellDots{}) ++shownPlain;
        EXPECT_EQ(rig.window->lcd()->cellDots(0, 1), ktx::kit::LcdWidget::CellDots{});
    }
    // 1.2 s of the kit's time: three half periods of 409.6 ms, each seen.
    EXPECT_GE(shownBlock, 3);
    EXPECT_GE(shownPlain, 3);
    EXPECT_EQ(shownBlock + shownPlain, 12);
}

// lcd.asm writes its two lines; the panel's LCD shows them.
TEST(PanelLcd, ExampleTextShowsOnBothRows) {
    PanelRig rig("lcd_8bits");
    rig.run("lcd");
    rig.poll(10);
    QString rows[2];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 16; ++c) rows[r] += rig.window->lcd()->cellText(r, c);
    EXPECT_EQ(rows[0], QStringLiteral("KTX-5170        "));
    EXPECT_EQ(rows[1], QStringLiteral("Ola, 8051!      "));
}

// ---- The terminal ----

// serial.asm greets and echoes: its text shows on the terminal, and what is
// typed on the terminal comes back.
TEST(PanelTerminal, ShowsWhatTheProgramSendsAndSendsWhatIsTyped) {
    PanelRig rig;
    ktx::kit::TerminalWidget* terminal = rig.window->terminal();
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(terminal->rateText().startsWith(QStringLiteral("9600 bit/s")));
    rig.run("serial");
    rig.poll(3);
    EXPECT_EQ(terminal->screenText(), QStringLiteral("Ola! Aqui fala o KTX-5170.\n"));
    QTest::keyClicks(terminal->screen(), QStringLiteral("eco 1"));
    QTest::keyClick(terminal->screen(), Qt::Key_Return);
    QTest::keyClicks(terminal->screen(), QStringLiteral("#"));
    rig.poll(3);
    EXPECT_EQ(terminal->screenText(), QStringLiteral("Ola! Aqui fala o KTX-5170.\neco 1#"));
    EXPECT_TRUE(rig.window->notes().isEmpty());
}

// Far more text than the terminal keeps (it drops its oldest bytes): the
// screen goes on with whole lines, the newest last, and keeps its last
// lines only.
TEST(PanelTerminal, LongOutputGoesOnWithWholeLines) {
    PanelRig rig;
    rig.openBoardFile("rapida.txt", "serial 57600\n");
    ASSERT_NE(rig.window->terminal(), nullptr);
    rig.run(R"(
        MOV 89H,#20H    ; TMOD: timer 1 in mode 2
        MOV 8DH,#0FFH   ; TH1: 57600 bit/s with SMOD
        MOV 87H,#80H    ; PCON: SMOD
        SETB 8EH        ; TR1
        MOV 98H,#52H    ; SCON: mode 1, TI
LINHA:  MOV R3,#'A'
LETRA:  MOV A,R3
        ACALL ENVIA
        INC R3
        CJNE R3,#'Z'+1,LETRA
        MOV A,#0AH
        ACALL ENVIA
        SJMP LINHA
ENVIA:  JNB 99H,ENVIA
        CLR 99H
        MOV 99H,A
        RET
        END
)");
    // 100,000 machine cycles a poll carry about 600 bytes: 200 polls, well
    // past the 64 KB the terminal keeps.
    rig.poll(200);
    ASSERT_GT(rig.kit.board()->terminal()->screenTrimmed(), 0u);
    QStringList lines = rig.window->terminal()->screenText().split(QLatin1Char('\n'));
    const QString last = lines.takeLast();  // the line being written
    EXPECT_TRUE(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ").startsWith(last))
        << last.toStdString();
    EXPECT_EQ(lines.size() + 1, ktx::kit::TerminalWidget::kLinesKept);
    for (const QString& line : lines) ASSERT_EQ(line, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
}

// A program sending at 4800 bit/s to the terminal at 9600: the board's note
// names both rates on the panel.
TEST(PanelTerminal, RateMismatchNoteIsShown) {
    PanelRig rig;
    rig.run(R"(
        MOV 89H,#20H    ; TMOD: timer 1 in mode 2
        MOV 8DH,#0FAH   ; TH1: 4800 bit/s
        SETB 8EH        ; TR1
        MOV 98H,#50H    ; SCON: mode 1
        MOV 99H,#55H    ; SBUF
        SJMP $
        END
)");
    rig.poll(3);
    ASSERT_EQ(rig.window->notes().size(), 1);
    EXPECT_TRUE(rig.window->notes()[0].contains(QStringLiteral("4800")));
    EXPECT_TRUE(rig.window->notes()[0].contains(QStringLiteral("9600")));
}

}  // namespace
