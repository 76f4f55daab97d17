// `ConfSerial`: the serial-port dialog of "Configurar &Serial...". It is made
// for each use and always opens on "COM1"; "&OK" moves `ComPort1` to the
// chosen port (at once when the port is open), "&Cancelar", Esc and the
// close box change nothing.
#pragma once

#include <QDialog>

#include "link/com_port.h"

class QLabel;
class QPushButton;

namespace ktx::controls {
class VclRadioGroup;
}

namespace ktx::app {

class TConfSerial : public QDialog {
    Q_OBJECT
public:
    // The dialog for `port`.
    explicit TConfSerial(link::ComPort& port, QWidget* parent = nullptr);

    QLabel* Lbl_Func;                      // the instruction
    controls::VclRadioGroup* RadioGroup1;  // "COM1".."COM4", "Kit Virtual"
    QPushButton* Button1;                  // "&OK", the default button
    QPushButton* Button2;                  // "&Cancelar", also Esc

    // Creation handler: writes the instruction.
    void FormCreate();
    // "&OK": sets the port of ComPort1 to the selected item and closes.
    void Button1Click();
    // "&Cancelar": closes without changing anything.
    void Button2Click();

private:
    link::ComPort& port_;
};

}  // namespace ktx::app
