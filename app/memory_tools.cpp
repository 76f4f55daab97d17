#include "app/memory_tools.h"

namespace ktx::app {

void MemoryTools::createWindows() {}

void MemoryTools::closeWindows() {}

void MemoryTools::showFillMemory() {}

void MemoryTools::showChangeBit() {}

void MemoryTools::showGoTo(QAction*) {}

}  // namespace ktx::app
