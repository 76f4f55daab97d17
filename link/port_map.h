// Which device stands behind each of the kit's port names.
//
// The program offers COM1 to COM4. On Linux they are /dev/ttyS0 to
// /dev/ttyS3 unless the command line maps them elsewhere (a USB-serial
// adapter: COM1=/dev/ttyUSB0); on Windows they are the COM ports themselves.
// A device path given as the port ("/dev/ttyUSB0") stands for itself.
#pragma once

#include <map>
#include <string>

namespace ktx::link {

// A port name as the programs spell it ("COM1".."COM4" or the virtual kit's
// "Kit Virtual", also written "virtual"), whatever its case; empty when
// `name` names none of them.
std::string normalizePortName(const std::string& name);

// True when `name` is the path of a device ("/dev/ttyUSB0"): an absolute
// path, which stands for itself as a port, with no port map.
bool isDevicePath(const std::string& name);

// The port a --port argument names: a port name as normalizePortName gives
// it, or a device path as it is written; empty when it names neither.
std::string portArgument(const std::string& text);

class PortMap {
public:
    // Device for a port name; names that are not mapped pass through.
    std::string deviceFor(const std::string& portName) const;
    // Maps a port name to a device ("COM1", "/dev/ttyUSB0").
    void map(const std::string& portName, const std::string& device);
    // Parses "COMn=DEVICE"; false (and no change) when the text has no '='
    // or an empty side.
    bool parse(const std::string& assignment);
    // The port names mapped to a device of their own, with their devices.
    const std::map<std::string, std::string>& overrides() const { return overrides_; }
    // Gives a port name its default device again.
    void unmap(const std::string& portName);

private:
    std::map<std::string, std::string> overrides_;
};

// The port as the user reads it: "COM1 (/dev/ttyUSB0)" with the device
// `map` puts behind a COM name, a device path or the virtual kit alone.
std::string portDescription(const std::string& portName, const PortMap& map);

}  // namespace ktx::link
