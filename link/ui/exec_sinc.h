// `ExecSinc`: the timed-execution interval dialog of "&Configurar...".
//
// "&OK" sets the interval between timed steps to the chosen time and
// applies it to the running timer at once; "&Cancelar", Escape and the close
// box change nothing. The window lives for the whole run and keeps its last
// choice; until "&OK" is pressed once the interval stays at its start value
// (250 ms), although "2 s" is shown chosen.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

namespace ktx::controls {
class VclRadioGroup;
}

namespace ktx::link {

class TExecSinc : public QDialog {
    Q_OBJECT
public:
    // Size of the client area.
    static constexpr QSize kClientSize{305, 126};

    // The dialog that sets `interval` (ms) and the interval of `timer`, the
    // timer of the timed steps; both must outlive it.
    TExecSinc(QTimer& timer, uint16_t& interval, QWidget* parent = nullptr);

    QLabel* Label1;                        // "Tempo entre execuções"
    controls::VclRadioGroup* RadioGroup1;  // "1 s", "2 s", "5 s", "10 s"
    QPushButton* Button2;                  // "&OK", the default button
    QPushButton* Button1;                  // "&Cancelar", also Escape

    // The interval in ms of the item `index` of RadioGroup1.
    static uint16_t intervalOf(int index);

    // "&OK": the chosen interval into `interval` and the timer (stopped and
    // started again if it was running), then closes.
    void Button2Click();
    // "&Cancelar": closes.
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTimer& timer_;
    uint16_t& interval_;
};

}  // namespace ktx::link
