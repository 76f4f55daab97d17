// Running programs on the kit: free run, run to breakpoint, single step,
// the breakpoint table, timed and multi-stop execution, the cycle counter.
//
// The kit executes; the program starts a run, waits in the waiting window
// `Conect` while the kit works, and afterwards fetches the new state. Every
// run and step holds Kit_Busy while it talks to the kit (the router only
// starts them while it is clear). Afterwards the values that changed are
// marked in the views until the next state fetch.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "link/breakpoints.h"
#include "link/kit_commands.h"

namespace ktx::link {
class TConect;
class TContCicl;
class TExecSinc;
}  // namespace ktx::link
namespace ktx::views {
class ChangeMarks;
}

namespace ktx::app {

class TTela_Inicial;

class ExecutionCommands {
public:
    // Text of the waiting window's `Label2` during a run and a run to breakpoint.
    static constexpr const char* kHintRun =
        "(Para Cancelar a Execução aperte o botão\r\n Cancelar e o botão RESET do KTX-5170)";
    // Text of the waiting window's `Label2` during multi-stop execution.
    static constexpr const char* kHintSync = "(Para Cancelar a Execução aperte o botão Cancelar)";

    // Commands acting on `window` and its link.
    explicit ExecutionCommands(TTela_Inicial& window);
    virtual ~ExecutionCommands();

    // ---- State ----
    link::BreakPoints breakPoints;  // the breakpoint table
    bool Timed_Run = false;         // timed execution is on
    uint16_t Timed_Interval = 250;  // ms between timed steps
    bool Sync_Run = false;          // the multi-stop loop keeps stepping

    // ---- Windows that live for the whole run ----
    // Creates the cycle-counter window and the timed-execution dialog, and
    // the marks of changed values over the views.
    virtual void createWindows();
    // After a lost link: timed execution off, its dialog and the counter closed.
    virtual void closeWindowsAfterLinkLoss();
    // The cycle-counter window (null before createWindows).
    link::TContCicl* ContCicl() const { return contCicl_.get(); }
    // The timed-execution interval dialog (null before createWindows).
    link::TExecSinc* ExecSinc() const { return execSinc_.get(); }
    // The marks of the values a run or step changed (null before createWindows).
    views::ChangeMarks* changeMarks() const { return marks_.get(); }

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
    // "Passo por &Cima": with a call (ACALL, LCALL) at the PC, the called
    // routine runs to its return through the run-to-breakpoint exchange, with
    // the address after the call as a breakpoint of this run only; any other
    // instruction is one "&Passo a passo". The cycle counter counts single
    // steps only.
    virtual void stepOver();
    // "Executar até o &Cursor": runs to the program view's caret line.
    virtual void runToCursor();
    // Runs the program until the PC reaches `target` (after at least one
    // instruction) or the program ends, through the run-to-breakpoint
    // exchange; the breakpoint table is left as it is.
    void runToAddress(uint16_t target);

    // The machine cycles the kit behind the port has run so far, when it
    // can tell (the virtual kit's core); nothing for a real kit, whose steps
    // count their instruction's cycles from the instruction table.
    std::function<std::optional<uint64_t>()> kitCycles;

    // Called after each command that has shown a new state of the kit (a
    // step, a run's end, a multi-stop's end), while the link is up.
    std::function<void()> onStateShown;

    // The multi-stop loop: steps as fast as the link allows, showing
    // nothing, until a breakpoint in use (active or not) is reached or
    // Sync_Run is cleared; then shows the counter, the PC and fetches the
    // program and RAM windows again. False when the link was lost.
    bool Execucao_Sincronizada();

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

private:
    // Waits in the waiting window with `caption` until the kit's 'y' (a
    // tick every `intervalMs`), "&Cancelar" or a lost link; the outcome is
    // left in Link_State.
    void waitForRunEnd(const QString& caption, int intervalMs);
    // A tick of a run's waiting window: the kit's 'y' ends the wait.
    void runEndTick();
    // Ends a run whose wait was cut (cancelled or a lost link): disconnects,
    // and after "&Cancelar" waits for the kit's RESET at once.
    void endCutRun();
    // A run or multi-stop run cannot share Timer1 with timed steps.
    void endTimedRunForRun();
    // Marks what the command changed, if the link is still up.
    void markChanges();
    // Tells onStateShown, if the link is still up.
    void stateShown();

    std::unique_ptr<link::TContCicl> contCicl_;
    std::unique_ptr<link::TExecSinc> execSinc_;
    std::unique_ptr<views::ChangeMarks> marks_;
    bool syncLoopRunning_ = false;  // inside Execucao_Sincronizada
    bool counterPlaced_ = false;    // the counter window has had its first place
};

}  // namespace ktx::app
