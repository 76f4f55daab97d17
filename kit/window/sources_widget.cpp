/*
 * Builds one push button per board button and one row per pulse source, and sends their changes to
 * the board, followed by syncBoard(). The widgets are made once, from the board present at
 * construction, so another board needs a new widget. The handlers ask the kit for its board each
 * time and find inputs and sources by name. refresh() works in the opposite direction and brings
 * the pulse switches in line with the board.
 */
#include "kit/window/sources_widget.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "board/board.h"
#include "kit/virtual_kit.h"

namespace ktx::kit {

namespace {

QString pinText(board::Pin pin) {
    return QString::fromStdString(board::pinName(pin));
}

// The switch's caption: what pressing it does.
QString toggleText(bool running) {
    return running ? QStringLiteral("Parar") : QStringLiteral("Ligar");
}

}  // namespace

SourcesWidget::SourcesWidget(VirtualKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const board::Board* b = kit_.board();
    // Without a board the widget stays empty and the lookups by name return nullptr.
    if (!b) return;
    int column = 0;
    for (const board::InputLayout& input : b->layout().buttons) {
        const QString name = QString::fromStdString(input.name);
        auto* button = new QPushButton(name, this);
        // button() searches by this object name.
        button->setObjectName(name);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QStringLiteral("Apertado, põe %1 em 0").arg(pinText(input.pin)));
        // The pointer `b` is not captured: the handler asks for the board that the kit has at the
        // moment of the press.
        connect(button, &QPushButton::pressed, this, [this, name] {
            if (board::Board* board = kit_.board()) {
                board->setInput(name.toStdString(), true, board->now());
                kit_.syncBoard();
            }
        });
        connect(button, &QPushButton::released, this, [this, name] {
            if (board::Board* board = kit_.board()) {
                board->setInput(name.toStdString(), false, board->now());
                kit_.syncBoard();
            }
        });
        grid->addWidget(button, 0, column++);
        buttons_.push_back(button);
    }
    // The buttons, when there are some, fill row 0 and push the pulse sources down by one.
    int row = buttons_.empty() ? 0 : 1;
    for (const board::PulseLayout& source : b->layout().pulses) {
        Pulse pulse;
        pulse.name = QString::fromStdString(source.name);
        auto* label =
            new QLabel(QStringLiteral("Pulsos %1 (%2)").arg(pulse.name, pinText(source.pin)), this);
        pulse.frequency = new QDoubleSpinBox(this);
        // Range and decimals come before the value, because the spin box clamps and rounds what it
        // is given: under its default maximum of 99.99 the 1000 below would be cut.
        pulse.frequency->setRange(0.1, 460800);
        pulse.frequency->setDecimals(1);
        pulse.frequency->setSuffix(QStringLiteral(" Hz"));
        pulse.frequency->setValue(source.frequency > 0 ? source.frequency : 1000);
        pulse.frequency->setToolTip(QStringLiteral("Frequência dos pulsos"));
        pulse.frequency->setFocusPolicy(Qt::ClickFocus);
        pulse.toggle = new QPushButton(toggleText(false), this);
        pulse.toggle->setCheckable(true);
        pulse.toggle->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(label, row, 0, 1, 2);
        grid->addWidget(pulse.frequency, row, 2);
        grid->addWidget(pulse.toggle, row, 3);
        // The switch is set before its signal is connected, so this does not start the source a
        // second time; the caption has to be set by hand for the same reason.
        if (source.frequency > 0) {
            // The board file starts it: it runs from the board's start.
            pulse.toggle->setChecked(true);
            pulse.toggle->setText(toggleText(true));
        }
        pulses_.push_back(pulse);
        const Pulse& kept = pulses_.back();
        // `kept` is a reference, but capturing it by value copies the whole Pulse. The handlers
        // therefore survive pulses_ moving its elements when it grows.
        connect(kept.toggle, &QPushButton::toggled, this,
                [this, kept](bool on) { runPulses(kept, on); });
        // A new frequency while the source runs takes effect at once.
        connect(kept.frequency, &QDoubleSpinBox::valueChanged, this, [this, kept] {
            if (kept.toggle->isChecked()) runPulses(kept, true);
        });
        ++row;
    }
}

// The name is matched without regard to case, and the first match wins.
QPushButton* SourcesWidget::button(const QString& name) const {
    for (QPushButton* b : buttons_)
        if (b->objectName().compare(name, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

QPushButton* SourcesWidget::pulseSwitch(const QString& name) const {
    for (const Pulse& p : pulses_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p.toggle;
    return nullptr;
}

QDoubleSpinBox* SourcesWidget::pulseFrequency(const QString& name) const {
    for (const Pulse& p : pulses_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return p.frequency;
    return nullptr;
}

// Follows starts and stops made elsewhere too, but leaves the frequency field as it is.
void SourcesWidget::refresh() {
    const board::Board* b = kit_.board();
    if (!b) return;
    for (const Pulse& p : pulses_) {
        const bool running = b->pulseRunning(p.name.toStdString());
        if (p.toggle->isChecked() == running) continue;
        // Unblocked, setChecked() would run runPulses() and start or stop the source again, when
        // it is only the switch that lags behind.
        const QSignalBlocker quiet(p.toggle);
        p.toggle->setChecked(running);
        p.toggle->setText(toggleText(running));
    }
}

// Called on a toggle and also on a new frequency while the switch is on; in the second case the
// source is started anew without a stop in between.
void SourcesWidget::runPulses(const Pulse& pulse, bool on) {
    pulse.toggle->setText(toggleText(on));
    board::Board* b = kit_.board();
    if (!b) return;
    if (on)
        b->startPulses(pulse.name.toStdString(), pulse.frequency->value(), 0, b->now());
    else
        b->stopPulses(pulse.name.toStdString(), b->now());
    kit_.syncBoard();
}

}  // namespace ktx::kit
