// `EdP`: the program editor, a child window of the main window's frame.
//
// It holds the source text in `mm`, the file the text belongs to
// (`Source_File`) and the text as last loaded or saved (`Saved_Text`); the
// text is modified when it differs from `Saved_Text`. Its commands are run
// by the editor menu's router on the main window's side; what the editor
// needs of the main window (the platform, the status bar, being told that
// it was closed) it asks of its host.
//
// No command loses the text: whatever would replace or drop a modified text
// asks first ("Sim", "Não", "Cancelar"), and a save that was cancelled or
// failed keeps the text and whatever file was there before.
//
// Another program may change or delete the file while it is open. The
// editor looks when it regains the focus and when the file system reports
// a change, and asks once per change: reload an unmodified text, or warn
// that a modified one differs from the disk; a deleted file is reported and
// can be saved again. A save over a file changed since it was read or saved
// asks before replacing it.
#pragma once

#include <QFileSystemWatcher>
#include <QFont>
#include <QMdiSubWindow>
#include <QString>
#include <QTimer>
#include <optional>

#include "editor/disk_state.h"
#include "editor/source_text.h"

namespace ktx::platform {
class Platform;
}

namespace ktx::editor {

class SourceEdit;
class TEdP;

// What the editor needs of the window it lives in.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    // Dialogs and messages.
    virtual platform::Platform& platform() = 0;
    // Text of a panel of the main status bar.
    virtual QString statusText(int panel) const = 0;
    // Sets the text of a panel of the main status bar and repaints it at once.
    virtual void setStatusText(int panel, const QString& text) = 0;
    // The editor's close box closed it (after the save prompt allowed it).
    virtual void editorClosed(TEdP& editor) = 0;
    // Where the open dialog starts while the editor has no file: the
    // example programs' folder; empty: the current folder.
    virtual QString examplesFolder() const { return {}; }
};

class TEdP : public QMdiSubWindow {
    Q_OBJECT
public:
    // Pause after each printed line, in milliseconds.
    static constexpr int kPrintPauseMs = 50;
    // Quiet time after the file system's last report before the file is
    // looked at, so that a file still being written is not asked about.
    static constexpr int kDiskSettleMs = 200;

    // An empty editor with the caption "Editor de Programas - Novo.asm".
    explicit TEdP(EditorHost& host, QWidget* parent = nullptr);

    // ---- Controls ----
    SourceEdit* mm;     // the text
    QFont FontDialog1;  // the font dialog's own font: the last one confirmed

    // ---- State ----
    QString Source_File;  // full path of the text's file; empty: no file yet
    QString Saved_Text;   // the text as last loaded or saved

    // The text, lines separated by '\n'.
    QString text() const;
    // True when the text differs from Saved_Text.
    bool isModified() const;

    // ---- Commands of the editor menu ----
    // "&Novo": after the question, an empty text without a file ("Novo.asm").
    void Novo();
    // "&Abrir...": after the question, a source file chosen in the open dialog.
    void Abrir();
    // "&Salvar": writes a modified text to Source_File, or asks for a file
    // when there is none. True when the text is saved (or needed no save).
    bool Salvar();
    // "Salvar &Como...": asks for a file and writes the text to it. True
    // when written.
    bool SalvarComo();
    // "&Recortar", "&Copiar", "Co&lar": the clipboard.
    void Recortar();
    void Copiar();
    void Colar();
    // "&Imprimir": the text on the printer, line by line, with the
    // alternating "Imprimindo" texts in status panel 1.
    void Imprimir();
    // "Configurar &Impressora...": the printer set-up dialog.
    void ConfigurarImpressora();
    // "Configurar &Fonte...": the font dialog, from its own font; a confirmed
    // font becomes the font of the text.
    void ConfigurarFonte();

    // ---- Operations ----
    // Shows the open dialog and loads the chosen file; false when cancelled
    // or the file could not be read (the text then stays as it was).
    bool chooseAndLoad();
    // Loads `path` as the editor's text and file; false (after a message)
    // when it cannot be read, and the editor is then as it was.
    bool loadFile(const QString& path);
    // Before the text goes (close, exit, load): when it is modified, asks
    // "Deseja salvar o arquivo atual?" with "Sim", "Não" and "Cancelar".
    // True when the text may go: not modified, saved, or "Não".
    bool querySave();
    // Writes "LIN = " and "COL = " with the caret's place in status panels 1 and 2.
    void updateStatusPanels();
    // Puts the caret at the start of source line `line` (from 1) and
    // brings the editor to the front.
    void goToLine(int line);
    // Compares Source_File on disk with the file as last read or saved and,
    // when another program changed or deleted it, asks about it (once per
    // change). Runs when the editor regains the focus and after the file
    // system reports a change.
    void checkDisk();

protected:
    void closeEvent(QCloseEvent* e) override;
    // Regaining the focus looks at the file on disk.
    bool event(QEvent* e) override;

private:
    // Before "&Novo" and "&Abrir...": the question of closing the file, or
    // the save prompt when the text is modified. True: go on.
    bool askToCloseFile();
    // Writes the text to `path`; a message and false when it failed.
    bool writeTo(const QString& path);
    // Sets the text as loaded from or saved to a file.
    void setLoadedText(const QString& text);
    // Watches Source_File (nothing when there is none).
    void watchFile();
    // Before writing over Source_File: when another program changed it since
    // it was read or saved, asks whether to replace it. True: write.
    bool confirmOverwrite();

    EditorHost& host_;
    DiskState disk_;                              // Source_File as last read or saved by the editor
    std::optional<DiskState> asked_;              // the disk's state last asked about
    bool checking_ = false;                       // a question about the disk is open
    bool recheck_ = false;                        // the disk changed again during the question
    QFileSystemWatcher watcher_;                  // reports changes of Source_File
    QTimer diskTimer_;                            // the look after a report or the focus
    TextEncoding encoding_ = TextEncoding::Utf8;  // how the file's bytes stand for its text
};

}  // namespace ktx::editor
