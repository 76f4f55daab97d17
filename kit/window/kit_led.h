// One LED of the virtual kit's panel, glowing as brightly as its pin was
// lit over the last look.
#pragma once

#include <QWidget>
#include <cstdint>

namespace ktx::kit {

// A round red LED with a brightness from 0 (dark) to 255 (fully lit).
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
    // 18 x 18 pixels.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint8_t level_ = 0;
};

// How bright a light lit for `share` (0-255) of the time looks, 0.0 to 1.0:
// the eye sees a light switched faster than it can follow much brighter
// than its share (a running light of eight glows at about 40%, not 12%), so
// the share goes through the usual gamma of 2.2.
double seenBrightness(uint8_t share);

}  // namespace ktx::kit
