#include "app/transfer_commands.h"

namespace ktx::app {

void TransferCommands::loadHex() {}

void TransferCommands::saveProgram() {}

}  // namespace ktx::app
