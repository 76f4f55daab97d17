// The real serial port, on QSerialPort: 9600 baud, 8 data bits, no parity,
// 1 stop bit, no flow control, DTR and RTS off when the port opens, buffers
// of 1024 bytes, low latency asked of the driver. No Qt Widgets.
#pragma once

#include <QSerialPort>
#include <string>

#include "link/serial_port.h"

namespace ktx::link {

// What the driver granted when asked for low latency at open (Linux).
struct LowLatency {
    bool driverFlag = false;       // the driver's low-latency flag is set
    bool hasLatencyTimer = false;  // an FTDI adapter with a latency timer
    bool latencyTimerSet = false;  // that timer was set to 1 ms
};

// Asks the driver of the open port `fd` (device `device`) for low latency:
// every byte of the kit's protocol waits for a line change, and an adapter
// that batches its input adds its batching time to every byte.
LowLatency askLowLatency(int fd, const std::string& device);

// Why `device` does not open: the errno of opening it, without making it the
// controlling terminal and without waiting for a carrier (0 when it opens;
// it is closed again at once).
int openErrno(const std::string& device);

class QtSerialPort final : public SerialPort {
public:
    // `device` is the system name of the port (/dev/ttyS0, COM1, ...).
    explicit QtSerialPort(std::string device);

    // The device this port opens.
    const std::string& device() const { return device_; }
    // Why the last open failed: the system's reason, found by opening the
    // device once more on its own (no failure after a success).
    PortOpenError openError() const override { return error_; }
    // What the driver granted when asked for low latency at the last open.
    const LowLatency& lowLatency() const { return lowLatency_; }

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
    PortOpenError error_;
    LowLatency lowLatency_;
};

}  // namespace ktx::link
