// The three menu layouts, their rebuilding, and the command router.
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "app/connection.h"
#include "app/editor_commands.h"
#include "app/execution.h"
#include "app/memory_tools.h"
#include "app/router.h"
#include "app/shell_commands.h"
#include "app/source_debug.h"
#include "app/transfer_commands.h"
#include "controls/edit_word_vn.h"
#include "tests/app/shell_fixture.h"
#include "views/ram_views.h"

using namespace ktx::app;
using namespace ktx::platform;
using namespace ktx::app::testing;

namespace {

// One expected item: caption, shortcut (portable text), enabled.
struct Item {
    const char16_t* caption;
    const char* shortcut = "";
    bool enabled = true;
};
// One expected top-level menu.
struct Top {
    const char16_t* caption;
    std::vector<Item> items;
};

const std::vector<Top> kDisconnected = {
    {u"&Arquivo", {{u"&Novo"}, {u"&Abrir..."}, {u"-"}, {u"&Sair"}}},
    {u"&Conectar",
     {{u"&Conectar", "Ctrl+C"},
      {u"&Desconectar", "", false},
      {u"-"},
      {u"Configurar &Serial..."},
      {u"-"},
      {u"Carre&gar...", "", false},
      {u"Sal&var...", "", false}}},
    {u"A&juda", {{u"&Tópicos de Ajuda"}, {u"&Sobre"}}},
};

const std::vector<Top> kConnected = {
    {u"&Arquivo", {{u"Código-&Fonte...", "Ctrl+E"}, {u"-"}, {u"&Sair"}}},
    {u"&Editar", {{u"&Preencher Memória"}, {u"&Alterar Bit"}, {u"&Ir Para ..."}}},
    {u"&Conectar",
     {{u"&Conectar"},
      {u"&Desconectar", "", false},
      {u"-"},
      {u"Configurar &Serial..."},
      {u"-"},
      {u"Carre&gar...", "", false},
      {u"Sal&var...", "", false}}},
    {u"&Executar",
     {{u"&Executar", "Ctrl+F8"},
      {u"Executar até &Break Point", "F4"},
      {u"&Passo a passo", "F7"},
      {u"Setar &Break Point", "Ctrl+F4"},
      {u"&Limpar Break Point", "F5"},
      {u"-"},
      {u"Passo por &Cima", "F8"},
      {u"Executar até o C&ursor", "Shift+F4"}}},
    {u"Execução &Sincronizada",
     {{u"&Configurar..."},
      {u"Execução &Temporizada"},
      {u"&Parar"},
      {u"E&xecução Multi Parada"},
      {u"-"},
      {u"&Contador de Ciclos"}}},
    {u"A&juda", {{u"&Tópicos de Ajuda"}, {u"&Sobre"}}},
};

const std::vector<Top> kEditor = {
    {u"&Arquivo",
     {{u"&Novo"},
      {u"&Salvar"},
      {u"Salvar &Como..."},
      {u"&Abrir..."},
      {u"&Fechar"},
      {u"-"},
      {u"&Sair"}}},
    {u"&Editar",
     {{u"&Recortar"},
      {u"&Copiar"},
      {u"Co&lar"},
      {u"-"},
      {u"&Imprimir"},
      {u"Configurar &Impressora..."},
      {u"Configurar &Fonte..."}}},
    {u"&Compilar",
     {{u"&Assemblar"},
      {u"Carre&gar"},
      {u"&Assemblar/Carregar"},
      {u"-"},
      {u"&Conectar"},
      {u"Configurar &Serial..."}}},
    {u"A&juda", {{u"&Tópicos de Ajuda"}, {u"&Sobre"}}},
};

QString qs(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Every slot of the current layout holds the expected item, attached to the
// current menu bar; the slots the layout does not use are empty.
void expectLayout(const Menus& m, const std::vector<Top>& layout) {
    const QList<QAction*> bar = m.Menu_Bar->actions();
    ASSERT_EQ(bar.size(), qsizetype(layout.size()));
    ASSERT_EQ(m.topCount(), int(layout.size()));
    for (size_t i = 0; i < Menus::kTops; ++i) {
        if (i >= layout.size()) {
            EXPECT_TRUE(m.Menu_Top[i].isNull()) << i;
            for (const auto& slot : m.Menu_Item[i]) EXPECT_TRUE(slot.isNull()) << i;
            continue;
        }
        const Top& top = layout[i];
        SCOPED_TRACE(qs(top.caption).toStdString());
        EXPECT_EQ(m.Menu_Top[i].data(), bar[qsizetype(i)]);
        EXPECT_EQ(m.Menu_Top[i]->text(), qs(top.caption));
        EXPECT_EQ(m.Menu_Count[i], top.items.size() - 1);
        const QList<QAction*> shown = m.Menu_Top[i]->menu()->actions();
        ASSERT_EQ(shown.size(), qsizetype(top.items.size()));
        for (size_t j = 0; j < Menus::kItems; ++j) {
            QAction* a = m.Menu_Item[i][j];
            if (j >= top.items.size()) {
                EXPECT_EQ(a, nullptr) << j;
                continue;
            }
            const Item& want = top.items[j];
            ASSERT_NE(a, nullptr) << j;
            EXPECT_EQ(a, shown[qsizetype(j)]) << j;
            const bool separator = qs(want.caption) == QStringLiteral("-");
            // The table says "-"; the separator itself has no text to draw.
            EXPECT_EQ(a->text(), separator ? QString() : qs(want.caption)) << j;
            EXPECT_EQ(m.Menu_Caption[i][j], qs(want.caption)) << j;
            EXPECT_EQ(a->isSeparator(), separator) << j;
            EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText),
                      QString::fromLatin1(want.shortcut))
                << j;
            EXPECT_EQ(a->isEnabled(), want.enabled) << j;
            EXPECT_FALSE(a->isChecked()) << j;
        }
    }
}

}  // namespace

