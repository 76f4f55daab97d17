// Running a small program through the real main window on the virtual kit:
// after every step, run, run to a breakpoint, timed step and multi-stop run
// the views show what the 8051 core computed.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QScrollBar>

#include "app/captions.h"
#include "app/connection.h"
#include "app/execution.h"
#include "app/menus.h"
#include "app/router.h"
#include "controls/edit_byte_vn.h"
#include "controls/label_vn.h"
#include "controls/vcl_label.h"
#include "tests/common/menu_items.h"
#include "tests/execution/execution_script.h"
#include "tests/views/views_fixture.h"
#include "views/change_marks.h"

namespace ktx::testing {
namespace {

namespace c = app::captions;
namespace sfr = kit::sfr;

// 0000: MOV A,#0
// 0002: loop: INC A / MOV P1,A / MOV 20h,A / ACALL 0010h / SJMP loop
// 0010: MOV R2,A / RET
// 0020: MOV R7,#10 / INC 21h / DJNZ R7,0022h / RET       (a routine that ends)
class ExecutionKit : public views::testing::KitWindowTest {
protected:
    void SetUp() override {
        poke(0x0000, {0x74, 0x00, 0x04, 0xF5, 0x90, 0xF5, 0x20, 0x11, 0x10, 0x80, 0xF7});
        poke(0x0010, {0xFA, 0x22});
        poke(0x0020, {0x7F, 0x0A, 0x05, 0x21, 0xDF, 0xFC, 0x22});
        connectKit();
        ASSERT_TRUE(window->connection().Conect_KTX_5170());
        ASSERT_EQ(window->menus().layout(), app::Menus::Layout::Conect);
    }

