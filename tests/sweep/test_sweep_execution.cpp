// The fault sweep over running programs, through the real main window: a
// step in each of its program-window cases, a timed step, a free run, a
// run to a breakpoint and a multi-stop run. Every fault at every byte ends
// in a defined state, quickly, and never leaves Kit_Busy set while the link
// is up.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "app/captions.h"
#include "app/execution.h"
#include "app/menus.h"
#include "app/router.h"
#include "controls/edit_byte_vn.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/kit_script.h"
#include "tests/common/menu_items.h"
#include "tests/common/test_names.h"
#include "tests/common/window_world.h"
#include "tests/execution/execution_script.h"
#include "views/program_view.h"
#include "views/register_panel.h"
#include "views/state_reader.h"

namespace ktx::testing {
namespace {

namespace s = script;
namespace c = app::captions;

// Runs the command of the current menu's item with this caption.
void click(app::TTela_Inicial& w, QStringView caption) {
    clickMenuItem(w, caption);
}

// Before the exchange under test: the program view lists 0100h to 010Ah
// with the PC on 0100h (an exchange of its own, played before the sweep's
// script starts).
void showProgram(WindowWorld& w) {
    progRecords(w.peer(), 0x0100, {});
    w.window().stateReader().Get_Instruct(0x0100);
    w.window().registerPanel().E_PC->setText(QStringLiteral("0100"));
    w.window().programView().Refresh_StatusMP(true);
}

// The user of a run that never ends: "&Cancelar" after a while, and again
// in the wait for the kit's RESET that follows.
void waitThenCancel(WindowWorld& w) {
    answerWait(w.platform, w.window(), nullptr, 60, [](link::TConect& wait, int tick) {
        if (tick == 50) wait.Button1->click();
    });
    w.platform.answerModal([](QDialog& d) {
        static_cast<link::TConect&>(d).Button1->click();
        return d.result();
    });
}

// A run the user cancelled, and the wait for RESET after it: disconnected,
// without a message.
bool cancelledRun(SweepWorld& sw) {
    auto& w = static_cast<WindowWorld&>(sw);
    return !w.portOpen() && w.platform.messages().isEmpty() &&
           (w.state().Link_State == link::kLinkDisconnected ||
            w.state().Link_State == link::kLinkCancelled) &&
           w.window().menus().layout() == app::Menus::Layout::Main;
}

// ---------------------------------------------------------------------------
// "&Passo a passo", in each of its program-window cases

struct StepSweep {
    std::string name;
    uint16_t newPc;
    std::optional<uint16_t> fetchAt;
};

class StepFaults : public ::testing::TestWithParam<StepSweep> {};

TEST_P(StepFaults, EndDefinedUnderEveryFault) {
    const StepSweep k = GetParam();
    SweepOptions o;
    o.script = [k](link::ScriptedPeer& p) { singleStep(p, k.newPc, k.fetchAt); };
    o.world = windowWorlds(true, [](WindowWorld& w, const Arm& arm) {
        showProgram(w);
        arm();
        click(w.window(), c::kPassoAPasso);
    });
    o.check = [k](SweepWorld& sw, const Fault& f) {
        auto& w = static_cast<WindowWorld&>(sw);
        if (f.kind == FaultKind::None) {
            EXPECT_EQ(w.window().programView().lineAddress(0), k.fetchAt.value_or(0x0100));
        }
    };
    EXPECT_GT(sweepFaults(o), 300);
}

INSTANTIATE_TEST_SUITE_P(WindowCases, StepFaults,
                         ::testing::Values(StepSweep{"NoProgramWindow", 0x0105, std::nullopt},
                                           StepSweep{"WindowFromLineFive", 0x010A, 0x0105},
                                           StepSweep{"WindowAtThePc", 0x0300, 0x0300}),
                         NameBy<StepSweep>{[](const StepSweep& c) { return c.name; }});

// ---------------------------------------------------------------------------
// A timed step: after a lost link no tick exchanges a byte

TEST(ExecutionFaults, TimedStepEndsDefinedUnderEveryFault) {
    SweepOptions o;
    o.script = [](link::ScriptedPeer& p) { singleStep(p, 0x0105, std::nullopt); };
    o.world = windowWorlds(true, [](WindowWorld& w, const Arm& arm) {
        showProgram(w);
        click(w.window(), c::kExecucaoTemporizada);
        arm();
        w.window().Timer1Timer();
    });
    o.check = [](SweepWorld& sw, const Fault&) {
        auto& w = static_cast<WindowWorld&>(sw);
        if (w.portOpen()) {
            EXPECT_TRUE(w.window().execution().Timed_Run);
            return;
        }
        EXPECT_FALSE(w.window().execution().Timed_Run);
        const size_t sent = w.peer().hostBytes().size();
        for (int i = 0; i < 3; ++i) w.window().Timer1Timer();
        EXPECT_EQ(w.peer().hostBytes().size(), sent) << "a tick talked to the kit";
    };
    EXPECT_GT(sweepFaults(o), 300);
}

// ---------------------------------------------------------------------------
// "&Executar"

TEST(ExecutionFaults, RunEndsDefinedUnderEveryFault) {
    SweepOptions o;
    o.script = [](link::ScriptedPeer& p) {
        p.expect(0x13).reply('y');
        p.reply('y');  // the end of the run
        s::intWindow(p, 0);
        s::extWindow(p, 0);
        s::image(p, 0x00, 0x0345);
        s::progWindow(p, 0x0000);
    };
    o.world = windowWorlds(true, [](WindowWorld& w, const Arm& arm) {
        arm();
        waitThenCancel(w);
        click(w.window(), c::kExecutar);
    });
    // The end never came (lost, or answered wrongly): the user cancelled.
    o.ownFailure = cancelledRun;
    EXPECT_GT(sweepFaults(o), 300);
}

// ---------------------------------------------------------------------------
// "Executar até &Break Point"

TEST(ExecutionFaults, RunToBreakPointEndsDefinedUnderEveryFault) {
    SweepOptions o;
    o.script = [](link::ScriptedPeer& p) {
        p.expect(0x0C).reply('y');
        s::word(p, 0x0123);
        p.unsolicited({'y'});
        s::progWindow(p, 0x0123);
        s::extWindow(p, 0);
        s::intWindow(p, 0);
        s::image(p, 0x00, 0x0123);
    };
    o.world = windowWorlds(true, [](WindowWorld& w, const Arm& arm) {
        w.window().execution().Set_BreakPoint(0x0123);
        arm();
        waitThenCancel(w);
        click(w.window(), c::kExecutarBreakPoint);
    });
    o.ownFailure = cancelledRun;
    EXPECT_GT(sweepFaults(o), 300);
}

// ---------------------------------------------------------------------------
// "E&xecução Multi Parada": two steps to a breakpoint, then the windows

TEST(ExecutionFaults, MultiStopEndsDefinedUnderEveryFault) {
    SweepOptions o;
    o.script = [](link::ScriptedPeer& p) {
        chainStep(p, 0x0101);
        chainStep(p, 0x0102);
        p.expect(0x07).reply('y');
        s::progWindow(p, 0x0102);
        s::close(p);
        p.expect(0x01).reply('y');
        s::intWindow(p, 0);
        s::close(p);
        p.expect(0x02).reply('y');
        s::extWindow(p, 0);
        s::close(p);
    };
    o.world = windowWorlds(true, [](WindowWorld& w, const Arm& arm) {
        showProgram(w);
        w.window().execution().Set_BreakPoint(0x0102);
        arm();
        answerWait(w.platform, w.window(), nullptr, 3);
        click(w.window(), c::kMultiParada);
    });
    o.check = [](SweepWorld& sw, const Fault&) {
        auto& w = static_cast<WindowWorld&>(sw);
        EXPECT_FALSE(w.window().execution().Sync_Run && !w.portOpen())
            << "the loop went on after the link was lost";
    };
    EXPECT_GT(sweepFaults(o), 1000);
}

}  // namespace
}  // namespace ktx::testing
