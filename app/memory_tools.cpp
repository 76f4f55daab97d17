#include "app/memory_tools.h"

#include <QAction>

#include "app/menus.h"
#include "app/tela_inicial.h"
#include "tools/alterar_bit.h"
#include "tools/ir_para.h"
#include "tools/preencher_mem.h"
#include "views/hex_entry.h"

namespace ktx::app {

MemoryTools::~MemoryTools() {
    // The windows go with the tools, before the main window's state they
    // refer to.
    delete fill_;
    delete changeBit_;
    delete goTo_;
}

tools::TPreencher_Mem* MemoryTools::Preencher_Mem() const {
    return fill_;
}

tools::TAlterar_Bit* MemoryTools::Alterar_Bit() const {
    return changeBit_;
}

tools::TIrPara* MemoryTools::IrPara() const {
    return goTo_;
}

void MemoryTools::createWindows() {
    link::SharedState& state = window_.state();
    const tools::ToolViews views{{state, window_.kit(), window_.platform()},
                                 window_.programView(),
                                 window_.registerPanel(),
                                 window_.ramViews()};
    // The fill fields remember their text where the main window's fields
    // do; the go-to and change-bit fields in a slot of their own. Only the
    // change-bit field shares the main window's typing flag.
    using Memory = views::HexEntry::Memory;
    const views::HexEntry fillEntry(Memory{state.Entry_Text, toolTyped_, toolCaret_});
    const views::HexEntry goToEntry(Memory{addressEntryText_, toolTyped_, toolCaret_});
    const views::HexEntry bitEntry(Memory{addressEntryText_, state.User_Typed, state.Saved_Caret});
    fill_ = new tools::TPreencher_Mem(views, fillEntry, &window_);
    changeBit_ = new tools::TAlterar_Bit(views, bitEntry, &window_);
    goTo_ = new tools::TIrPara(views, goToEntry, &window_);
}

void MemoryTools::closeWindows() {
    if (fill_) fill_->hide();
    if (changeBit_) changeBit_->hide();
    if (goTo_) goTo_->hide();
}

void MemoryTools::showFillMemory() {
    if (fill_) fill_->showWindow();
}

void MemoryTools::showChangeBit() {
    if (changeBit_) changeBit_->showWindow();
}

void MemoryTools::showGoTo(QAction* item) {
    if (!goTo_) return;
    // The submenu's items in order: program memory, external, internal RAM.
    static constexpr views::GoToMemory kItemMemory[] = {
        views::GoToMemory::Programa, views::GoToMemory::RamExterna, views::GoToMemory::RamInterna};
    std::optional<views::GoToMemory> memory;
    const auto& items = window_.menus().Menu_GoTo_Item;
    for (size_t i = 0; i < items.size(); ++i)
        if (item && items[i] == item) memory = kItemMemory[i];
    goTo_->showFor(memory);
}

void MemoryTools::showGoTo(views::GoToMemory memory) {
    if (goTo_) goTo_->showFor(memory);
}

}  // namespace ktx::app
