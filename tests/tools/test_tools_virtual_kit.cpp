// The memory tools on the virtual kit, through the real main window
// connected from its menu: what a tool does is read back from the kit and
// from the views.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

#include "controls/vcl_radio_group.h"
#include "kit/cpu8051.h"
#include "tests/tools/tools_fixture.h"
#include "views/register_panel.h"

namespace ktx::tools::testing {
namespace {

using ktx::testing::clickWidget;

class ToolsOnKit : public views::testing::KitWindowTest {
protected:
    ToolsOnKit() {
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    void menu(int top, int item) {
        window->router().Main_MainMenuClick(window->menus().Menu_Item[size_t(top)][size_t(item)]);
    }
    // Goes to `address` of the memory of "&Ir Para ..." item `k`.
    void goTo(int k, const char* address) {
        window->router().Main_MainMenuClick(window->menus().Menu_GoTo_Item[size_t(k)]);
        TIrPara* d = window->tools().IrPara();
        ASSERT_TRUE(d->isVisible());
        setField(d->Ender_Para, address);
        clickWidget(*d->Button1);
        ASSERT_FALSE(d->isVisible());
    }
    // Fills first..last of `memory` with `value` from the fill window.
    void fill(int memory, const char* first, const char* last, const char* value) {
        menu(1, 0);
        TPreencher_Mem* d = window->tools().Preencher_Mem();
        ASSERT_TRUE(d->isVisible());
        clickItem(*d->RadioGroup1, memory);
        setField(d->Ender_INI, first);
        setField(d->Ender_FIM, last);
        setField(d->Val_FILL, value);
        clickWidget(*d->Button1);
        ASSERT_FALSE(d->isVisible());
    }
};

TEST_F(ToolsOnKit, FilledRangesReadBackFilled) {
    connectByMenu();
    kit::Cpu8051& cpu = kit.cpu();

    // Internal RAM 30h..3Fh: the view is moved there first.
    goTo(2, "30");
    EXPECT_EQ(ram().Lbl_AddrMRI[0]->text(), QStringLiteral("30"));
    fill(TPreencher_Mem::kInterna, "30", "3F", "5A");
    EXPECT_EQ(cpu.readIndirect(0x2F), 0x00);
    for (int a = 0x30; a <= 0x3F; ++a) EXPECT_EQ(cpu.readIndirect(uint8_t(a)), 0x5A) << a;
    EXPECT_EQ(cpu.readIndirect(0x40), 0x00);
    EXPECT_EQ(ram().Edt_MRI[0][0]->text(), QStringLiteral("5A"));
    EXPECT_EQ(ram().Edt_MRI[1][7]->text(), QStringLiteral("5A"));
    EXPECT_EQ(ram().Edt_MRI[2][0]->text(), QStringLiteral("00"));

    // External RAM 5010h..5023h, the view at the row of 5013h.
    goTo(1, "5013");
    EXPECT_EQ(ram().Lbl_AddrMRE[0]->text(), QStringLiteral("5010"));
    fill(TPreencher_Mem::kExterna, "5010", "5023", "A5");
    EXPECT_EQ(kit.memory()[0x500F], 0x00);
    for (int a = 0x5010; a <= 0x5023; ++a) EXPECT_EQ(kit.memory()[size_t(a)], 0xA5) << a;
    EXPECT_EQ(kit.memory()[0x5024], 0x00);
    EXPECT_EQ(ram().Edt_MRE[0][0]->text(), QStringLiteral("A5"));
    EXPECT_EQ(ram().Edt_MRE[2][3]->text(), QStringLiteral("A5"));
    EXPECT_EQ(ram().Edt_MRE[2][4]->text(), QStringLiteral("00"));

    // A range outside 5000h..DFFFh fills nothing.
    fill(TPreencher_Mem::kExterna, "4000", "4010", "77");
    EXPECT_EQ(kit.memory()[0x4000], 0x00);
    EXPECT_TRUE(linkUp() || platform.messages().size() == 1);
    EXPECT_FALSE(state().Kit_Busy);
}

// An external fill over the listed instructions lists them again: the
// view shows what the kit now holds there.
TEST_F(ToolsOnKit, FillOverTheListedProgramListsItAgain) {
    connectByMenu();
    goTo(0, "6000");
    EXPECT_EQ(addressLabels().front(), QStringLiteral("6000"));
    EXPECT_TRUE(program().Mm_MP->toPlainText().contains(QStringLiteral("NOP")));
    // 6000h..6004h with 74h: MOV A,#74h twice, then NOPs; line 10 stays
    // beyond the range.
    fill(TPreencher_Mem::kExterna, "6000", "6004", "74");
    EXPECT_EQ(addressLabels().front(), QStringLiteral("6000"));
    EXPECT_EQ(addressLabels()[1], QStringLiteral("6002"));
    EXPECT_TRUE(program().Mm_MP->toPlainText().startsWith(QStringLiteral("74 74")));
    EXPECT_FALSE(state().Kit_Busy);
}

TEST_F(ToolsOnKit, GoToMovesEachView) {
    poke(0x0200, {0x74, 0x01});  // MOV A,#01
    connectByMenu();
    goTo(0, "0200");
    EXPECT_EQ(addressLabels().front(), QStringLiteral("0200"));
    EXPECT_EQ(addressLabels()[1], QStringLiteral("0202"));
    goTo(1, "FFFF");
    EXPECT_EQ(ram().Lbl_AddrMRE[8]->text(), QStringLiteral("FFF8"));
    goTo(2, "7F");
    EXPECT_EQ(ram().Lbl_AddrMRI[5]->text(), QStringLiteral("78"));
    EXPECT_TRUE(linkUp());
}

// A bit of internal RAM and a bit of PSW, changed from the window: the kit
// holds the new value, the RAM view and the register panel show it.
TEST_F(ToolsOnKit, ChangedBitsReachRamAndRegisters) {
    connectByMenu();
    goTo(2, "20");
    kit::Cpu8051& cpu = kit.cpu();

    menu(1, 1);
    TAlterar_Bit* d = window->tools().Alterar_Bit();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->L_ValBit->text(), QStringLiteral("0"));  // bit 00h: 20h.0
    clickWidget(*d->L_ValBit);
    EXPECT_EQ(d->L_ValBit->text(), QStringLiteral("1"));
    EXPECT_EQ(cpu.readIndirect(0x20), 0x01);
    EXPECT_EQ(ram().Edt_MRI[0][0]->text(), QStringLiteral("01"));

    // Bit 0Fh is 21h.7; reading it shows the kit's value.
    cpu.writeIndirect(0x21, 0x80);
    setField(d->E_NBit, "0F");
    EXPECT_EQ(d->L_ValBit->text(), QStringLiteral("1"));
    clickWidget(*d->L_ValBit);
    EXPECT_EQ(cpu.readIndirect(0x21), 0x00);
    EXPECT_EQ(ram().Edt_MRI[0][1]->text(), QStringLiteral("00"));

    // D7h is the carry: the register panel's CY follows.
    setField(d->E_NBit, "D7");
    EXPECT_EQ(d->L_ValBit->text(), QStringLiteral("0"));
    clickWidget(*d->L_ValBit);
    EXPECT_TRUE(cpu.readBit(0xD7));
    EXPECT_EQ(regs().Lbl_Bin[views::RegisterPanel::kRowPSW][7]->text(), QStringLiteral("1"));
    EXPECT_TRUE(linkUp());
    EXPECT_FALSE(state().Kit_Busy);
}

}  // namespace
}  // namespace ktx::tools::testing
