// The lab board's push buttons and pulse sources on the panel, by name: a
// button ("INT0") holds its pin low while the mouse holds it down; a pulse
// source has its frequency and a switch that starts it (a square wave
// without end) and stops it (the pin released).
#pragma once

#include <QWidget>
#include <vector>

class QDoubleSpinBox;
class QPushButton;

namespace ktx::kit {

class VirtualKit;

class SourcesWidget : public QWidget {
    Q_OBJECT
public:
    // The buttons and pulse sources of the kit's board; `kit` must outlive
    // the widget.
    explicit SourcesWidget(VirtualKit& kit, QWidget* parent = nullptr);

    // The push button called `name`, nullptr when the board has none.
    QPushButton* button(const QString& name) const;
    // The start/stop switch of pulse source `name`, nullptr when none.
    QPushButton* pulseSwitch(const QString& name) const;
    // The frequency field of pulse source `name`, nullptr when none.
    QDoubleSpinBox* pulseFrequency(const QString& name) const;
    // Shows each pulse source's switch as the board has it: a source that
    // gave its count of pulses has stopped by itself.
    void refresh();

private:
    struct Pulse {
        QString name;
        QPushButton* toggle = nullptr;
        QDoubleSpinBox* frequency = nullptr;
    };
    // Starts or stops pulse source `pulse` now.
    void runPulses(const Pulse& pulse, bool on);

    VirtualKit& kit_;
    std::vector<QPushButton*> buttons_;
    std::vector<Pulse> pulses_;
};

}  // namespace ktx::kit
