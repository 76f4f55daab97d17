#include "app/editor_commands.h"

namespace ktx::app {

void EditorCommands::newEditor() {}

void EditorCommands::openEditor() {}

void EditorCommands::EdPrg_MainMenuClick(QAction*) {}

void EditorCommands::serviceLoadRequest() {}

}  // namespace ktx::app
