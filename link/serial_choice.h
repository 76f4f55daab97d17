// The serial port chosen by the user, remembered between runs: the port at
// start ("COM1".."COM4" or the virtual kit) and the device behind each COM
// name. The program and kitload share it; their --port and --map override
// it for one run. No widgets.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "link/port_map.h"

class QSettings;

namespace ktx::link {

struct SerialChoice {
    std::string port = "COM1";  // the port at start
    PortMap map;          // the devices behind COM1..COM4
};

// The choice remembered in `settings` (COM1 and the default devices when
// nothing is remembered, or what is remembered names no port).
SerialChoice loadSerialChoice(QSettings& settings);

// Remembers `choice` in `settings`.
void saveSerialChoice(QSettings& settings, const SerialChoice& choice);

// Where the choice is remembered: the user's settings of the program
// (~/.config/ktx5170/ktx5170.ini on Linux).
std::unique_ptr<QSettings> userSettings();

// The choice for this run: `remembered`, with the port the command line
// named (--port, --virtual-kit) and the devices of its --map on top.
SerialChoice choiceForRun(const SerialChoice& remembered, const std::optional<std::string>& port,
                          const PortMap& map);

}  // namespace ktx::link
