// The fault sweep over the memory tools' exchanges, through the real main
// window connected to a scripted kit: the fill of internal and external RAM
// (with and without the program view listed again), the bit read and the
// bit write, and the view fetches the go-to window starts.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

#include "app/memory_tools.h"
#include "app/menus.h"
#include "app/router.h"
#include "controls/label_vn.h"
#include "controls/vcl_edit.h"
#include "controls/vcl_radio_group.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/test_names.h"
#include "tests/common/typing.h"
#include "tests/common/window_world.h"
#include "tests/tools/tool_scripts.h"
#include "tools/alterar_bit.h"
#include "tools/ir_para.h"
#include "tools/preencher_mem.h"

namespace ktx::testing {
namespace {

using tools::TPreencher_Mem;
using tools::testing::bitCommand;
using tools::testing::clickItem;
using tools::testing::fillCommand;
using tools::testing::intWindowAtFixture;
using tools::testing::layViews;

app::TTela_Inicial& laidOut(WindowWorld& w) {
    layViews(w.window());
    return w.window();
}

void menu(app::TTela_Inicial& t, int top, int item) {
    t.router().Main_MainMenuClick(t.menus().Menu_Item[size_t(top)][size_t(item)]);
}

// The fill window from its menu item, filled in; `arm`, then "&OK".
WindowWorld::Action fillAction(int memory, const char* first, const char* last, const char* value) {
    return [=](WindowWorld& w, const Arm& arm) {
        app::TTela_Inicial& t = laidOut(w);
        menu(t, 1, 0);
        TPreencher_Mem* d = t.tools().Preencher_Mem();
        clickItem(*d->RadioGroup1, memory);
        d->Ender_INI->setText(QString::fromLatin1(first));
        d->Ender_FIM->setText(QString::fromLatin1(last));
        d->Val_FILL->setText(QString::fromLatin1(value));
        arm();
        clickWidget(*d->Button1);
    };
}

// The go-to window from item `k` of "&Ir Para ...", the address put in;
// `arm`, then "&OK".
WindowWorld::Action goToAction(int k, const char* address) {
    return [=](WindowWorld& w, const Arm& arm) {
        app::TTela_Inicial& t = laidOut(w);
        t.router().Main_MainMenuClick(t.menus().Menu_GoTo_Item[size_t(k)]);
        tools::TIrPara* d = t.tools().IrPara();
        d->Ender_Para->setText(QString::fromLatin1(address));
        arm();
        clickWidget(*d->Button1);
    };
}

using SweepCase = WindowSweepCase;

class ToolSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(ToolSweep, EveryFaultEndsDefined) {
    const SweepCase& c = GetParam();
    SweepOptions o;
    o.script = c.script;
    o.world = windowWorlds(true, c.action);
    o.check = [&c](SweepWorld& sw, const Fault& f) {
        auto& w = static_cast<WindowWorld&>(sw);
        if (f.kind == FaultKind::None && c.good) c.good(w);
        // A lost link closes the tool windows with the other windows.
        if (!w.portOpen()) {
            EXPECT_FALSE(w.window().tools().Preencher_Mem()->isVisible());
            EXPECT_FALSE(w.window().tools().Alterar_Bit()->isVisible());
            EXPECT_FALSE(w.window().tools().IrPara()->isVisible());
        }
    };
    EXPECT_GT(sweepFaults(o), 30);
}

INSTANTIATE_TEST_SUITE_P(
    , ToolSweep,
    ::testing::Values(
        SweepCase{
            "FillInternal",
            [](link::ScriptedPeer& p) {
                fillCommand(p, 0x05, 0x0030, 0x0037, 0x5A);
                intWindowAtFixture(p, 0x5A);
            },
            fillAction(TPreencher_Mem::kInterna, "30", "37", "5A"),
            [](WindowWorld& w) { EXPECT_EQ(w.window().ramViews().Edt_MRI[0][0]->text(), "5A"); }},
        SweepCase{"FillExternal",
                  [](link::ScriptedPeer& p) {
                      fillCommand(p, 0x06, 0x5000, 0x5100, 0xA5);
                      script::extWindow(p, 0x0118 / 8, 0xA5);
                  },
                  fillAction(TPreencher_Mem::kExterna, "5000", "5100", "A5"),
                  [](WindowWorld& w) {
                      EXPECT_EQ(w.window().ramViews().Edt_MRE[0][0]->text(), "A5");
                      EXPECT_EQ(w.window().programView().Lbl_AddrMP[10]->text(), "5024");
                  }},
        // The range lies inside the listed instructions: the program view
        // is listed again from its first line.
        SweepCase{"FillExternalListingTheProgramAgain",
                  [](link::ScriptedPeer& p) {
                      fillCommand(p, 0x06, 0x5008, 0x5010, 0x00);
                      script::extWindow(p, 0x0118 / 8, 0x00);
                      p.expect(0x07).reply('y');
                      script::progWindow(p, 0x5008);
                      script::close(p);
                  },
                  fillAction(TPreencher_Mem::kExterna, "5008", "5010", "00"),
                  [](WindowWorld& w) {
                      EXPECT_EQ(w.window().programView().Lbl_AddrMP[0]->text(), "5008");
                      EXPECT_EQ(w.window().programView().Lbl_AddrMP[10]->text(), "5012");
                  }},
        // The window's first showing reads bit 00h.
        SweepCase{"ChangeBitRead",
                  [](link::ScriptedPeer& p) { bitCommand(p, 0x00, 0x01, std::nullopt); },
                  [](WindowWorld& w, const Arm& arm) {
                      app::TTela_Inicial& t = laidOut(w);
                      arm();
                      menu(t, 1, 1);
                  },
                  [](WindowWorld& w) {
                      EXPECT_EQ(w.window().tools().Alterar_Bit()->L_ValBit->text(), "1");
                  }},
        // A click on the value writes it (after a good first read).
        SweepCase{"ChangeBitWrite",
                  [](link::ScriptedPeer& p) { bitCommand(p, 0x00, 0x00, uint8_t{0x01}, 0x80); },
                  [](WindowWorld& w, const Arm& arm) {
                      app::TTela_Inicial& t = laidOut(w);
                      w.peer().hold();
                      bitCommand(w.peer(), 0x00, 0x00, std::nullopt);
                      w.peer().release();
                      menu(t, 1, 1);
                      arm();
                      clickWidget(*t.tools().Alterar_Bit()->L_ValBit);
                  },
                  [](WindowWorld& w) {
                      EXPECT_EQ(w.window().tools().Alterar_Bit()->L_ValBit->text(), "1");
                      EXPECT_EQ(w.window().registerPanel().Lbl_Bin[0][7]->text(), "1");
                  }},
        SweepCase{"GoToProgram",
                  [](link::ScriptedPeer& p) {
                      p.expect(0x07).reply('y');
                      script::progWindow(p, 0x5009);
                      script::close(p);
                  },
                  goToAction(0, "5009"),
                  [](WindowWorld& w) {
                      EXPECT_EQ(w.window().programView().Lbl_AddrMP[0]->text(), "5009");
                  }},
        SweepCase{"GoToExternal",
                  [](link::ScriptedPeer& p) {
                      p.expect(0x02).reply('y');
                      script::extWindow(p, 0x0A02);
                      script::close(p);
                  },
                  goToAction(1, "5013"),
                  [](WindowWorld& w) {
                      EXPECT_EQ(w.window().ramViews().Lbl_AddrMRE[0]->text(), "5010");
                  }},
        SweepCase{
            "GoToInternal",
            [](link::ScriptedPeer& p) {
                p.expect(0x01).reply('y');
                script::intWindow(p, 10);
                script::close(p);
            },
            goToAction(2, "7F"),
            [](WindowWorld& w) { EXPECT_EQ(w.window().ramViews().Lbl_AddrMRI[0]->text(), "50"); }}),
    NameBy<SweepCase>{[](const SweepCase& c) { return std::string(c.name); }});

}  // namespace
}  // namespace ktx::testing
