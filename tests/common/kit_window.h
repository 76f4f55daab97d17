// The main window on a port of the caller's, driven the way a student drives
// it: connect, set a breakpoint, run. For benchmarks that time the window's
// own loops, which see the window only through this harness.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/connection.h"
#include "app/editor_commands.h"
#include "app/execution.h"
#include "app/source_debug.h"
#include "app/tela_inicial.h"
#include "editor/asm_bridge.h"
#include "editor/source_edit.h"
#include "editor/source_window.h"
#include "link/com_port.h"
#include "platform/qt_platform.h"
#include "platform/test_platform.h"

namespace ktx::testing {

class KitWindow {
public:
    // A fresh main window whose ComPort1 opens the port `makePort` gives,
    // named as the virtual kit's, on `platform`.
    KitWindow(platform::TestPlatform& platform,
              std::function<std::unique_ptr<link::SerialPort>()> makePort)
        : platform_(platform),
          window_(std::make_unique<app::TTela_Inicial>(app::ShellDeps{
              platform,
              [makePort](const std::string&) -> std::unique_ptr<link::SerialPort> {
                  return makePort();
              },
              link::kVirtualKitPort})) {}

    // The serial component and the link over it.
    link::ComPort& comPort() { return window_->ComPort1; }
    link::Link& link() { return window_->link(); }

    // "&Conectar", as the menu runs it.
    void connect() { window_->connection().Conect_KTX_5170(); }
    // Sets a breakpoint at `address`.
    void setBreakPoint(uint16_t address) { window_->execution().Set_BreakPoint(address); }
    // "E&xecução Multi Parada": shows its waiting window through the platform.
    void multiStopRun() { window_->execution().multiStopRun(); }
    // One tick of Timer1.
    void tick() { window_->Timer1Timer(); }

    // The assembler the editor and the source window run.
    void setAssembler(const QString& asm51, const QString& mod51) {
        window_->editor().setAssembler({asm51, mod51});
    }
    // "Código-&Fonte..." with `sourceFile` chosen in its open dialog.
    void openSource(const QString& sourceFile) {
        platform_.answerOpenFile(sourceFile);
        window_->source().showSourceWindow();
    }
    // Replaces the source window's text, as the student's typing does.
    void editSource(const QString& text) {
        if (editor::SourceWindow* w = window_->source().sourceWindow())
            w->editor().mm->setPlainText(text);
    }
    // The source window's "&Assemblar e Carregar", the assembler started as
    // the program starts it; true when the kit holds the program and its
    // lines are known.
    bool assembleAndLoad() {
        platform_.answerProcessWith(
            [](const platform::ProcessRequest& r) { return platform::startLocalProcess(r); });
        window_->source().assembleAndLoad();
        return window_->source().program() != nullptr;
    }

private:
    platform::TestPlatform& platform_;
    std::unique_ptr<app::TTela_Inicial> window_;
};

}  // namespace ktx::testing
