#include "kit/window/virtual_kit_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "kit/virtual_kit.h"

namespace ktx::kit {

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
    // From dark red (unlit) to bright red (lit). The level is the share of
    // time the pin was high; the eye sees a LED switched that fast much
    // brighter than its share (a running light of eight glows at about 40%,
    // not 12%), so the share goes through the usual gamma of 2.2.
    const double seen = std::pow(level_ / 255.0, 1 / 2.2);
    const auto mix = [seen](int dark, int lit) { return dark + int((lit - dark) * seen + 0.5); };
    p.setBrush(QColor(mix(90, 255), mix(20, 40), mix(20, 40)));
    const int d = std::min(width(), height()) - 2;
    p.drawEllipse(QRect((width() - d) / 2, (height() - d) / 2, d, d));
}

VirtualKitWindow::VirtualKitWindow(VirtualKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    setWindowTitle(QStringLiteral("KTX-5170 Virtual"));

    reset_ = new QPushButton(QStringLiteral("RESET"), this);

    auto* modeBox = new QGroupBox(QStringLiteral("Modo"), this);
    pc_ = new QRadioButton(QStringLiteral("PC"), modeBox);
    keyboard_ = new QRadioButton(QStringLiteral("Teclado"), modeBox);
    (kit_.modeSwitch() == KitMode::Pc ? pc_ : keyboard_)->setChecked(true);
    auto* modeLayout = new QHBoxLayout(modeBox);
    modeLayout->addWidget(pc_);
    modeLayout->addWidget(keyboard_);

    auto* ledBox = new QGroupBox(QStringLiteral("P1"), this);
    auto* ledLayout = new QHBoxLayout(ledBox);
    for (int bit = 7; bit >= 0; --bit) {
        auto* column = new QVBoxLayout;
        auto* led = new KitLed(ledBox);
        auto* label = new QLabel(QString::number(bit), ledBox);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(led, 0, Qt::AlignHCenter);
        column->addWidget(label);
        ledLayout->addLayout(column);
        leds_[static_cast<size_t>(bit)] = led;
    }

    auto* top = new QHBoxLayout;
    top->addWidget(reset_);
    top->addWidget(modeBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ledBox);
    setFixedSize(sizeHint());

    connect(reset_, &QPushButton::clicked, this, [this] {
        kit_.pressReset();
        poll();
    });
    connect(pc_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) kit_.setModeSwitch(KitMode::Pc);
    });
    connect(keyboard_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) kit_.setModeSwitch(KitMode::Keyboard);
    });

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &VirtualKitWindow::poll);
    timer_->start(kPollMs);
    poll();
}

void VirtualKitWindow::poll() {
    kit_.advance();
    const std::array<uint8_t, 8> levels = kit_.takeP1Levels();
    for (int bit = 0; bit < 8; ++bit) leds_[size_t(bit)]->setLevel(levels[size_t(bit)]);
}

}  // namespace ktx::kit
