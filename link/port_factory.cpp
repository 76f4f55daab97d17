#include "link/port_factory.h"

#include "link/qt_serial_port.h"

namespace ktx::link {

ComPort::Factory makePortFactory(const PortMap& map, VirtualKitPortMaker virtualKit) {
    return [map = &map, virtualKit = std::move(virtualKit)](
               const std::string& name) -> std::unique_ptr<SerialPort> {
        if (name == kVirtualKitPort) return virtualKit ? virtualKit() : nullptr;
        return std::make_unique<QtSerialPort>(map->deviceFor(name));
    };
}

}  // namespace ktx::link
