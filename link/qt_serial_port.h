// The real serial port, on QSerialPort: 9600 baud, 8 data bits, no parity,
// 1 stop bit, no flow control, DTR and RTS off when the port opens, buffers
// of 1024 bytes. No Qt Widgets.
#pragma once

#include <QSerialPort>
#include <string>

#include "link/serial_port.h"

namespace ktx::link {

class QtSerialPort final : public SerialPort {
public:
    // `device` is the system name of the port (/dev/ttyS0, COM1, ...).
    explicit QtSerialPort(std::string device);

    bool open() override;
    bool isOpen() const override;
    void close() override;
    bool makeConnected() override;
    void setDtr(bool on) override;
    // A pseudo-terminal has no modem lines: its status read fails.
    bool modemStatus(uint32_t& status) override;
    void transmitChar(uint8_t c) override;
    int inputCount() override;
    std::vector<uint8_t> read(int n) override;
    void purge(bool input, bool output) override;

private:
    std::string device_;
    QSerialPort port_;
};

}  // namespace ktx::link
