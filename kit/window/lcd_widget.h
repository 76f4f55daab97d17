// The lab board's 16x2 LCD drawn on the panel: two rows of sixteen cells
// of 5x8 dots on a green glass, dark while the display is off. Characters
// of the controller's ROM are drawn in a plain font; the custom characters
// (codes 0-15) dot by dot from their patterns in CGRAM; the cursor as the
// cell's eighth dot row, and the blinking cursor as the whole cell lit in
// the half of the blink period that shows it.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

namespace ktx::board {
class Hd44780;
}

namespace ktx::kit {

class LcdWidget : public QWidget {
    Q_OBJECT
public:
    // Dots of one cell, one byte per dot row (top first), bit 4 the leftmost dot.
    using CellDots = std::array<uint8_t, 8>;

    // A blank, dark LCD.
    explicit LcdWidget(QWidget* parent = nullptr);

    // Takes what `lcd` shows at `cycle` (the blink's phase).
    void showLcd(const board::Hd44780& lcd, uint64_t cycle);
    // True while the display is on.
    bool displayOn() const { return on_; }
    // The ROM character drawn in cell `row`, `column` ("A"), empty for a
    // custom character and while the display is off.
    QString cellText(int row, int column) const;
    // The dots lit in cell `row`, `column` besides its ROM character: the
    // custom character's pattern, the cursor's line, the blinking block; all
    // dark while the display is off.
    CellDots cellDots(int row, int column) const;
    // The two rows of cells.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<std::array<uint8_t, 16>, 2> codes_{};
    std::array<uint8_t, 64> cgram_{};
    bool on_ = false;
    int cursorRow_ = -1, cursorColumn_ = -1;
    bool cursorLine_ = false;   // the cursor (underline) shows
    bool cursorBlock_ = false;  // the blinking cell shows all its dots now
};

}  // namespace ktx::kit
