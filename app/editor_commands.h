// The program editor as the main window sees it: creating the editor window
// ("&Novo", "&Abrir..."), the editor menu's router and the load request that
// an assembled program leaves for the main window's timer.
#pragma once

#include <QString>
#include <cstdint>

class QAction;

namespace ktx::app {

class TTela_Inicial;

class EditorCommands {
public:
    // Commands acting on `window`, the editor's frame.
    explicit EditorCommands(TTela_Inicial& window) : window_(window) {}
    virtual ~EditorCommands() = default;

    // ---- The load request ----
    bool Load_Request = false;     // an assembled program waits to be loaded
    QString Load_Hex_File;         // the HEX file to load
    uint16_t Load_Start_Addr = 0;  // where the program starts

    // "&Novo": creates the editor window with an empty text.
    virtual void newEditor();
    // "&Abrir...": creates the editor window and asks for a source file.
    virtual void openEditor();
    // The editor menu's router: every item of the editor menu calls it.
    virtual void EdPrg_MainMenuClick(QAction* sender);
    // Timer1 tick with the load request set: connects and loads the program.
    virtual void serviceLoadRequest();

protected:
    TTela_Inicial& window_;  // the main window
};

}  // namespace ktx::app
