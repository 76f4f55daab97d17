// "KTX-5170 Virtual": the virtual kit's front panel.
//
// A RESET button, the PC / keyboard ("Teclado") switch and eight LEDs that
// show P1 (bit 7 on the left; a LED is lit when its bit is 1). A timer polls
// the kit every 50 ms: it lets a run in progress advance even while the
// program is not talking to the kit, and it refreshes the LEDs. While a
// program runs, the LEDs follow P1 live: each glows as brightly as its bit
// was 1 for the share of the time since the last poll, as real LEDs on a
// port that changes faster than the eye can follow.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QPushButton;
class QRadioButton;
class QTimer;

namespace ktx::kit {

class VirtualKit;

// One LED of P1.
class KitLed : public QWidget {
    Q_OBJECT
public:
    // An unlit LED.
    explicit KitLed(QWidget* parent = nullptr);
    // Lights or darkens the LED.
    void setLit(bool lit) { setLevel(lit ? 255 : 0); }
    // Sets the brightness, from 0 (dark) to 255 (fully lit).
    void setLevel(uint8_t level);
    // True when the LED is lit at least half way.
    bool isLit() const { return level_ >= 128; }
    // The brightness, 0 to 255.
    uint8_t level() const { return level_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint8_t level_ = 0;
};

class VirtualKitWindow : public QWidget {
    Q_OBJECT
public:
    // Interval of the polling timer.
    static constexpr int kPollMs = 50;

    // The panel of `kit`, which must outlive it.
    explicit VirtualKitWindow(VirtualKit& kit, QWidget* parent = nullptr);

    // The RESET button.
    QPushButton* resetButton() const { return reset_; }
    // The switch's two positions.
    QRadioButton* pcButton() const { return pc_; }
    QRadioButton* keyboardButton() const { return keyboard_; }
    // The LED of P1 bit `bit` (0-7).
    const KitLed* led(int bit) const { return leds_[static_cast<size_t>(bit)]; }

public slots:
    // Advances the kit and shows P1 on the LEDs.
    void poll();

private:
    VirtualKit& kit_;
    QPushButton* reset_ = nullptr;
    QRadioButton* pc_ = nullptr;
    QRadioButton* keyboard_ = nullptr;
    std::array<KitLed*, 8> leds_{};
    QTimer* timer_ = nullptr;
};

}  // namespace ktx::kit