using MenuLayouts = ShellTest;

TEST_F(MenuLayouts, Disconnected) {
    window->menus().Main_MainMenu();
    expectLayout(window->menus(), kDisconnected);
    for (const auto& g : window->menus().Menu_GoTo_Item) EXPECT_TRUE(g.isNull());
}

TEST_F(MenuLayouts, Connected) {
    Menus& m = window->menus();
    m.Conect_MainMenu();
    expectLayout(m, kConnected);
    // "&Ir Para ..." opens the submenu of the three memories.
    QMenu* goTo = m.Menu_Item[1][2]->menu();
    ASSERT_NE(goTo, nullptr);
    const QList<QAction*> sub = goTo->actions();
    ASSERT_EQ(sub.size(), 3);
    const char16_t* captions[] = {u"Memória de &Programa", u"Memória Ram &Externa",
                                  u"Memória Ram &Interna"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.Menu_GoTo_Item[size_t(k)].data(), sub[k]);
        EXPECT_EQ(sub[k]->text(), qs(captions[k]));
        EXPECT_EQ(m.Menu_GoTo_Caption[size_t(k)], qs(captions[k]));
    }
}

TEST_F(MenuLayouts, Editor) {
    window->menus().EdPrg_MainMenu();
    expectLayout(window->menus(), kEditor);
}

// The marks the connecting step and keyboard mode put on the menus.
TEST_F(MenuLayouts, ConnectedMarkerAndKeyboardMode) {
    Menus& m = window->menus();
    m.setConnectedMarker();  // no effect on the disconnected menu
    EXPECT_FALSE(m.hasConnectedMarker());
    EXPECT_FALSE(m.Menu_Item[1][1]->isEnabled());

    m.Conect_MainMenu();
    EXPECT_FALSE(m.hasConnectedMarker());
    m.setConnectedMarker();
    EXPECT_TRUE(m.hasConnectedMarker());
    EXPECT_TRUE(m.Menu_Item[2][0]->isChecked());
    for (int j : {1, 5, 6}) EXPECT_TRUE(m.Menu_Item[2][size_t(j)]->isEnabled()) << j;

    m.Main_MainMenu();  // a rebuilt menu carries no marker
    EXPECT_FALSE(m.hasConnectedMarker());
    EXPECT_FALSE(m.Menu_Item[1][0]->isChecked());
    m.enableLoadAndSave();
    EXPECT_FALSE(m.Menu_Item[1][1]->isEnabled());
    EXPECT_TRUE(m.Menu_Item[1][5]->isEnabled());
    EXPECT_TRUE(m.Menu_Item[1][6]->isEnabled());

    // Keyboard mode is told by the caption alone, hyphen included.
    EXPECT_FALSE(window->isKeyboardMode());
    window->setCaption(QStringLiteral("Veltrona - KTX 5170 - Conectado - Modo Teclado"));
    EXPECT_FALSE(window->isKeyboardMode());
    window->setCaption(QStringLiteral("Veltrona - KTX-5170 - Conectado - Modo Teclado"));
    EXPECT_TRUE(window->isKeyboardMode());
}

