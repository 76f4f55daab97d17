// What the views' tests share: the application object, a fresh main window
// on a test platform whose serial port is either the virtual kit (fast clock)
// or a scripted kit, and the connect steps up to the state reading.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <memory>
#include <string>

#include "app/menus.h"
#include "app/router.h"
#include "app/tela_inicial.h"
#include "platform/test_platform.h"
#include "controls/vcl_label.h"
#include "kit/virtual_kit.h"
#include "link/kit_commands.h"
#include "link/scripted_peer.h"
#include "tests/common/qt_print.h"
#include "views/program_memo.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"
#include "views/state_reader.h"

namespace ktx::views::testing {

// The one application object of the test program; never destroyed, so that
// Qt's own objects do not outlive it.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "test_views";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A port that forwards to a port the test owns (the scripted kit).
class PortOn : public link::SerialPort {
public:
    explicit PortOn(link::SerialPort& target) : t_(target) {}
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

// A fresh main window whose port comes from `factory`.
class WindowTest : public ::testing::Test {
protected:
    explicit WindowTest(link::ComPort::Factory factory) {
        application();
        window = std::make_unique<app::TTela_Inicial>(
            app::ShellDeps{platform, std::move(factory), link::kVirtualKitPort});
    }
    ~WindowTest() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    link::SharedState& state() { return window->state(); }
    link::Link& link() { return window->link(); }
    ProgramView& program() { return window->programView(); }
    RegisterPanel& regs() { return window->registerPanel(); }
    RamViews& ram() { return window->ramViews(); }
    StateReader& reader() { return window->stateReader(); }
    // True while the link is up (the port open, no "Erro de Comunicação!").
    bool linkUp() const { return window->ComPort1.isOpen() && platform.messages().isEmpty(); }
    // Texts of the program view's address labels.
    QStringList addressLabels() {
        QStringList out;
        for (auto* l : program().Lbl_AddrMP) out << l->text();
        return out;
    }

    platform::TestPlatform platform;
    std::unique_ptr<app::TTela_Inicial> window;
};

// The main window on a virtual kit with the fast clock.
class KitWindowTest : public WindowTest {
protected:
    KitWindowTest()
        : WindowTest([this](const std::string&) -> std::unique_ptr<link::SerialPort> {
              return std::make_unique<kit::VirtualKitPort>(kit);
          }) {}
    // The window goes first: its port is plugged into the kit.
    ~KitWindowTest() override { window.reset(); }

    // What the connect flow does before the state reading: open the port,
    // DTR on with DTR_Level 0, RESET on the kit, its 'P' taken unasked,
    // DSR_Level opposite to the present DSR.
    void connectKit() {
        ASSERT_TRUE(window->ComPort1.open());
        window->ComPort1.setDtr(true);
        link().DTR_Level = 0;
        window->ComPort1.purge(true, false);  // nothing left over is an answer to RESET
        kit.pressReset();
        ASSERT_TRUE(link().Espera_rx_data_stm());
        ASSERT_EQ(link().Rx_Data, 'P');
        uint32_t status = 0;
        ASSERT_TRUE(window->ComPort1.modemStatus(status));
        link().DSR_Level = (status & link::kModemDsrOn) ? 0 : 1;
    }
    // Connects and reads the whole state with the program window at `start`.
    void connectAndRead(uint16_t start = 0) {
        connectKit();
        reader().Load_Start_Addr = start;
        ASSERT_EQ(reader().Get_Data_KTX_5170(), link::Outcome::Ok);
        ASSERT_FALSE(state().Kit_Busy);
    }
    // "&Conectar" from the menu, as a user connects; RESET is pressed while
    // the waiting window is up.
    void connectByMenu() {
        platform.answerModal([this](QDialog& d) {
            d.show();
            kit.pressReset();
            for (int i = 0; i < 50 && d.isVisible(); ++i) window->Timer1Timer();
            return d.result();
        });
        window->router().Main_MainMenuClick(window->menus().Menu_Item[1][0]);
        ASSERT_EQ(window->menus().layout(), app::Menus::Layout::Conect);
        ASSERT_TRUE(linkUp());
    }
    // Writes code bytes into the kit's program memory.
    void poke(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) kit.memory()[at++] = b;
    }

    kit::VirtualKit kit{kit::KitClock::Fast};
};

// The main window on a scripted kit, connected: port open, DTR on,
// DTR_Level 0, DSR off and DSR_Level 0.
class PeerWindowTest : public WindowTest {
protected:
    PeerWindowTest()
        : WindowTest([this](const std::string&) -> std::unique_ptr<link::SerialPort> {
              return std::make_unique<PortOn>(peer);
          }) {
        window->ComPort1.open();
        window->ComPort1.setDtr(true);
        link().DTR_Level = 0;
        link().DSR_Level = 0;
    }
    // The window goes first: its port forwards to the peer.
    ~PeerWindowTest() override { window.reset(); }

    // Script: the kit expects the word `w`, high byte first.
    void expectWord(uint16_t w) { peer.expect({uint8_t(w >> 8), uint8_t(w)}); }
    // Script: eleven one-byte NOP records from `a`.
    void nopRecords(uint16_t a) {
        for (int i = 0; i < 11; ++i) {
            const uint16_t at = uint16_t(a + i);
            peer.replyEach({uint8_t(at >> 8), uint8_t(at), 1, 0x00});
        }
    }

    link::ScriptedPeer peer;
};

}  // namespace ktx::views::testing
