// Running programs through the real main window against a scripted kit:
// the exact exchanges of a run, a run to a breakpoint, a step and a
// multi-stop run, the step's window rules, the breakpoints a run uses, the
// cycle counter, timed execution and the failure paths.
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
#include "controls/vcl_label.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_radio_group.h"
#include "controls/vcl_style.h"
#include "link/ui/cont_cicl.h"
#include "link/ui/exec_sinc.h"
#include "tests/common/menu_items.h"
#include "tests/common/test_names.h"
#include "tests/execution/execution_script.h"
#include "tests/views/views_fixture.h"

namespace ktx::testing {
namespace {

namespace s = script;
namespace c = app::captions;
using link::TContCicl;

class ExecutionPeer : public views::testing::PeerWindowTest {
protected:
    ExecutionPeer() {
        window->state().Link_State = link::kLinkAnswered;
        window->menus().Conect_MainMenu();
        window->setCaption(c::kTelaModoPC.toString());
        window->showPanels(true);
    }

    app::ExecutionCommands& exec() { return window->execution(); }
    // Runs the command of the connected menu item with this caption.
    void click(QStringView caption) { ktx::testing::clickMenuItem(*window, caption); }
    // The program view lists eleven records from `a` (lengths as given),
    // with the PC shown at `pc` and the marks repainted with follow.
    void showProgram(uint16_t a, uint16_t pc, const std::vector<int>& lengths = {}) {
        progRecords(peer, a, lengths);
        ASSERT_TRUE(reader().Get_Instruct(a));
        regs().E_PC->setText(views::hex4(pc));
        program().Refresh_StatusMP(true);
    }
    // The kit's part in a run to the breakpoint `at` that stops there: the
    // command, its ack, the address, the end byte and the windows at `at`.
    void runToScript(uint16_t at) {
        peer.expect(0x0C).reply('y');
        s::word(peer, at);
        peer.unsolicited({'y'});
        s::progWindow(peer, at);
        s::extWindow(peer, 0);
        s::intWindow(peer, 0);
        s::image(peer, 0x00, at);
    }
    // Where the waiting window's Label2 stands before a role moves it.
    static int hintBase() { return link::TConect(QString()).Label2->x(); }
    void expectScriptPlayed() {
        EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
        EXPECT_TRUE(peer.done()) << "the command stopped before the kit's script ended";
    }
};

// ---------------------------------------------------------------------------
// "&Passo a passo": the window rules

struct StepCase {
    std::string name;
    uint16_t newPc;
    std::optional<uint16_t> fetchAt;  // the program window asked for ('E'), or none (00h)
    int pcLine;                       // the line that then holds the PC
};

class StepWindowRule : public ExecutionPeer, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepWindowRule, FetchesTheProgramWindowOnlyWhenThePcLeftIt) {
    const StepCase& k = GetParam();
    showProgram(0x0100, 0x0100);  // eleven one-byte lines, 0100h to 010Ah
    singleStep(peer, k.newPc, k.fetchAt);
    click(c::kPassoAPasso);
    expectScriptPlayed();
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());
    EXPECT_EQ(regs().E_PC->text(), views::hex4(k.newPc));
    EXPECT_EQ(program().Lbl_AddrMP[0]->text(), views::hex4(k.fetchAt.value_or(0x0100)));
    EXPECT_EQ(program().Lbl_AddrMP[size_t(k.pcLine)]->text(), views::hex4(k.newPc));
    EXPECT_EQ(program().PC_Line_Pos, 34 * k.pcLine);
    EXPECT_EQ(program().Mm_MP->SelStart(), 34 * k.pcLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepWindowRule,
    ::testing::Values(StepCase{"PcInsideTheWindow", 0x0105, std::nullopt, 5},
                      StepCase{"PcOnTheFirstLine", 0x0100, std::nullopt, 0},
                      StepCase{"PcOnTheNextToLastLine", 0x0109, std::nullopt, 9},
                      StepCase{"PcOnTheLastLineMovesToLineFive", 0x010A, 0x0105, 5},
                      StepCase{"PcJustPastTheLastLine", 0x010B, 0x010B, 0},
                      StepCase{"PcBeforeTheWindow", 0x00FF, 0x00FF, 0},
                      StepCase{"PcFarAway", 0x0800, 0x0800, 0}),
    NameBy<StepCase>{[](const StepCase& c) { return c.name; }});

// A step whose check byte is not answered by 'n' leaves a kit out of step:
// the link is torn down with the message, and nothing stays blocked.
TEST_F(ExecutionPeer, AStepNotClosedByTheKitTearsTheLinkDown) {
    showProgram(0x0100, 0x0100);
    singleStep(peer, 0x0101, std::nullopt, 'y');
    click(c::kPassoAPasso);
    expectScriptPlayed();
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(state().Link_State, link::kLinkDisconnected);
    EXPECT_EQ(platform.messages(), QStringList{c::kMsgErroComunicacao.toString()});
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::Main);
}

