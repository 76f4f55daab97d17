// `ContCicl`: the cycle counter window of "&Contador de Ciclos".
//
// While the window has been shown (and not closed since), every step adds
// the length in bytes of the instruction it executes to the total: the
// counter counts code bytes executed, not machine cycles. A total that
// would pass 2^32 - 1 stops the counting ("OverFlow!") until the window is
// shown again; "&Resetar" only sets the total back to 0. The window lives
// for the whole run, is always on top and is shown modelessly.
//
// Below the byte count, rows of their own add the machine cycles of the
// same steps (on the real kit each stepped instruction's cycles from the
// instruction table; on the virtual kit the cycles its core ran, an
// interrupt's call included) and their time at the
// crystal typed in the window (11,0592 MHz, the kit's, until the student
// types another; the window keeps it while the program runs). These rows
// stop, reset and start with the byte count.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ktx::controls {
class VclPanel;
}

namespace ktx::link {

class TContCicl : public QDialog {
    Q_OBJECT
public:
    // Size of the client area: the byte count's 230 x 152, and below it the
    // rows of the machine cycles, their time and the crystal.
    static constexpr QSize kClientSize{230, 236};

    explicit TContCicl(QWidget* parent = nullptr);

    // ---- Controls ----
    controls::VclPanel* Panel7;  // "Ciclos Decorridos"
    QLabel* Lbl_ContCiclHex;     // the total in hexadecimal
    QLabel* Lbl_ContCiclDec;     // the total in decimal
    QLabel* Lbl_CiclMaq;         // the machine cycles of the counted steps
    QLabel* Lbl_Tempo;           // their time at the crystal
    QLabel* Lbl_Cristal;         // "Cristal (MHz):"
    QLineEdit* E_Cristal;        // the crystal in MHz, editable
    QLabel* Lbl_Aviso;           // says why a typed crystal was refused
    QPushButton* Btn_Reset;      // "&Resetar", the default button
    QPushButton* Btn_Close;      // "&Fechar", also Escape

    // ---- State ----
    uint32_t Cycle_Count = 0;     // the total
    bool Cycle_Counting = false;  // counting: shown, and no overflow since
    uint64_t Machine_Cycles = 0;  // machine cycles of the counted steps
    uint64_t Crystal_Hz;          // the crystal the time is shown at

    // ---- Texts ----
    // "Hexa    =    " and the total in 8 hexadecimal digits.
    static QString hexText(uint32_t total);
    // "Decimal = " and the total right-aligned in 11 characters.
    static QString decText(uint32_t total);
    // The two texts after an overflow.
    static QString hexOverflowText();
    static QString decOverflowText();
    // "Máquina = " and the machine cycles right-aligned in 11 characters.
    static QString machineText(uint64_t cycles);
    // "Tempo   = " and the time of `cycles` at `crystalHz`, right-aligned in
    // 11 characters.
    static QString timeText(uint64_t cycles, uint64_t crystalHz);

    // ---- Counting ----
    // Adds `length` to the total and `cycles` to the machine cycles while
    // counting; a total that would pass 2^32 - 1 stops the counting
    // instead (the machine cycles stay as they were). Shows nothing.
    void add(uint8_t length, uint32_t cycles);
    // Shows the total, or the overflow texts once the counting stopped;
    // each label is repainted at once.
    void showCount();
    // The counter step of a single step: add, then show.
    void countStep(uint8_t length, uint32_t cycles);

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
    // The crystal typed in E_Cristal: a frequency in MHz is taken and the
    // time shown again; anything else is refused with a word in Lbl_Aviso,
    // and the field shows the crystal in use again.
    void E_CristalEditingFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape is "&Fechar".
    void reject() override;

private:
    void showTexts(const QString& hex, const QString& dec);
    void showMachine();
};

}  // namespace ktx::link
