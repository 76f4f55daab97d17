// The internal and external RAM views in `P_MRI` and `P_MRE`: grids of
// hexadecimal cells, eight bytes to a row, with the row addresses.
#pragma once

#include <QObject>
#include <array>

#include "shared_state.h"

class QScrollBar;

namespace ktx::controls {
class VclPanel;
class VclLabel;
class VclEdit;
class TEditByteVN;
class TEditWordVN;
}  // namespace ktx::controls

namespace ktx::views {

class RamViews : public QObject {
    Q_OBJECT
public:
    // Rows of the internal RAM view.
    static constexpr int kIntRows = 6;
    // Rows of the external RAM view.
    static constexpr int kExtRows = 9;

    // Builds the views' containers inside the two panels.
    RamViews(controls::VclPanel& P_MRI, controls::VclPanel& P_MRE, link::SharedState& state,
             QObject* parent = nullptr);

    // ---- Controls ----
    controls::VclPanel& P_MRI;                                // "Memória RAM Interna"
    controls::VclPanel& P_MRE;                                // "Memória RAM Externa"
    controls::VclPanel* Panel21 = nullptr;                    // address column of P_MRI
    controls::VclPanel* Panel10 = nullptr;                    // address column of P_MRE
    QScrollBar* SB_MRI = nullptr;                             // moves the internal window
    QScrollBar* SB_MRE = nullptr;                             // moves the external window
    std::array<controls::VclLabel*, kIntRows> Lbl_AddrMRI{};  // row addresses
    std::array<std::array<controls::TEditByteVN*, 8>, kIntRows> Edt_MRI{};  // [row][col]
    std::array<controls::VclLabel*, kExtRows> Lbl_AddrMRE{};                // row addresses
    std::array<std::array<controls::TEditWordVN*, 8>, kExtRows> Edt_MRE{};  // [row][col]

    // ---- Handlers ----
    // A cell of the external view changed: writes a typed digit to the kit.
    void WordEditChangeMRE(controls::TEditWordVN* sender);
    // A cell of the internal view changed: writes a typed digit to the kit.
    void WordEditChangeMRI(controls::TEditByteVN* sender);
    // Key-down in an external cell: moves between cells and scrolls.
    void WordEditKeyDownMRE(controls::TEditWordVN* sender, int& key, Qt::KeyboardModifiers mods);
    // Key-down in an internal cell: moves between cells and scrolls.
    void ByteEditKeyDownMRI(controls::TEditByteVN* sender, int& key, Qt::KeyboardModifiers mods);
    // Hexadecimal entry: a field receives the focus.
    void EditEnter(controls::VclEdit* sender);
    // Hexadecimal entry: a two-digit field loses the focus.
    void WordEditExit(controls::VclEdit* sender);
    // Hexadecimal entry: a key types into a two-digit field.
    void WordEditKeyPress(controls::VclEdit* sender, QChar& key);
    // The internal window's scroll position changed.
    void SB_MRIChange();
    // The external window's scroll position changed.
    void SB_MREChange();

private:
    link::SharedState& state_;
};

}  // namespace ktx::views
