#include "kit/window/kit_led.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ktx::kit {

double seenBrightness(uint8_t share) {
    return std::pow(share / 255.0, 1 / 2.2);
}

KitLed::KitLed(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KitLed::setLevel(uint8_t level) {
    if (level == level_) return;
    level_ = level;
    update();
}

QSize KitLed::sizeHint() const {
    return {18, 18};
}

void KitLed::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    // From dark red (unlit) to bright red (lit).
    const double seen = seenBrightness(level_);
    const auto mix = [seen](int dark, int lit) { return dark + int((lit - dark) * seen + 0.5); };
    p.setBrush(QColor(mix(90, 255), mix(20, 40), mix(20, 40)));
    const int d = std::min(width(), height()) - 2;
    p.drawEllipse(QRect((width() - d) / 2, (height() - d) / 2, d, d));
}

}  // namespace ktx::kit
