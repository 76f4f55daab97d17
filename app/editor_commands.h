// The program editor as the main window sees it: creating the editor window
// ("&Novo", "&Abrir..."), the editor menu's router `EdPrg_MainMenuClick`,
// the assembler bridge, and the load request that an assembled program
// leaves for the main window's timer.
//
// At most one editor window exists. While it does, the editor menu is the
// main window's menu and the status bar carries the "LIN = " and "COL = "
// panels; when it goes, the menu and the caption the main window had before
// come back. Nothing the editor holds is lost on the way: a command that
// would drop a modified text asks "Sim / Não / Cancelar" first.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "editor/edp.h"

class QAction;

namespace ktx::editor {
class AssemblerBridge;
struct AssemblerPaths;
}  // namespace ktx::editor

namespace ktx::app {

class TTela_Inicial;

class EditorCommands : public editor::EditorHost {
public:
    // Width of the "LIN = " and "COL = " status panels.
    static constexpr int kCaretPanelWidth = 80;
    // What status panel 0 leaves of the main window's width beside them.
    static constexpr int kCaretPanelsRoom = 165;

    // Commands acting on `window`, the editor's frame.
    explicit EditorCommands(TTela_Inicial& window);
    ~EditorCommands() override;

    // ---- The load request (Load_Start_Addr is the state reader's) ----
    bool Load_Request = false;  // an assembled program waits to be loaded
    QString Load_Hex_File;      // the HEX file to load

    // The assembler the editor runs.
    void setAssembler(const editor::AssemblerPaths& paths);
    // The example programs' folder, where the open dialog starts while the
    // editor has no file; empty: the current folder.
    void setExamplesFolder(const QString& folder) { examplesFolder_ = folder; }
    // The assembler bridge (its result window among others).
    editor::AssemblerBridge& assembler() { return *bridge_; }
    // The editor window; null when there is none.
    editor::TEdP* EdP() const { return edp_; }

    // "&Novo": creates the editor window with an empty text.
    virtual void newEditor();
    // "&Abrir...": creates the editor window and asks for a source file.
    virtual void openEditor();
    // Opens `path` in the editor as "&Abrir..." does after its dialog: a new
    // editor window when there is none (gone again, after the message, when
    // the file cannot be read), else in the open editor once its text may go.
    void openEditorFile(const QString& path);
    // The editor menu's router: every item of the editor menu calls it.
    virtual void EdPrg_MainMenuClick(QAction* sender);
    // Runs the editor command named by `caption`; false when it names none.
    bool route(const QString& caption);
    // Timer1 tick with the load request set: connects and loads the program.
    virtual void serviceLoadRequest();
    // The main window is about to close: true when it may (the editor's
    // text is saved, unmodified, or the user said "Não").
    bool mayCloseMainWindow();

    // ---- EditorHost ----
    platform::Platform& platform() override;
    QString statusText(int panel) const override;
    void setStatusText(int panel, const QString& text) override;
    void editorClosed(editor::TEdP& editor) override;
    QString examplesFolder() const override { return examplesFolder_; }

protected:
    TTela_Inicial& window_;  // the main window

private:
    struct Route {
        QStringView caption;
        std::function<void()> run;
    };

    // Creates the editor window in the frame and shows it.
    void createEditor();
    // The editor was shown: no load request, and the caret's status panels.
    void editorShown();
    // Destroys the editor window and gives the main window its menu,
    // caption, status bar and focus back.
    void destroyEditor();
    // "&Fechar": after the save prompt, the editor goes.
    void closeEditor();
    // "&Assemblar".
    void assemble();
    // "Carre&gar": the assembled program is left for the timer to connect
    // and load, and the editor goes.
    void loadAssembled();
    // "&Assemblar/Carregar".
    void assembleAndLoad();
    // "&Conectar": the editor goes and the main window connects.
    void connectKit();
    // A double click on an error line of the result window.
    void goToSourceLine(int line);

    std::unique_ptr<editor::AssemblerBridge> bridge_;
    QPointer<editor::TEdP> edp_;
    QString examplesFolder_;    // the example programs; empty: none found
    QString captionBefore_;     // the main window's caption when the editor came
    int panelWidthBefore_ = 0;  // the width of status panel 0 when the editor came
    std::vector<Route> routes_;
};

}  // namespace ktx::app
