// The shell's own commands: "&Sair", "&Tópicos de Ajuda", "&Sobre" and
// "Configurar &Serial...". The About window is made once, at start-up.
#pragma once

#include <memory>

namespace ktx::app {

class TTela_Inicial;
class TSobre;

class ShellCommands {
public:
    // Commands acting on `window`.
    explicit ShellCommands(TTela_Inicial& window);
    virtual ~ShellCommands();

    // Creates the About window, hidden.
    virtual void createWindows();
    // The About window (null before createWindows).
    TSobre* Sobre() const { return sobre_.get(); }

    // "&Sair": closes the main window; the program ends.
    virtual void exitProgram();
    // "&Tópicos de Ajuda": the help topics of "KTX-5170.HLP".
    virtual void showHelpTopics();
    // "&Sobre": the About window, modal.
    virtual void showAbout();
    // "Configurar &Serial...": the serial-port dialog, modal, made for this use.
    virtual void configureSerial();

protected:
    TTela_Inicial& window_;  // the main window

private:
    std::unique_ptr<TSobre> sobre_;
};

}  // namespace ktx::app