// A rebuild destroys the previous items: a slot refers to the current layout
// only, and the old items are gone once control returns to the event loop.
TEST_F(MenuLayouts, RebuildReplacesEveryItem) {
    Menus& m = window->menus();
    m.Conect_MainMenu();
    QPointer<QAction> oldStep = m.Menu_Item[3][2];
    QPointer<QAction> oldGoTo = m.Menu_GoTo_Item[0];
    QPointer<QMenuBar> oldBar = m.Menu_Bar;
    ASSERT_FALSE(oldStep.isNull());

    m.Main_MainMenu();
    EXPECT_TRUE(m.Menu_Item[3][2].isNull());
    EXPECT_TRUE(m.Menu_GoTo_Item[0].isNull());
    EXPECT_NE(window->menuBar(), oldBar.data());
    // Not yet destroyed (a handler of an old item may still be running), but
    // the old items can no longer start anything.
    ASSERT_FALSE(oldStep.isNull());
    EXPECT_FALSE(oldStep->isEnabled());
    flushDeferredDeletes();
    EXPECT_TRUE(oldStep.isNull());
    EXPECT_TRUE(oldGoTo.isNull());
    EXPECT_TRUE(oldBar.isNull());
    expectLayout(m, kDisconnected);

    // Slot [1][6] changes meaning with the layout.
    m.EdPrg_MainMenu();
    EXPECT_EQ(m.Menu_Item[1][6]->text(), QStringLiteral("Configurar &Fonte..."));
    m.Main_MainMenu();
    EXPECT_EQ(m.Menu_Item[1][6]->text(), QStringLiteral("Sal&var..."));
}

// A menu rebuilt by the command its own item started does not pull the
// ground from under that command.
TEST_F(MenuLayouts, ItemMayRebuildItsOwnMenu) {
    Menus& m = window->menus();
    QPointer<QAction> seen;
    m.setMainHandler([&](QAction* a) {
        m.Conect_MainMenu();
        seen = a;
        EXPECT_EQ(a->text(), QStringLiteral("&Sobre"));  // still alive here
    });
    m.Main_MainMenu();
    m.Menu_Item[2][1]->trigger();
    EXPECT_EQ(m.layout(), Menus::Layout::Conect);
    flushDeferredDeletes();
    EXPECT_TRUE(seen.isNull());
}

// The editor menu's items go to the editor's router, not the main router.
TEST_F(MenuLayouts, EditorItemsGoToTheEditorRouter) {
    Menus& m = window->menus();
    std::vector<QString> mainClicks, editorClicks;
    m.setMainHandler([&](QAction* a) { mainClicks.push_back(a->text()); });
    m.setEditorHandler([&](QAction* a) { editorClicks.push_back(a->text()); });
    m.EdPrg_MainMenu();
    m.Menu_Item[2][4]->trigger();  // "&Conectar" of the editor menu
    m.Main_MainMenu();
    m.Menu_Item[1][0]->trigger();  // "&Conectar" of the disconnected menu
    EXPECT_EQ(editorClicks, std::vector<QString>{QStringLiteral("&Conectar")});
    EXPECT_EQ(mainClicks, std::vector<QString>{QStringLiteral("&Conectar")});
}

// Ctrl+C connects again right after a disconnect: the shortcut of the new
// menu acts at once, and no field of the panels just hidden keeps the focus
// (a hidden line edit would take Ctrl+C as its copy key).
TEST_F(MenuLayouts, ShortcutsActRightAfterARebuild) {
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Menus& m = window->menus();
    m.Conect_MainMenu();
    m.setConnectedMarker();
    window->showPanels(true);
    window->ramViews().Edt_MRE[8][7]->setFocus();
    flushDeferredDeletes();

    window->connection().Desconect_KTX_5170();
    QCoreApplication::processEvents();  // as the event loop does before the next key
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(!focused || focused->isVisible()) << "a hidden field keeps the focus";
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    bool waited = false;
    for (const auto& r : platform.requests())
        waited = waited || (r.kind == TestPlatform::Kind::Modal &&
                            r.caption == QStringLiteral("Conectando..."));
    EXPECT_TRUE(waited) << "Ctrl+C did not reach \"&Conectar\"";
}

