// The fault sweep over connecting and the state fetch that follows it,
// through the real main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>

#include "app/captions.h"
#include "app/menus.h"
#include "app/router.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/kit_script.h"
#include "tests/common/window_world.h"

namespace ktx::testing {
namespace {

namespace s = script;

// What the kit answers to the state fetch after a connect ('*').
void stateFetch(link::ScriptedPeer& p) {
    p.expect('*').reply('*');
    s::progWindow(p, 0x0000);
    s::extWindow(p, 0);
    s::intWindow(p, 0);
    s::image(p, 0x00, 0x0000);
}

TEST(FaultSweep, ConnectEndsDefinedUnderEveryFault) {
    SweepOptions o;
    o.script = [](link::ScriptedPeer& p) {
        p.unsolicited({'P'});
        stateFetch(p);
    };
    o.world = windowWorlds(false, [](WindowWorld& w, const Arm& arm) {
        w.platform.answerModal([&w, &arm](QDialog& d) {
            d.show();
            arm();
            for (int i = 0; i < 300 && d.isVisible(); ++i) w.window().Timer1Timer();
            return d.result();
        });
        w.window().router().Main_MainMenuClick(w.window().menus().Menu_Item[1][0]);
    });
    // A kit whose mode byte never comes: the connect gives up, says so and
    // gives the port back.
    o.ownFailure = [](SweepWorld& s) {
        auto& w = static_cast<WindowWorld&>(s);
        return w.platform.messages() == QStringList{app::captions::kMsgInoperante.toString()} &&
               !w.portOpen() && w.state().Link_State == link::kLinkDisconnected;
    };
    // Connected or not, the window never stays half connected.
    o.check = [](SweepWorld& s, const Fault&) {
        auto& w = static_cast<WindowWorld&>(s);
        if (w.portOpen())
            EXPECT_EQ(w.window().menus().layout(), app::Menus::Layout::Conect);
        else
            EXPECT_EQ(w.window().menus().layout(), app::Menus::Layout::Main);
    };
    EXPECT_GT(sweepFaults(o), 100);
}

}  // namespace
}  // namespace ktx::testing
