#include "app/connection.h"

#include <QAction>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "app/captions.h"
#include "app/source_debug.h"
#include "app/execution.h"
#include "app/menus.h"
#include "platform/platform.h"
#include "app/tela_inicial.h"
#include "link/ui/conect.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"
#include "views/state_reader.h"

namespace ktx::app {

namespace c = captions;
using link::KitCommands;
using link::Outcome;

bool ConnectionCommands::syncLineLevels(bool driveDtr) {
    link::Link& link = window_.link();
    uint32_t status = 0;
    if (!window_.ComPort1.modemStatus(status)) return false;
    const bool dsr = (status & link::kModemDsrOn) != 0;
    link.DSR_Level = dsr ? 0 : 1;
    if (driveDtr) {
        window_.ComPort1.setDtr(dsr);
        // The next request must change DTR, or the kit would not hear it.
        link.DTR_Level = dsr ? 0 : 1;
    }
    return true;
}

void ConnectionCommands::connectKit(QAction* item) {
    link::SharedState& state = window_.state();
    link::Link& link = window_.link();

    // The external RAM view starts again at row 0; the port is not open, so
    // its handler must not try an exchange.
    {
        QSignalBlocker quiet(window_.ramViews().SB_MRE);
        window_.ramViews().SB_MRE->setValue(0);
    }
    if (!window_.ComPort1.open()) {
        // The message of a lost link, and under it why the port did not open
        // when the port can tell.
        QString text = c::kMsgErroComunicacao.toString();
        if (const link::PortOpenError why = window_.ComPort1.openError())
            text += QLatin1Char('\n') +
                    c::kMsgPortaNaoAbre.arg(window_.portDescription(),
                                            QString::fromStdString(link::portOpenReason(why)));
        window_.platform().showMessage(text);
        return;
    }
    // Every byte waits for a change of DSR: a port whose modem lines cannot
    // be read can never carry the kit's protocol. Say so now, rather than
    // wait for a kit that cannot answer.
    if (uint32_t status = 0; !window_.ComPort1.modemStatus(status)) {
        reportNoModemLines();
        return;
    }
    window_.ComPort1.setDtr(true);
    link.DTR_Level = 0;
    if (item && item->isChecked()) return;
    // A byte left over from an interrupted exchange is no answer to RESET.
    window_.ComPort1.purge(true, false);

    ticksLeft_ = kConnectTicks;
    link::TConect wait(c::kEsperaConectando.toString(), &window_);
    wait.onShown = [&] {
        state.Link_State = link::kLinkWaiting;
        window_.armTimer(1000);
    };
    wait.onCancel = [&] { state.Link_State = link::kLinkCancelled; };
    wait.onClosed = [&] { window_.Timer1->stop(); };
    window_.Conect = &wait;
    window_.platform().execModal(wait);
    window_.Conect = nullptr;

    switch (state.Link_State) {
    case link::kLinkAnswered:
        if (!syncLineLevels(false)) {
            reportNoModemLines();
            return;
        }
        if (!Conect_KTX_5170()) return;
        window_.programView().focusAtStart();
        window_.programView().PC_Line_Pos = 0;
        break;
    case link::kLinkKeyboard:
        window_.ComPort1.open();
        if (!syncLineLevels(true)) {
            reportNoModemLines();
            return;
        }
        window_.setCaption(c::kTelaModoTeclado.toString());
        window_.menus().enableLoadAndSave();
        window_.ComPort1.makeConnected();
        break;
    case link::kLinkDisconnected:
        // The port is given back, so that another program can use it.
        window_.ComPort1.close();
        window_.setCaption(c::kTelaDesconectadoHifen.toString());
        window_.platform().showMessage(c::kMsgInoperante.toString());
        break;
    default:  // cancelled, or closed by its close box: the port is given back
        window_.ComPort1.close();
        break;
    }
}

void ConnectionCommands::reportNoModemLines() {
    window_.ComPort1.close();
    window_.state().Link_State = link::kLinkDisconnected;
    window_.platform().showMessage(c::kMsgSemLinhasModem.arg(window_.portDescription()));
}

void ConnectionCommands::connectTick() {
    auto* wait = qobject_cast<link::TConect*>(window_.Conect.data());
    if (!wait) return;
    link::SharedState& state = window_.state();
    link::Link& link = window_.link();
    // The mode byte is looked for among all the bytes that arrived since the
    // last tick: noise in the same tick must not hide it.
    if (link.takeArrived({'P', 'T'})) {
        if (link.Rx_Byte == 'P') {
            state.Link_State = link::kLinkAnswered;
        } else {
            window_.ComPort1.close();
            state.Link_State = link::kLinkKeyboard;
        }
        wait->done(1);
        return;
    }
    if (--ticksLeft_ <= 0) {
        state.Link_State = link::kLinkDisconnected;  // the kit never answered
        wait->done(0);
        return;
    }
    wait->animate();
}

bool ConnectionCommands::Conect_KTX_5170() {
    link::SharedState& state = window_.state();
    state.Kit_Busy = false;
    window_.setCaption(c::kTelaModoPC.toString());
    window_.showPanels(true);
    const Outcome got = window_.stateReader().Get_Data_KTX_5170();
    if (got == Outcome::BadReply) {
        // The kit answered, but not as the monitor does: rather than leave a
        // half-connected window, treat it as a lost link.
        window_.link().ReestablishCom();
    }
    if (got != Outcome::Ok) return false;
    window_.menus().Conect_MainMenu();
    window_.menus().setConnectedMarker();
    window_.programView().Refresh_StatusMP(true);
    window_.ComPort1.purge(true, true);
    state.Kit_Busy = false;
    window_.registerPanel().SB_SPChange();
    window_.source().showPc();
    return true;
}

void ConnectionCommands::Desconect_KTX_5170() {
    window_.ComPort1.close();
    window_.menus().Main_MainMenu();
    window_.setCaption(c::kTelaDesconectado.toString());
    window_.showPanels(false);
    window_.state().Link_State = link::kLinkDisconnected;
    window_.source().showPc();  // no PC to mark now
}

void ConnectionCommands::disconnectKit() {
    window_.link().End_Command();  // the kit may answer anything: we leave all the same
    Desconect_KTX_5170();
}

}  // namespace ktx::app