// While Kit_Busy is set the step does nothing at all.
TEST_F(ExecutionPeer, AStepWhileBusySendsNothing) {
    state().Kit_Busy = true;
    click(c::kPassoAPasso);
    click(c::kExecutar);
    click(c::kMultiParada);
    EXPECT_TRUE(peer.hostBytes().empty());
    EXPECT_EQ(platform.count(platform::TestPlatform::Kind::Modal), 0);
}

// ---------------------------------------------------------------------------
// "&Executar"

TEST_F(ExecutionPeer, RunWaitsForTheKitThenFetchesTheStateInItsOrder) {
    program().SB_MP->blockSignals(true);
    program().SB_MP->setValue(0x0200);
    program().SB_MP->blockSignals(false);
    ram().SB_MRI->blockSignals(true);
    ram().SB_MRI->setValue(2);
    ram().SB_MRI->blockSignals(false);
    peer.expect(0x13).reply('y');
    peer.reply('y');  // the end of the run, asked for by the one DTR request
    s::intWindow(peer, 2);
    s::extWindow(peer, 0);
    s::image(peer, 0x00, 0x0345);
    s::progWindow(peer, 0x0200);
    s::stack(peer, 0x00);  // SP 00h: the stack is not in the internal window from 10h
    s::close(peer);
    WaitSeen seen;
    answerWait(platform, *window, &seen);
    click(c::kExecutar);
    expectScriptPlayed();
    EXPECT_EQ(seen.caption, QStringLiteral("Executando Programa"));
    EXPECT_EQ(seen.hint, QStringLiteral("(Para Cancelar a Execução aperte o botão\n Cancelar e o "
                                        "botão RESET do KTX-5170)"));
    EXPECT_EQ(seen.hintLeft, hintBase() - 20);
    EXPECT_EQ(seen.interval, 1000);
    EXPECT_EQ(state().Link_State, link::kLinkAnswered);
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_EQ(regs().E_PC->text(), QStringLiteral("0345"));
    EXPECT_EQ(program().Lbl_AddrMP[0]->text(), QStringLiteral("0200"));
    EXPECT_EQ(ram().Lbl_AddrMRI[0]->text(), QStringLiteral("10"));
    EXPECT_EQ(regs().Lbl_Stack[0]->text(), QStringLiteral("33"));
    EXPECT_FALSE(window->Timer1->isActive());
}

// "&Cancelar" while the kit runs: the kit runs on until its RESET, so the
// program waits for that RESET at once, as "&Conectar" does; a student who
// cancels that wait too is left disconnected, without a message.
TEST_F(ExecutionPeer, CancellingARunWaitsForTheKitsResetAtOnce) {
    peer.expect(0x13).reply('y');
    WaitSeen seen;
    answerWait(platform, *window, &seen, 5, [](link::TConect& w, int tick) {
        if (tick == 3) w.Button1->click();
    });
    QString second;
    platform.answerModal([&second](QDialog& d) {
        auto& wait = static_cast<link::TConect&>(d);
        d.show();
        second = d.windowTitle();
        wait.Button1->click();
        return d.result();
    });
    click(c::kExecutar);
    EXPECT_EQ(seen.ticks, 3);
    EXPECT_EQ(second, c::kEsperaConectando.toString());
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(state().Link_State, link::kLinkCancelled);
    EXPECT_TRUE(platform.messages().isEmpty());
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::Main);
    EXPECT_EQ(window->caption(), c::kTelaDesconectado.toString());
    for (auto* p : window->viewPanels()) EXPECT_FALSE(p->isVisible());
}

