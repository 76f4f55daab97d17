// `ComPort1`: the serial component of the main window.
//
// It holds the port the user chose ("COM1" to "COM4", or the virtual kit)
// and forwards every operation to the implementation for that port, made by
// a factory. Choosing another port while the port is open closes it and
// opens the new one at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/serial_port.h"

namespace ktx::link {

// Name of the virtual kit among the port choices.
inline constexpr const char* kVirtualKitPort = "Kit Virtual";

class ComPort : public SerialPort {
public:
    using Factory = std::function<std::unique_ptr<SerialPort>(const std::string& portName)>;

    explicit ComPort(Factory factory, std::string portName = "COM1");

    // The port in use ("COM1".."COM4" or kVirtualKitPort).
    const std::string& portName() const { return name_; }
    // Chooses another port; reopens at once when the port is open.
    void setPortName(const std::string& name);
    // The implementation behind the chosen port (null until first used).
    SerialPort* current() { return impl_.get(); }

    bool open() override;
    PortOpenError openError() const override;
    bool isOpen() const override;
    void close() override;
    bool makeConnected() override;
    void setDtr(bool on) override;
    bool modemStatus(uint32_t& status) override;
    void transmitChar(uint8_t c) override;
    int inputCount() override;
    std::vector<uint8_t> read(int n) override;
    void purge(bool input, bool output) override;

private:
    SerialPort& impl();

    Factory factory_;
    std::string name_;
    std::unique_ptr<SerialPort> impl_;
};

}  // namespace ktx::link
