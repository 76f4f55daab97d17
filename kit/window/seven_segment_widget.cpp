/*
 * Draws the digits from levels_, one brightness per segment, which showDisplay() fills from the
 * board's display. showDisplay() asks for a repaint only when a level changed, and paintEvent()
 * then turns each level into a colour, shapes the seven bars with segmentShape() and adds the
 * point as a small disc. The drawing reads nothing from the board, so it stays valid between two
 * calls of showDisplay().
 */
#include "kit/window/seven_segment_widget.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "board/seven_segment.h"
#include "kit/window/kit_led.h"

namespace ktx::kit {

namespace {

constexpr int kDigitWidth = 34;
constexpr int kDigitHeight = 54;

// Segment `s` (a-g) of a digit whose box starts at `x`, `y`: a bar between
// two points, pointed at both ends.
QPolygonF segmentShape(int s, double x, double y) {
    const double w = 20, h = 21, t = 3;  // bar length, half height, half thickness
    const double left = x + 6, top = y + 5;
    // Ends of each bar: a top, b upper right, c lower right, d bottom,
    // e lower left, f upper left, g middle. Slanted a little, as real ones.
    const double slant = 3;
    // `fx` is a fraction of the bar length, but `fy` is in pixels from 0 to 2 * h. The slant
    // shifts the top by 3, the middle by 1.5 and the bottom by 0.
    const auto at = [&](double fx, double fy) {
        return QPointF(left + fx * w + (1 - fy / (2 * h)) * slant, top + fy);
    };
    QPointF from, to;
    switch (s) {
        case 0:
            from = at(0, 0), to = at(1, 0);
            break;
        case 1:
            from = at(1, 0), to = at(1, h);
            break;
        case 2:
            from = at(1, h), to = at(1, 2 * h);
            break;
        case 3:
            from = at(0, 2 * h), to = at(1, 2 * h);
            break;
        case 4:
            from = at(0, h), to = at(0, 2 * h);
            break;
        case 5:
            from = at(0, 0), to = at(0, h);
            break;
        default:
            from = at(0, h), to = at(1, h);
            break;
    }
    // Unit vector along the bar; the lower bound of 1 keeps the division away from zero.
    const QPointF along =
        (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF across(-along.y() * t, along.x() * t);
    // The tips sit 1 inside the end points, which leaves a gap where bars share a corner. At x =
    // 2, y = 2 segment a runs from (11, 7) to (31, 7), with tips at 12 and 30 and its full
    // thickness from 15 to 27.
    const QPointF a = from + along * (t + 1), b = to - along * (t + 1);
    return QPolygonF({from + along, a + across, b + across, to - along, b - across, a - across});
}

}  // namespace

// Keeps at least one digit, even for 0 or a negative count; the levels start at 0.
SevenSegmentWidget::SevenSegmentWidget(int digits, QWidget* parent)
    : QWidget(parent), levels_(size_t(std::max(digits, 1))) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SevenSegmentWidget::sizeHint() const {
    return {int(levels_.size()) * kDigitWidth + 4, kDigitHeight};
}

void SevenSegmentWidget::showDisplay(const board::SevenSegmentDisplay& display, bool ran) {
    bool changed = false;
    // Stops at the shorter of the two digit counts; digits that `display` lacks keep their levels.
    for (int d = 0; d < int(levels_.size()) && d < display.digitCount(); ++d) {
        for (int s = 0; s < 8; ++s) {
            const uint8_t level =
                ran ? display.brightness(d, s) : ((display.litNow(d) >> s) & 1 ? 255 : 0);
            uint8_t& shown = levels_[size_t(d)][size_t(s)];
            if (shown != level) changed = true;
            shown = level;
        }
    }
    if (changed) update();
}

void SevenSegmentWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(20, 20, 20));
    p.setPen(Qt::NoPen);
    for (size_t d = 0; d < levels_.size(); ++d) {
        const double x = 2 + double(d) * kDigitWidth, y = 2;
        const auto colour = [](uint8_t level) {
            // The colour goes from (50, 15, 15) at a seen brightness of 0 to (255, 40, 40) at 1.
            const double seen = seenBrightness(level);
            return QColor(50 + int(205 * seen), 15 + int(25 * seen), 15 + int(25 * seen));
        };
        for (int s = 0; s < 7; ++s) {
            p.setBrush(colour(levels_[d][size_t(s)]));
            p.drawPolygon(segmentShape(s, x, y));
        }
        p.setBrush(colour(levels_[d][7]));
        // Level with the bottom bar's centre line, y + 5 + 42, and to the right of its end at x +
        // 26.
        p.drawEllipse(QPointF(x + 30, y + 47), 2.5, 2.5);
    }
}

}  // namespace ktx::kit
