// The three memory tools of the connected menu: fill memory, change bit and
// go to address. Their windows live for the whole run.
#pragma once

class QAction;

namespace ktx::app {

class TTela_Inicial;

class MemoryTools {
public:
    // Tools acting on `window` and its link.
    explicit MemoryTools(TTela_Inicial& window) : window_(window) {}
    virtual ~MemoryTools() = default;

    // Creates the fill-memory, change-bit and go-to windows, hidden.
    virtual void createWindows();
    // Closes the three windows (after a lost link).
    virtual void closeWindows();

    // "&Preencher Memória": shows the fill-memory window, modeless.
    virtual void showFillMemory();
    // "&Alterar Bit": shows the change-bit window, modeless.
    virtual void showChangeBit();
    // A "&Ir Para ..." item: shows the go-to window with the memory `item` names.
    virtual void showGoTo(QAction* item);

protected:
    TTela_Inicial& window_;  // the main window
};

}  // namespace ktx::app
