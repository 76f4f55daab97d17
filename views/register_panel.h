// The register panel: the special-function registers in `P_RM`, `P_TC` and
// `P_I`, their bit labels and the stack view.
#pragma once

#include <QObject>
#include <array>

#include "shared_state.h"

class QScrollBar;

namespace ktx::controls {
class VclPanel;
class VclLabel;
class TLabelVN;
}  // namespace ktx::controls

namespace ktx::views {

class RegisterPanel : public QObject {
    Q_OBJECT
public:
    // Registers shown bit by bit (rows of Lbl_Bin).
    static constexpr int kBitRows = 7;
    // Cells of the stack view.
    static constexpr int kStackCells = 5;

    // Builds the register boxes inside the three panels.
    RegisterPanel(controls::VclPanel& P_RM, controls::VclPanel& P_TC, controls::VclPanel& P_I,
                  link::SharedState& state, QObject* parent = nullptr);

    // ---- Controls ----
    controls::VclPanel& P_RM;                                  // "Registro do Microcontrolador"
    controls::VclPanel& P_TC;                                  // "Temporizadores/Contadores"
    controls::VclPanel& P_I;                                   // "Interrupções"
    controls::VclPanel* Panel14 = nullptr;                     // PSW box
    controls::VclPanel* Panel8 = nullptr;                      // stack box
    controls::VclPanel* Panel12 = nullptr;                     // PCON box
    controls::VclPanel* Panel15 = nullptr;                     // port 1 box
    controls::VclPanel* Panel40 = nullptr;                     // TMOD box
    controls::VclPanel* Panel46 = nullptr;                     // TCON box
    controls::VclPanel* Panel49 = nullptr;                     // IE box
    controls::VclPanel* Panel52 = nullptr;                     // IP box
    QScrollBar* SB_SP = nullptr;                               // moves the stack view
    std::array<controls::VclLabel*, kStackCells> Lbl_Stack{};  // stack bytes
    std::array<std::array<controls::TLabelVN*, 8>, kBitRows> Lbl_Bin{};  // [row][bit]

    // The box that holds row `row` of Lbl_Bin.
    controls::VclPanel* bitBox(int row) const;

    // ---- Handlers ----
    // Click on an enabled bit label: flips that bit in the kit.
    void LblBinClick(controls::TLabelVN* sender);
    // Redraws the stack view (also called directly by other commands).
    void SB_SPChange();

private:
    link::SharedState& state_;
};

}  // namespace ktx::views