    app::ExecutionCommands& exec() { return window->execution(); }
    void click(QStringView caption) { ktx::testing::clickMenuItem(*window, caption); }
    // The bits of a Lbl_Bin row as a byte.
    uint8_t bits(int row) {
        uint8_t v = 0;
        for (int k = 0; k < 8; ++k)
            if (regs().Lbl_Bin[size_t(row)][size_t(k)]->text() == QStringLiteral("1"))
                v = uint8_t(v | 1u << k);
        return v;
    }
    // The views show the core's registers and the internal RAM it holds.
    void expectViewsShowTheCore() {
        const kit::Cpu8051& cpu = kit.cpu();
        EXPECT_EQ(regs().E_PC->text(), views::hex4(cpu.pc()));
        EXPECT_EQ(regs().E_Acum->text(), views::hex2(cpu.acc()));
        EXPECT_EQ(regs().E_SP->text(), views::hex2(cpu.sp()));
        EXPECT_EQ(bits(views::RegisterPanel::kRowP1), cpu.readDirect(sfr::P1));
        EXPECT_EQ(bits(views::RegisterPanel::kRowPSW), cpu.psw());
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 8; ++col) {
                const unsigned a = ram().intRowAddress(row) + unsigned(col);
                EXPECT_EQ(ram().Edt_MRI[size_t(row)][size_t(col)]->text(),
                          views::hex2(cpu.readIndirect(uint8_t(a))))
                    << "internal RAM " << a;
            }
        // The stack view shows what the kit holds now, not before the command.
        for (int i = 0; i < views::RegisterPanel::kStackCells; ++i) {
            const unsigned a = unsigned(regs().SB_SP->value() + i);
            EXPECT_EQ(regs().Lbl_Stack[size_t(i)]->text(),
                      views::hex2(cpu.readIndirect(uint8_t(a))))
                << "stack cell " << a;
        }
        EXPECT_FALSE(state().Kit_Busy);
        EXPECT_TRUE(linkUp());
    }
};

TEST_F(ExecutionKit, StepsThroughTheLoopAndIntoTheSubroutine) {
    const uint16_t pcs[] = {0x0002, 0x0003, 0x0005, 0x0007, 0x0010, 0x0011, 0x0009, 0x0002};
    for (uint16_t pc : pcs) {
        click(c::kPassoAPasso);
        ASSERT_EQ(kit.cpu().pc(), pc);
        expectViewsShowTheCore();
        EXPECT_EQ(program().Lbl_AddrMP[size_t(program().PC_Line_Pos / 34)]->text(),
                  views::hex4(pc));
        if (pc == 0x0010) {
            // Inside the subroutine: the return address 0009h on the stack.
            EXPECT_EQ(regs().E_SP->text(), QStringLiteral("09"));
            EXPECT_EQ(regs().SB_SP->value(), 7);
            EXPECT_EQ(regs().Lbl_Stack[1]->text(), QStringLiteral("09"));
            EXPECT_EQ(regs().Lbl_Stack[2]->text(), QStringLiteral("00"));
        }
    }
    EXPECT_EQ(ram().Edt_MRI[4][0]->text(), QStringLiteral("01"));  // 20h
}

TEST_F(ExecutionKit, RunsToTheBreakpointInsideTheLoop) {
    exec().Set_BreakPoint(0x0005);
    for (uint8_t round = 1; round <= 3; ++round) {
        answerWait(platform, *window, nullptr);
        click(c::kExecutarBreakPoint);
        ASSERT_EQ(kit.cpu().pc(), 0x0005);
        EXPECT_EQ(kit.cpu().acc(), round);
        expectViewsShowTheCore();
        EXPECT_EQ(program().Lbl_AddrMP[0]->text(), QStringLiteral("0005"));
    }
}

TEST_F(ExecutionKit, RunsARoutineToItsEnd) {
    kit.cpu().setPc(0x0020);
    WaitSeen seen;
    answerWait(platform, *window, &seen);
    click(c::kExecutar);
    EXPECT_EQ(state().Link_State, link::kLinkAnswered);
    EXPECT_EQ(kit.cpu().pc(), 0x0026);  // on the RET that ends it
    expectViewsShowTheCore();
    EXPECT_EQ(ram().Edt_MRI[4][1]->text(), QStringLiteral("0A"));  // 21h, ten times
}

// "&Cancelar" of a free run: the kit runs on until its RESET, and the
// program waits for that RESET at once; one press brings the connected
// state back with the kit's state shown.
TEST_F(ExecutionKit, ACancelledRunWaitsForResetAndComesBackOnOnePress) {
    std::vector<QString> captions;
    platform.answerModal([this, &captions](QDialog& d) {
        auto& wait = static_cast<link::TConect&>(d);
        d.show();
        captions.push_back(wait.windowTitle());
        window->Timer1Timer();
        wait.Button1->click();  // "&Cancelar"
        return d.result();
    });
    platform.answerModal([this, &captions](QDialog& d) {
        d.show();
        captions.push_back(d.windowTitle());
        kit.pressReset();
        for (int i = 0; i < 300 && d.isVisible(); ++i) window->Timer1Timer();
        return d.result();
    });
    click(c::kExecutar);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], c::kEsperaExecutando.toString());
    EXPECT_EQ(captions[1], c::kEsperaConectando.toString());
    EXPECT_EQ(state().Link_State, link::kLinkAnswered);
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::Conect);
    EXPECT_EQ(kit.cpu().pc(), 0x0000);  // after its RESET
    EXPECT_TRUE(platform.messages().isEmpty());
    expectViewsShowTheCore();
}

TEST_F(ExecutionKit, TimedExecutionStepsOnEveryTick) {
    click(c::kExecucaoTemporizada);
    for (uint16_t pc : {0x0002, 0x0003, 0x0005}) {
        window->Timer1Timer();
        ASSERT_EQ(kit.cpu().pc(), pc);
        expectViewsShowTheCore();
    }
    click(c::kParar);
    window->Timer1Timer();
    EXPECT_EQ(kit.cpu().pc(), 0x0005);
}