// Noise arriving in the same tick as the end byte does not hide it.
TEST_F(ExecutionPeer, TheEndOfARunIsFoundAmongNoise) {
    peer.expect(0x13).reply('y');
    peer.reply({0x55, 'y'});
    s::intWindow(peer, 0);
    s::extWindow(peer, 0);
    s::image(peer, 0x00, 0x0000);
    s::progWindow(peer, 0x0000);
    answerWait(platform, *window, nullptr);
    click(c::kExecutar);
    expectScriptPlayed();
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());
}

// ---------------------------------------------------------------------------
// "Executar até &Break Point" and the breakpoint table

struct BreakCase {
    std::string name;
    std::vector<int> sequence;       // addresses set in order; -1: "&Limpar Break Point"
    std::optional<uint16_t> runsTo;  // the breakpoint sent, or none (the message)
};

class RunToBreakPoint : public ExecutionPeer, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(RunToBreakPoint, UsesTheActiveBreakpoint) {
    const BreakCase& k = GetParam();
    for (int a : k.sequence) {
        if (a < 0)
            click(c::kLimparBreakPoint);
        else
            exec().Set_BreakPoint(uint16_t(a));
    }
    if (k.runsTo) {
        runToScript(*k.runsTo);
    }
    WaitSeen seen;
    answerWait(platform, *window, &seen);
    click(c::kExecutarBreakPoint);
    expectScriptPlayed();
    if (!k.runsTo) {
        EXPECT_EQ(platform.messages(), QStringList{c::kMsgSemBreakPoint.toString()});
        EXPECT_TRUE(peer.hostBytes().empty());
        EXPECT_FALSE(seen.shown);
        return;
    }
    EXPECT_TRUE(platform.messages().isEmpty());
    EXPECT_EQ(seen.caption, QStringLiteral("Executando Programa até Break Point"));
    EXPECT_EQ(seen.hintLeft, hintBase() - 20);
    EXPECT_EQ(seen.interval, 1);
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_EQ(regs().E_PC->text(), views::hex4(*k.runsTo));
    // The PC was shown before the program window came: its line is marked.
    EXPECT_EQ(program().Lbl_AddrMP[0]->palette().color(QPalette::Window),
              QColor::fromRgb(controls::vcl::clBlue));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RunToBreakPoint,
    ::testing::Values(BreakCase{"OneBreakpoint", {0x0123}, 0x0123},
                      BreakCase{"TheFirstOfThreeStaysActive", {0x0200, 0x0100, 0x0300}, 0x0200},
                      BreakCase{"OnlyAnInactiveMark", {0x0200, 0x0200}, std::nullopt},
                      BreakCase{"SetThreeTimesIsRemoved", {0x0200, 0x0200, 0x0200}, std::nullopt},
                      BreakCase{"ANewOneBecomesActiveWhenNoneIs", {0x0200, 0x0200, 0x0300}, 0x0300},
                      BreakCase{"RemovingAnotherKeepsTheActive", {0x0200, 0x0100, 0x0100}, 0x0200},
                      BreakCase{"ClearedTable", {0x0200, 0x0300, -1}, std::nullopt},
                      BreakCase{"SetAgainAfterClearing", {0x0200, -1, 0x0400}, 0x0400}),
    NameBy<BreakCase>{[](const BreakCase& c) { return c.name; }});

// A lost link while the kit runs to the breakpoint: the message, then the
// disconnected state; the stack is not read.
TEST_F(ExecutionPeer, RunToABreakpointWhoseStartFailsStopsThere) {
    exec().Set_BreakPoint(0x0123);
    peer.expect(0x0C).reply('n');  // not the ack
    answerWait(platform, *window, nullptr);
    click(c::kExecutarBreakPoint);
    EXPECT_EQ(platform.count(platform::TestPlatform::Kind::Modal), 0);
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(platform.messages(), QStringList{c::kMsgErroComunicacao.toString()});
}

// ---------------------------------------------------------------------------
// "Passo por &Cima" and "Executar até o C&ursor"

