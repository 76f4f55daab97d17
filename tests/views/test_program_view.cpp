// The program memory view: scrolling by the bar and by the keys, the follow
// rule, the marks and Instr_Length, breakpoints set by clicks, the headers,
// and what a close that is not answered by 'n' leaves behind.
#include <QKeyEvent>
#include <QScrollBar>

#include "app/execution.h"
#include "controls/edit_byte_vn.h"
#include "controls/vcl_label.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "tests/views/views_fixture.h"

namespace ktx::views::testing {
namespace {

namespace vcl = controls::vcl;

class ProgramViewTest : public KitWindowTest {
protected:
    ProgramViewTest() {
        // 0100: LJMP 1234 / MOV A,#05 / CLR A / MOV P1,#FF / INC A / NOPs
        poke(0x0100, {0x02, 0x12, 0x34, 0x74, 0x05, 0xE4, 0x75, 0x90, 0xFF, 0x04});
        // 0114: four LJMPs, so that line 4 of a window from 0114 is at 0120.
        poke(0x0114, {0x02, 0, 0, 0x02, 0, 0, 0x02, 0, 0, 0x02, 0, 0});
    }

    // Sends a key to Mm_MP as the keyboard would.
    void press(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(program().Mm_MP, &e);
    }
    void caretAt(int line, int column) {
        program().Mm_MP->setSelStart(ProgramView::kLineStride * line + column);
    }
    // The PC as the register image would show it, and the marks repainted.
    void pcAt(const char* pc, bool follow = false) {
        regs().E_PC->setText(QString::fromLatin1(pc));
        program().Refresh_StatusMP(follow);
    }
    // One letter per address label: White, Blue, Red, Yellow ('?' for a
    // label whose text colour does not go with its background).
    std::string marks() {
        std::string out;
        for (auto* l : program().Lbl_AddrMP) {
            const QRgb bg = l->palette().color(QPalette::Window).rgba();
            const QRgb fg = l->palette().color(QPalette::WindowText).rgba();
            char c = '?';
            if (bg == vcl::clWhite && fg == vcl::clBlack) c = 'W';
            if (bg == vcl::clBlue && fg == vcl::clWhite) c = 'B';
            if (bg == vcl::clRed && fg == vcl::clBlack) c = 'R';
            if (bg == vcl::clYellow && fg == vcl::clBlack) c = 'Y';
            out += c;
        }
        return out;
    }
    void click(int line) { emit program().Lbl_AddrMP[size_t(line)]->clicked(); }
};

TEST_F(ProgramViewTest, ScrollBarArrowsMoveByOneInstructionDownAndOneByteUp) {
    connectAndRead(0x0100);
    ASSERT_EQ(program().SB_MP->value(), 0x0100);

    program().SB_MP->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(addressLabels().first(), QStringLiteral("0103"));
    EXPECT_EQ(addressLabels()[1], QStringLiteral("0105"));
    EXPECT_EQ(program().SB_MP->value(), 0x0103);

    program().SB_MP->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(addressLabels().first(), QStringLiteral("0102"));
    EXPECT_EQ(program().SB_MP->value(), 0x0102);
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());
}

TEST_F(ProgramViewTest, KeysScrollAtTheEdgesAndByPages) {
    struct Case {
        const char* name;
        uint16_t start;
        int line, column;
        int key;
        const char* first;  // line 0's address afterwards
        int caretLine;      // the caret's line afterwards
    };
    const Case cases[] = {
        {"DownOnLine9OnlyMovesTheCaret", 0x0100, 9, 0, Qt::Key_Down, "0100", 10},
        {"DownOnLine10Scrolls", 0x0100, 10, 0, Qt::Key_Down, "0103", 10},
        {"RightAtTheEndOfLine10Scrolls", 0x0100, 10, 31, Qt::Key_Right, "0103", 10},
        {"RightInsideLine10OnlyMovesTheCaret", 0x0100, 10, 5, Qt::Key_Right, "0100", 10},
        {"UpOnLine0ListsFromTheByteBefore", 0x0103, 0, 3, Qt::Key_Up, "0102", 0},
        {"LeftAtTheStartOfLine0", 0x0103, 0, 0, Qt::Key_Left, "0102", 0},
        {"UpOnLine1OnlyMovesTheCaret", 0x0103, 1, 0, Qt::Key_Up, "0103", 0},
        {"PageDownIsElevenBytesFromTheCaretLine", 0x0114, 4, 0, Qt::Key_PageDown, "012B", 4},
        {"PageUpStopsAtZero", 0x0005, 0, 0, Qt::Key_PageUp, "0000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectAndRead(c.start);
        caretAt(c.line, c.column);
        press(c.key);
        EXPECT_EQ(addressLabels().first(), QString::fromLatin1(c.first));
        EXPECT_EQ(program().SB_MP->value(), int(program().lineAddress(0)));
        EXPECT_EQ(program().Mm_MP->caretLine(), c.caretLine);
        EXPECT_FALSE(state().Kit_Busy);
        EXPECT_TRUE(linkUp());
    }
}

TEST_F(ProgramViewTest, FollowRule) {
    connectAndRead(0x0100);  // lines 0100 0103 0105 0106 0109 010A .. 010F
    struct Case {
        const char* pc;
        std::optional<uint16_t> fetch;
    };
    const Case cases[] = {
        {"0100", std::nullopt}, {"0104", std::nullopt}, {"010E", std::nullopt},
        {"010F", 0x010A},       {"00FF", 0x00FF},       {"0110", 0x0110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pc);
        regs().E_PC->setText(QString::fromLatin1(c.pc));
        EXPECT_EQ(program().followFetchAddress(), c.fetch);
    }
}

TEST_F(ProgramViewTest, PcOnTheLastLineMovesUpToLine5) {
    connectAndRead(0x0100);
    regs().E_PC->setText(QStringLiteral("010F"));
    const std::optional<uint16_t> at = program().followFetchAddress();
    ASSERT_EQ(at, 0x010A);  // the old line 5
    // As a step fetches it: inside the caller's exchange.
    state().Kit_Busy = true;
    ASSERT_TRUE(link().sendCommand(link::Cmd_Read_Prog) && link().takeAck());
    ASSERT_TRUE(reader().Get_Instruct(*at));
    ASSERT_TRUE(link().End_Command());
    state().Kit_Busy = false;
    program().Refresh_StatusMP(true);

    EXPECT_EQ(addressLabels().first(), QStringLiteral("010A"));
    EXPECT_EQ(program().PC_Line_Pos, 5 * ProgramView::kLineStride);
    EXPECT_EQ(program().Mm_MP->caretLine(), 5);
    EXPECT_EQ(marks(), "WWWWWBWWWWW");
}

TEST_F(ProgramViewTest, MarksOfThePcAndTheBreakpoints) {
    connectAndRead(0x0100);
    pcAt("0100");
    EXPECT_EQ(marks(), "BWWWWWWWWWW");

    click(1);  // 0103: the first breakpoint is the active one
    EXPECT_EQ(marks(), "BRWWWWWWWWW");
    click(2);  // 0105: another one
    EXPECT_EQ(marks(), "BRYWWWWWWWW");
    click(0);  // a breakpoint on the PC's own line shows blue
    EXPECT_EQ(marks(), "BRYWWWWWWWW");

    pcAt("0109");  // the PC moves on: its old line shows its breakpoint again
    EXPECT_EQ(marks(), "YRYWBWWWWWW");

    click(1);  // the active one becomes a plain mark...
    EXPECT_EQ(marks(), "YYYWBWWWWWW");
    click(1);  // ...and then goes
    EXPECT_EQ(marks(), "YWYWBWWWWWW");

    window->execution().Limpa_BreakPoint();
    EXPECT_EQ(marks(), "WWWWBWWWWWW");
    EXPECT_TRUE(platform.messages().isEmpty());
}

// "Setar &Break Point" takes the line that holds the caret, the last one too.
TEST_F(ProgramViewTest, SetBreakPointUsesTheCaretLine) {
    connectAndRead(0x0100);
    pcAt("0000");
    caretAt(10, 5);
    window->execution().setBreakPointAtCaret();
    const auto& table = window->execution().breakPoints;
    ASSERT_EQ(table.BreakPoint_Count, 1);
    EXPECT_EQ(QString::number(table.BreakPoint_Table[0], 16).toUpper().rightJustified(4, '0'),
              program().Lbl_AddrMP[10]->text());
    EXPECT_EQ(marks(), "WWWWWWWWWWR");
}

TEST_F(ProgramViewTest, TheEleventhBreakpointIsRefusedWithAMessage) {
    connectAndRead(0x0100);
    pcAt("0000");
    for (uint16_t a = 0x0200; a < 0x0200 + 10; ++a) program().Set_BreakPoint(a);
    click(0);
    EXPECT_EQ(platform.messages(),
              QStringList{QStringLiteral("Limite máximo de 10 Break Points excedido!")});
    EXPECT_EQ(marks(), "WWWWWWWWWWW");
    EXPECT_EQ(window->execution().breakPoints.BreakPoint_Count, 10);
}

TEST_F(ProgramViewTest, InstrLengthOfThePcLine) {
    struct Case {
        uint16_t start;
        const char* pc;
        int length;
    };
    const Case cases[] = {
        {0x0100, "0100", 3},  // line 0, LJMP
        {0x0100, "0105", 1},  // line 2, CLR A
        {0x0100, "0106", 3},  // line 3, whose next line is 3 bytes further on
        // Line 10 has no next line: the length comes from its code-byte column.
        {0x00F9, "0106", 3},  // F9..FF, 0100, 0103, 0105, 0106
        {0x00F7, "0103", 2},  // F7..FF, 0100, 0103
        {0x00F8, "0105", 1},  // F8..FF, 0100, 0103, 0105
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pc);
        connectAndRead(c.start);
        pcAt(c.pc);
        EXPECT_EQ(program().Instr_Length, c.length);
    }
}

TEST_F(ProgramViewTest, EnderHeadersAskForTheGoToDialog) {
    std::vector<GoToMemory> asked;
    QObject::connect(&program(), &ProgramView::goToRequested,
                     [&](GoToMemory m) { asked.push_back(m); });
    QObject::connect(&ram(), &RamViews::goToRequested, [&](GoToMemory m) { asked.push_back(m); });
    emit program().Addr_Prg->clicked();
    emit ram().Addr_RE->clicked();
    emit ram().Addr_RI->clicked();
    EXPECT_EQ(asked, (std::vector<GoToMemory>{GoToMemory::Programa, GoToMemory::RamExterna,
                                              GoToMemory::RamInterna}));
}

// ---- Against a scripted kit ----

class ProgramViewPeer : public PeerWindowTest {};

TEST_F(ProgramViewPeer, ACloseNotAnsweredByNLeavesNothingBlocked) {
    peer.expect(0x07).reply('y');
    expectWord(0x0005);
    nopRecords(0x0005);
    peer.expect({'F', 'F'}).reply('y');

    program().SB_MP->setValue(0x0005);

    EXPECT_TRUE(peer.done());
    EXPECT_TRUE(peer.errors().empty());
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());
    EXPECT_EQ(addressLabels().first(), QStringLiteral("0005"));
    EXPECT_EQ(addressLabels().last(), QStringLiteral("000F"));
}

TEST_F(ProgramViewPeer, AScrollWhileBusyOnlyPlacesTheCaret) {
    for (int i = 0; i < ProgramView::kLines; ++i)
        program().showLine(i, decoder::InstructionRecord{uint16_t(i), 1, {0x00}});
    program().PC_Line_Pos = 3 * ProgramView::kLineStride;
    state().Kit_Busy = true;
    program().SB_MP->setValue(0x0050);
    EXPECT_TRUE(peer.hostBytes().empty());
    EXPECT_EQ(program().SB_MP->value(), 0x0050);
    EXPECT_EQ(addressLabels().first(), QStringLiteral("0000"));
    EXPECT_EQ(program().Mm_MP->caretLine(), 3);
}

}  // namespace
}  // namespace ktx::views::testing
