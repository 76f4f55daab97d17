// The three memory tools of the connected menu: fill memory, change bit and
// go to address. Their windows live for the whole run.
#pragma once

#include <QPointer>
#include <string>

#include "views/view_common.h"

class QAction;

namespace ktx::tools {
class TPreencher_Mem;
class TAlterar_Bit;
class TIrPara;
}  // namespace ktx::tools

namespace ktx::app {

class TTela_Inicial;

class MemoryTools {
public:
    // Tools acting on `window` and its link.
    explicit MemoryTools(TTela_Inicial& window) : window_(window) {}
    virtual ~MemoryTools();

    // Creates the fill-memory, change-bit and go-to windows, hidden.
    virtual void createWindows();
    // Closes the three windows (after a lost link).
    virtual void closeWindows();

    // "&Preencher Memória": shows the fill-memory window, modeless.
    virtual void showFillMemory();
    // "&Alterar Bit": shows the change-bit window, modeless.
    virtual void showChangeBit();
    // A "&Ir Para ..." item: shows the go-to window with the memory `item`
    // names (an item of none of the three keeps the memory chosen).
    virtual void showGoTo(QAction* item);
    // A click on an "Ender." header: shows the go-to window on its memory.
    virtual void showGoTo(views::GoToMemory memory);

    // The windows (null until created).
    tools::TPreencher_Mem* Preencher_Mem() const;
    tools::TAlterar_Bit* Alterar_Bit() const;
    tools::TIrPara* IrPara() const;

protected:
    TTela_Inicial& window_;  // the main window

private:
    // The remembered text that the go-to and change-bit fields share.
    std::string addressEntryText_;
    // The typing flag and kept caret of the fill and go-to fields: what
    // they type is no change the main window's handlers act upon.
    bool toolTyped_ = false;
    int toolCaret_ = 0;
    QPointer<tools::TPreencher_Mem> fill_;
    QPointer<tools::TAlterar_Bit> changeBit_;
    QPointer<tools::TIrPara> goTo_;
};

}  // namespace ktx::app
