// `Alterar_Bit`: the change-bit window. It shows and sets one bit of the
// 8051's bit-addressable space on the kit (bit addresses 00h to FFh): typing
// a bit address reads that bit from the kit; clicking the value flips it and
// writes it. Each exchange brings the internal RAM view, the register panel
// and the stack view up to date, since a bit lives either in internal RAM
// or in a special-function register.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/tool_window.h"

class QLabel;
class QPushButton;

namespace ktx::controls {
class TLabelVN;
class VclEdit;
class VclPanel;
}  // namespace ktx::controls

namespace ktx::tools {

class TAlterar_Bit : public ToolWindow {
    Q_OBJECT
public:
    // Size of the window's client area.
    static constexpr QSize kSize{186, 156};

    // The window over the main window's views, hidden. `entry` is the
    // discipline of its field, with the remembered text it shares with the
    // go-to window.
    TAlterar_Bit(ToolViews views, const views::HexEntry& entry, QWidget* parent);

    // ---- Controls ----
    controls::VclPanel* Panel1;    // "Alterar Bit"
    QLabel* Label2;                // "Alterar Bit número"
    controls::VclEdit* E_NBit;     // the bit address, two digits
    QLabel* Label3;                // "Com o Valor"
    controls::TLabelVN* L_ValBit;  // the bit's value; a click flips it
    QPushButton* Button2;          // "&Fechar", cancel: closes

    // ---- Handlers ----
    // A change of E_NBit: the bit is read when the address is complete and
    // new.
    void E_NBitChange();
    // A click on L_ValBit: the value flips and is written.
    void L_ValBitClick();
    // "&Fechar": closes the window.
    void Button2Click();

protected:
    void cancel() override { Button2Click(); }
    // Each showing reads the bit again: what the program did meanwhile may
    // have changed it.
    void showEvent(QShowEvent* e) override;

private:
    // One bit command: reads the bit, or writes `write`; then the internal
    // RAM window and the register image, and the stack view.
    void exchange(std::optional<bool> write);

    ToolViews v_;
    views::HexEntry entry_;
};

}  // namespace ktx::tools
