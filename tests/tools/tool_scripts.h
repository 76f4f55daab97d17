// The memory tools' tests lay out the main window's views as a state fetch
// would, without an exchange, and script the blocks the tools' exchanges
// bring back.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <optional>
#include <vector>

#include "app/tela_inicial.h"
#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/vcl_label.h"
#include "controls/vcl_radio_group.h"
#include "tests/common/kit_script.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"

namespace ktx::tools::testing {

namespace s = ktx::testing::script;
using views::ProgramView;
using views::RamViews;

// Where the fixture's views stand.
struct ViewLayout {
    uint8_t intFirst = 0x30;      // internal rows from here (SP 32h inside them)
    uint16_t extFirst = 0x0118;   // external rows from here
    uint16_t progFirst = 0x5008;  // program lines from here, two bytes each,
                                  // the last one a three-byte instruction
};

// Fills the views of `w` as a state fetch would, without an exchange: the
// program view's line 10 lies at progFirst + 1Ch and is three bytes long.
inline void layViews(app::TTela_Inicial& w, const ViewLayout& at = {}) {
    link::SharedState& state = w.state();
    views::RamViews& ram = w.ramViews();
    views::ProgramView& program = w.programView();
    views::RegisterPanel& regs = w.registerPanel();
    state.Kit_Busy = true;
    for (int r = 0; r < RamViews::kIntRows; ++r) {
        ram.showIntRow(r, uint8_t(at.intFirst + 8 * r), false);
        for (int c = 0; c < 8; ++c) ram.showIntCell(r, c, 0x12, false);
    }
    for (int r = 0; r < RamViews::kExtRows; ++r) {
        ram.showExtRow(r, uint16_t(at.extFirst + 8 * r), false);
        for (int c = 0; c < 8; ++c) ram.showExtCell(r, c, 0x12, false);
    }
    regs.E_SP->setText(QStringLiteral("32"));
    regs.SB_SP->setValue(0x30);
    for (int line = 0; line < ProgramView::kLines; ++line) {
        decoder::InstructionRecord r;
        r.address = uint16_t(line < 10 ? at.progFirst + 2 * line : at.progFirst + 0x1C);
        r.length = line < 10 ? 2 : 3;
        r.bytes = {uint8_t(line < 10 ? 0x74 : 0x02), 0x00, 0x00};
        program.showLine(line, r);
    }
    program.finishFill();
    state.Kit_Busy = false;
}

// Clicks item `index` of a radio group where a person clicks it: on its
// round mark (the middle of a wide item may lie past its text).
inline void clickItem(controls::VclRadioGroup& group, int index) {
    QRadioButton& b = *group.button(index);
    const QPointF at(6.0, b.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, b.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, b.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&b, &press);
    QCoreApplication::sendEvent(&b, &release);
}

// The internal window as the kit plays it after a tool's exchange, at the
// fixture's row (30h / 8).
inline void intWindowAtFixture(link::ScriptedPeer& p, uint8_t fill = 0x11) {
    s::intWindow(p, 0x30 / 8, fill);
}

// A register image with PSW `psw` and SP 32h (the stack view then lies in
// the internal RAM view and needs no exchange).
inline void imageWith(link::ScriptedPeer& p, uint8_t psw) {
    std::vector<uint8_t> b(24, 0x00);
    b[0] = psw;
    b[16] = 0x32;
    b[17] = 0x01;
    p.replyEach(b);
}

// The fill's own part: the command, its ack, both addresses as words, the
// value and its ack.
inline void fillCommand(link::ScriptedPeer& p, uint8_t command, uint16_t first, uint16_t last,
                        uint8_t value) {
    p.expect(command).reply('y');
    s::word(p, first);
    s::word(p, last);
    p.expect(value).reply('y');
}

// The bit command as the kit plays it: 04h and its ack, the bit address
// answered by `present`, then 'F' or 'B' with the value, the internal
// window and a register image with PSW `psw`.
inline void bitCommand(link::ScriptedPeer& p, uint8_t bit, uint8_t present,
                       std::optional<uint8_t> write, uint8_t psw = 0x00) {
    p.expect(0x04).reply('y');
    p.expect(bit).reply(present);
    if (write)
        p.expect({'B', *write});
    else
        p.expect('F');
    intWindowAtFixture(p, 0x11);
    imageWith(p, psw);
}

}  // namespace ktx::tools::testing