// ---- The router ----

namespace {

// The subsystems, each writing the name of the command it was asked to run.
struct Calls {
    std::vector<std::string> names;
    std::vector<QAction*> senders;
    std::vector<bool> checked;  // the check mark of connectKit's item as it saw it
};

class FakeShell : public ShellCommands {
public:
    FakeShell(TTela_Inicial& w, Calls& c) : ShellCommands(w), c_(c) {}
    void exitProgram() override { c_.names.push_back("exitProgram"); }
    void showHelpTopics() override { c_.names.push_back("showHelpTopics"); }
    void showAbout() override { c_.names.push_back("showAbout"); }
    void configureSerial() override { c_.names.push_back("configureSerial"); }

private:
    Calls& c_;
};

class FakeConnection : public ConnectionCommands {
public:
    FakeConnection(TTela_Inicial& w, Calls& c) : ConnectionCommands(w), c_(c) {}
    void connectKit(QAction* item) override {
        c_.names.push_back("connectKit");
        c_.senders.push_back(item);
        c_.checked.push_back(item && item->isChecked());
    }
    void disconnectKit() override { c_.names.push_back("disconnectKit"); }

private:
    Calls& c_;
};

class FakeExecution : public ExecutionCommands {
public:
    FakeExecution(TTela_Inicial& w, Calls& c) : ExecutionCommands(w), c_(c) {}
    void run() override { c_.names.push_back("run"); }
    void runToBreakPoint() override { c_.names.push_back("runToBreakPoint"); }
    void step() override { c_.names.push_back("step"); }
    void setBreakPointAtCaret() override { c_.names.push_back("setBreakPointAtCaret"); }
    void Limpa_BreakPoint() override { c_.names.push_back("Limpa_BreakPoint"); }
    void configureTimedRun() override { c_.names.push_back("configureTimedRun"); }
    void startTimedRun() override { c_.names.push_back("startTimedRun"); }
    void stopTimedRun() override { c_.names.push_back("stopTimedRun"); }
    void multiStopRun() override { c_.names.push_back("multiStopRun"); }
    void showCycleCounter() override { c_.names.push_back("showCycleCounter"); }
    void stepOver() override { c_.names.push_back("stepOver"); }
    void runToCursor() override { c_.names.push_back("runToCursor"); }

private:
    Calls& c_;
};

class FakeSource : public SourceDebug {
public:
    FakeSource(TTela_Inicial& w, Calls& c) : SourceDebug(w), c_(c) {}
    void showSourceWindow() override { c_.names.push_back("showSourceWindow"); }

private:
    Calls& c_;
};

class FakeTransfer : public TransferCommands {
public:
    FakeTransfer(TTela_Inicial& w, Calls& c) : TransferCommands(w), c_(c) {}
    void loadHex() override { c_.names.push_back("loadHex"); }
    void saveProgram() override { c_.names.push_back("saveProgram"); }

private:
    Calls& c_;
};

class FakeTools : public MemoryTools {
public:
    FakeTools(TTela_Inicial& w, Calls& c) : MemoryTools(w), c_(c) {}
    void showFillMemory() override { c_.names.push_back("showFillMemory"); }
    void showChangeBit() override { c_.names.push_back("showChangeBit"); }
    void showGoTo(QAction* item) override {
        c_.names.push_back("showGoTo");
        c_.senders.push_back(item);
    }

private:
    Calls& c_;
};

class FakeEditor : public EditorCommands {
public:
    FakeEditor(TTela_Inicial& w, Calls& c) : EditorCommands(w), c_(c) {}
    void newEditor() override { c_.names.push_back("newEditor"); }
    void openEditor() override { c_.names.push_back("openEditor"); }

private:
    Calls& c_;
};

// A router over recording subsystems, on a fresh window's state and platform.
class RouterTest : public ShellTest {
protected:
    RouterTest()
        : shell(*window, calls),
          connection(*window, calls),
          execution(*window, calls),
          transfer(*window, calls),
          tools(*window, calls),
          editor(*window, calls),
          source(*window, calls),
          router(Router::Targets{window->state(), platform, shell, connection, execution, transfer,
                                 tools, editor, source}) {}

