// The fault sweep over the writes of the views, through the real main
// window connected to a scripted kit: a typed register, the program counter,
// a clicked PSW bit, a typed internal cell, and typed external cells inside
// and outside the program window.
#include <gtest/gtest.h>

#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/label_vn.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/kit_script.h"
#include "tests/common/test_names.h"
#include "tests/common/typing.h"
#include "tests/common/window_world.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"

namespace ktx::testing {
namespace {

namespace s = script;
using views::RegisterPanel;

// Puts `text` into a field as a fill would (no write) and the caret at
// `caret`; Entry_Text is what the field had when the user entered it.
void prepare(WindowWorld& w, controls::VclEdit& f, const char* text, int caret) {
    w.state().Kit_Busy = true;
    f.setText(QString::fromLatin1(text));
    w.state().Kit_Busy = false;
    w.state().Entry_Text = text;
    f.setCursorPosition(caret);
}

// Types `key` into `f` (the window is not shown: the key goes to the field).
void type(controls::VclEdit& f, char key) {
    pressKey(int(QChar::fromLatin1(key).toUpper().unicode()), QString(QChar::fromLatin1(key)),
             Qt::NoModifier, &f);
}

// A register write as the kit plays it: 03h, ack, an image (SP 00h: the
// stack view lies in the RAM view), the code twice, the value, the reply
// equal to it, then `tail`, then the close.
void regWrite(link::ScriptedPeer& p, uint8_t code, uint8_t value,
              const std::function<void(link::ScriptedPeer&)>& tail = {}) {
    p.expect(0x03).reply('y');
    s::image(p, 0x00, 0x0000);
    p.expect({code, code, value}).reply(value);
    if (tail) tail(p);
    s::close(p);
}

using SweepCase = WindowSweepCase;

class WriteSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(WriteSweep, EveryFaultEndsDefined) {
    const SweepCase& c = GetParam();
    SweepOptions o;
    o.script = c.script;
    o.world = windowWorlds(true, c.action);
    o.check = [&c](SweepWorld& sw, const Fault& f) {
        auto& w = static_cast<WindowWorld&>(sw);
        if (f.kind == FaultKind::None && c.good) c.good(w);
        // Whatever happened, the views take a write again once the link is up.
        if (w.portOpen()) {
            EXPECT_FALSE(w.state().Kit_Busy);
        }
    };
    EXPECT_GT(sweepFaults(o), 50);
}

INSTANTIATE_TEST_SUITE_P(
    , WriteSweep,
    ::testing::Values(
        SweepCase{
            "Accumulator", [](link::ScriptedPeer& p) { regWrite(p, 0xE0, 0xA5); },
            [](WindowWorld& w, const Arm& arm) {
                auto* f = w.window().registerPanel().E_Acum;
                prepare(w, *f, "A0", 1);
                arm();
                type(*f, '5');
            },
            [](WindowWorld& w) { EXPECT_EQ(w.window().registerPanel().E_Acum->text(), "A5"); }},
        SweepCase{"ProgramCounter",
                  [](link::ScriptedPeer& p) {
                      regWrite(p, 0x7A, 0x12);
                      regWrite(p, 0x10, 0x34, [](link::ScriptedPeer& q) {
                          q.expect('P');
                          s::progWindow(q, 0x1234);
                      });
                  },
                  [](WindowWorld& w, const Arm& arm) {
                      auto* f = w.window().registerPanel().E_PC;
                      prepare(w, *f, "1230", 3);
                      arm();
                      type(*f, '4');
                  },
                  [](WindowWorld& w) {
                      EXPECT_EQ(w.window().registerPanel().E_PC->text(), "1234");
                      EXPECT_EQ(w.window().programView().Lbl_AddrMP[0]->text(), "1234");
                  }},
        SweepCase{"CarryBit",
                  [](link::ScriptedPeer& p) {
                      regWrite(p, 0xD0, 0x80, [](link::ScriptedPeer& q) {
                          q.replyEach({0, 0, 0, 0, 0});
                      });
                  },
                  [](WindowWorld& w, const Arm& arm) {
                      arm();
                      clickWidget(*w.window().registerPanel().Lbl_Bin[RegisterPanel::kRowPSW][7]);
                  },
                  [](WindowWorld& w) {
                      EXPECT_EQ(
                          w.window().registerPanel().Lbl_Bin[RegisterPanel::kRowPSW][7]->text(),
                          "1");
                  }},
        SweepCase{
            "InternalCell",
            [](link::ScriptedPeer& p) {
                p.expect(0x01).reply('y');
                s::intWindow(p, 0, 0x11);
                p.expect('E').reply('y');
                p.expect({0x03, 'w'}).reply('y');
                p.expect(0xA1).reply(0xA1);
                s::close(p);
            },
            [](WindowWorld& w, const Arm& arm) {
                auto* f = w.window().ramViews().Edt_MRI[0][3];
                prepare(w, *f, "11", 0);
                arm();
                type(*f, 'A');
            },
            [](WindowWorld& w) { EXPECT_EQ(w.window().ramViews().Edt_MRI[0][3]->text(), "A1"); }},
        // The program view lists 0000h (one line, one byte): 0001h is the
        // byte right after it and fetches the window again; 0002h sends 'g'.
        SweepCase{"ExternalCellInTheProgramWindow",
                  [](link::ScriptedPeer& p) {
                      p.expect(0x02).reply('y');
                      s::extWindow(p, 0, 0x22);
                      p.expect('E').reply('y');
                      s::word(p, 0x0001);
                      p.expect('W').reply('y');
                      p.expect(0x25).reply(0x25);
                      p.expect(0x00);
                      s::progWindow(p, 0x0000);
                      s::close(p);
                  },
                  [](WindowWorld& w, const Arm& arm) {
                      auto* f = w.window().ramViews().Edt_MRE[0][1];
                      prepare(w, *f, "22", 1);
                      arm();
                      type(*f, '5');
                  },
                  [](WindowWorld& w) {
                      EXPECT_EQ(w.window().ramViews().Edt_MRE[0][1]->text(), "25");
                      EXPECT_EQ(w.window().programView().Lbl_AddrMP[10]->text(), "000A");
                  }},
        SweepCase{
            "ExternalCellOutsideTheProgramWindow",
            [](link::ScriptedPeer& p) {
                p.expect(0x02).reply('y');
                s::extWindow(p, 0, 0x22);
                p.expect('E').reply('y');
                s::word(p, 0x0002);
                p.expect('w').reply('y');
                p.expect(0x72).reply(0x72);
                p.expect('g');
                s::close(p);
            },
            [](WindowWorld& w, const Arm& arm) {
                auto* f = w.window().ramViews().Edt_MRE[0][2];
                prepare(w, *f, "22", 0);
                arm();
                type(*f, '7');
            },
            [](WindowWorld& w) { EXPECT_EQ(w.window().ramViews().Edt_MRE[0][2]->text(), "72"); }}),
    NameBy<SweepCase>{[](const SweepCase& c) { return std::string(c.name); }});

}  // namespace
}  // namespace ktx::testing
