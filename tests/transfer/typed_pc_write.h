// The program counter written as typed into E_PC, for the tests of the
// load's PC-mode end.
//
// The load enters its start address into E_PC as if typed and runs the
// field's change handler, which hands a typed value to the register write of
// the views (`RegisterPanel::typedRegisterWrite`). Where no register write
// is wired in, this one stands in for it, with the same exchanges: 03h with
// the code 7Ah and the high byte, then, only if that succeeded, 03h with the
// code 10h, the low byte, 'P' and the program window at the new program
// counter; each shows the kit's registers as they arrive, holds Kit_Busy
// (and lets go of it when the link stays up, whatever the kit answered),
// clears User_Typed and redraws the stack view afterwards.
#pragma once

#include "app/tela_inicial.h"
#include "controls/edit_byte_vn.h"
#include "views/program_view.h"
#include "views/register_panel.h"
#include "views/state_reader.h"
#include "views/view_common.h"

namespace ktx::testing {

inline void wireTypedPcWrite(app::TTela_Inicial& w) {
    views::RegisterPanel& registers = w.registerPanel();
    if (registers.typedRegisterWrite) return;  // the views' own is wired in
    registers.typedRegisterWrite = [&w](controls::TEditByteVN& field) -> bool {
        views::RegisterPanel& regs = w.registerPanel();
        link::SharedState& state = w.state();
        if (&field != regs.E_PC) return true;
        const auto write = [&](uint8_t code, uint8_t value, uint16_t pc) {
            if (state.Kit_Busy) return false;
            state.Kit_Busy = true;
            state.User_Typed = false;
            views::ViewSink sink = w.stateReader().sink();
            uint8_t stored = 0;
            const link::Outcome got = w.kit().writeRegEsp(code, value, sink, &stored, pc);
            if (got == link::Outcome::BadReply) state.Kit_Busy = false;  // the link is up
            if (got != link::Outcome::Ok) return false;
            state.Kit_Busy = false;
            regs.SB_SPChange();
            return true;
        };
        const unsigned pc = views::hexOrZero(field.text()) & 0xFFFF;
        if (!write(link::kCodePcHigh, uint8_t(pc >> 8), 0)) return false;
        if (!write(link::kCodePcLow, uint8_t(pc), uint16_t(pc))) return false;
        regs.E_PC->setText(views::hex4(pc));
        w.programView().PC_Line_Pos = 0;
        return true;
    };
}

}  // namespace ktx::testing
