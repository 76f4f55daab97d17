// `ContCicl`: the cycle counter window of "&Contador de Ciclos".
//
// While the window has been shown (and not closed since), every step adds
// the length in bytes of the instruction it executes to the total: the
// counter counts code bytes executed, not machine cycles. A total that
// would pass 2^32 - 1 stops the counting ("OverFlow!") until the window is
// shown again; "&Resetar" only sets the total back to 0. The window lives
// for the whole run, is always on top and is shown modelessly.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

namespace ktx::controls {
class VclPanel;
}

namespace ktx::link {

class TContCicl : public QDialog {
    Q_OBJECT
public:
    // Size of the client area.
    static constexpr QSize kClientSize{230, 152};

    explicit TContCicl(QWidget* parent = nullptr);

    // ---- Controls ----
    controls::VclPanel* Panel7;  // "Ciclos Decorridos"
    QLabel* Lbl_ContCiclHex;     // the total in hexadecimal
    QLabel* Lbl_ContCiclDec;     // the total in decimal
    QPushButton* Btn_Reset;      // "&Resetar", the default button
    QPushButton* Btn_Close;      // "&Fechar", also Escape

    // ---- State ----
    uint32_t Cycle_Count = 0;     // the total
    bool Cycle_Counting = false;  // counting: shown, and no overflow since

    // ---- Texts ----
    // "Hexa    =    " and the total in 8 hexadecimal digits.
    static QString hexText(uint32_t total);
    // "Decimal = " and the total right-aligned in 11 characters.
    static QString decText(uint32_t total);
    // The two texts after an overflow.
    static QString hexOverflowText();
    static QString decOverflowText();

    // ---- Counting ----
    // Adds `length` to the total while counting; a total that would pass
    // 2^32 - 1 stops the counting instead. Shows nothing.
    void add(uint8_t length);
    // Shows the total, or the overflow texts once the counting stopped;
    // each label is repainted at once.
    void showCount();
    // The counter step of a single step: add, then show.
    void countStep(uint8_t length);

    // ---- Handlers ----
    // On show: counting from 0, the start texts.
    void FormShow();
    // "&Resetar": the total back to 0 and the start texts; counting stays
    // as it is (stopped after an overflow).
    void Btn_ResetClick();
    // "&Fechar": closes the window.
    void Btn_CloseClick();
    // On close: counting off, total 0.
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape is "&Fechar".
    void reject() override;

private:
    void showTexts(const QString& hex, const QString& dec);
};

}  // namespace ktx::link