// A program window at `a` holding `code` (one record per instruction), then
// one-byte NOPs to its eleventh line.
void codeRecords(link::ScriptedPeer& p, uint16_t a, const std::vector<std::vector<uint8_t>>& code) {
    s::word(p, a);
    uint16_t at = a;
    for (int i = 0; i < 11; ++i) {
        const std::vector<uint8_t> bytes =
            i < int(code.size()) ? code[size_t(i)] : std::vector<uint8_t>{0x00};
        // Built in place: GCC 12 warns wrongly (-Warray-bounds) when three
        // bytes grow by insert().
        std::vector<uint8_t> rec;
        rec.reserve(3 + bytes.size());
        rec.push_back(uint8_t(at >> 8));
        rec.push_back(uint8_t(at));
        rec.push_back(uint8_t(bytes.size()));
        for (uint8_t b : bytes) rec.push_back(b);
        p.replyEach(rec);
        at = uint16_t(at + bytes.size());
    }
}

struct OverCase {
    std::string name;
    std::vector<uint8_t> atPc;          // the instruction at the PC (0200h)
    std::optional<uint16_t> runsTo;     // the breakpoint of the run, or a single step
};

class StepOver : public ExecutionPeer, public ::testing::WithParamInterface<OverCase> {};

TEST_P(StepOver, RunsACallToItsReturnAndStepsAnythingElse) {
    const OverCase& k = GetParam();
    codeRecords(peer, 0x0200, {k.atPc, {0x00}});
    ASSERT_TRUE(reader().Get_Instruct(0x0200));
    regs().E_PC->setText(QStringLiteral("0200"));
    program().Refresh_StatusMP(true);
    exec().Set_BreakPoint(0x0300);  // the table's breakpoint is not the run's
    if (k.runsTo) {
        runToScript(*k.runsTo);
    } else {
        singleStep(peer, uint16_t(0x0200 + k.atPc.size()), std::nullopt);
    }
    answerWait(platform, *window, nullptr);
    click(c::kPassoPorCima);
    expectScriptPlayed();
    EXPECT_TRUE(platform.messages().isEmpty());
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_EQ(regs().E_PC->text(), views::hex4(uint16_t(0x0200 + k.atPc.size())));
    // The table is as it was.
    EXPECT_EQ(exec().breakPoints.BreakPoint_Count, 1);
    EXPECT_TRUE(exec().breakPoints.isActive(0x0300));
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, StepOver,
    ::testing::Values(OverCase{"LcallRunsToTheNextInstruction", {0x12, 0x12, 0x34}, 0x0203},
                      OverCase{"AcallRunsToTheNextInstruction", {0x71, 0x00}, 0x0202},
                      OverCase{"AnAcallOfAnotherPage", {0xF1, 0xFF}, 0x0202},
                      OverCase{"LjmpIsOneStep", {0x02, 0x12, 0x34}, std::nullopt},
                      OverCase{"RetIsOneStep", {0x22}, std::nullopt},
                      OverCase{"MovIsOneStep", {0x74, 0x01}, std::nullopt}),
    NameBy<OverCase>{[](const OverCase& c) { return c.name; }});

TEST_F(ExecutionPeer, RunToCursorRunsToTheCaretsLine) {
    showProgram(0x0100, 0x0100);
    program().Mm_MP->setSelStart(views::ProgramView::kLineStride * 4 + 2);  // line 4: 0104h
    runToScript(0x0104);
    answerWait(platform, *window, nullptr);
    click(c::kExecutarCursor);
    expectScriptPlayed();
    EXPECT_EQ(regs().E_PC->text(), QStringLiteral("0104"));
    EXPECT_EQ(exec().breakPoints.BreakPoint_Count, 0) << "the table is not touched";
}

// ---------------------------------------------------------------------------
// The cycle counter

struct CounterCase {
    std::string name;
    uint32_t startTotal;  // the total when the first step starts
    bool marksFirst;      // the marks were repainted before the first step
    int steps;            // steps over the 1-, 2- and 3-byte instructions (and on)
    bool resetThenStep;   // "&Resetar", then one more step
    const char* hex;      // the two texts at the end
    const char* dec;
};

