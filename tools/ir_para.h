// `IrPara`: the go-to window. It moves one of the main window's three memory
// views (program memory, external RAM, internal RAM) to a typed address by
// setting that view's scroll bar, which makes the view fetch its window; it
// talks to the kit only through the views it moves.
//
// The window keeps its memory choice and its address between uses. Its
// field's remembered text is the one it shares with the change-bit window.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/tool_window.h"

class QLabel;
class QPushButton;

namespace ktx::controls {
class VclEdit;
class VclPanel;
class VclRadioGroup;
}  // namespace ktx::controls

namespace ktx::tools {

class TIrPara : public ToolWindow {
    Q_OBJECT
public:
    // Size of the window's client area.
    static constexpr QSize kSize{262, 156};

    // The window over the main window's views, hidden. `entry` is the
    // discipline of its field, with the remembered text it shares with the
    // change-bit window.
    TIrPara(ToolViews views, const views::HexEntry& entry, QWidget* parent);

    // ---- Controls ----
    controls::VclPanel* Panel1;         // "  Ir Para Memória", holds RG_TpMem
    controls::VclRadioGroup* RG_TpMem;  // "de Programa", "Ram Externa", "Ram Interna"
    QLabel* Label1;                     // "Ir para endereço "
    QLabel* Label2;                     // names the memory
    controls::VclEdit* Ender_Para;      // the address
    QPushButton* Button1;               // "&OK", default: go
    QPushButton* Button2;               // "&Fechar", cancel: close

    // Shows the window (or brings it to the front), then selects `memory`
    // when one is given: another memory than the present one reshapes the
    // field; the present one keeps the last address.
    void showFor(std::optional<views::GoToMemory> memory);
    // The memory whose view "&OK" moves.
    views::GoToMemory memory() const { return memory_; }

    // ---- Handlers ----
    // A memory chosen in RG_TpMem.
    void RG_TpMemClick();
    // "&OK": the view moves to the address; the window closes.
    void Button1Click();
    // "&Fechar": the view of the chosen memory takes the focus; the window
    // closes.
    void Button2Click();

protected:
    void cancel() override { Button2Click(); }

private:
    // The memory change: Label2 and the field follow `memory`.
    void changeMemory(views::GoToMemory memory);

    ToolViews v_;
    views::HexEntry entry_;
    views::GoToMemory memory_ = views::GoToMemory::Programa;
};

}  // namespace ktx::tools
