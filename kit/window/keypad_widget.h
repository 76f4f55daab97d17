// The lab board's 4x4 keypad on the panel: sixteen keys labelled as the
// board file labels them; a key is held down on the board while the mouse
// holds it, or while its key on the PC keyboard is held (the panel passes
// those on: 0-9, A-D, * and #).
#pragma once

#include <QWidget>
#include <array>

class QPushButton;

namespace ktx::kit {

class VirtualKit;

class KeypadWidget : public QWidget {
    Q_OBJECT
public:
    // The keys of the kit's board's keypad (the board must have one); `kit`
    // must outlive the widget.
    explicit KeypadWidget(VirtualKit& kit, QWidget* parent = nullptr);

    // The key labelled `label` (letters in either case), nullptr when none is.
    QPushButton* key(char label) const;
    // Presses or releases the key labelled `label` as the PC keyboard does;
    // false when the keypad has no such key.
    bool pressKey(char label, bool pressed);
    // Releases every key the PC keyboard holds (the panel lost the focus).
    void releaseKeyboardKeys();

private:
    // Presses or releases key `index` on the board now.
    void setKey(int index, bool pressed);

    VirtualKit& kit_;
    std::array<QPushButton*, 16> keys_{};
    std::array<bool, 16> heldByKeyboard_{};
};

}  // namespace ktx::kit
