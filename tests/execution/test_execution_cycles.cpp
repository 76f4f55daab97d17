// The cycle counter window on a delay loop whose length its own arithmetic
// gives, run by "E&xecução Multi Parada" to a breakpoint: against a scripted
// kit and on the virtual kit, the window shows the byte count as before
// and, in its own rows, the machine cycles and their time at the crystal.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "app/captions.h"
#include "app/connection.h"
#include "app/execution.h"
#include "controls/edit_byte_vn.h"
#include "isa51/isa51.h"
#include "link/ui/cont_cicl.h"
#include "tests/common/menu_items.h"
#include "tests/execution/execution_script.h"
#include "tests/views/views_fixture.h"
#include "views/program_view.h"

namespace ktx::testing {
namespace {

namespace s = script;
namespace c = app::captions;
using link::TContCicl;

// At `origin`:
//        MOV R6,#17        1 cycle
// L1:    MOV R7,#134       1 cycle           } 17 times
// L2:    DJNZ R7,L2        2 cycles, 134 times }
//        DJNZ R6,L1        2 cycles          }
// END:   SJMP END
// 1 + 17 x (1 + 134 x 2 + 2) = 4608 machine cycles = 5 ms at 11.0592 MHz
// (921,600 cycles a second); 2 + 17 x (2 + 134 x 2 + 2) = 4626 code bytes.
std::vector<uint8_t> delayLoop() {
    return {0x7E, 0x11, 0x7F, 0x86, 0xDF, 0xFE, 0xDE, 0xFA, 0x80, 0xFE};
}
constexpr uint16_t kEndOffset = 8;
constexpr const char* kCycles = "Máquina =        4608";
constexpr const char* kFiveMs = "Tempo   =    5,000 ms";
constexpr unsigned kBytes = 4626;

// The addresses the loop's steps reach, in order, from `origin`.
std::vector<uint16_t> loopPcs(uint16_t origin) {
    std::vector<uint16_t> pcs = {uint16_t(origin + 2), uint16_t(origin + 4)};  // MOV R6, MOV R7
    for (int outer = 17; outer > 0; --outer) {
        for (int inner = 134; inner > 0; --inner)
            pcs.push_back(uint16_t(origin + (inner > 1 ? 4 : 6)));
        pcs.push_back(uint16_t(origin + (outer > 1 ? 2 : kEndOffset)));
        if (outer > 1) pcs.push_back(uint16_t(origin + 4));  // MOV R7 again
    }
    return pcs;
}

// ---- Against the scripted kit ----

class CycleCounterPeer : public views::testing::PeerWindowTest {
protected:
    static constexpr uint16_t kOrigin = 0x0100;

    CycleCounterPeer() {
        window->state().Link_State = link::kLinkAnswered;
        window->menus().Conect_MainMenu();
        window->setCaption(c::kTelaModoPC.toString());
        window->showPanels(true);
        std::vector<uint8_t> loop = delayLoop();
        std::copy(loop.begin(), loop.end(), memory_.begin() + kOrigin);
    }

    // Eleven instruction records from `a`, as the kit decodes its memory.
    void records(uint16_t a) {
        uint16_t at = a;
        for (int i = 0; i < 11; ++i) {
            const int n = isa::instruction(memory_[at]).length;
            std::vector<uint8_t> rec = {uint8_t(at >> 8), uint8_t(at), uint8_t(n)};
            for (int k = 0; k < n; ++k) rec.push_back(memory_[uint16_t(at + k)]);
            peer.replyEach(rec);
            at = uint16_t(at + n);
        }
    }
    // One multi-stop step that lands on `pc`.
    void chainStepTo(uint16_t pc) {
        peer.expect(0x14).reply('y');
        s::image(peer, 0x00, pc);
        peer.expect('E');
        s::word(peer, pc);
        records(pc);
        for (int r = 0; r < 9; ++r) {
            s::word(peer, 0x0000);
            peer.replyEach(std::vector<uint8_t>(8, 0x00));
        }
        for (int r = 0; r < 6; ++r) {
            peer.expect(0x00);
            peer.replyEach(std::vector<uint8_t>(8, 0x00));
        }
    }