class CycleCounter : public ExecutionPeer, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(CycleCounter, AddsTheLengthOfEachStepsInstruction) {
    const CounterCase& k = GetParam();
    // 0100h: a 1-, a 2- and a 3-byte instruction, then one-byte ones.
    progRecords(peer, 0x0100, {1, 2, 3});
    ASSERT_TRUE(reader().Get_Instruct(0x0100));
    regs().E_PC->setText(QStringLiteral("0100"));
    if (k.marksFirst) program().Refresh_StatusMP(true);
    click(c::kContadorCiclos);
    TContCicl* counter = exec().ContCicl();
    ASSERT_TRUE(counter->isVisible());
    EXPECT_EQ(counter->Lbl_ContCiclHex->text(), QStringLiteral("Hexa    =    00000000"));
    EXPECT_EQ(counter->Lbl_ContCiclDec->text(), QStringLiteral("Decimal =           0"));
    counter->Cycle_Count = k.startTotal;
    const uint16_t pcs[] = {0x0101, 0x0103, 0x0106, 0x0107, 0x0108};
    int taken = 0;
    for (int i = 0; i < k.steps; ++i) {
        singleStep(peer, pcs[taken++], std::nullopt);
        click(c::kPassoAPasso);
    }
    if (k.resetThenStep) {
        counter->Btn_Reset->click();
        EXPECT_EQ(counter->Lbl_ContCiclHex->text(), QStringLiteral("Hexa    =    00000000"));
        singleStep(peer, pcs[taken++], std::nullopt);
        click(c::kPassoAPasso);
    }
    expectScriptPlayed();
    EXPECT_EQ(counter->Lbl_ContCiclHex->text(), QString::fromUtf8(k.hex));
    EXPECT_EQ(counter->Lbl_ContCiclDec->text(), QString::fromUtf8(k.dec));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CycleCounter,
    ::testing::Values(CounterCase{"OneTwoAndThreeBytesMakeSix", 0, true, 3, false,
                                  "Hexa    =    00000006", "Decimal =           6"},
                      CounterCase{"AStepBeforeAnyMarkRepaintAddsNothing", 0, false, 1, false,
                                  "Hexa    =    00000000", "Decimal =           0"},
                      CounterCase{"TheLargestTotalIsNoOverflow", 0xFFFFFFFEu, true, 1, false,
                                  "Hexa    =    FFFFFFFF", "Decimal =  4294967295"},
                      CounterCase{"PassingTheLargestTotalOverflows", 0xFFFFFFFFu, true, 1, false,
                                  "Hexa    =    OverFlow!", "Decimal =    OverFlow!"},
                      CounterCase{"ResetAfterAnOverflowCountsNoMore", 0xFFFFFFFEu, true, 2, true,
                                  "Hexa    =    00000000", "Decimal =           0"},
                      CounterCase{"ResetWhileCountingCountsOn", 5, true, 1, true,
                                  "Hexa    =    00000002", "Decimal =           2"}),
    NameBy<CounterCase>{[](const CounterCase& c) { return c.name; }});

// Closed, the counter stops and forgets; shown again, it counts from 0.
TEST_F(ExecutionPeer, TheCounterCountsWhileItsWindowIsOpen) {
    exec().showCycleCounter();
    TContCicl* counter = exec().ContCicl();
    counter->Cycle_Count = 7;
    EXPECT_TRUE(counter->Cycle_Counting);
    counter->Btn_Close->click();
    EXPECT_FALSE(counter->isVisible());
    EXPECT_FALSE(counter->Cycle_Counting);
    EXPECT_EQ(counter->Cycle_Count, 0u);
    EXPECT_TRUE(counter->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(counter->windowTitle(), QStringLiteral("Contador de Ciclos"));
    // The byte count's 230 x 152 and the rows of the machine cycles below.
    EXPECT_EQ(counter->size(), QSize(230, 236));
}

// ---------------------------------------------------------------------------
// Timed execution and its interval dialog

TEST_F(ExecutionPeer, TimedStepsEvery250MsUntilTheFirstOk) {
    link::TExecSinc* dialog = exec().ExecSinc();
    EXPECT_EQ(dialog->RadioGroup1->itemIndex(), 1);  // "2 s" shown
    click(c::kExecucaoTemporizada);
    EXPECT_TRUE(exec().Timed_Run);
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1->interval(), 250);
    showProgram(0x0100, 0x0100);
    for (uint16_t pc : {0x0101, 0x0102}) {
        singleStep(peer, pc, std::nullopt);
        window->Timer1Timer();
        EXPECT_EQ(regs().E_PC->text(), views::hex4(pc));
    }
    // "&OK" with "5 s": the running timer takes the new interval at once.
    platform.answerModal([](QDialog& d) {
        auto& e = static_cast<link::TExecSinc&>(d);
        e.RadioGroup1->setItemIndex(2);
        e.Button2->click();
        return d.result();
    });
    click(c::kConfigurar);
    EXPECT_EQ(exec().Timed_Interval, 5000);
    EXPECT_EQ(window->Timer1->interval(), 5000);
    EXPECT_TRUE(window->Timer1->isActive());
    // "&Cancelar" changes nothing, the choice stays for next time.
    platform.answerModal([](QDialog& d) {
        auto& e = static_cast<link::TExecSinc&>(d);
        e.RadioGroup1->setItemIndex(0);
        e.Button1->click();
        return d.result();
    });
    click(c::kConfigurar);
    EXPECT_EQ(exec().Timed_Interval, 5000);
    click(c::kParar);
    EXPECT_FALSE(exec().Timed_Run);
    EXPECT_FALSE(window->Timer1->isActive());
    const size_t sent = peer.hostBytes().size();
    window->Timer1Timer();
    EXPECT_EQ(peer.hostBytes().size(), sent);
    expectScriptPlayed();
}

