// `Tela_Erros`: the result window of an assembly. It waits for the
// assembler, then shows the listing's extract (the closing banner and the
// error lines) and a verdict. A double click (or Enter) on an error line
// asks for the caret on that line of the source.
//
// It stays on top of the other windows and is not modal; its close box
// only hides it. The next assembly destroys it.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;

namespace ktx::platform {
class Platform;
class RunningProcess;
}  // namespace ktx::platform

namespace ktx::controls {
class VclPanel;
}

namespace ktx::editor {

// The text control of the result window: read only, its lines leading back
// to the source.
class ErrorList : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ErrorList(QWidget* parent = nullptr);

signals:
    // The user chose this listing line (double click, Enter).
    void lineChosen(const QString& line);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

class TTela_Erros : public QWidget {
    Q_OBJECT
public:
    // Polls of the wait for the assembler.
    static constexpr int kPolls = 100000;
    // Longest wait of one poll for the assembler to end, in milliseconds.
    static constexpr int kPollWaitMs = 1;

    // What one assembly left to wait for.
    struct Job {
        QString listing;                               // the listing the assembler writes
        std::unique_ptr<platform::RunningProcess> process;  // the assembler, while it runs
        QString assemblerName;                         // for messages
        bool unsavedChanges = false;  // the editor holds changes that were not assembled
    };

    explicit TTela_Erros(platform::Platform& platform, QWidget* parent = nullptr);
    ~TTela_Erros() override;

    controls::VclPanel* Panel1;  // the top strip
    QLabel* Label1;              // "Assemblando" and its dots
    ErrorList* Erros_Show;       // the extract and the verdict

    // The wait and the reading, as the window is shown: waits for the
    // assembler to end and for its listing, then shows the extract and the
    // verdict. True when a listing was read.
    bool waitAndRead(Job job);

signals:
    // The user chose an error line that names line `line` of the source.
    void errorLineChosen(int line);

private:
    // One step of the label's cycle of dots.
    void advanceLabel();
    // Reads the listing into Erros_Show with the verdict; false (after a
    // message) when it cannot be read.
    bool readListing(const QString& listing, bool unsavedChanges);

    platform::Platform& platform_;
    std::unique_ptr<platform::RunningProcess> process_;  // kept while it has not ended
};

}  // namespace ktx::editor
