// The bridge to the assembler: "&Assemblar" starts it on the editor's
// source file and shows its verdict in the result window; "Carre&gar" finds
// the program of a clean assembly for the main window to load.
//
// Beside a source P the assembler writes its listing and, without errors,
// its HEX file; before it starts, the outputs of an earlier assembly become
// P with "_LST.BAK" and "_HEX.BAK" (a backup once made is kept: later
// outputs are simply removed). The assembler is started with an argument
// list in the source's folder, so paths with blanks, quotes or accents
// reach it unchanged.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace ktx::platform {
class Platform;
}

namespace ktx::editor {

class TTela_Erros;

// Where the assembler and its companion file (the SFR names of $MOD51) are.
struct AssemblerPaths {
    QString asm51;
    QString mod51;
};

// A program that a clean assembly left to be loaded.
struct AssembledProgram {
    QString hexFile;     // the HEX file, as found on the disk
    uint16_t start = 0;  // the address field of its first record
};

class AssemblerBridge : public QObject {
    Q_OBJECT
public:
    // Messages through `platform`; the result window is a window of `owner`.
    AssemblerBridge(platform::Platform& platform, QWidget* owner);
    ~AssemblerBridge() override;

    // The assembler to run.
    void setAssembler(AssemblerPaths paths) { paths_ = std::move(paths); }
    const AssemblerPaths& assembler() const { return paths_; }

    // "&Assemblar": assembles `sourceFile` as saved on the disk and shows the
    // result window. `unsavedChanges`: the editor holds changes the file does
    // not (the result says so). True when a listing was read; `clean` then
    // tells whether it reports no errors.
    bool Assemblar(const QString& sourceFile, bool unsavedChanges, bool* clean = nullptr);

    // "Carre&gar" up to the request: the program of the last assembly of
    // `sourceFile` when its listing reports no errors and its HEX file is
    // there; nothing otherwise (with a message saying why, when there is
    // something to say).
    std::optional<AssembledProgram> assembledProgram(const QString& sourceFile);

    // The result window of the last assembly (null before the first).
    TTela_Erros* Tela_Erros() const;

signals:
    // The user chose an error line that names line `line` of the source.
    void errorLineChosen(int line);

private:
    // Puts a new result window beside the main window.
    void placeResultWindow(QWidget& window) const;

    platform::Platform& platform_;
    QWidget* owner_;
    AssemblerPaths paths_;
    QPointer<TTela_Erros> telaErros_;
};

}  // namespace ktx::editor
