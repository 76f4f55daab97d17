// A world for the fault sweep: a fresh main window on a test platform whose
// serial port is a scripted kit.
//
// `connected` makes it as after a connect in PC mode: port open, DTR on with
// DTR_Level 0, DSR off with DSR_Level 0, Link_State answered, the connected
// menu and the panels shown. Otherwise the window starts disconnected, as
// after start-up.
#pragma once

#include <QApplication>
#include <functional>
#include <memory>
#include <ostream>

#include "app/captions.h"
#include "app/menus.h"
#include "app/tela_inicial.h"
#include "platform/test_platform.h"
#include "link/scripted_peer.h"
#include "tests/common/fault_sweep.h"

namespace ktx::testing {

// The one application object of a test program; never destroyed, so that
// Qt's own objects do not outlive it.
inline QApplication& qtApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static int argc = 1;
    static char name[] = "ktx_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A port that forwards to a port the test owns.
class ForwardingPort : public link::SerialPort {
public:
    explicit ForwardingPort(link::SerialPort& target) : t_(target) {}
    bool open() override { return t_.open(); }
    bool isOpen() const override { return t_.isOpen(); }
    void close() override { t_.close(); }
    bool makeConnected() override { return t_.makeConnected(); }
    void setDtr(bool on) override { t_.setDtr(on); }
    bool modemStatus(uint32_t& status) override { return t_.modemStatus(status); }
    void transmitChar(uint8_t c) override { t_.transmitChar(c); }
    int inputCount() override { return t_.inputCount(); }
    std::vector<uint8_t> read(int n) override { return t_.read(n); }
    void purge(bool input, bool output) override { t_.purge(input, output); }

private:
    link::SerialPort& t_;
};

class WindowWorld : public SweepWorld {
public:
    // What the run does with the window; `arm` writes the kit's script.
    using Action = std::function<void(WindowWorld&, const Arm& arm)>;

    WindowWorld(bool connected, Action action) : action_(std::move(action)) {
        qtApplication();
        window_ = std::make_unique<app::TTela_Inicial>(app::ShellDeps{
            platform,
            [this](const std::string&) -> std::unique_ptr<link::SerialPort> {
                return std::make_unique<ForwardingPort>(peer_);
            },
            link::kVirtualKitPort});
        if (connected) {
            window_->ComPort1.open();
            window_->ComPort1.setDtr(true);
            window_->link().DTR_Level = 0;
            window_->link().DSR_Level = 0;
            window_->state().Link_State = link::kLinkAnswered;
            window_->menus().Conect_MainMenu();
            window_->setCaption(app::captions::kTelaModoPC.toString());
            window_->showPanels(true);
        }
    }
    ~WindowWorld() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    app::TTela_Inicial& window() { return *window_; }

    link::ScriptedPeer& peer() override { return peer_; }
    void run(const Arm& arm) override { action_(*this, arm); }
    link::SharedState& state() override { return window_->state(); }
    bool portOpen() override { return window_->ComPort1.isOpen(); }
    int lostReports() override {
        return int(platform.messages().count(app::captions::kMsgErroComunicacao.toString()));
    }

    platform::TestPlatform platform;

private:
    link::ScriptedPeer peer_;  // outlives the window, whose port forwards to it
    std::unique_ptr<app::TTela_Inicial> window_;
    Action action_;
};

// A maker of window worlds for SweepOptions::world.
inline std::function<std::unique_ptr<SweepWorld>()> windowWorlds(bool connected,
                                                                 WindowWorld::Action action) {
    return [connected, action] { return std::make_unique<WindowWorld>(connected, action); };
}

// One case of a table swept on a connected window: the kit's side of the
// good exchange, what the user does, and what the views show after the good
// run. Named in the test's name by its `name`.
struct WindowSweepCase {
    const char* name;
    std::function<void(link::ScriptedPeer&)> script;
    WindowWorld::Action action;
    std::function<void(WindowWorld&)> good;
};

inline void PrintTo(const WindowSweepCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace ktx::testing
