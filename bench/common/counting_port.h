// A serial port that passes everything on to another and counts the bytes
// that cross it either way: what the real line would carry.
#pragma once

#include <cstdint>
#include <vector>

#include "link/serial_port.h"

namespace ktx::bench {

class CountingPort : public link::SerialPort {
public:
    // Passes on to `port`, adding each byte sent or received to `bytes`.
    CountingPort(link::SerialPort& port, uint64_t& bytes) : p_(port), bytes_(bytes) {}
    bool open() override { return p_.open(); }
    bool isOpen() const override { return p_.isOpen(); }
    void close() override { p_.close(); }
    bool makeConnected() override { return p_.makeConnected(); }
    void setDtr(bool on) override { p_.setDtr(on); }
    bool modemStatus(uint32_t& status) override { return p_.modemStatus(status); }
    void transmitChar(uint8_t c) override {
        ++bytes_;
        p_.transmitChar(c);
    }
    int inputCount() override { return p_.inputCount(); }
    std::vector<uint8_t> read(int n) override {
        std::vector<uint8_t> r = p_.read(n);
        bytes_ += r.size();
        return r;
    }
    void purge(bool input, bool output) override { p_.purge(input, output); }

private:
    link::SerialPort& p_;
    uint64_t& bytes_;
};

}  // namespace ktx::bench
