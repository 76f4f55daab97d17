// Why a serial port did not open, in words the user can act on.
//
// The system's reason (errno) is sorted into the few cases a user meets:
// no permission (the device belongs to a group the user is not in), no such
// device (an adapter unplugged, a wrong name), a port in use by another
// program, and anything else in the system's own words. The program and
// kitload build their messages from the same text. No Qt.
#pragma once

#include <string>
#include <vector>

namespace ktx::link {

// The kinds of failure to open a port.
enum class PortFailure {
    None,          // the port opened, or the port cannot tell
    NoPermission,  // EACCES, EPERM
    NoDevice,      // ENOENT, ENODEV, ENXIO
    Busy,          // EBUSY, or the port is locked by another program
    Other,         // any other reason
};

// A failure to open a serial port, with what its message needs.
struct PortOpenError {
    PortFailure kind = PortFailure::None;
    std::string device;                // the device that did not open
    std::string reason;                // the system's words for it (may be empty)
    std::string group;                 // NoPermission: the group that owns the device
    std::vector<std::string> present;  // NoDevice: the serial devices the system has

    // True when there is a failure to tell.
    explicit operator bool() const { return kind != PortFailure::None; }
};

// The kind of failure an open() that failed with `code` (errno) is.
PortFailure classifyOpenErrno(int code);

// The failure of opening `device` with errno `code`, in the system's words,
// with the device's group or the devices present looked up on this system.
PortOpenError portOpenError(const std::string& device, int code);

// The failure of opening `device` because another program locked the port
// (a lock file, not the device itself).
PortOpenError portLockedError(const std::string& device);

// The group that owns the device node `device` (the users of the serial
// ports are let in by it: dialout on Debian); "dialout" when the node has no
// named group, or root's.
std::string deviceGroup(const std::string& device);

// The serial devices of the system, as the user reads them: /dev/ttyS* that
// have a UART behind them, /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyAMA*, each
// with the name /dev/serial/by-id gives it ("/dev/ttyUSB0 (usb-FTDI_...)").
// `devDir` and `sysTtyDir` are where the system keeps them (for tests).
std::vector<std::string> presentSerialDevices(const std::string& devDir = "/dev",
                                              const std::string& sysTtyDir = "/sys/class/tty");

// What went wrong, in Portuguese, to follow "não foi possível abrir a porta
// X: ": one or more lines, the first starting in lower case, with the advice
// that fits (the command that lets the user in, the devices there are).
std::string portOpenReason(const PortOpenError& error);

}  // namespace ktx::link
