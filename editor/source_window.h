// The source window: a program's source in a window of its own, beside the
// main window while the kit is connected, so that the student edits, steps
// and sets breakpoints on source lines without covering the kit's views.
//
// It holds one editor (`TEdP`, with every rule of the editor: nothing is
// lost, changes on disk are noticed) filling the window, a menu bar that its
// owner builds, and a status bar with a note and the caret's "LIN = " and
// "COL = " panels. Closing the window asks to save a modified text first.
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>

#include "editor/edp.h"

class QLabel;
class QMdiArea;

namespace ktx::editor {

class SourceEdit;

class SourceWindow : public QMainWindow, public EditorHost {
    Q_OBJECT
public:
    // Caption before the file's name.
    static constexpr const char* kCaption = "Código-Fonte - ";

    // An empty window; messages and dialogs through `platform`; the examples
    // folder is where the open dialog starts while there is no file.
    SourceWindow(platform::Platform& platform, QString examplesFolder, QWidget* parent = nullptr);
    ~SourceWindow() override;

    // The editor in the window.
    TEdP& editor() { return *edp_; }
    // Its text control.
    SourceEdit& text();
    // Writes the note of the status bar (what the last command did).
    void setNote(const QString& note);
    // The note of the status bar.
    QString note() const;

    // ---- EditorHost ----
    platform::Platform& platform() override { return platform_; }
    QString statusText(int panel) const override;
    void setStatusText(int panel, const QString& text) override;
    void editorClosed(TEdP& editor) override;
    QString examplesFolder() const override { return examplesFolder_; }

signals:
    // The window has closed (its text saved, unmodified or given up).
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // The caption from the editor's file.
    void updateCaption();

    platform::Platform& platform_;
    QString examplesFolder_;
    QMdiArea* area_;
    TEdP* edp_;
    std::array<QLabel*, 3> panels_{};  // the note, "LIN = ", "COL = "
};

}  // namespace ktx::editor
