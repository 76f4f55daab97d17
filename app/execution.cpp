#include "app/execution.h"

#include <QScrollBar>
#include <QTimer>

#include "app/captions.h"
#include "app/connection.h"
#include "app/source_debug.h"
#include "platform/platform.h"
#include "app/tela_inicial.h"
#include "controls/edit_byte_vn.h"
#include "isa51/isa51.h"
#include "link/ui/conect.h"
#include "link/ui/cont_cicl.h"
#include "link/ui/exec_sinc.h"
#include "views/change_marks.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"
#include "views/state_reader.h"
#include "views/view_common.h"

namespace ktx::app {

namespace c = captions;
using link::Outcome;

ExecutionCommands::ExecutionCommands(TTela_Inicial& window) : window_(window) {}

ExecutionCommands::~ExecutionCommands() {
    // The kit's commands outlive this object: no hook may call into it.
    window_.kit().onCommand = nullptr;
}

// ---- Windows ----

void ExecutionCommands::createWindows() {
    contCicl_ = std::make_unique<link::TContCicl>(&window_);
    execSinc_ = std::make_unique<link::TExecSinc>(*window_.Timer1, Timed_Interval, &window_);
    marks_ = std::make_unique<views::ChangeMarks>(window_.registerPanel(), window_.ramViews());
    window_.kit().onCommand = [this] { marks_->stateFetched(); };
}

void ExecutionCommands::closeWindowsAfterLinkLoss() {
    // Closing one window must not keep the other open.
    try {
        if (execSinc_) execSinc_->close();
    } catch (...) {
    }
    Timed_Run = false;
    try {
        if (contCicl_) contCicl_->close();
    } catch (...) {
    }
}

// ---- Breakpoints ----

void ExecutionCommands::setBreakPointAtCaret() {
    Set_BreakPoint(window_.programView().caretLineAddress());
}

void ExecutionCommands::Set_BreakPoint(uint16_t address) {
    window_.programView().Set_BreakPoint(address);
    window_.source().breakPointsChanged();
}

void ExecutionCommands::Limpa_BreakPoint() {
    window_.programView().Limpa_BreakPoint();
    window_.source().breakPointsChanged();
}

// ---- Runs ----

void ExecutionCommands::endTimedRunForRun() {
    // Timer1 serves timed steps before a waiting window: while they are on,
    // the window would never see the end of the run. The run ends them, as
    // "&Parar" would.
    if (Timed_Run) stopTimedRun();
}

void ExecutionCommands::markChanges() {
    if (marks_ && window_.ComPort1.isOpen()) marks_->end();
}

void ExecutionCommands::stateShown() {
    if (onStateShown && window_.ComPort1.isOpen()) onStateShown();
}

void ExecutionCommands::waitForRunEnd(const QString& caption, int intervalMs) {
    link::SharedState& state = window_.state();
    link::TConect wait(caption, &window_);
    wait.setHint(20, QString::fromUtf8(kHintRun));
    wait.onShown = [&] {
        state.Link_State = link::kLinkWaiting;
        window_.armTimer(intervalMs);
    };
    wait.onCancel = [&] { state.Link_State = link::kLinkCancelled; };
    wait.onClosed = [&] { window_.Timer1->stop(); };
    window_.Conect = &wait;
    window_.platform().execModal(wait);
    window_.Conect = nullptr;
}

void ExecutionCommands::runEndTick() {
    auto* wait = qobject_cast<link::TConect*>(window_.Conect.data());
    if (!wait) return;
    // The end byte is looked for among all the bytes that arrived since the
    // last tick: noise in the same tick must not hide it.
    if (window_.link().takeArrived({'y'})) {
        window_.state().Link_State = link::kLinkAnswered;
        wait->done(1);
        return;
    }
    wait->animate();
}

void ExecutionCommands::runTick() {
    runEndTick();
}

void ExecutionCommands::runToBreakPointTick() {
    runEndTick();
}

void ExecutionCommands::endCutRun() {
    // Cancelled or lost: the kit goes on running until its RESET.
    const bool cancelled = window_.state().Link_State == link::kLinkCancelled;
    window_.connection().Desconect_KTX_5170();
    // Cancelled by the student: the kit only waits for its RESET now, so
    // wait for it at once, as "&Conectar" does; one press brings the
    // connected state back with the kit's state shown.
    if (cancelled) window_.connection().connectKit(nullptr);
}

void ExecutionCommands::run() {
    link::SharedState& state = window_.state();
    state.Kit_Busy = true;
    endTimedRunForRun();
    if (marks_) marks_->begin();
    // 13h, its ack and the request for the end byte go before the window
    // opens: a lost link then ends the command at once, as in a run to a
    // breakpoint, and leaves the same disconnected state.
    if (window_.kit().startRun() != Outcome::Ok) return;
    waitForRunEnd(c::kEsperaExecutando.toString(), 1000);
    if (state.Link_State != link::kLinkAnswered) {
        endCutRun();
        return;
    }
    views::ProgramView& program = window_.programView();
    views::RamViews& ram = window_.ramViews();
    program.PC_Line_Pos = 0;
    views::ViewSink sink = window_.stateReader().sink();
    if (window_.kit().finishRun(uint8_t(ram.SB_MRI->value()), uint16_t(ram.SB_MRE->value()),
                                uint16_t(program.SB_MP->value()), sink) != Outcome::Ok)
        return;
    state.Kit_Busy = false;
    window_.registerPanel().SB_SPChange();
    markChanges();
    stateShown();
}

void ExecutionCommands::runToBreakPoint() {
    if (!breakPoints.BreakPoint_Active) {
        window_.platform().showMessage(c::kMsgSemBreakPoint.toString());
        return;
    }
    runToAddress(breakPoints.BreakPoint_Table[breakPoints.BreakPoint_Index]);
}

void ExecutionCommands::runToCursor() {
    runToAddress(window_.programView().caretLineAddress());
}

void ExecutionCommands::stepOver() {
    views::ProgramView& program = window_.programView();
    const std::optional<unsigned> pc = views::hexValue(window_.registerPanel().E_PC->text());
    // The instruction at the PC as the program view lists it: the PC's line
    // carries its opcode and length once the marks have found it.
    bool call = false;
    if (pc && program.Instr_Length > 0) {
        for (int i = 0; i < views::ProgramView::kLines; ++i) {
            if (program.lineAddress(i) != *pc || program.Lbl_AddrMP[size_t(i)] == nullptr)
                continue;
            const uint8_t opcode = program.Line_Opcode[size_t(i)];
            const isa::Mnemonic m = isa::instruction(opcode).mnemonic;
            call = m == isa::Mnemonic::ACALL || m == isa::Mnemonic::LCALL;
            break;
        }
    }
    if (!call) {
        step();
        return;
    }
    runToAddress(uint16_t(*pc + program.Instr_Length));
}

void ExecutionCommands::runToAddress(uint16_t breakpoint) {
    link::SharedState& state = window_.state();
    state.Kit_Busy = true;
    endTimedRunForRun();
    if (marks_) marks_->begin();
    if (window_.kit().startRunToBreakPoint(breakpoint) != Outcome::Ok) return;
    waitForRunEnd(c::kEsperaBreakPoint.toString(), 1);
    if (state.Link_State != link::kLinkAnswered) {
        endCutRun();
        return;
    }
    views::ProgramView& program = window_.programView();
    views::RamViews& ram = window_.ramViews();
    program.PC_Line_Pos = 0;
    // The PC is shown first, so that the program window's marks find it.
    window_.registerPanel().E_PC->setText(views::hex4(breakpoint));
    views::ViewSink sink = window_.stateReader().sink();
    if (window_.kit().finishRunToBreakPoint(breakpoint, uint16_t(ram.SB_MRE->value()),
                                            uint8_t(ram.SB_MRI->value()), sink) != Outcome::Ok)
        return;
    state.Kit_Busy = false;
    // The run moved SP and wrote the stack: a view left as it was before the
    // run would show values the kit no longer holds.
    window_.registerPanel().SB_SPChange();
    markChanges();
    stateShown();
}

// ---- Single step ----

void ExecutionCommands::step() {
    link::SharedState& state = window_.state();
    link::KitCommands& kit = window_.kit();
    views::ProgramView& program = window_.programView();
    views::RamViews& ram = window_.ramViews();
    state.Kit_Busy = true;
    const bool counting = contCicl_ && contCicl_->Cycle_Counting;
    const std::optional<uint64_t> before = counting && kitCycles ? kitCycles() : std::nullopt;
    if (counting && !before) contCicl_->countStep(program.Instr_Length, program.Instr_Cycles);
    if (marks_) marks_->begin();

    views::ViewSink sink = window_.stateReader().sink();
    link::RegImage image;
    if (kit.stepBegin(image, sink) != Outcome::Ok) return;
    if (before) {
        // The kit's own count: an interrupt the step entered is in it.
        const std::optional<uint64_t> after = kitCycles();
        contCicl_->countStep(program.Instr_Length,
                             after ? uint32_t(*after - *before) : program.Instr_Cycles);
    }
    // The program window is fetched again only when the PC left it.
    if (kit.stepProgram(program.followFetchAddress(), sink) != Outcome::Ok) return;
    program.Refresh_StatusMP(true);
    const Outcome end =
        kit.stepEnd(uint16_t(ram.SB_MRE->value()), uint8_t(ram.SB_MRI->value()), sink);
    window_.registerPanel().E_PC->repaint();
    if (end == Outcome::LinkLost) return;
    if (end == Outcome::BadReply) {
        // The kit did not close the step: it is out of step with us, and a
        // link left up with Kit_Busy set would refuse every command until
        // the next connect. Tear it down and say so instead.
        window_.link().ReestablishCom();
        return;
    }
    state.Kit_Busy = false;
    window_.registerPanel().SB_SPChange();
    markChanges();
    stateShown();
}

}  // namespace ktx::app