    std::vector<uint8_t> memory_ = std::vector<uint8_t>(65536, 0);
};

TEST_F(CycleCounterPeer, ShowsTheDelayLoopsCyclesAndItsFiveMilliseconds) {
    // The program window at the loop, the PC on its first line.
    s::word(peer, kOrigin);
    records(kOrigin);
    ASSERT_TRUE(reader().Get_Instruct(kOrigin));
    regs().E_PC->setText(views::hex4(kOrigin));
    program().Refresh_StatusMP(true);
    EXPECT_EQ(program().Instr_Cycles, 1);
    window->execution().Set_BreakPoint(uint16_t(kOrigin + kEndOffset));
    ktx::testing::clickMenuItem(*window, c::kContadorCiclos);
    TContCicl* counter = window->execution().ContCicl();
    EXPECT_EQ(counter->Lbl_CiclMaq->text(), QString::fromUtf8("Máquina =           0"));
    EXPECT_EQ(counter->Lbl_Tempo->text(), QString::fromUtf8("Tempo   =    0,000 µs"));

    const std::vector<uint16_t> pcs = loopPcs(kOrigin);
    for (uint16_t pc : pcs) chainStepTo(pc);
    const uint16_t end = pcs.back();
    ASSERT_EQ(end, kOrigin + kEndOffset);
    peer.expect(0x07).reply('y');
    s::progWindow(peer, end);
    s::close(peer);
    peer.expect(0x01).reply('y');
    s::intWindow(peer, 0);
    s::close(peer);
    peer.expect(0x02).reply('y');
    s::extWindow(peer, 0);
    s::close(peer);
    answerWait(platform, *window, nullptr);
    ktx::testing::clickMenuItem(*window, c::kMultiParada);
    EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
    EXPECT_TRUE(peer.done());

    // The byte count as it always was, and the machine cycles beside it.
    EXPECT_EQ(counter->Lbl_ContCiclHex->text(), TContCicl::hexText(kBytes));
    EXPECT_EQ(counter->Lbl_ContCiclDec->text(), TContCicl::decText(kBytes));
    EXPECT_EQ(counter->Lbl_CiclMaq->text(), QString::fromUtf8(kCycles));
    EXPECT_EQ(counter->Lbl_Tempo->text(), QString::fromUtf8(kFiveMs));

    // Another crystal shows the same cycles at its own time; a refused one
    // keeps the crystal and says why.
    counter->E_Cristal->setText(QStringLiteral("12"));
    counter->E_CristalEditingFinished();
    EXPECT_EQ(counter->Lbl_Tempo->text(), QString::fromUtf8("Tempo   =    4,608 ms"));
    counter->E_Cristal->setText(QStringLiteral("doze"));
    counter->E_CristalEditingFinished();
    EXPECT_EQ(counter->E_Cristal->text(), QStringLiteral("12"));
    EXPECT_FALSE(counter->Lbl_Aviso->text().isEmpty());
    EXPECT_EQ(counter->Lbl_CiclMaq->text(), QString::fromUtf8(kCycles));
    // "&Resetar" clears the cycles with the bytes; the crystal stays.
    counter->Btn_Reset->click();
    EXPECT_EQ(counter->Lbl_CiclMaq->text(), QString::fromUtf8("Máquina =           0"));
    EXPECT_EQ(counter->Crystal_Hz, 12'000'000u);
}

// A single step adds the cycles of the instruction it executes, as the
// program view found it at the PC; the address label tells them too.
TEST_F(CycleCounterPeer, ASingleStepAddsItsInstructionsCycles) {
    s::word(peer, kOrigin + 4);
    records(kOrigin + 4);  // DJNZ R7,$ (2 cycles) on line 0
    ASSERT_TRUE(reader().Get_Instruct(kOrigin + 4));
    regs().E_PC->setText(views::hex4(kOrigin + 4));
    program().Refresh_StatusMP(true);
    EXPECT_EQ(program().Lbl_AddrMP[0]->toolTip(),
              QString::fromUtf8("2 ciclos de máquina (2,170 µs a 11,0592 MHz)"));
    EXPECT_EQ(program().Lbl_AddrMP[2]->toolTip(),  // SJMP $
              QString::fromUtf8("2 ciclos de máquina (2,170 µs a 11,0592 MHz)"));
    ktx::testing::clickMenuItem(*window, c::kContadorCiclos);
    singleStep(peer, kOrigin + 4, std::nullopt);
    ktx::testing::clickMenuItem(*window, c::kPassoAPasso);
    EXPECT_TRUE(peer.done());
    TContCicl* counter = window->execution().ContCicl();
    EXPECT_EQ(counter->Lbl_ContCiclDec->text(), TContCicl::decText(2));
    EXPECT_EQ(counter->Lbl_CiclMaq->text(), QString::fromUtf8("Máquina =           2"));
    EXPECT_EQ(counter->Lbl_Tempo->text(), QString::fromUtf8("Tempo   =    2,170 µs"));
}

// ---- On the virtual kit ----

class CycleCounterKit : public views::testing::KitWindowTest {
protected:
    void SetUp() override {
        uint16_t at = 0;
        for (uint8_t b : delayLoop()) kit.memory()[at++] = b;
        // As the program wires it: the kit's own count of machine cycles.
        window->execution().kitCycles = [this]() -> std::optional<uint64_t> {
            return kit.cpu().cycles();
        };
        connectKit();
        ASSERT_TRUE(window->connection().Conect_KTX_5170());
    }
};

TEST_F(CycleCounterKit, ShowsTheDelayLoopsCyclesAndItsFiveMilliseconds) {
    ASSERT_EQ(kit.cpu().pc(), 0x0000);
    window->execution().Set_BreakPoint(kEndOffset);
    ktx::testing::clickMenuItem(*window, c::kContadorCiclos);
    const uint64_t before = kit.cpu().cycles();
    answerWait(platform, *window, nullptr);
    ktx::testing::clickMenuItem(*window, c::kMultiParada);
    ASSERT_EQ(kit.cpu().pc(), kEndOffset);
    // The core ran as many cycles as the window counted from the table.
    EXPECT_EQ(kit.cpu().cycles() - before, 4608u);
    TContCicl* counter = window->execution().ContCicl();
    EXPECT_EQ(counter->Lbl_ContCiclDec->text(), TContCicl::decText(kBytes));
    EXPECT_EQ(counter->Lbl_CiclMaq->text(), QString::fromUtf8(kCycles));
    EXPECT_EQ(counter->Lbl_Tempo->text(), QString::fromUtf8(kFiveMs));
}

// On the virtual kit the machine cycles are the core's: a step that enters
// an interrupt counts the hardware call's two cycles, which no instruction
// of the program view has.
TEST_F(CycleCounterKit, AnInterruptEnteredByAStepCountsItsCall) {
    // 0000h: MOV IE,#82h (EA, ET0); SETB TF0; NOP; NOP; NOP; SJMP $   000Bh: RETI
    const uint8_t program[] = {0x75, 0xA8, 0x82, 0xD2, 0x8D, 0x00, 0x00, 0x00, 0x80, 0xFE};
    for (size_t i = 0; i < sizeof program; ++i) kit.memory()[i] = program[i];
    kit.memory()[0x000B] = 0x32;
    ktx::testing::clickMenuItem(*window, c::kContadorCiclos);
    TContCicl* counter = window->execution().ContCicl();
    const uint64_t before = kit.cpu().cycles();
    bool entered = false;
    for (int i = 0; i < 6; ++i) {
        ktx::testing::clickMenuItem(*window, c::kPassoAPasso);
        entered = entered || kit.cpu().pc() == 0x000B;
    }
    ASSERT_TRUE(entered) << "the timer's request was not answered";
    const uint64_t ran = kit.cpu().cycles() - before;
    EXPECT_EQ(counter->Machine_Cycles, ran);
    EXPECT_EQ(counter->Lbl_CiclMaq->text(), TContCicl::machineText(ran));
    // MOV IE (2), SETB TF0 (1); the flag, written at the end of its cycle,
    // is polled two cycles on, so two NOPs run (1 + 1); the call (2), which
    // the instruction table would count as the third NOP's 1; RETI (2),
    // back on the third NOP: 9 cycles, where the table gives 8.
    EXPECT_EQ(ran, 9u);
    EXPECT_EQ(kit.cpu().pc(), 0x0007);
}

}  // namespace
}  // namespace ktx::testing
