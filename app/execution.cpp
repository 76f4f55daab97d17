#include "app/execution.h"

#include "app/tela_inicial.h"
#include "views/program_view.h"

namespace ktx::app {

void ExecutionCommands::createWindows() {}

void ExecutionCommands::closeWindowsAfterLinkLoss() {
    Timed_Run = false;
}

void ExecutionCommands::run() {}

void ExecutionCommands::runToBreakPoint() {}

void ExecutionCommands::step() {}

void ExecutionCommands::setBreakPointAtCaret() {
    Set_BreakPoint(window_.programView().caretLineAddress());
}

void ExecutionCommands::Set_BreakPoint(uint16_t address) {
    window_.programView().Set_BreakPoint(address);
}

void ExecutionCommands::Limpa_BreakPoint() {
    window_.programView().Limpa_BreakPoint();
}

void ExecutionCommands::configureTimedRun() {}

void ExecutionCommands::startTimedRun() {}

void ExecutionCommands::stopTimedRun() {}

void ExecutionCommands::multiStopRun() {}

void ExecutionCommands::showCycleCounter() {}

void ExecutionCommands::timedRunTick() {}

void ExecutionCommands::runTick() {}

void ExecutionCommands::runToBreakPointTick() {}

void ExecutionCommands::syncRunTick() {}

}  // namespace ktx::app
