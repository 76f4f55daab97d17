// What the shell's tests share: the application object, a serial port that
// records what is done to it, and a fresh main window on a test platform.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <memory>
#include <string>
#include <vector>

#include "app/menus.h"
#include "app/tela_inicial.h"
#include "platform/test_platform.h"
#include "link/serial_port.h"

namespace ktx::app::testing {

// The one application object of the test program. It is never destroyed:
// Qt's own objects must not outlive it at exit.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "test_app_shell";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Destroys the objects whose deletion Qt has deferred.
inline void flushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A port that opens (or not) and writes "open NAME" / "close NAME" to a log.
class FakePort : public link::SerialPort {
public:
    FakePort(std::string name, std::vector<std::string>& log, bool opens)
        : name_(std::move(name)), log_(log), opens_(opens) {}
    bool open() override {
        log_.push_back("open " + name_);
        open_ = opens_;
        return open_;
    }
    bool isOpen() const override { return open_; }
    void close() override {
        if (open_) log_.push_back("close " + name_);
        open_ = false;
    }
    bool makeConnected() override { return open_ || open(); }
    void setDtr(bool) override {}
    // A line with modem lines, DSR off: the status reads while open.
    bool modemStatus(uint32_t& status) override {
        status = 0;
        return open_;
    }
    void transmitChar(uint8_t) override {}
    int inputCount() override { return 0; }
    std::vector<uint8_t> read(int) override { return {}; }
    void purge(bool, bool) override {}

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool opens_;
    bool open_ = false;
};

// A fresh main window on a test platform; its ports are FakePorts.
class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        application();
        window = std::make_unique<TTela_Inicial>(ShellDeps{
            platform, [this](const std::string& name) -> std::unique_ptr<link::SerialPort> {
                return std::make_unique<FakePort>(name, portLog, portsOpen);
            }});
    }
    ~ShellTest() override {
        window.reset();
        flushDeferredDeletes();
    }

    // Slot [i][j] of the current menu.
    QAction* item(int i, int j) const { return window->menus().Menu_Item[size_t(i)][size_t(j)]; }

    platform::TestPlatform platform;
    std::vector<std::string> portLog;
    bool portsOpen = true;
    std::unique_ptr<TTela_Inicial> window;
};

}  // namespace ktx::app::testing