// A lost link ends timed execution; later ticks exchange nothing.
TEST_F(ExecutionPeer, ALostLinkEndsTimedExecution) {
    showProgram(0x0100, 0x0100);
    click(c::kExecucaoTemporizada);
    peer.expect(0x14).reply('y');
    s::image(peer, 0x00, 0x0101);  // then silence
    window->Timer1Timer();
    EXPECT_FALSE(exec().Timed_Run);
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(platform.messages(), QStringList{c::kMsgErroComunicacao.toString()});
    const size_t sent = peer.hostBytes().size();
    for (int i = 0; i < 3; ++i) window->Timer1Timer();
    EXPECT_EQ(peer.hostBytes().size(), sent);
}

// Disconnected by hand, timed execution ends at the next tick instead of
// talking to a closed port.
TEST_F(ExecutionPeer, TimedExecutionEndsWhenDisconnected) {
    click(c::kExecucaoTemporizada);
    peer.expect({'F', 'F'}).reply('n');
    click(c::kDesconectar);
    window->Timer1Timer();
    EXPECT_FALSE(exec().Timed_Run);
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_TRUE(platform.messages().isEmpty());
    expectScriptPlayed();
}

// A run started during timed execution ends it first: Timer1 then serves the
// waiting window, which sees the end of the run.
TEST_F(ExecutionPeer, ARunEndsTimedExecutionFirst) {
    click(c::kExecucaoTemporizada);
    peer.expect(0x13).reply('y');
    peer.reply('y');
    s::intWindow(peer, 0);
    s::extWindow(peer, 0);
    s::image(peer, 0x00, 0x0000);
    s::progWindow(peer, 0x0000);
    WaitSeen seen;
    answerWait(platform, *window, &seen);
    click(c::kExecutar);
    expectScriptPlayed();
    EXPECT_FALSE(exec().Timed_Run);
    EXPECT_EQ(seen.interval, 1000);
    EXPECT_FALSE(state().Kit_Busy);
}

// ---------------------------------------------------------------------------
// "E&xecução Multi Parada"

struct MultiStopCase {
    std::string name;
    std::vector<int> sequence;  // breakpoints set in order; -1 clears
    std::vector<uint16_t> pcs;  // the PC after each step; the loop stops after the last
};

class MultiStop : public ExecutionPeer, public ::testing::WithParamInterface<MultiStopCase> {};

