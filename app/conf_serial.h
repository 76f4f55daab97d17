// `ConfSerial`: the serial-port dialog of "Configurar &Serial...". It is made
// for each use and opens on the port in use. Each COM name shows the device
// behind it, and the device of the selected COM name can be changed to any
// serial device the system has (a USB-serial adapter: /dev/ttyUSB0).
// "&OK" moves `ComPort1` to the chosen port and device (at once when the port
// is open); "&Cancelar", Esc and the close box change nothing.
#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "link/com_port.h"
#include "link/port_map.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace ktx::controls {
class VclRadioGroup;
}

namespace ktx::app {

// A serial device the system offers: its path and what it is.
struct SerialDevice {
    QString path;         // "/dev/ttyUSB0"
    QString description;  // "FT232R USB UART", or empty
};

// The serial devices the system has now (QSerialPortInfo).
std::vector<SerialDevice> systemSerialDevices();

class TConfSerial : public QDialog {
    Q_OBJECT
public:
    // The dialog for `port`, whose COM names open the devices of `map` (null:
    // the default devices, which cannot be changed here). `devices` are the
    // devices offered.
    TConfSerial(link::ComPort& port, link::PortMap* map = nullptr,
                std::vector<SerialDevice> devices = systemSerialDevices(),
                QWidget* parent = nullptr);

    QLabel* Lbl_Func;                      // the instruction
    controls::VclRadioGroup* RadioGroup1;  // "COM1".."COM4", "Kit Virtual", with their devices
    QLabel* Lbl_Device;                    // "Dispositivo da COMn:"
    QComboBox* Cb_Device;                  // the device of the selected COM name
    QPushButton* Button1;                  // "&OK", the default button
    QPushButton* Button2;                  // "&Cancelar", also Esc

    // Creation handler: writes the instruction.
    void FormCreate();
    // "&OK": sets the port of ComPort1 (and the devices) and closes.
    void Button1Click();
    // "&Cancelar": closes without changing anything.
    void Button2Click();

    // The device the dialog shows for COM name `index` (0..3).
    std::string deviceShown(int index) const { return devices_[size_t(index)]; }

private:
    // The selected item changed: the device row follows it.
    void itemChosen(int index);
    // The device row changed: the selected COM name gets that device.
    void deviceChosen(int row);
    // The text of radio item `index`: the port name, and its device.
    QString itemText(int index) const;

    link::ComPort& port_;
    link::PortMap* map_;
    std::vector<SerialDevice> offered_;
    std::array<std::string, 4> devices_;  // the device shown for COM1..COM4
};

}  // namespace ktx::app
