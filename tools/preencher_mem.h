// `Preencher_Mem`: the fill-memory window. One byte value goes into every
// cell of an address range of the kit's internal or external RAM with a
// single command to the kit; then the views that show that memory are
// brought up to date.
//
// The window keeps its memory choice and its three values between uses.
// Its address fields are two digits wide for the internal RAM and four for
// the external RAM, where only 5000h to DFFFh may be filled.
#pragma once

#include <cstdint>

#include "tools/tool_window.h"

class QLabel;
class QPushButton;

namespace ktx::controls {
class VclEdit;
class VclPanel;
class VclRadioGroup;
}  // namespace ktx::controls

namespace ktx::tools {

class TPreencher_Mem : public ToolWindow {
    Q_OBJECT
public:
    // Items of RadioGroup1.
    enum Memory : int { kInterna = 0, kExterna = 1 };
    // The external range that may be filled.
    static constexpr uint16_t kExtFirst = 0x5000;
    static constexpr uint16_t kExtLast = 0xDFFF;
    // Said when an external range leaves it, or ends before it starts.
    static constexpr const char* kMsgForaDaFaixa =
        "Valores fora da faixa permitida (5000h - DFFFh)";
    // Size of the window's client area.
    static constexpr QSize kSize{276, 196};

    // The window over the main window's views, hidden. `entry` is the
    // discipline of its fields, with the remembered text they share with
    // the main window's fields.
    TPreencher_Mem(ToolViews views, const views::HexEntry& entry, QWidget* parent);

    // ---- Controls ----
    controls::VclPanel* Panel1;            // "Preencher Memória"
    controls::VclRadioGroup* RadioGroup1;  // "Memória RAM": "Interna", "Externa"
    QLabel* Label2;                        // "Apartir do endereço"
    controls::VclEdit* Ender_INI;          // first address
    QLabel* Label3;                        // "até"
    controls::VclEdit* Ender_FIM;          // last address
    QLabel* Label4;                        // "com o valor"
    controls::VclEdit* Val_FILL;           // the byte written, two digits
    QPushButton* Button1;                  // "&OK", default: the fill
    QPushButton* Button2;                  // "&Cancela", cancel: closes

    // ---- Handlers ----
    // The memory chosen: the address fields are rewritten for its width.
    void RadioGroup1Click();
    // "&OK": the fill.
    void Button1Click();
    // "&Cancela": closes the window.
    void Button2Click();

protected:
    void cancel() override { Button2Click(); }

private:
    // Shapes the two address fields for `memory`.
    void shapeAddressFields(int memory);

    ToolViews v_;
    views::HexEntry entry_;
    int memory_ = kInterna;  // the memory the fields are shaped for
};

}  // namespace ktx::tools
