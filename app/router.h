// The command router of the disconnected and connected menus.
//
// A command is identified by the caption of the menu item that triggers it.
// `Main_MainMenuClick` compares the caption, byte for byte ("&" included),
// with a fixed list in a fixed order and runs the first command that
// matches; a caption that matches none does nothing. Commands that talk to
// the kit run only while `Kit_Busy` is clear, and otherwise do nothing and
// show nothing.
#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

#include "link/shared_state.h"

class QAction;

namespace ktx::platform {
class Platform;
}

namespace ktx::app {

class ShellCommands;
class ConnectionCommands;
class ExecutionCommands;
class TransferCommands;
class MemoryTools;
class EditorCommands;
class SourceDebug;

class Router {
public:
    // The subsystems whose commands the router runs.
    struct Targets {
        link::SharedState& state;
        platform::Platform& platform;
        ShellCommands& shell;
        ConnectionCommands& connection;
        ExecutionCommands& execution;
        TransferCommands& transfer;
        MemoryTools& tools;
        EditorCommands& editor;
        SourceDebug& source;
    };

    // A router over these subsystems.
    explicit Router(Targets targets);
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // The router: runs the command named by `sender`'s caption.
    void Main_MainMenuClick(QAction* sender);
    // Runs the command named by `caption` (`sender` is passed on to it).
    // Returns false when the caption names no command.
    bool route(const QString& caption, QAction* sender);

private:
    // When a matched command may run.
    enum class Guard {
        Always,         // at any time
        NotBusy,        // only while Kit_Busy is clear
        BreakPointSet,  // needs an active breakpoint (else a message), then not busy
    };
    struct Route {
        std::vector<QStringView> captions;
        Guard guard;
        std::function<void(QAction*)> run;
    };

    Targets t_;
    std::vector<Route> routes_;
};

}  // namespace ktx::app
