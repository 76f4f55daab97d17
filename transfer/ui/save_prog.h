// `SaveProg`: the dialog that asks for the range of program memory to save,
// "A partir do endereço" `Ender_INI` "até" `Ender_FIM`.
//
// The two address fields take four hexadecimal digits with the discipline of
// the program's dialog fields: only hexadecimal digits, Backspace and Enter
// get through; a digit overwrites the one at the caret; Enter and leaving the
// field complete the value to four digits, and leaving an empty field brings
// back the text it had on entry (or its last full text). Escape, as in every
// dialog with a cancel button, is "&Cancela".
//
// "&OK" closes the dialog unless the start lies above the end; "&Cancela"
// (and Escape, and the close box) marks the cancel by writing "S" into
// `Ender_INI`.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;

namespace ktx::platform {
class Platform;
}
namespace ktx::controls {
class VclEdit;
class VclPanel;
}  // namespace ktx::controls

namespace ktx::transfer {

class TSaveProg : public QDialog {
    Q_OBJECT
public:
    // Caption of the window and of its title panel.
    static constexpr const char* kCaption = "Salvar Programa do KTX-5170";
    // Text Ender_INI holds after a cancel.
    static constexpr const char* kCancelled = "S";

    // The dialog; its messages go through `platform`.
    explicit TSaveProg(platform::Platform& platform, QWidget* parent = nullptr);

    controls::VclPanel* Panel1;    // the title bar inside the window
    QLabel* Label2;                // "A partir do endereço"
    controls::VclEdit* Ender_INI;  // first address
    QLabel* Label3;                // "até"
    controls::VclEdit* Ender_FIM;  // last address
    QPushButton* Button1;          // "&OK", the default button
    QPushButton* Button2;          // "&Cancela", also Escape

    // The range chosen: nothing when the dialog was cancelled or the fields
    // do not hold hexadecimal numbers.
    std::optional<std::pair<uint16_t, uint16_t>> range() const;

    // ---- Handlers ----
    // "&OK": closes unless the start lies above the end.
    void Button1Click();
    // "&Cancela": Ender_INI := "S", then closes.
    void Button2Click();
    // A field receives the focus: its text is remembered.
    void EnderEnter(controls::VclEdit* field);
    // A key types into a field (the dialog fields' four-digit discipline).
    void EnderKeyPress(controls::VclEdit* field, QChar& key);
    // A field loses the focus: completed to four digits, or its remembered
    // text back when empty.
    void EnderExit(controls::VclEdit* field);

protected:
    // Escape and the close box cancel.
    void reject() override;
    // The dialog opens in the middle of the desktop.
    void showEvent(QShowEvent* event) override;

private:
    // The value of a field, or the platform's message when it is none.
    std::optional<uint16_t> valueOf(controls::VclEdit* field, bool report);

    platform::Platform& platform_;
    QString entryText_;  // the text a field had on entry, or its last full text
};

}  // namespace ktx::transfer
