// The serial line to the kit, as the link sees it.
//
// Exactly the operations the link needs from a serial component. Three
// implementations exist: the real port (QSerialPort), the virtual kit, and
// the scripted peer that tests use.
#pragma once

#include <cstdint>
#include <vector>

#include "link/port_open_error.h"

namespace ktx::link {

// Bit of the modem-status word that carries DSR (Win32 MS_DSR_ON).
constexpr uint32_t kModemDsrOn = 0x20;

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens the port; on failure the port stays closed and false is returned.
    virtual bool open() = 0;
    // Why the last open() failed; no failure after a success, or when this
    // port cannot tell.
    virtual PortOpenError openError() const { return {}; }
    // True while the port is open.
    virtual bool isOpen() const = 0;
    // Closes the port; closing a closed port does nothing.
    virtual void close() = 0;
    // Makes the port connected: opens it when it is not open.
    virtual bool makeConnected() = 0;
    // Drives DTR; the line follows at once.
    virtual void setDtr(bool on) = 0;
    // Reads the modem-status word (DSR in kModemDsrOn). Returns false,
    // instead of throwing, when the status cannot be read.
    virtual bool modemStatus(uint32_t& status) = 0;
    // Transmits one character ahead of anything queued.
    virtual void transmitChar(uint8_t c) = 0;
    // Number of bytes waiting in the input queue; never blocks.
    virtual int inputCount() = 0;
    // Reads up to n waiting bytes, in arrival order.
    virtual std::vector<uint8_t> read(int n) = 0;
    // Drops the queued bytes of the input queue, the output queue, or both.
    virtual void purge(bool input, bool output) = 0;
};

}  // namespace ktx::link
