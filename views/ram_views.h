// The internal and external RAM views in `P_MRI` and `P_MRE`: grids of
// hexadecimal cells, eight bytes to a row, with the row addresses beside.
//
// The row labels, not the scroll bars, record which addresses are on screen:
// a cell's address is row label 0's address plus the cell's index. A scroll
// bar moves its window by whole rows and fetches them from the kit.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <optional>

#include "views/hex_entry.h"
#include "views/view_common.h"

class QScrollBar;

namespace ktx::controls {
class VclPanel;
class VclLabel;
class VclEdit;
class TEditByteVN;
class TEditWordVN;
}  // namespace ktx::controls

namespace ktx::views {

class StateWriter;

class RamViews : public QObject {
    Q_OBJECT
public:
    // Rows of the internal RAM view.
    static constexpr int kIntRows = 6;
    // Rows of the external RAM view.
    static constexpr int kExtRows = 9;
    // Highest scroll positions: the windows end at 7Fh and FFFFh.
    static constexpr int kIntLastRow = 10;
    static constexpr int kExtLastRow = 8183;

    // Builds the views' containers inside the two panels.
    RamViews(controls::VclPanel& P_MRI, controls::VclPanel& P_MRE, ViewDeps deps,
             QObject* parent = nullptr);

    // ---- Controls ----
    controls::VclPanel& P_MRI;                                // "Memória RAM Interna"
    controls::VclPanel& P_MRE;                                // "Memória RAM Externa"
    controls::VclPanel* Panel21 = nullptr;                    // address column of P_MRI
    controls::VclPanel* Panel10 = nullptr;                    // address column of P_MRE
    controls::VclPanel* Addr_RI = nullptr;                    // "Ender." of P_MRI (go to)
    controls::VclPanel* Addr_RE = nullptr;                    // "Ender." of P_MRE (go to)
    controls::VclPanel* Header_RI = nullptr;                  // "Dados:" of P_MRI
    controls::VclPanel* Header_RE = nullptr;                  // "Dados:" of P_MRE
    QScrollBar* SB_MRI = nullptr;                             // moves the internal window
    QScrollBar* SB_MRE = nullptr;                             // moves the external window
    std::array<controls::VclLabel*, kIntRows> Lbl_AddrMRI{};  // row addresses
    std::array<std::array<controls::TEditByteVN*, 8>, kIntRows> Edt_MRI{};  // [row][col]
    std::array<controls::VclLabel*, kExtRows> Lbl_AddrMRE{};                // row addresses
    std::array<std::array<controls::TEditWordVN*, 8>, kExtRows> Edt_MRE{};  // [row][col]

    // ---- Filling (the view side of the RAM windows) ----
    // Row `row` of the internal window starts at `address`.
    void showIntRow(int row, uint8_t address, bool repaint);
    // One byte of the internal window, with its hint "End = XX".
    void showIntCell(int row, int col, uint8_t value, bool repaint);
    // Row `row` of the external window starts at `address`.
    void showExtRow(int row, uint16_t address, bool repaint);
    // One byte of the external window, with its hint "End = XXXX".
    void showExtCell(int row, int col, uint8_t value, bool repaint);

    // Address shown by row label `row` of each view.
    uint8_t intRowAddress(int row) const;
    uint16_t extRowAddress(int row) const;

    // ---- Write side ----
    // Writes the typed cells to the kit; unset, typed values stay in the cells.
    StateWriter* writer = nullptr;
    // The typing discipline the cells follow (the main window's fields share it).
    HexEntry hexEntry() const { return HexEntry(deps_.state); }

    // ---- Handlers ----
    // A cell of the external view changed: writes a typed digit to the kit.
    void WordEditChangeMRE(controls::TEditWordVN* sender);
    // A cell of the internal view changed: writes a typed digit to the kit.
    void WordEditChangeMRI(controls::TEditByteVN* sender);
    // Key-down in an external cell: moves between cells and scrolls.
    void WordEditKeyDownMRE(controls::TEditWordVN* sender, int& key, Qt::KeyboardModifiers mods);
    // Key-down in an internal cell: moves between cells and scrolls.
    void ByteEditKeyDownMRI(controls::TEditByteVN* sender, int& key, Qt::KeyboardModifiers mods);
    // Click on "Ender." of P_MRI: the go-to dialog on internal RAM.
    void IrParaClickInterna();
    // Click on "Ender." of P_MRE: the go-to dialog on external RAM.
    void IrParaClickExterna();
    // The internal window's scroll position changed: fetch it (01h).
    void SB_MRIChange();
    // The external window's scroll position changed: fetch it (02h).
    void SB_MREChange();

signals:
    // An "Ender." header was clicked: the go-to dialog on that memory.
    void goToRequested(ktx::views::GoToMemory memory);

private:
    // Moves the focus to `cell` with no selection, the caret at `caret`
    // when given.
    static void focusCell(controls::VclEdit* cell, std::optional<int> caret = {});
    // The caret rule after a change: once both digits are typed the focus
    // moves to the cell with the next index; the last cell keeps it with
    // the caret after its first digit.
    template <typename Grid>
    static void nextCellAfterTyping(const Grid& grid, controls::VclEdit& cell, int index);
    // The arrow keys in `cell` (index `index` of `grid`) of a view whose
    // scroll bar ends at `top`: moves between cells and scrolls at the
    // edges; `key` is set to 0 when consumed.
    template <typename Grid>
    static void arrowKey(const Grid& grid, QScrollBar& bar, int top, controls::VclEdit& cell,
                         int index, int& key);

    ViewDeps deps_;
};

}  // namespace ktx::views
