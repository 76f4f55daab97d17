// The register panel: the special-function registers in `P_RM`, `P_TC` and
// `P_I`, their bit labels, and the stack view.
//
// A register is shown either as a hexadecimal field (two digits, four for PC
// and DPTR) whose `EndByte` carries the register's code, or as a row of eight
// bit labels (`Lbl_Bin`) under a strip that names the bits. The accumulator
// and the four timer bytes also show their value as eight binary digits.
// What the user types or clicks goes to the kit at once, one register per
// change, through the state writer; the fields follow the hexadecimal entry
// discipline.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>

#include "link/kit_commands.h"
#include "views/view_common.h"

class QScrollBar;

namespace ktx::controls {
class VclPanel;
class VclLabel;
class TLabelVN;
class TEditByteVN;
}  // namespace ktx::controls

namespace ktx::views {

class RamViews;
class StateWriter;

class RegisterPanel : public QObject {
    Q_OBJECT
public:
    // Registers shown bit by bit (rows of Lbl_Bin).
    static constexpr int kBitRows = 7;
    // Cells of the stack view.
    static constexpr int kStackCells = 5;
    // Highest position of SB_SP: the five cells end at 7Fh.
    static constexpr int kLastStackPosition = 123;
    // Rows of Lbl_Bin.
    enum BitRow : int { kRowPSW, kRowTMOD, kRowTCON, kRowPCON, kRowP1, kRowIE, kRowIP };

    // Builds the register boxes inside the three panels. `ram` is the
    // internal RAM view the stack view copies from when it can.
    RegisterPanel(controls::VclPanel& P_RM, controls::VclPanel& P_TC, controls::VclPanel& P_I,
                  ViewDeps deps, const RamViews& ram, QObject* parent = nullptr);

    // ---- Panels and boxes ----
    controls::VclPanel& P_RM;                 // "Registro do Microcontrolador"
    controls::VclPanel& P_TC;                 // "Temporizadores/Contadores"
    controls::VclPanel& P_I;                  // "Interrupções"
    controls::VclPanel* Box_Acum = nullptr;   // accumulator box
    controls::VclPanel* Panel14 = nullptr;    // PSW box
    controls::VclPanel* Box_Ptr = nullptr;    // PC, DPTR, SCON, B box
    controls::VclPanel* Panel8 = nullptr;     // stack box
    controls::VclPanel* Panel12 = nullptr;    // PCON box
    controls::VclPanel* Panel15 = nullptr;    // port 1 box
    controls::VclPanel* Box_Timer = nullptr;  // timer bytes box
    controls::VclPanel* Panel40 = nullptr;    // TMOD box
    controls::VclPanel* Panel46 = nullptr;    // TCON box
    controls::VclPanel* Panel49 = nullptr;    // IE box
    controls::VclPanel* Panel52 = nullptr;    // IP box

    // ---- Fields (EndByte = register code) ----
    controls::TEditByteVN* E_Acum = nullptr;  // ACC, E0h
    controls::TEditByteVN* E_B = nullptr;     // B, F0h
    controls::TEditByteVN* E_SP = nullptr;    // SP, 81h
    controls::TEditByteVN* E_SCON = nullptr;  // SCON, 98h
    controls::TEditByteVN* E_DPTR = nullptr;  // DPTR, 82h, four digits
    controls::TEditByteVN* E_PC = nullptr;    // PC, 7Ah/10h, four digits
    controls::TEditByteVN* E_T0H = nullptr;   // TH0, 8Ch
    controls::TEditByteVN* E_T0L = nullptr;   // TL0, 8Ah
    controls::TEditByteVN* E_T1H = nullptr;   // TH1, 8Dh
    controls::TEditByteVN* E_T1L = nullptr;   // TL1, 8Bh

    // ---- Bit patterns ----
    controls::VclLabel* E_AcumB = nullptr;  // ACC in binary
    controls::VclLabel* E_T0HB = nullptr;   // TH0 in binary
    controls::VclLabel* E_T0LB = nullptr;   // TL0 in binary
    controls::VclLabel* E_T1HB = nullptr;   // TH1 in binary
    controls::VclLabel* E_T1LB = nullptr;   // TL1 in binary

    // ---- Bit labels (made at start-up) ----
    std::array<std::array<controls::TLabelVN*, 8>, kBitRows> Lbl_Bin{};  // [row][bit]

    // ---- Stack view ----
    QScrollBar* SB_SP = nullptr;                               // first cell's address
    std::array<controls::VclLabel*, kStackCells> Lbl_Stack{};  // stack bytes (made at start-up)
    controls::VclLabel* E_ApSP = nullptr;   // pointer above the cell that holds SP
    controls::VclLabel* L_SPS_L = nullptr;  // left triangle: SP is left of the cells
    controls::VclLabel* L_SP_L = nullptr;   // "SP" with the left triangle
    controls::VclLabel* L_SPS_R = nullptr;  // right triangle: SP is right of the cells
    controls::VclLabel* L_SP_R = nullptr;   // "SP" with the right triangle

    // The box that holds row `row` of Lbl_Bin.
    controls::VclPanel* bitBox(int row) const;

    // ---- Display ----
    // The eight characters "0"/"1" of a byte, most significant bit first.
    static QString Byte_To_Bin(uint8_t value);
    // Sets row `row` of Lbl_Bin from a byte: label k shows bit k.
    void Ajus_Bits(int row, uint8_t value);
    // Shows a register image: every field and bit row in the kit's order,
    // SB_SP at SP - 2 (within 0..123) with its hint, E_PC last.
    void showRegisters(const link::RegImage& image);

    // ---- Write side ----
    // Writes what the user types and clicks to the kit; unset, typed values
    // stay in their fields and clicks change nothing.
    StateWriter* writer = nullptr;

    // ---- Handlers ----
    // Change of E_Acum, E_T0H, E_T0L, E_T1H, E_T1L: the bit pattern follows.
    void E_AcumChange();
    void E_T0HChange();
    void E_T0LChange();
    void E_T1HChange();
    void E_T1LChange();
    // Change of E_SP, E_B or E_SCON (the sender names the field).
    void E_RegEspChange(controls::TEditByteVN* sender);
    // Change of E_PC.
    void E_PCChange();
    // Click on an enabled bit label: flips that bit in the kit.
    void LblBinClick(controls::TLabelVN* sender);
    // Redraws the stack view (also called directly by other commands).
    void SB_SPChange();

private:
    void patternChange(controls::TEditByteVN& field, controls::VclLabel& pattern);
    // A typed change of a two-digit field that differs from Entry_Text is
    // written; false when the write was refused or failed.
    bool typedChange(controls::TEditByteVN& field, bool restoreCaret);

    ViewDeps deps_;
    const RamViews& ram_;
};

}  // namespace ktx::views
