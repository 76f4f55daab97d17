#include "link/port_map.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "link/com_port.h"

namespace ktx::link {

namespace {
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}
}  // namespace

std::string normalizePortName(const std::string& name) {
    const std::string u = upper(name);
    if (u.size() == 4 && u.rfind("COM", 0) == 0 && u[3] >= '1' && u[3] <= '4') return u;
    if (u == "VIRTUAL" || u == upper(kVirtualKitPort)) return kVirtualKitPort;
    return {};
}

bool isDevicePath(const std::string& name) {
    return !name.empty() && std::filesystem::path(name).is_absolute();
}

std::string portArgument(const std::string& text) {
    if (isDevicePath(text)) return text;
    return normalizePortName(text);
}

std::string portDescription(const std::string& portName, const PortMap& map) {
    if (portName == kVirtualKitPort || isDevicePath(portName)) return portName;
    return portName + " (" + map.deviceFor(portName) + ")";
}

std::string PortMap::deviceFor(const std::string& portName) const {
    const std::string key = upper(portName);
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
#ifdef _WIN32
    return portName;
#else
    if (key.size() == 4 && key.rfind("COM", 0) == 0 && key[3] >= '1' && key[3] <= '4')
        return "/dev/ttyS" + std::string(1, static_cast<char>(key[3] - 1));
    return portName;
#endif
}

void PortMap::map(const std::string& portName, const std::string& device) {
    overrides_[upper(portName)] = device;
}

void PortMap::unmap(const std::string& portName) { overrides_.erase(upper(portName)); }

bool PortMap::parse(const std::string& assignment) {
    const auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == assignment.size()) return false;
    map(assignment.substr(0, eq), assignment.substr(eq + 1));
    return true;
}

}  // namespace ktx::link
