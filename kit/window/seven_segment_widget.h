// A 7-segment display of the lab board drawn on the panel: each segment as
// bright as persistence shows it (the share of the last 50 ms window it
// was lit), or as the pins light it now when no program runs.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

namespace ktx::board {
class SevenSegmentDisplay;
}

namespace ktx::kit {

class SevenSegmentWidget : public QWidget {
    Q_OBJECT
public:
    // A dark display of `digits` digits.
    explicit SevenSegmentWidget(int digits, QWidget* parent = nullptr);

    // Takes what `display` shows: its persistence over the last window when
    // `ran` (a program ran since the last look), else the segments lit now.
    void showDisplay(const board::SevenSegmentDisplay& display, bool ran);
    // Brightness of `segment` (0 = a ... 6 = g, 7 = the point) of `digit`,
    // leftmost digit 0, as drawn: 0 to 255.
    uint8_t segmentLevel(int digit, int segment) const {
        return levels_[size_t(digit)][size_t(segment)];
    }
    // The digits side by side.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::array<uint8_t, 8>> levels_;
};

}  // namespace ktx::kit
