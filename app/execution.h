// Running programs on the kit: free run, run to breakpoint, single step,
// the breakpoint table, timed and multi-stop execution, the cycle counter.
#pragma once

#include <cstdint>

#include "link/breakpoints.h"

namespace ktx::app {

class TTela_Inicial;

class ExecutionCommands {
public:
    // Commands acting on `window` and its link.
    explicit ExecutionCommands(TTela_Inicial& window) : window_(window) {}
    virtual ~ExecutionCommands() = default;

    // ---- State ----
    link::BreakPoints breakPoints;  // the breakpoint table
    bool Timed_Run = false;         // timed execution is on
    uint16_t Timed_Interval = 250;  // ms between timed steps

    // ---- Windows that live for the whole run ----
    // Creates the cycle-counter window and the timed-execution dialog.
    virtual void createWindows();
    // After a lost link: timed execution off, its dialog and the counter closed.
    virtual void closeWindowsAfterLinkLoss();

    // ---- Commands (the router checks Kit_Busy where they need it clear) ----
    // "&Executar": runs the program until the kit reports its end.
    virtual void run();
    // "Executar até &Break Point": runs to the active breakpoint.
    virtual void runToBreakPoint();
    // "&Passo a passo": executes one instruction.
    virtual void step();
    // "Setar &Break Point": sets a breakpoint at the program view's caret line.
    virtual void setBreakPointAtCaret();
    // Adds, deactivates or removes the breakpoint at `address`, then
    // repaints the marks (or says that the table is full); the program view
    // does the work on `breakPoints`.
    virtual void Set_BreakPoint(uint16_t address);
    // "&Limpar Break Point": clears the breakpoints and repaints the marks.
    virtual void Limpa_BreakPoint();
    // "&Configurar...": the timed-execution interval dialog.
    virtual void configureTimedRun();
    // "Execução &Temporizada": starts timed execution.
    virtual void startTimedRun();
    // "&Parar": stops timed execution.
    virtual void stopTimedRun();
    // "E&xecução Multi Parada": steps until a breakpoint or a cancel.
    virtual void multiStopRun();
    // "&Contador de Ciclos": shows the cycle counter.
    virtual void showCycleCounter();

    // ---- Timer1 ticks ----
    // A tick while timed execution is on: one step.
    virtual void timedRunTick();
    // A tick of the waiting window "Executando Programa".
    virtual void runTick();
    // A tick of the waiting window "Executando Programa até Break Point".
    virtual void runToBreakPointTick();
    // A tick of the waiting window "Executando Programa Sinc".
    virtual void syncRunTick();

protected:
    TTela_Inicial& window_;  // the main window
};

}  // namespace ktx::app
