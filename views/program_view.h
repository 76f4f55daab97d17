// The program memory view in `P_MP`: eleven disassembled instructions with
// their addresses, and the marks of the program counter and the breakpoints.
//
// The address labels are the only record of the listed window: every rule
// reads an address back from a label's text. The view never holds more than
// the eleven instructions it shows; every scroll fetches a new window from
// the kit (command 07h).
//
// Operands are named: the 8051's registers and bits always, and the
// program's labels once its listing is given (setSymbols), on the lines
// whose bytes are the listing's (isa51/decoder/operand_names.h). The lines
// keep their 32 characters. An address where the program has a label shows
// it: its address label is underlined, and the hints of the address label
// and of the instruction line name it; a line whose operands were named
// also hints its instruction in numbers.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "debuginfo/listing.h"
#include "isa51/decoder/decoder.h"
#include "isa51/decoder/operand_names.h"
#include "link/breakpoints.h"
#include "views/view_common.h"

class QScrollBar;

namespace ktx::controls {
class VclPanel;
class VclLabel;
}  // namespace ktx::controls

namespace ktx::views {

class ProgramMemo;
class RegisterPanel;

class ProgramView : public QObject {
    Q_OBJECT
public:
    // Lines listed by the view.
    static constexpr int kLines = 11;
    // Caret positions per line: 32 characters and a two-character break.
    static constexpr int kLineStride = 34;
    // Where a fill leaves the caret (line 10, after its second character).
    static constexpr int kFillCaret = 342;
    // Highest position of SB_MP: room for eleven one-byte instructions.
    static constexpr int kLastPosition = 65525;
    // Text of a line before the first fill.
    static constexpr const char* kEmptyLine = "- - -";
    // Message when the breakpoint table is full.
    static constexpr const char* kMsgLimiteBreakPoints =
        "Limite máximo de 10 Break Points excedido!";

    // Builds the view inside `P_MP`. `registers` shows the PC (E_PC) that the
    // marks follow; `breakPoints` is the table the marks show.
    ProgramView(controls::VclPanel& P_MP, ViewDeps deps, const RegisterPanel& registers,
                link::BreakPoints& breakPoints, QObject* parent = nullptr);

    // ---- Controls ----
    controls::VclPanel& P_MP;                              // the view's panel
    controls::VclPanel* Panel3 = nullptr;                  // address column
    controls::VclPanel* Addr_Prg = nullptr;                // "Ender." header (go to)
    controls::VclPanel* Header = nullptr;                  // "Instruções:"
    ProgramMemo* Mm_MP = nullptr;                          // the eleven lines
    QScrollBar* SB_MP = nullptr;                           // moves the listed window
    std::array<controls::VclLabel*, kLines> Lbl_AddrMP{};  // address of each listed instruction

    // ---- State ----
    int Saved_Caret = 0;       // caret kept across a scroll fetch
    int PC_Line_Pos = 0;       // caret position of the PC's line (34 x line), or 0
    uint8_t Instr_Length = 0;  // length of the instruction at the PC (cycle counter)
    uint8_t Instr_Cycles = 0;  // its machine cycles, from the instruction table (cycle counter)
    uint8_t Instr_Opcode = 0;  // first code byte of the instruction at the PC (step over)
    std::array<uint8_t, kLines> Line_Cycles{};  // machine cycles of each listed instruction
    std::array<uint8_t, kLines> Line_Opcode{};  // first code byte of each listed instruction

    // Puts each address label on the baseline of its instruction line (the
    // labels are made after the view, with the other control arrays).
    void placeAddressLabels();

    // ---- Reading the window back ----
    // Address shown by label `line` (0 to 10).
    uint16_t lineAddress(int line) const;
    // The line (0 to 10) that holds the caret.
    int caretLine() const;
    // Address of the line that holds the caret ("Setar &Break Point").
    uint16_t caretLineAddress() const { return lineAddress(caretLine()); }
    // Length of the instruction on line `line`, read from its code-byte
    // column: 3 when the seventh character is not blank, else 2 when the
    // fourth is not blank, else 1.
    int codeLength(int line) const;

    // ---- Filling (the view side of a program window) ----
    // Line `line` of the window has arrived: its text and address label,
    // the caret at 342, and both repainted at once. The label's hint tells
    // the instruction's machine cycles.
    void showLine(int line, const decoder::InstructionRecord& record);
    // "2 ciclos de máquina (2,170 µs a 11,0592 MHz)"; empty for 0 cycles.
    static QString cycleHint(int cycles);
    // The view line of `record`, its operands named as this view names them.
    std::string lineText(const decoder::InstructionRecord& record) const;

    // ---- The program's names ----
    // The listing of the program in the kit (null: none): its labels name
    // the operands from now on, and the listed lines are shown anew.
    void setSymbols(std::shared_ptr<const debuginfo::ListingInfo> listing);
    // The listing given by setSymbols; null when none.
    const std::shared_ptr<const debuginfo::ListingInfo>& symbols() const {
        return names_.listing();
    }
    // The program's labels at the address of line `line` ("INICIO"), when
    // the listing is that line's.
    QStringList lineLabels(int line) const;
    // The hint of instruction line `line`: its labels ("INICIO:"), then,
    // when a name stands for a number in it, the instruction in numbers.
    QString lineHint(int line) const;
    // The eleven lines have arrived: SB_MP moves to line 0's address (this
    // fetches nothing, Kit_Busy being set) and the marks are repainted.
    void finishFill();

    // ---- Marks ----
    // Recolours the address labels from the PC (E_PC) and the breakpoint
    // table, records Instr_Length and Instr_Cycles, and with `follow` puts the caret on the
    // PC's line (PC_Line_Pos). Gives Mm_MP the focus when it can take it.
    void Refresh_StatusMP(bool follow);
    // Follow rule after the PC changed (a step): nothing when first <= PC <
    // last; the address of line 5 when the PC is on line 10; else the PC.
    std::optional<uint16_t> followFetchAddress() const;

    // ---- Breakpoints ----
    // Adds, deactivates or removes the breakpoint at `address`; repaints the
    // marks, or says that the table is full.
    void Set_BreakPoint(uint16_t address);
    // Empties the breakpoint table and repaints the marks.
    void Limpa_BreakPoint();

    // ---- Focus ----
    // Mm_MP takes the focus with the caret at its start and no selection.
    void focusAtStart();
    // Mm_MP takes the focus with the caret at PC_Line_Pos and no selection.
    void focusAtPcLine();

    // ---- Handlers ----
    // Click on an address label: asks for a breakpoint at its address.
    void OnClick_AddrMP(controls::VclLabel* sender);
    // Click on "Ender.": asks for the go-to dialog on program memory.
    void IrParaClick();
    // The scroll position changed: fetch the window there.
    void SB_MPChange();
    // Navigation keys of Mm_MP (arrows at the window's edges, pages).
    void Mm_MPKeyDown(int& key, Qt::KeyboardModifiers modifiers);

signals:
    // An address label was clicked: Set_BreakPoint there.
    void breakPointRequested(uint16_t address);
    // "Ender." was clicked: the go-to dialog, on program memory.
    void goToRequested(ktx::views::GoToMemory memory);

private:
    void giveMemoFocus();
    // Text, hint and mark of line `line` from its record.
    void paintLine(int line);

    ViewDeps deps_;
    const RegisterPanel& registers_;
    link::BreakPoints& breakPoints_;
    decoder::OperandNames names_;  // how operands are named
    // The records of the listed lines, to show them anew under other names.
    std::array<std::optional<decoder::InstructionRecord>, kLines> records_{};
};

}  // namespace ktx::views
