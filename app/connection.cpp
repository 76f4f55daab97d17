#include "connection.h"

namespace ktx::app {

void ConnectionCommands::connectKit(QAction*) {}

void ConnectionCommands::disconnectKit() {}

void ConnectionCommands::Conect_KTX_5170() {}

void ConnectionCommands::Desconect_KTX_5170() {}

void ConnectionCommands::connectTick() {}

}  // namespace ktx::app
