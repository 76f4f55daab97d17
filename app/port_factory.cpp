#include "app/port_factory.h"

#include "link/qt_serial_port.h"

namespace ktx::app {

link::ComPort::Factory makePortFactory(const link::PortMap& map, VirtualKitPortMaker virtualKit) {
    return [map = &map, virtualKit = std::move(virtualKit)](
               const std::string& name) -> std::unique_ptr<link::SerialPort> {
        if (name == link::kVirtualKitPort) return virtualKit ? virtualKit() : nullptr;
        return std::make_unique<link::QtSerialPort>(map->deviceFor(name));
    };
}

}  // namespace ktx::app
