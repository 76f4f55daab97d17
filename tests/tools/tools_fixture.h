// What the memory tools' tests share: the main window on a scripted kit with
// its views as a state fetch would leave them, the three tool windows, and
// the kit's part in the exchanges the tools start.
#pragma once

#include <QApplication>
#include <QScrollBar>

#include "app/memory_tools.h"
#include "app/menus.h"
#include "app/router.h"
#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/label_vn.h"
#include "tests/common/kit_script.h"
#include "tests/common/typing.h"
#include "tests/tools/tool_scripts.h"
#include "tests/views/views_fixture.h"
#include "tools/alterar_bit.h"
#include "tools/ir_para.h"
#include "tools/preencher_mem.h"

namespace ktx::tools::testing {

// The main window shown and connected to a scripted kit, its views laid
// out by layViews, the connected menu built.
class ToolsPeer : public views::testing::PeerWindowTest {
protected:
    ToolsPeer() {
        window->menus().Conect_MainMenu();
        window->showPanels(true);
        window->show();
        QApplication::setActiveWindow(window.get());
        layViews(*window);
    }

public:
    TPreencher_Mem* fill() { return window->tools().Preencher_Mem(); }
    TAlterar_Bit* bit() { return window->tools().Alterar_Bit(); }
    TIrPara* goTo() { return window->tools().IrPara(); }
    app::TTela_Inicial& mainWindow() { return *window; }
    link::ScriptedPeer& kitPeer() { return peer; }
    platform::TestPlatform& testPlatform() { return platform; }
    link::SharedState& shared() { return state(); }
    views::ProgramView& programView() { return program(); }
    views::RamViews& rams() { return ram(); }
    views::RegisterPanel& registers() { return regs(); }
    bool up() const { return linkUp(); }

    // Runs the router on a connected menu item, [menu][item].
    void menu(int top, int item) {
        window->router().Main_MainMenuClick(window->menus().Menu_Item[size_t(top)][size_t(item)]);
    }
    // Runs the router on item `k` of the "&Ir Para ..." submenu.
    void goToItem(int k) {
        window->router().Main_MainMenuClick(window->menus().Menu_GoTo_Item[size_t(k)]);
    }
    // Writes the kit's part before anything plays.
    template <typename F>
    void script(F&& f) {
        peer.hold();
        f(peer);
        peer.release();
    }
    // The kit played its part to the end, and nothing else came.
    void expectPlayed() {
        EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
        EXPECT_TRUE(peer.done()) << "the kit's part was not played to its end";
    }
};

// Focus on `f`, the caret at `caret`, then `keys` (see typeKeys).
inline void typeInto(controls::VclEdit* f, int caret, const char* keys) {
    f->activateWindow();
    QApplication::setActiveWindow(f->window());
    f->setFocus();
    f->setCursorPosition(caret);
    ktx::testing::typeKeys(QString::fromLatin1(keys));
}

// Puts `text` into a field as the program would (no typing).
inline void setField(controls::VclEdit* f, const char* text) {
    f->setText(QString::fromLatin1(text));
}

}  // namespace ktx::tools::testing
