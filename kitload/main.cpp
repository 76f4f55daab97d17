// kitload: loads programs into the KTX-5170 and reads them back from the
// command line (see --help).
#include <unistd.h>

#include <QCoreApplication>
#include <QSettings>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/port_factory.h"
#include "link/serial_choice.h"
#include "kit/virtual_kit.h"
#include "link/com_port.h"
#include "kitload/kitload.h"

int main(int argc, char** argv) {
    using namespace ktx;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const kitload::Parsed parsed = kitload::parse(args);
    if (parsed.options.help) {
        std::cout << kitload::help();
        return kitload::kDone;
    }
    if (parsed.options.version) {
        std::cout << kitload::versionLine();
        return kitload::kDone;
    }
    if (!parsed.error.empty()) {
        std::cerr << "kitload: " << parsed.error << "\nUse --help para ver as opções.\n";
        return kitload::kBadUsage;
    }
    kitload::Options options = parsed.options;

    // The real serial port needs an application object, not its event loop.
    QCoreApplication application(argc, argv);
    // The port and devices chosen last in the program, unless the command
    // line names others.
    const link::SerialChoice serial = link::choiceForRun(
        link::loadSerialChoice(*link::userSettings()),
        options.portGiven ? std::optional(options.port) : std::nullopt, options.portMap);
    options.port = serial.port;
    options.portMap = serial.map;
    // The virtual kit lives in this process and runs as fast as it can.
    kit::VirtualKit virtualKit(kit::KitClock::Fast);
    const bool virtualPort = options.port == link::kVirtualKitPort;
    link::ComPort port(
        link::makePortFactory(
            options.portMap,
            [&virtualKit] { return std::make_unique<kit::VirtualKitPort>(virtualKit); }),
        options.port);

    kitload::Io io{std::cout, std::cerr, false, {}, {}, {}};
    io.progress = ::isatty(STDERR_FILENO) != 0;
    if (virtualPort) io.pressReset = [&virtualKit] { virtualKit.pressReset(); };
    if (::isatty(STDIN_FILENO)) {
        io.askUser = [](const std::string& request) {
            std::cerr << request << " e tecle Enter...";
            std::string line;
            std::getline(std::cin, line);
        };
    }
    io.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    return kitload::run(options, port, io);
}