TEST_P(MultiStop, StepsUntilABreakpointInUse) {
    const MultiStopCase& k = GetParam();
    for (int a : k.sequence) {
        if (a < 0)
            exec().Limpa_BreakPoint();
        else
            exec().Set_BreakPoint(uint16_t(a));
    }
    showProgram(0x0100, 0x0100);
    regs().E_Acum->setText(QStringLiteral("5A"));
    click(c::kContadorCiclos);
    for (uint16_t pc : k.pcs) chainStep(peer, pc, 2);
    const uint16_t last = k.pcs.back();
    // Afterwards: the program window at the PC, the internal RAM window,
    // then the external one, each by its own command.
    peer.expect(0x07).reply('y');
    s::progWindow(peer, last);
    s::close(peer);
    peer.expect(0x01).reply('y');
    s::intWindow(peer, 0);
    s::close(peer);
    peer.expect(0x02).reply('y');
    s::extWindow(peer, 0);
    s::close(peer);
    WaitSeen seen;
    answerWait(platform, *window, &seen);
    click(c::kMultiParada);
    expectScriptPlayed();
    EXPECT_EQ(seen.caption, QStringLiteral("Executando Programa Sinc"));
    EXPECT_EQ(seen.hint, QStringLiteral("(Para Cancelar a Execução aperte o botão Cancelar)"));
    EXPECT_EQ(seen.hintLeft, hintBase() - 52);
    EXPECT_EQ(seen.interval, 1);
    EXPECT_EQ(seen.ticks, 1);
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_FALSE(exec().Sync_Run);
    EXPECT_EQ(regs().E_PC->text(), views::hex4(last));
    // The panel shows the last step's register image (A 00), not the A of before.
    EXPECT_EQ(regs().E_Acum->text(), QStringLiteral("00"));
    EXPECT_EQ(program().Lbl_AddrMP[0]->text(), views::hex4(last));
    EXPECT_EQ(program().SB_MP->value(), last);
    // The counter: the first step adds the length marked before the loop
    // (1), each further step the first record's length of the step before (2).
    const unsigned total = 1 + 2 * unsigned(k.pcs.size() - 1);
    EXPECT_EQ(exec().ContCicl()->Lbl_ContCiclHex->text(), TContCicl::hexText(total));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultiStop,
    ::testing::Values(
        MultiStopCase{"StopsOnTheActiveBreakpoint", {0x0103}, {0x0101, 0x0102, 0x0103}},
        MultiStopCase{"StopsOnAnInactiveBreakpointToo", {0x0102, 0x0102, 0x0200}, {0x0101, 0x0102}},
        MultiStopCase{"APcOfZeroStopsOnlyIfZeroIsABreakpoint", {0x0005}, {0x0000, 0x0005}},
        MultiStopCase{"ZeroAsABreakpoint", {0x0000}, {0x0000}},
        MultiStopCase{"AClearedBreakpointNoLongerStops", {0x0101, -1, 0x0104}, {0x0101, 0x0104}}),
    NameBy<MultiStopCase>{[](const MultiStopCase& c) { return c.name; }});

// "&Cancelar" only asks the loop to stop: the step under way is completed,
// then the state is fetched as after a breakpoint.
TEST_F(ExecutionPeer, CancellingTheMultiStopLoopEndsItAfterItsStep) {
    showProgram(0x0100, 0x0100);
    chainStep(peer, 0x0101);
    peer.expect(0x07).reply('y');
    s::progWindow(peer, 0x0101);
    s::close(peer);
    peer.expect(0x01).reply('y');
    s::intWindow(peer, 0);
    s::close(peer);
    peer.expect(0x02).reply('y');
    s::extWindow(peer, 0);
    s::close(peer);
    platform.answerModal([this](QDialog& d) {
        auto& wait = static_cast<link::TConect&>(d);
        d.show();
        // Pressed while the first step runs: seen when the loop looks.
        QTimer::singleShot(0, &wait, [&wait] { wait.Button1->click(); });
        window->Timer1Timer();
        return d.result();
    });
    click(c::kMultiParada);
    expectScriptPlayed();
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_EQ(regs().E_PC->text(), QStringLiteral("0101"));
    EXPECT_TRUE(linkUp());
}

// A lost link inside the loop ends it at once with the message.
TEST_F(ExecutionPeer, ALostLinkEndsTheMultiStopLoop) {
    exec().Set_BreakPoint(0x0200);
    chainStep(peer, 0x0101);
    peer.expect(0x14).reply('y');  // then silence
    WaitSeen seen;
    answerWait(platform, *window, &seen);
    click(c::kMultiParada);
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(state().Link_State, link::kLinkDisconnected);
    EXPECT_EQ(platform.messages(), QStringList{c::kMsgErroComunicacao.toString()});
    EXPECT_TRUE(state().Kit_Busy);  // until the next connect
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::Main);
}

}  // namespace
}  // namespace ktx::testing
