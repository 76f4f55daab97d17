// The program memory view in `P_MP`: eleven disassembled instructions with
// their addresses and the breakpoint marks.
#pragma once

#include <QObject>
#include <array>

#include "shared_state.h"

class QScrollBar;

namespace ktx::controls {
class VclPanel;
class VclLabel;
}  // namespace ktx::controls

namespace ktx::views {

class ProgramView : public QObject {
    Q_OBJECT
public:
    // Lines listed by the view.
    static constexpr int kLines = 11;

    // Builds the view's containers inside `P_MP`.
    ProgramView(controls::VclPanel& P_MP, link::SharedState& state, QObject* parent = nullptr);

    // ---- Controls ----
    controls::VclPanel& P_MP;                              // the view's panel
    controls::VclPanel* Panel3 = nullptr;                  // address column
    QScrollBar* SB_MP = nullptr;                           // moves the listed window
    std::array<controls::VclLabel*, kLines> Lbl_AddrMP{};  // address of each listed instruction

    // ---- Handlers ----
    // Click on an address label: sets or removes a breakpoint there.
    void OnClick_AddrMP(controls::VclLabel* sender);
    // The scroll position changed: fetch the window there.
    void SB_MPChange();

private:
    link::SharedState& state_;
};

}  // namespace ktx::views
