// Timed execution, multi-stop execution and the cycle counter: the commands
// of the "Execução &Sincronizada" menu and "&Contador de Ciclos".
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include "app/captions.h"
#include "app/execution.h"
#include "app/menus.h"
#include "platform/platform.h"
#include "app/router.h"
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
#include "views/view_common.h"

namespace ktx::app {

namespace c = captions;
using link::Outcome;

namespace {
// Least time between two paints of the waiting window during multi-stop
// execution.
constexpr qint64 kSyncPaintMs = 20;
}  // namespace

// ---- Timed execution ----

void ExecutionCommands::configureTimedRun() {
    if (execSinc_) window_.platform().execModal(*execSinc_);
}

void ExecutionCommands::startTimedRun() {
    window_.armTimer(Timed_Interval);
    Timed_Run = true;
}

void ExecutionCommands::stopTimedRun() {
    window_.Timer1->stop();
    Timed_Run = false;
}

void ExecutionCommands::timedRunTick() {
    // Timed steps need the kit connected in PC mode. Disconnected (by
    // "&Desconectar", or a run that was cancelled) they end here, so that
    // no tick goes on to talk to a closed port.
    Menus& menus = window_.menus();
    if (!window_.ComPort1.isOpen() || menus.layout() != Menus::Layout::Conect) {
        stopTimedRun();
        return;
    }
    // The step, as if chosen from the connected menu; a tick that comes while
    // a step still runs finds Kit_Busy set and does nothing.
    window_.router().Main_MainMenuClick(menus.Menu_Item[3][2]);
}

// ---- Multi-stop execution ----

void ExecutionCommands::multiStopRun() {
    link::SharedState& state = window_.state();
    state.Kit_Busy = true;
    endTimedRunForRun();
    if (marks_) marks_->begin();
    link::TConect wait(c::kEsperaSinc.toString(), &window_);
    wait.setHint(52, QString::fromUtf8(kHintSync));
    // "&Cancelar" only asks the loop to stop; the window closes when the
    // loop has finished its step.
    wait.closeOnCancel = false;
    wait.onShown = [&] {
        state.Link_State = link::kLinkWaiting;
        window_.armTimer(1);
    };
    wait.onCancel = [this] { Sync_Run = false; };
    wait.onClosed = [&] { window_.Timer1->stop(); };
    window_.Conect = &wait;
    window_.platform().execModal(wait);
    window_.Conect = nullptr;
}

void ExecutionCommands::syncRunTick() {
    auto* wait = qobject_cast<link::TConect*>(window_.Conect.data());
    if (!wait || syncLoopRunning_) return;
    window_.Timer1->stop();
    const bool kept = Execucao_Sincronizada();
    // A lost link has closed the window already.
    if (kept && window_.Conect == wait) wait->done(1);
}

bool ExecutionCommands::Execucao_Sincronizada() {
    link::SharedState& state = window_.state();
    link::KitCommands& kit = window_.kit();
    views::ProgramView& program = window_.programView();
    syncLoopRunning_ = true;
    Sync_Run = true;
    link::RegImage last;  // the registers the kit sent with the last step
    QElapsedTimer painted;
    while (Sync_Run) {
        state.Kit_Busy = true;
        const std::optional<uint64_t> before =
            contCicl_ && contCicl_->Cycle_Counting && kitCycles ? kitCycles() : std::nullopt;
        if (contCicl_ && !before) contCicl_->add(program.Instr_Length, program.Instr_Cycles);
        link::RegImage image;
        uint8_t length = 0, opcode = 0;
        const Outcome stepped = kit.chainStep(image, length, &opcode);
        if (before) {
            const std::optional<uint64_t> after = kitCycles();
            contCicl_->add(program.Instr_Length,
                           after ? uint32_t(*after - *before) : program.Instr_Cycles);
        }
        if (stepped != Outcome::Ok) {
            Sync_Run = false;
            syncLoopRunning_ = false;
            return false;  // the link is down; Kit_Busy stays set until the next connect
        }
        last = image;
        // Any breakpoint in use stops the loop, active or not.
        if (breakPoints.find(image.pc()) >= 0) Sync_Run = false;
        program.Instr_Length = length;
        program.Instr_Cycles = length > 0 ? uint8_t(isa::instruction(opcode).cycles) : 0;
        program.Instr_Opcode = opcode;
        // "&Cancelar" acts here.
        QCoreApplication::processEvents();
        if (auto* wait = qobject_cast<link::TConect*>(window_.Conect.data())) {
            wait->animate();
            // Painting every step would cost more than the step: the
            // window is painted at most every kSyncPaintMs.
            if (!painted.isValid() || painted.elapsed() >= kSyncPaintMs) {
                wait->repaint();
                painted.start();
            }
        }
    }
    syncLoopRunning_ = false;

    if (contCicl_) contCicl_->showCount();
    // Every step brought the whole register image: the panel shows the one
    // of the stop (the PC among them), not the registers of before the run.
    window_.registerPanel().showRegisters(last);
    state.Kit_Busy = false;
    const uint16_t pc = last.pc();
    QScrollBar* sbMp = program.SB_MP;
    if (sbMp->value() != pc) {
        sbMp->setValue(pc);  // its handler fetches the program window there
    } else {
        program.SB_MPChange();
    }
    if (!window_.ComPort1.isOpen()) return false;
    // The caret follows the PC, which the fetch put on the first line.
    program.Refresh_StatusMP(true);
    window_.ramViews().SB_MRIChange();
    if (!window_.ComPort1.isOpen()) return false;
    window_.ramViews().SB_MREChange();
    if (!window_.ComPort1.isOpen()) return false;
    window_.registerPanel().SB_SPChange();
    if (!window_.ComPort1.isOpen()) return false;
    markChanges();
    stateShown();
    return true;
}

// ---- Cycle counter ----

void ExecutionCommands::showCycleCounter() {
    if (!contCicl_) return;
    if (!counterPlaced_) {
        // Always on top, it must not hide the middle of the main window,
        // where the dialogs open, nor a window already beside it (the
        // virtual kit's panel, whose RESET cancels a run): beside the main
        // window under such windows when the screen has room, else over the
        // main window's top right corner.
        counterPlaced_ = true;
        const QRect main = window_.frameGeometry();
        const QSize size = contCicl_->frameGeometry().size();
        QPoint at(main.right() + 8, main.top());
        for (bool moved = true; moved;) {
            moved = false;
            for (const QWidget* other : QApplication::topLevelWidgets()) {
                if (other == &window_ || other == contCicl_.get() || !other->isVisible())
                    continue;
                const QRect taken = other->frameGeometry();
                if (taken.intersects(QRect(at, size))) {
                    at.setY(taken.bottom() + 8);
                    moved = true;
                }
            }
        }
        if (const QScreen* screen = window_.screen()) {
            if (!screen->availableGeometry().contains(QRect(at, size)))
                at = QPoint(main.right() - size.width() - 8, main.top() + 40);
        }
        contCicl_->move(at);
    }
    contCicl_->show();
    contCicl_->raise();
}

}  // namespace ktx::app
