// The four ports on the virtual kit's panel: for each pin of P0 to P3 a LED
// showing what the program drives (its latch bit: lit while it is 1, as
// bright as the share of the time it was 1), and, where the lab board wires
// a switch or a push button to the pin, its control below the LED. A switch
// shows "1" while open (the pin follows the latch through its pull-up) and
// "0" while closed (the pin held low); a button holds its pin low while the
// mouse holds it down. A pin under one of the board's LED rows glows as
// that LED does (lit at 0 for a row that the board lights at 0).
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QAbstractButton;
class QGridLayout;

namespace ktx::board {
class Board;
}

namespace ktx::kit {

class KitLed;
class VirtualKit;

class PortStrip : public QWidget {
    Q_OBJECT
public:
    // Per port (P0 first) and bit: the share of the time the latch bit was 1,
    // 0 to 255.
    using PortLevels = std::array<std::array<uint8_t, 8>, 4>;

    // The ports of `kit`, which must outlive the strip; no board controls yet.
    explicit PortStrip(VirtualKit& kit, QWidget* parent = nullptr);

    // Puts up the switches and buttons of the kit's present board (none
    // without a board).
    void boardChanged();
    // Shows `levels`; when `ran` (a program ran since the last look), pins
    // under a board LED show that LED's brightness over its last window.
    void showLevels(const PortLevels& levels, bool ran);

    // The LED of pin `port`.`bit`.
    const KitLed* led(int port, int bit) const { return leds_[size_t(port)][size_t(bit)]; }
    // The switch or button of pin `port`.`bit`, nullptr when the board wires none.
    QAbstractButton* input(int port, int bit) const { return inputs_[size_t(port)][size_t(bit)]; }
    // The name of P3's pins by their other function ("INT0"), empty for the
    // other pins.
    static QString alternateName(int port, int bit);

private:
    // Closes or opens the board's input `name` now and passes it to the pins.
    void setInput(const QString& name, bool closed);

    VirtualKit& kit_;
    QGridLayout* grid_ = nullptr;
    std::array<std::array<KitLed*, 8>, 4> leds_{};
    std::array<std::array<QAbstractButton*, 8>, 4> inputs_{};
    std::array<std::array<QWidget*, 8>, 4> marks_{};  // pulse-source marks
    // Per pin: the board's LED row and LED on it (row -1: none).
    struct BoardLed {
        int row = -1;
        int led = 0;
        bool litHigh = true;
    };
    std::array<std::array<BoardLed, 8>, 4> boardLeds_{};
};

}  // namespace ktx::kit
