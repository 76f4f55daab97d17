// What stands behind each port name of `ComPort1`: the real serial port for
// COM1..COM4 (through the port map) and the virtual kit for "Kit Virtual".
#pragma once

#include <functional>
#include <memory>

#include "link/com_port.h"
#include "link/port_map.h"

namespace ktx::link {

// Makes the port of the virtual kit; empty when no virtual kit is wired in.
using VirtualKitPortMaker = std::function<std::unique_ptr<SerialPort>()>;

// The factory of ComPort1, with the devices of `map` (read at each opening,
// so that a new mapping takes effect at the next one; `map` must outlive the
// factory). A port it cannot make (the virtual kit when none is wired in)
// stays closed: opening it fails.
ComPort::Factory makePortFactory(const PortMap& map, VirtualKitPortMaker virtualKit);

}  // namespace ktx::link
