#include "app/router.h"

#include <QAction>

#include "app/captions.h"
#include "app/connection.h"
#include "app/editor_commands.h"
#include "app/execution.h"
#include "app/memory_tools.h"
#include "platform/platform.h"
#include "app/shell_commands.h"
#include "app/source_debug.h"
#include "app/transfer_commands.h"

namespace ktx::app {

namespace c = captions;

Router::Router(Targets targets) : t_(targets) {
    const Targets t = t_;
    // In the order in which the captions are tested.
    routes_ = {
        {{c::kNovo}, Guard::Always, [t](QAction*) { t.editor.newEditor(); }},
        {{c::kIrParaPrograma, c::kIrParaInterna, c::kIrParaExterna},
         Guard::Always,
         [t](QAction* a) { t.tools.showGoTo(a); }},
        {{c::kAbrir}, Guard::Always, [t](QAction*) { t.editor.openEditor(); }},
        {{c::kDesconectar}, Guard::Always, [t](QAction*) { t.connection.disconnectKit(); }},
        {{c::kContadorCiclos}, Guard::Always, [t](QAction*) { t.execution.showCycleCounter(); }},
        {{c::kConectar}, Guard::Always, [t](QAction* a) { t.connection.connectKit(a); }},
        {{c::kSalvar}, Guard::Always, [t](QAction*) { t.transfer.saveProgram(); }},
        {{c::kCarregar}, Guard::Always, [t](QAction*) { t.transfer.loadHex(); }},
        {{c::kSair}, Guard::Always, [t](QAction*) { t.shell.exitProgram(); }},
        {{c::kTopicosAjuda}, Guard::Always, [t](QAction*) { t.shell.showHelpTopics(); }},
        {{c::kSobre}, Guard::Always, [t](QAction*) { t.shell.showAbout(); }},
        {{c::kConfigurarSerial}, Guard::Always, [t](QAction*) { t.shell.configureSerial(); }},
        {{c::kPreencherMemoria}, Guard::Always, [t](QAction*) { t.tools.showFillMemory(); }},
        {{c::kAlterarBit}, Guard::Always, [t](QAction*) { t.tools.showChangeBit(); }},
        {{c::kConfigurar}, Guard::Always, [t](QAction*) { t.execution.configureTimedRun(); }},
        {{c::kMultiParada}, Guard::NotBusy, [t](QAction*) { t.execution.multiStopRun(); }},
        {{c::kExecucaoTemporizada}, Guard::Always, [t](QAction*) { t.execution.startTimedRun(); }},
        {{c::kParar}, Guard::Always, [t](QAction*) { t.execution.stopTimedRun(); }},
        {{c::kExecutarBreakPoint},
         Guard::BreakPointSet,
         [t](QAction*) { t.execution.runToBreakPoint(); }},
        {{c::kExecutar}, Guard::NotBusy, [t](QAction*) { t.execution.run(); }},
        {{c::kSetarBreakPoint},
         Guard::Always,
         [t](QAction*) { t.execution.setBreakPointAtCaret(); }},
        {{c::kLimparBreakPoint}, Guard::Always, [t](QAction*) { t.execution.Limpa_BreakPoint(); }},
        {{c::kPassoAPasso}, Guard::NotBusy, [t](QAction*) { t.execution.step(); }},
        {{c::kPassoPorCima}, Guard::NotBusy, [t](QAction*) { t.execution.stepOver(); }},
        {{c::kExecutarCursor}, Guard::NotBusy, [t](QAction*) { t.execution.runToCursor(); }},
        {{c::kCodigoFonte}, Guard::Always, [t](QAction*) { t.source.showSourceWindow(); }},
    };
}

void Router::Main_MainMenuClick(QAction* sender) {
    if (sender) route(sender->text(), sender);
}

bool Router::route(const QString& caption, QAction* sender) {
    for (const Route& r : routes_) {
        bool match = false;
        for (QStringView c : r.captions) match = match || caption == c;
        if (!match) continue;
        switch (r.guard) {
            case Guard::Always:
                break;
            case Guard::BreakPointSet:
                if (!t_.execution.breakPoints.BreakPoint_Active) {
                    t_.platform.showMessage(c::kMsgSemBreakPoint.toString());
                    return true;
                }
                [[fallthrough]];
            case Guard::NotBusy:
                if (t_.state.Kit_Busy) return true;
                break;
        }
        r.run(sender);
        return true;
    }
    return false;
}

}  // namespace ktx::app
