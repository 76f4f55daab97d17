#include "app/shell_commands.h"

#include <QSettings>

#include "app/conf_serial.h"
#include "platform/help_file.h"
#include "platform/platform.h"
#include "link/serial_choice.h"
#include "app/sobre.h"
#include "app/tela_inicial.h"

namespace ktx::app {

ShellCommands::ShellCommands(TTela_Inicial& window) : window_(window) {}

ShellCommands::~ShellCommands() = default;

void ShellCommands::createWindows() {
    if (!sobre_) sobre_ = std::make_unique<TSobre>(&window_);
}

void ShellCommands::exitProgram() {
    window_.close();
}

void ShellCommands::showHelpTopics() {
    window_.platform().showHelp(QString::fromLatin1(platform::kHelpFileName));
}

void ShellCommands::showAbout() {
    createWindows();
    window_.platform().execModal(*sobre_);
}

void ShellCommands::configureSerial() {
    TConfSerial dialog(window_.ComPort1, window_.portMap(), systemSerialDevices(), &window_);
    if (window_.platform().execModal(dialog) != QDialog::Accepted) return;
    // The choice is remembered for the next run.
    if (QSettings* settings = window_.settings()) {
        link::SerialChoice choice;
        choice.port = window_.ComPort1.portName();
        if (window_.portMap()) choice.map = *window_.portMap();
        link::saveSerialChoice(*settings, choice);
    }
}

}  // namespace ktx::app