TEST_F(ExecutionKit, MultiStopRunsToAnyBreakpointInUse) {
    exec().Set_BreakPoint(0x0011);
    exec().Set_BreakPoint(0x0011);  // now an inactive mark: it still stops the loop
    exec().Set_BreakPoint(0x0200);
    for (uint8_t round = 1; round <= 2; ++round) {
        answerWait(platform, *window, nullptr);
        click(c::kMultiParada);
        ASSERT_EQ(kit.cpu().pc(), 0x0011);
        EXPECT_EQ(kit.cpu().acc(), round);
        // The registers of the last step's image, and the RAM views.
        expectViewsShowTheCore();
        EXPECT_EQ(program().Lbl_AddrMP[0]->text(), QStringLiteral("0011"));
    }
}

// With no breakpoint in use the loop runs until "&Cancelar"; a cleared
// breakpoint does not stop it.
TEST_F(ExecutionKit, MultiStopRunsUntilCancelled) {
    exec().Set_BreakPoint(0x0009);
    exec().Limpa_BreakPoint();
    platform.answerModal([this](QDialog& d) {
        auto& wait = static_cast<link::TConect&>(d);
        d.show();
        QTimer::singleShot(60, &wait, [&wait] { wait.Button1->click(); });
        window->Timer1Timer();
        return d.result();
    });
    click(c::kMultiParada);
    EXPECT_GT(kit.cpu().acc(), 3);  // went round the loop, past 0009h, several times
    expectViewsShowTheCore();
}

// After a step the values it changed are marked until the next fetch.
TEST_F(ExecutionKit, MarksTheValuesAStepChanged) {
    views::ChangeMarks* marks = exec().changeMarks();
    ASSERT_NE(marks, nullptr);
    click(c::kPassoAPasso);  // MOV A,#0: A stays 00, PC moves
    EXPECT_TRUE(marks->isMarked(regs().E_PC));
    EXPECT_FALSE(marks->isMarked(regs().E_Acum));
    click(c::kPassoAPasso);  // INC A: A, and PSW's parity bit
    EXPECT_TRUE(marks->isMarked(regs().E_Acum));
    EXPECT_TRUE(marks->isMarked(regs().Lbl_Bin[views::RegisterPanel::kRowPSW][0]));
    EXPECT_FALSE(marks->isMarked(regs().Lbl_Bin[views::RegisterPanel::kRowPSW][1]));
    EXPECT_FALSE(marks->isMarked(regs().E_B));
    EXPECT_EQ(regs().E_Acum->palette().color(QPalette::Text),
              QColor::fromRgb(views::ChangeMarks::kMarkText));
    click(c::kPassoAPasso);  // MOV P1,A
    EXPECT_TRUE(marks->isMarked(regs().Lbl_Bin[views::RegisterPanel::kRowP1][1]));
    EXPECT_FALSE(marks->isMarked(regs().E_Acum));  // unchanged by this step
    click(c::kPassoAPasso);                        // MOV 20h,A
    EXPECT_TRUE(marks->isMarked(ram().Edt_MRI[4][0]));
    EXPECT_FALSE(marks->isMarked(ram().Edt_MRI[4][1]));
    click(c::kPassoAPasso);  // ACALL: SP and the stack
    EXPECT_TRUE(marks->isMarked(regs().E_SP));
    EXPECT_TRUE(marks->isMarked(regs().Lbl_Stack[1]));
    // The next fetch (the internal RAM view scrolls) takes the marks away,
    // and the colours come back.
    const QPalette before = ram().Edt_MRI[0][0]->palette();
    ram().SB_MRI->setValue(1);
    EXPECT_TRUE(marks->marked().empty());
    EXPECT_NE(regs().E_SP->palette().color(QPalette::Text),
              QColor::fromRgb(views::ChangeMarks::kMarkText));
    EXPECT_EQ(ram().Edt_MRI[0][0]->palette(), before);
}

}  // namespace
}  // namespace ktx::testing
