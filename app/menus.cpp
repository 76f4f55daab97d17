#include "app/menus.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "app/captions.h"

namespace ktx::app {

namespace c = captions;

// One item of a layout: caption, shortcut, whether it starts disabled.
struct Menus::ItemDesign {
    QStringView caption;
    QKeyCombination shortcut = QKeyCombination();
    bool disabled = false;
};

// One top-level menu of a layout.
struct Menus::MenuDesign {
    QStringView caption;
    std::vector<ItemDesign> items;
};

Menus::Menus(QMainWindow& window) : window_(window) {}

void Menus::Main_MainMenu() {
    static const MenuDesign kLayout[] = {
        // The router's "&Novo" and "&Abrir..." open the editor from here.
        {c::kArquivo, {{c::kNovo}, {c::kAbrir}, {c::kSeparator}, {c::kSair}}},
        {c::kConectar,
         {{c::kConectar, Qt::CTRL | Qt::Key_C},
          {c::kDesconectar, {}, true},
          {c::kSeparator},
          {c::kConfigurarSerial},
          {c::kSeparator},
          {c::kCarregar, {}, true},
          {c::kSalvar, {}, true}}},
        {c::kAjuda, {{c::kTopicosAjuda}, {c::kSobre}}},
    };
    build(Layout::Main, kLayout, int(std::size(kLayout)));
}

void Menus::Conect_MainMenu() {
    static const MenuDesign kLayout[] = {
        {c::kArquivo, {{c::kCodigoFonte, Qt::CTRL | Qt::Key_E}, {c::kSeparator}, {c::kSair}}},
        {c::kEditar, {{c::kPreencherMemoria}, {c::kAlterarBit}, {c::kIrPara}}},
        {c::kConectar,
         {{c::kConectar},
          {c::kDesconectar, {}, true},
          {c::kSeparator},
          {c::kConfigurarSerial},
          {c::kSeparator},
          {c::kCarregar, {}, true},
          {c::kSalvar, {}, true}}},
        {c::kExecutar,
         {{c::kExecutar, Qt::CTRL | Qt::Key_F8},
          {c::kExecutarBreakPoint, Qt::Key_F4},
          {c::kPassoAPasso, Qt::Key_F7},
          {c::kSetarBreakPoint, Qt::CTRL | Qt::Key_F4},
          {c::kLimparBreakPoint, Qt::Key_F5},
          {c::kSeparator},
          {c::kPassoPorCima, Qt::Key_F8},
          {c::kExecutarCursor, Qt::SHIFT | Qt::Key_F4}}},
        // The cycle counter counts the steps of this menu and of "&Passo a
        // passo"; offered here, or no menu would open it.
        {c::kExecucaoSincronizada,
         {{c::kConfigurar},
          {c::kExecucaoTemporizada},
          {c::kParar},
          {c::kMultiParada},
          {c::kSeparator},
          {c::kContadorCiclos}}},
        {c::kAjuda, {{c::kTopicosAjuda}, {c::kSobre}}},
    };
    Menu_GoTo_Caption = {c::kIrParaPrograma.toString(), c::kIrParaExterna.toString(),
                         c::kIrParaInterna.toString()};
    build(Layout::Conect, kLayout, int(std::size(kLayout)));
}

void Menus::EdPrg_MainMenu() {
    static const MenuDesign kLayout[] = {
        {c::kArquivo,
         {{c::kNovo},
          {c::kSalvarEditor},
          {c::kSalvarComo},
          {c::kAbrir},
          {c::kFechar},
          {c::kSeparator},
          {c::kSair}}},
        {c::kEditar,
         {{c::kRecortar},
          {c::kCopiar},
          {c::kColar},
          {c::kSeparator},
          {c::kImprimir},
          {c::kConfigurarImpressora},
          {c::kConfigurarFonte}}},
        {c::kCompilar,
         {{c::kAssemblar},
          {c::kCarregarEditor},
          {c::kAssemblarCarregar},
          {c::kSeparator},
          {c::kConectar},
          {c::kConfigurarSerial}}},
        {c::kAjuda, {{c::kTopicosAjuda}, {c::kSobre}}},
    };
    build(Layout::EdPrg, kLayout, int(std::size(kLayout)));
}

void Menus::clearSlots() {
    for (auto& t : Menu_Top) t = nullptr;
    for (auto& row : Menu_Item) {
        for (auto& item : row) item = nullptr;
    }
    for (auto& g : Menu_GoTo_Item) g = nullptr;
}

void Menus::build(Layout layout, const MenuDesign* menus, int count) {
    // 1. The layout's captions go into the table.
    for (int i = 0; i < count; ++i) {
        Menu_Top_Caption[size_t(i)] = menus[i].caption.toString();
        Menu_Count[size_t(i)] = uint8_t(menus[i].items.size() - 1);
        for (size_t j = 0; j < menus[i].items.size(); ++j) {
            Menu_Caption[size_t(i)][j] = menus[i].items[j].caption.toString();
        }
    }

    // 2. The old bar goes with all its items. It may be the bar whose item is
    // being handled right now, so it is only disabled, detached and hidden
    // here; Qt destroys it as soon as control returns to the event loop.
    if (Menu_Bar) {
        for (QAction* a : Menu_Bar->findChildren<QAction*>()) {
            a->disconnect(Menu_Bar);
            a->setEnabled(false);
        }
    }
    clearSlots();
    auto* bar = new QMenuBar(&window_);
    window_.setMenuBar(bar);  // hides the old bar and schedules its deletion
    Menu_Bar = bar;
    layout_ = layout;
    topCount_ = count;

    const ClickHandler& handler = layout == Layout::EdPrg ? editorHandler_ : mainHandler_;
    auto attach = [&](QAction* a) {
        QObject::connect(a, &QAction::triggered, bar, [h = handler, a](bool checked) {
            // Qt flips a checkable item before telling of the click. The
            // check mark is the program's own record (the connected
            // marker), not a switch: put back the mark the user saw, so
            // that the handler reads it.
            if (a->isCheckable()) a->setChecked(!checked);
            if (h) h(a);
        });
    };

    // 3. Top-level menus and their items.
    for (int i = 0; i < count; ++i) {
        auto* top = new QMenu(Menu_Top_Caption[size_t(i)], bar);
        bar->addMenu(top);
        Menu_Top[size_t(i)] = top->menuAction();
        for (int j = 0; j <= Menu_Count[size_t(i)]; ++j) {
            const QString& caption = Menu_Caption[size_t(i)][size_t(j)];
            QAction* item = nullptr;
            const bool goToParent = layout == Layout::Conect && i == 1 && j == 2;
            if (goToParent) {
                auto* sub = new QMenu(caption, top);
                top->addMenu(sub);
                item = sub->menuAction();
                attach(item);
                for (int k = 0; k < kGoTo; ++k) {
                    QAction* g = sub->addAction(Menu_GoTo_Caption[size_t(k)]);
                    Menu_GoTo_Item[size_t(k)] = g;
                    attach(g);
                }
            } else {
                // A separator carries no text: a style would draw it.
                const bool separator = caption == c::kSeparator;
                item = top->addAction(separator ? QString() : caption);
                item->setSeparator(separator);
                attach(item);
            }
            Menu_Item[size_t(i)][size_t(j)] = item;
        }
    }

    // 4. Disabled items and shortcuts.
    for (int i = 0; i < count; ++i) {
        for (size_t j = 0; j < menus[i].items.size(); ++j) {
            const ItemDesign& design = menus[i].items[j];
            QAction* item = Menu_Item[size_t(i)][j];
            if (design.disabled) item->setEnabled(false);
            if (design.shortcut != QKeyCombination())
                item->setShortcut(QKeySequence(design.shortcut));
        }
    }
}

void Menus::setConnectedMarker() {
    if (layout_ != Layout::Conect) return;
    QAction* conectar = Menu_Item[2][0];
    conectar->setCheckable(true);
    conectar->setChecked(true);
    for (int j : {1, 5, 6}) Menu_Item[2][size_t(j)]->setEnabled(true);
}

bool Menus::hasConnectedMarker() const {
    return layout_ == Layout::Conect && Menu_Item[2][0] && Menu_Item[2][0]->isChecked();
}

void Menus::enableLoadAndSave() {
    if (layout_ != Layout::Main) return;
    for (int j : {5, 6}) Menu_Item[1][size_t(j)]->setEnabled(true);
}

}  // namespace ktx::app
