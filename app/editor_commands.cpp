#include "app/editor_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLayout>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>

#include "app/captions.h"
#include "app/connection.h"
#include "app/source_debug.h"
#include "editor/source_window.h"
#include "app/menus.h"
#include "platform/platform.h"
#include "app/shell_commands.h"
#include "app/tela_inicial.h"
#include "app/transfer_commands.h"
#include "editor/asm_bridge.h"
#include "editor/asm_highlighter.h"
#include "editor/editor_texts.h"
#include "editor/source_edit.h"
#include "editor/tela_erros.h"
#include "views/state_reader.h"

namespace ktx::app {

namespace c = captions;
namespace t = editor::texts;
using editor::TEdP;

EditorCommands::EditorCommands(TTela_Inicial& window)
    : window_(window),
      bridge_(std::make_unique<editor::AssemblerBridge>(window.platform(), &window)) {
    QObject::connect(bridge_.get(), &editor::AssemblerBridge::errorLineChosen, &window,
                     [this](int line) { goToSourceLine(line); });
    // In the order in which the captions are tested.
    routes_ = {
        {c::kNovo, [this] { edp_->Novo(); }},
        {c::kSalvarEditor, [this] { edp_->Salvar(); }},
        {c::kSalvarComo, [this] { edp_->SalvarComo(); }},
        {c::kAbrir, [this] { edp_->Abrir(); }},
        {c::kFechar, [this] { closeEditor(); }},
        {c::kSair, [this] { window_.shell().exitProgram(); }},
        {c::kRecortar, [this] { edp_->Recortar(); }},
        {c::kCopiar, [this] { edp_->Copiar(); }},
        {c::kColar, [this] { edp_->Colar(); }},
        {c::kImprimir, [this] { edp_->Imprimir(); }},
        {c::kConfigurarImpressora, [this] { edp_->ConfigurarImpressora(); }},
        {c::kConfigurarFonte, [this] { edp_->ConfigurarFonte(); }},
        {c::kAssemblar, [this] { assemble(); }},
        {c::kCarregarEditor, [this] { loadAssembled(); }},
        {c::kAssemblarCarregar, [this] { assembleAndLoad(); }},
        {c::kConectar, [this] { connectKit(); }},
        {c::kConfigurarSerial, [this] { window_.shell().configureSerial(); }},
        {c::kTopicosAjuda, [this] { window_.shell().showHelpTopics(); }},
        {c::kSobre, [this] { window_.shell().showAbout(); }},
    };
}

EditorCommands::~EditorCommands() = default;

void EditorCommands::setAssembler(const editor::AssemblerPaths& paths) {
    bridge_->setAssembler(paths);
    if (edp_) edp_->mm->highlighter().setRegisterNames(editor::mod51Names(paths.mod51));
}

// ---- Creating and destroying the editor ----

void EditorCommands::createEditor() {
    captionBefore_ = window_.caption();
    auto* edp = new TEdP(*this);
    edp_ = edp;
    edp->mm->highlighter().setRegisterNames(editor::mod51Names(bridge_->assembler().mod51));
    QMdiArea* area = window_.mdiArea();
    area->addSubWindow(edp);
    // Most of the frame, so that a program's lines fit.
    const QSize room = area->size();
    edp->setGeometry(8, 8, room.width() - 16, room.height() - 16);
    edp->show();
    editorShown();
    edp->updateStatusPanels();
    edp->mm->setFocus();
}

void EditorCommands::newEditor() {
    if (edp_) {  // at most one editor: it comes to the front
        window_.mdiArea()->setActiveSubWindow(edp_);
        return;
    }
    createEditor();
    window_.setCaption(c::kTelaEditorNovo.toString());
    window_.setStatusText(0, t::kStatusFonte.toString());
    window_.menus().EdPrg_MainMenu();
}

void EditorCommands::openEditor() {
    if (edp_) {
        edp_->Abrir();
        return;
    }
    createEditor();
    window_.menus().EdPrg_MainMenu();
    if (!edp_->chooseAndLoad() && edp_->Source_File.isEmpty()) {
        // Cancelled (or unreadable, which said so): no editor is left behind.
        destroyEditor();
    }
}

void EditorCommands::openEditorFile(const QString& path) {
    if (edp_) {
        window_.mdiArea()->setActiveSubWindow(edp_);
        if (edp_->querySave()) edp_->loadFile(path);
        return;
    }
    createEditor();
    window_.menus().EdPrg_MainMenu();
    if (!edp_->loadFile(path)) destroyEditor();
}

void EditorCommands::destroyEditor() {
    TEdP* edp = edp_;
    edp_ = nullptr;
    if (edp) {
        edp->hide();
        if (QMdiArea* area = window_.mdiArea()) area->removeSubWindow(edp);
        edp->deleteLater();  // it may be the window whose event is being handled
    }
    window_.menus().Main_MainMenu();
    // The caption the editor replaced comes back; in keyboard mode it is
    // the only record of the mode, and the menu follows it.
    if (window_.caption().startsWith(t::kCaptionPrefix)) window_.setCaption(captionBefore_);
    if (window_.isKeyboardMode()) window_.menus().enableLoadAndSave();
    window_.setStatusPanelCount(1);
    window_.setStatusText(0, QString());
    // Panel 0 gives back the room it took, for the status of what follows
    // (a load's progress at the bar's right).
    window_.setStatusPanelWidth(0, panelWidthBefore_);
    window_.activateWindow();
    window_.setFocus();
    // The tick acts on a pending load request.
    if (Load_Request) window_.armTimer(1);
}

void EditorCommands::closeEditor() {
    if (!edp_ || !edp_->querySave()) return;
    destroyEditor();
}

bool EditorCommands::mayCloseMainWindow() {
    return !edp_ || edp_->querySave();
}

// ---- The router ----

void EditorCommands::EdPrg_MainMenuClick(QAction* sender) {
    if (sender) route(sender->text());
}

bool EditorCommands::route(const QString& caption) {
    for (const Route& r : routes_) {
        if (caption != r.caption) continue;
        if (edp_) r.run();
        return true;
    }
    return false;
}

// ---- Assembling and loading ----

void EditorCommands::assemble() {
    bridge_->Assemblar(edp_->Source_File, edp_->isModified());
}

void EditorCommands::loadAssembled() {
    const std::optional<editor::AssembledProgram> program =
        bridge_->assembledProgram(edp_->Source_File);
    if (!program) return;
    // The editor goes; its text is not lost on the way.
    if (!edp_->querySave()) return;
    window_.stateReader().Load_Start_Addr = program->start;
    Load_Hex_File = program->hexFile;
    Load_Request = true;
    destroyEditor();
}

void EditorCommands::assembleAndLoad() {
    bool clean = false;
    if (!bridge_->Assemblar(edp_->Source_File, edp_->isModified(), &clean) || !clean) return;
    loadAssembled();
}

void EditorCommands::connectKit() {
    // The main window's connect puts its own menu in place of the editor's,
    // so the editor goes first, its text saved or let go by the user.
    if (!edp_->querySave()) return;
    destroyEditor();
    window_.connection().connectKit(nullptr);
}

void EditorCommands::serviceLoadRequest() {
    window_.Timer1->stop();
    Load_Request = false;
    // The load follows a clean assembly whose verdict has been read; the
    // result window, on top of everything, would hide the kit's views.
    if (editor::TTela_Erros* result = bridge_->Tela_Erros()) result->close();
    window_.connection().connectKit(nullptr);
    // A connect that failed has said so and given the port back: a load
    // would only add a second message for the same fault.
    if (!window_.ComPort1.isOpen()) return;
    if (window_.isKeyboardMode()) {
        window_.platform().showMessage(c::kMsgCarregarTeclado.toString());
    } else if (!window_.menus().hasConnectedMarker()) {
        return;  // cancelled or not answered: not connected
    }
    window_.transfer().Load_Prog(Load_Hex_File, TransferCommands::LoadStart::RecordsOnly);
}

void EditorCommands::goToSourceLine(int line) {
    if (!edp_) {
        // Assembled from the source window.
        if (editor::SourceWindow* source = window_.source().sourceWindow()) {
            source->activateWindow();
            source->editor().goToLine(line);
        }
        return;
    }
    window_.activateWindow();
    edp_->goToLine(line);
}

// ---- EditorHost ----

platform::Platform& EditorCommands::platform() {
    return window_.platform();
}

QString EditorCommands::statusText(int panel) const {
    return window_.statusText(panel);
}

void EditorCommands::setStatusText(int panel, const QString& text) {
    window_.setStatusText(panel, text);
    window_.StatusBar1->repaint();
}

void EditorCommands::editorShown() {
    Load_Request = false;
    panelWidthBefore_ = window_.statusPanelWidth(0);
    window_.setStatusPanelCount(1);
    window_.addStatusPanel(kCaretPanelWidth);
    window_.addStatusPanel(kCaretPanelWidth);
    const int frameWidth = TTela_Inicial::kClientSize.width();
    const int width = frameWidth - kCaretPanelsRoom;
    window_.setStatusPanelWidth(0, width);
    // The bar's own margins and spacing come out of panel 0, so that the
    // window keeps its width.
    QCoreApplication::sendPostedEvents(window_.StatusBar1, QEvent::LayoutRequest);
    const int over = window_.StatusBar1->sizeHint().width() - frameWidth;
    if (over > 0) window_.setStatusPanelWidth(0, width - over);
}

void EditorCommands::editorClosed(TEdP& editor) {
    if (&editor == edp_) destroyEditor();
}

}  // namespace ktx::app
