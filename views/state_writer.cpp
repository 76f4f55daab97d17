#include "views/state_writer.h"

#include <QScrollBar>
#include <algorithm>
#include <functional>

#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "views/hex_entry.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"
#include "views/view_sink.h"

namespace ktx::views {

namespace {

// A sink over the views that also hands the kit's reply to a write on.
class WriteSink : public ViewSink {
public:
    WriteSink(ProgramView& program, RegisterPanel& registers, RamViews& ram)
        : ViewSink(&program, &registers, &ram) {}

    std::function<void(uint8_t code, uint8_t stored)> onRegister;
    std::function<void(uint16_t address, uint8_t stored)> onCell;

    void registerWritten(uint8_t code, uint8_t stored) override {
        if (onRegister) onRegister(code, stored);
    }
    void cellWritten(uint16_t address, uint8_t stored) override {
        if (onCell) onCell(address, stored);
    }
};

}  // namespace

StateWriter::StateWriter(ViewDeps deps, ProgramView& program, RegisterPanel& registers,
                         RamViews& ram)
    : deps_(deps), program_(program), registers_(registers), ram_(ram) {}

void StateWriter::redrawStack() {
    registers_.SB_SPChange();
}

// ---- Registers ----

bool StateWriter::Edt_RegEsp(controls::TEditByteVN& field, bool* replied) {
    link::SharedState& state = deps_.state;
    if (replied) *replied = false;
    if (state.Kit_Busy) return false;
    // No write starts with a text that is no number (none can be typed).
    const QString text = field.text();
    if (!HexEntry::isHex(text) || text.size() > 4) return false;
    const uint8_t code = field.EndByte;
    const bool pcHigh = code == link::kCodePcHigh;
    const bool pcLow = code == link::kCodePcLow;
    // The PC's two codes write one byte of the four-digit value each.
    const unsigned typed = hexOrZero(text);
    const uint8_t value = pcHigh ? uint8_t(typed >> 8) : uint8_t(typed);

    state.Kit_Busy = true;
    state.User_Typed = false;
    state.Entry_Text = text.toStdString();
    WriteSink sink(program_, registers_, ram_);
    sink.onRegister = [&](uint8_t written, uint8_t stored) {
        if (replied) *replied = true;
        if (written == link::kCodePcLow)
            field.setText(hex2(typed >> 8) + hex2(stored));
        else if (written == link::kCodePcHigh)
            field.setText(hex2(stored) + hex2(typed));
        else
            field.setText(hex2(stored));
        if (written == 0x81) {
            // The stack view follows the new SP as it follows the one a
            // register image brings (Kit_Busy keeps it from redrawing now).
            registers_.SB_SP->setValue(
                std::clamp(int(stored) - 2, 0, RegisterPanel::kLastStackPosition));
            registers_.SB_SP->setToolTip(hex2(unsigned(registers_.SB_SP->value() + 2)));
        }
    };
    uint8_t stored = 0;
    const link::Outcome got = deps_.kit.writeRegEsp(code, value, sink, &stored, uint16_t(typed));
    if (got == link::Outcome::LinkLost) return false;  // torn down
    // Past this point the link is up: a close not answered by 'n' must not
    // leave the views blocked.
    state.Kit_Busy = false;
    if (got != link::Outcome::Ok) return false;
    // The program window now starts at the new PC.
    if (pcLow) program_.PC_Line_Pos = 0;
    redrawStack();
    return true;
}

void StateWriter::writeProgramCounter(controls::TEditByteVN& E_PC) {
    E_PC.EndByte = link::kCodePcHigh;
    if (Edt_RegEsp(E_PC)) {
        E_PC.EndByte = link::kCodePcLow;
        Edt_RegEsp(E_PC);
    }
    E_PC.EndByte = link::kCodePcLow;
}

// ---- RAM cells ----

link::Outcome StateWriter::writeIntCell(controls::TEditByteVN& cell, uint8_t mark, uint8_t value) {
    const link::CellWrite write{uint16_t(uint8_t(ram_.intRowAddress(0) + cell.EndByte)), mark,
                                value};
    WriteSink sink(program_, registers_, ram_);
    sink.onCell = [&cell](uint16_t, uint8_t stored) {
        if (cell.text() != hex2(stored)) cell.setText(hex2(stored));
    };
    return deps_.kit.readRamInt(uint8_t(ram_.SB_MRI->value()), sink, &write);
}

bool StateWriter::listedInProgramView(uint16_t address) const {
    const int first = program_.lineAddress(0);
    const int last = program_.lineAddress(ProgramView::kLines - 1);
    const int n = program_.codeLength(ProgramView::kLines - 1);
    // Both ends included: the byte right after the last instruction too.
    return first <= int(address) && int(address) <= last + n;
}

link::Outcome StateWriter::writeExtCell(controls::TEditWordVN& cell, uint8_t mark, uint8_t value) {
    const uint16_t address = uint16_t(ram_.extRowAddress(0) + cell.EndWord);
    const link::CellWrite write{address, mark, value};
    std::optional<uint16_t> progAt;
    if (listedInProgramView(address)) progAt = uint16_t(program_.SB_MP->value());
    WriteSink sink(program_, registers_, ram_);
    sink.onCell = [this, &cell](uint16_t, uint8_t stored) {
        deps_.state.Entry_Text.clear();
        cell.setText(hex2(stored));
    };
    return deps_.kit.readRamExt(uint16_t(ram_.SB_MRE->value()), sink, &write, nullptr, progAt);
}

}  // namespace ktx::views
