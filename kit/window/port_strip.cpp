/*
 * Lays out a grid of LEDs for the four ports, with the board's switches, push buttons and pulse
 * marks in the row under each port. The constructor builds the LEDs once; boardChanged() rebuilds
 * the controls and the pin-to-LED map boardLeds_ from the present board's layout. It must run
 * after the board is replaced and before showLevels(), which uses that map as indices into the
 * board's LED rows. User actions travel the other way: a control's signal calls setInput(), which
 * changes the board and then syncs the kit.
 */
#include "kit/window/port_strip.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include "board/board.h"
#include "kit/virtual_kit.h"
#include "kit/window/kit_led.h"

namespace ktx::kit {

namespace {

// Grid rows per port: LEDs, then the board's controls.
constexpr int kRowsPerPort = 2;
// The header row with the bit numbers, then the ports; P3's pin names last.
constexpr int kFirstPortRow = 1;

// Bits run as in a written byte: bit 7 gives column 1 and bit 0 column 8. Column 0 is left for the
// port names.
int column(int bit) {
    return 1 + (7 - bit);
}

// Port 3, bit 2 gives "P3.2 (INT0)"; port 1, bit 2 gives just "P1.2".
QString pinText(int port, int bit) {
    QString text = QStringLiteral("P%1.%2").arg(port).arg(bit);
    const QString other = PortStrip::alternateName(port, bit);
    if (!other.isEmpty()) text += QStringLiteral(" (%1)").arg(other);
    return text;
}

}  // namespace

// For port 3 `bit` must be 0 to 7, as it indexes the table directly; for the other ports it is not
// looked at.
QString PortStrip::alternateName(int port, int bit) {
    static const char* const kP3[8] = {"RXD", "TXD", "INT0", "INT1", "T0", "T1", "WR", "RD"};
    return port == 3 ? QString::fromLatin1(kP3[bit]) : QString();
}

PortStrip::PortStrip(VirtualKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(3);
    grid_->setVerticalSpacing(1);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    for (int bit = 7; bit >= 0; --bit) {
        auto* number = new QLabel(QString::number(bit), this);
        number->setAlignment(Qt::AlignHCenter);
        grid_->addWidget(number, 0, column(bit));
    }
    for (int port = 0; port < 4; ++port) {
        // P0's LEDs stand in row 1, P1's in row 3, P2's in row 5 and P3's in row 7.
        const int row = kFirstPortRow + port * kRowsPerPort;
        auto* name = new QLabel(QStringLiteral("P%1").arg(port), this);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(name, row, 0);
        for (int bit = 0; bit < 8; ++bit) {
            auto* led = new KitLed(this);
            led->setToolTip(pinText(port, bit));
            grid_->addWidget(led, row, column(bit), Qt::AlignHCenter);
            leds_[size_t(port)][size_t(bit)] = led;
        }
        // Keeps the control row open for a port without controls; the switches and buttons, 18
        // high, fit in it.
        grid_->setRowMinimumHeight(row + 1, 20);
    }
    // 1 + 4 * 2 = 9, just under P3's control row, 8.
    const int namesRow = kFirstPortRow + 4 * kRowsPerPort;
    for (int bit = 0; bit < 8; ++bit) {
        auto* label = new QLabel(alternateName(3, bit), this);
        label->setFont(small);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        grid_->addWidget(label, namesRow, column(bit));
    }
    grid_->setColumnMinimumWidth(0, 22);
    for (int bit = 0; bit < 8; ++bit) grid_->setColumnMinimumWidth(column(bit), 22);
    // Comes last because it places widgets in grid_; it puts up the controls of a board that the
    // kit already has.
    boardChanged();
}

// The input changes at the board's own present time, and syncBoard() has to follow, as it passes
// the change to the pins. Without a board nothing happens.
void PortStrip::setInput(const QString& name, bool closed) {
    board::Board* b = kit_.board();
    if (!b) return;
    b->setInput(name.toStdString(), closed, b->now());
    kit_.syncBoard();
}

void PortStrip::boardChanged() {
    // Deleting a widget also takes it out of the grid and drops its signal connections. The
    // pointers are cleared because input() hands them out and showLevels() tests them for null.
    for (auto& port : inputs_)
        for (QAbstractButton*& button : port) {
            delete button;
            button = nullptr;
        }
    for (auto& port : marks_)
        for (QWidget*& mark : port) {
            delete mark;
            mark = nullptr;
        }
    // Sets the pins back to row -1, so that without a board showLevels() falls back to the plain
    // latch levels.
    boardLeds_ = {};
    const board::Board* b = kit_.board();
    if (!b) return;
    const board::BoardLayout& layout = b->layout();
    // A control goes one row below its pin's LED: P3.2 lands in row 1 + 3 * 2 + 1 = 8, column 6.
    const auto place = [this](board::Pin pin, QWidget* w) {
        grid_->addWidget(w, kFirstPortRow + pin.port * kRowsPerPort + 1, column(pin.bit),
                         Qt::AlignHCenter);
    };
    for (const board::InputLayout& sw : layout.switches) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setText(QStringLiteral("1"));
        button->setFixedSize(22, 18);
        const QString name = QString::fromStdString(sw.name);
        button->setToolTip(QStringLiteral("Chave %1 em %2: fechada, põe o pino em 0")
                               .arg(name, pinText(sw.pin.port, sw.pin.bit)));
        // The lambda holds copies of `button` and `name`, since it runs long after this loop's
        // locals are gone. Checked means closed, hence the text "0".
        connect(button, &QToolButton::toggled, this, [this, button, name](bool closed) {
            button->setText(closed ? QStringLiteral("0") : QStringLiteral("1"));
            setInput(name, closed);
        });
        place(sw.pin, button);
        inputs_[sw.pin.port][sw.pin.bit] = button;
    }
    for (const board::InputLayout& bt : layout.buttons) {
        auto* button = new QToolButton(this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setArrowType(Qt::DownArrow);
        button->setFixedSize(22, 18);
        const QString name = QString::fromStdString(bt.name);
        button->setToolTip(QStringLiteral("Botão %1 em %2: apertado, põe o pino em 0")
                               .arg(name, pinText(bt.pin.port, bt.pin.bit)));
        // Uses pressed and released rather than clicked, so that the input stays closed for as
        // long as the mouse holds the button.
        connect(button, &QToolButton::pressed, this, [this, name] { setInput(name, true); });
        connect(button, &QToolButton::released, this, [this, name] { setInput(name, false); });
        place(bt.pin, button);
        inputs_[bt.pin.port][bt.pin.bit] = button;
    }
    for (const board::PulseLayout& pulse : layout.pulses) {
        auto* mark = new QLabel(QStringLiteral("~"), this);
        mark->setToolTip(
            QStringLiteral("Fonte de pulsos %1 em %2")
                .arg(QString::fromStdString(pulse.name), pinText(pulse.pin.port, pulse.pin.bit)));
        place(pulse.pin, mark);
        // The mark takes no input; it is kept only so that the next boardChanged() can delete it.
        marks_[pulse.pin.port][pulse.pin.bit] = mark;
    }
    for (size_t row = 0; row < layout.leds.size(); ++row) {
        const board::LedsLayout& leds = layout.leds[row];
        for (size_t i = 0; i < leds.pins.size(); ++i) {
            const board::Pin pin = leds.pins[i];
            // Row and position are the two indices that ledBrightness() takes later. A pin listed
            // more than once keeps its last entry.
            boardLeds_[pin.port][pin.bit] = {int(row), int(i), leds.litHigh};
        }
    }
}

void PortStrip::showLevels(const PortLevels& levels, bool ran) {
    const board::Board* b = kit_.board();
    for (int port = 0; port < 4; ++port) {
        const uint8_t latch = kit_.cpu().portLatch(port);
        for (int bit = 0; bit < 8; ++bit) {
            const BoardLed& on = boardLeds_[size_t(port)][size_t(bit)];
            uint8_t level = levels[size_t(port)][size_t(bit)];
            // Such a pin ignores `levels`: after a run it takes the LED's measured brightness,
            // otherwise the latch bit as it stands. With litHigh false, latch bit 0 compares false
            // == false and gives 255, while bit 1 gives 0.
            if (b && on.row >= 0) {
                // The board's LED, lit at its own level.
                if (ran)
                    level = b->ledBrightness(size_t(on.row), size_t(on.led));
                else
                    level = (((latch >> bit) & 1) != 0) == on.litHigh ? 255 : 0;
            }
            leds_[size_t(port)][size_t(bit)]->setLevel(level);
        }
    }
    // A switch or button that a script moved shows where it stands.
    if (!b) return;
    for (const board::InputLayout& sw : b->layout().switches) {
        QAbstractButton* button = inputs_[sw.pin.port][sw.pin.bit];
        const bool closed = b->inputClosed(sw.name);
        if (button && button->isChecked() != closed) {
            // Without the blocker setChecked() would emit toggled, and its handler would send the
            // state back to the board through setInput(). As that handler also sets the text, the
            // text is set here by hand.
            const QSignalBlocker quiet(button);
            button->setChecked(closed);
            button->setText(closed ? QStringLiteral("0") : QStringLiteral("1"));
        }
    }
}

}  // namespace ktx::kit
