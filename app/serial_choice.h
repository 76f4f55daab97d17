// The serial port chosen by the user, remembered between runs: the port at
// start ("COM1".."COM4" or the virtual kit) and the device behind each COM
// name. The command line's --port and --map override them for one run.
#pragma once

#include <string>

#include "link/port_map.h"

class QSettings;

namespace ktx::app {

struct Options;

struct SerialChoice {
    std::string port = "COM1";  // the port at start
    link::PortMap map;          // the devices behind COM1..COM4
};

// The choice remembered in `settings` (COM1 and the default devices when
// nothing is remembered, or what is remembered names no port).
SerialChoice loadSerialChoice(QSettings& settings);

// Remembers `choice` in `settings`.
void saveSerialChoice(QSettings& settings, const SerialChoice& choice);

// The choice for this run: `remembered`, with the port of --port or
// --virtual-kit and the devices of --map on top.
SerialChoice choiceForRun(const SerialChoice& remembered, const Options& options);

}  // namespace ktx::app