    // Routes a caption; returns the commands that ran.
    std::vector<std::string> route(const QString& caption) {
        calls = {};
        router.route(caption, nullptr);
        return calls.names;
    }

    Calls calls;
    FakeShell shell;
    FakeConnection connection;
    FakeExecution execution;
    FakeTransfer transfer;
    FakeTools tools;
    FakeEditor editor;
    FakeSource source;
    Router router;
};

struct RouteCase {
    const char16_t* caption;
    const char* command;
};

// Every routed caption and the command it runs.
const RouteCase kRoutes[] = {
    {u"&Novo", "newEditor"},
    {u"Memória de &Programa", "showGoTo"},
    {u"Memória Ram &Interna", "showGoTo"},
    {u"Memória Ram &Externa", "showGoTo"},
    {u"&Abrir...", "openEditor"},
    {u"&Desconectar", "disconnectKit"},
    {u"&Contador de Ciclos", "showCycleCounter"},
    {u"&Conectar", "connectKit"},
    {u"Sal&var...", "saveProgram"},
    {u"Carre&gar...", "loadHex"},
    {u"&Sair", "exitProgram"},
    {u"&Tópicos de Ajuda", "showHelpTopics"},
    {u"&Sobre", "showAbout"},
    {u"Configurar &Serial...", "configureSerial"},
    {u"&Preencher Memória", "showFillMemory"},
    {u"&Alterar Bit", "showChangeBit"},
    {u"&Configurar...", "configureTimedRun"},
    {u"E&xecução Multi Parada", "multiStopRun"},
    {u"Execução &Temporizada", "startTimedRun"},
    {u"&Parar", "stopTimedRun"},
    {u"Executar até &Break Point", "runToBreakPoint"},
    {u"&Executar", "run"},
    {u"Setar &Break Point", "setBreakPointAtCaret"},
    {u"&Limpar Break Point", "Limpa_BreakPoint"},
    {u"&Passo a passo", "step"},
    {u"Passo por &Cima", "stepOver"},
    {u"Executar até o C&ursor", "runToCursor"},
    {u"Código-&Fonte...", "showSourceWindow"},
};

}  // namespace

TEST_F(RouterTest, EveryCaptionRunsItsCommand) {
    execution.breakPoints.BreakPoint_Count = 1;
    execution.breakPoints.BreakPoint_Index = 0;
    execution.breakPoints.BreakPoint_Active = true;
    for (const RouteCase& c : kRoutes) {
        EXPECT_EQ(route(qs(c.caption)), std::vector<std::string>{c.command})
            << qs(c.caption).toStdString();
    }
    EXPECT_TRUE(platform.requests().empty());
}

// A caption that differs in any character, the "&" included, is no command;
// nor are separators, the submenu parent and the top-level captions.
TEST_F(RouterTest, OtherCaptionsDoNothing) {
    const char16_t* others[] = {u"Conectar",
                                u"&conectar",
                                u"&Conectar ",
                                u"C&onectar",
                                u"-",
                                u"&Ir Para ...",
                                u"&Arquivo",
                                u"A&juda",
                                u"Execução &Sincronizada",
                                u"&Salvar",
                                u"Memória de Programa",
                                u"&Topicos de Ajuda",
                                u""};
    for (const char16_t* c : others) {
        EXPECT_FALSE(router.route(qs(c), nullptr)) << qs(c).toStdString();
    }
    EXPECT_TRUE(calls.names.empty());
    EXPECT_TRUE(platform.requests().empty());
}

// While Kit_Busy is set, the commands that talk to the kit at once do
// nothing and show nothing; the others still run.
TEST_F(RouterTest, BusyGuard) {
    execution.breakPoints.BreakPoint_Count = 1;
    execution.breakPoints.BreakPoint_Index = 0;
    execution.breakPoints.BreakPoint_Active = true;
    window->state().Kit_Busy = true;
    for (const char16_t* c : {u"&Executar", u"&Passo a passo", u"E&xecução Multi Parada",
                              u"Executar até &Break Point", u"Passo por &Cima",
                              u"Executar até o C&ursor"}) {
        EXPECT_TRUE(route(qs(c)).empty()) << qs(c).toStdString();
    }
    EXPECT_TRUE(platform.requests().empty());
    EXPECT_EQ(route(qs(u"&Parar")), std::vector<std::string>{"stopTimedRun"});
    EXPECT_EQ(route(qs(u"&Desconectar")), std::vector<std::string>{"disconnectKit"});
}

