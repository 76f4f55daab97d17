// Writing the kit's state from the views: a register typed into its field
// or changed by a bit click, and a cell typed into a RAM view.
//
// Every write is one exchange of the kit's command set, and the views then
// show what the kit reports back, not what was typed: the kit is the only
// holder of the values. A write starts only while Kit_Busy is clear and
// holds it until it ends. A write whose link fails has torn the link down
// (the panels are hidden); a close that the kit does not answer with 'n'
// leaves the link up, and then Kit_Busy is cleared all the same, so that
// nothing stays blocked.
#pragma once

#include <cstdint>

#include "link/kit_commands.h"
#include "views/view_common.h"

namespace ktx::controls {
class TEditByteVN;
class TEditWordVN;
}  // namespace ktx::controls

namespace ktx::views {

class ProgramView;
class RegisterPanel;
class RamViews;

class StateWriter {
public:
    // A writer that shows what the kit returns in the three views.
    StateWriter(ViewDeps deps, ProgramView& program, RegisterPanel& registers, RamViews& ram);
    virtual ~StateWriter() = default;

    // Writes one register: the field's EndByte is the register code, its
    // text the value (for 7Ah the first two of four digits, for 10h the last
    // two). Refused (false, nothing sent) while Kit_Busy is set or when the
    // text is no hexadecimal number. The register image that comes first
    // refreshes the whole panel; the field then shows the kit's reply; for
    // 10h the program view is fetched at the new PC. True when the whole
    // exchange passed; then the stack view is redrawn. `replied` tells
    // whether the kit's reply arrived (the field then shows it).
    virtual bool Edt_RegEsp(controls::TEditByteVN& field, bool* replied = nullptr);

    // The PC typed into `E_PC`: the high byte (code 7Ah), then only if that
    // succeeded the low byte (code 10h) with the program window at the new
    // PC; PC_Line_Pos := 0.
    void writeProgramCounter(controls::TEditByteVN& E_PC);

    // The internal RAM cell write (command 01h with an edit): the window at
    // the view's row, then `value` with its `mark` at the cell's address
    // (row label 0 plus the cell's index); the cell shows the stored value
    // when it differs. Kit_Busy is left to the caller.
    virtual link::Outcome writeIntCell(controls::TEditByteVN& cell, uint8_t mark, uint8_t value);

    // The external RAM cell write (command 02h with an edit): as the
    // internal one with a 16-bit address; Entry_Text is emptied and the
    // cell shows the stored value; the program view is fetched again when
    // the address is listed there (line 0 <= address <= line 10 + the
    // length of line 10's instruction), otherwise 'g' is sent. Kit_Busy is
    // left to the caller.
    virtual link::Outcome writeExtCell(controls::TEditWordVN& cell, uint8_t mark, uint8_t value);

    // True when an external write at `address` must fetch the program
    // window again.
    bool listedInProgramView(uint16_t address) const;

    // Redraws the stack view (after a cell change).
    void redrawStack();

protected:
    ViewDeps deps_;
    ProgramView& program_;
    RegisterPanel& registers_;
    RamViews& ram_;
};

}  // namespace ktx::views