// "Executar até &Break Point" without an active breakpoint says so, also
// while busy, and runs nothing; inactive marks do not count.
TEST_F(RouterTest, RunToBreakPointNeedsAnActiveBreakPoint) {
    const QString msg = QStringLiteral("Não existe Break Point setado!");
    struct Case {
        bool busy;
        uint8_t count;
        bool active;
        bool runs;
        bool message;
    };
    const Case cases[] = {
        {false, 0, false, false, true}, {true, 0, false, false, true},
        {false, 2, false, false, true}, {false, 2, true, true, false},
        {true, 2, true, false, false},
    };
    for (const Case& c : cases) {
        platform.clearRecord();
        window->state().Kit_Busy = c.busy;
        execution.breakPoints.BreakPoint_Count = c.count;
        execution.breakPoints.BreakPoint_Index = c.active ? 1 : 11;
        execution.breakPoints.BreakPoint_Active = c.active;
        const auto ran = route(qs(u"Executar até &Break Point"));
        EXPECT_EQ(ran.size(), c.runs ? 1u : 0u) << c.busy << c.count << c.active;
        EXPECT_EQ(platform.messages(), c.message ? QStringList{msg} : QStringList{});
    }
}

// The clicked item goes with the command: "&Conectar" looks at its check
// mark, the go-to window at which memory it names.
TEST_F(RouterTest, CommandsReceiveTheClickedItem) {
    Menus& m = window->menus();
    m.setMainHandler([this](QAction* a) { router.Main_MainMenuClick(a); });
    m.Conect_MainMenu();
    m.Menu_Item[2][0]->trigger();
    m.Menu_GoTo_Item[2]->trigger();
    ASSERT_EQ(calls.names, (std::vector<std::string>{"connectKit", "showGoTo"}));
    EXPECT_EQ(calls.senders[0], m.Menu_Item[2][0].data());
    EXPECT_EQ(calls.senders[1], m.Menu_GoTo_Item[2].data());
}

// A click does not flip the connected marker: every click on the checked
// "&Conectar" reaches the command with the check mark the user saw, and a
// click on the unchecked one with none.
TEST_F(RouterTest, ConnectedMarkerIsNoSwitch) {
    Menus& m = window->menus();
    m.setMainHandler([this](QAction* a) { router.Main_MainMenuClick(a); });
    m.Conect_MainMenu();
    m.setConnectedMarker();
    for (int i = 0; i < 3; ++i) m.Menu_Item[2][0]->trigger();
    EXPECT_EQ(calls.checked, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(m.hasConnectedMarker());

    m.Main_MainMenu();
    m.Menu_Item[1][0]->trigger();
    EXPECT_FALSE(calls.checked.back());
    EXPECT_FALSE(m.Menu_Item[1][0]->isChecked());
}

// The menus of a real window reach its router and commands.
TEST_F(ShellTest, MenuItemsReachTheCommands) {
    item(2, 1)->trigger();  // "&Sobre"
    item(2, 0)->trigger();  // "&Tópicos de Ajuda"
    ASSERT_EQ(platform.requests().size(), 2u);
    EXPECT_EQ(platform.requests()[0].kind, TestPlatform::Kind::Modal);
    EXPECT_EQ(platform.requests()[0].caption, QStringLiteral("Sobre o KTX-5170"));
    EXPECT_EQ(platform.requests()[1].kind, TestPlatform::Kind::Help);
    EXPECT_EQ(platform.requests()[1].text, QStringLiteral("KTX-5170.HLP"));

    bool closed = false;
    QObject::connect(window.get(), &TTela_Inicial::closed, [&] { closed = true; });
    window->show();
    window->ComPort1.open();
    item(0, 3)->trigger();  // "&Sair", while the port is open: no question asked
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(platform.requests().size(), 2u);
}
