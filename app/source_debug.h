// Debugging at the source: the program's source in the source window beside
// the main window, with the PC's line marked after every step and stop,
// breakpoints set on source lines, run to the cursor's line, and one
// command that saves, assembles and loads the edited program while the kit
// stays connected (no disconnect, no RESET).
//
// What the kit runs is known line by line only when the program came with
// a listing of the assembler: a program assembled here, or a HEX file with
// its listing beside it (same name, ".lst") whose code bytes are those of
// the HEX. Any other load makes the program unknown again, and the views
// are then what they always were.
//
// While the student edits, the lines of the text are paired with the lines
// of the listing by what they hold (the lines an edit left as they were,
// in order), so that the marks stay on their lines above and below the
// edits; an edited or new line has no code in the kit until it is loaded.
//
// Breakpoints stay in the one table of the kit's commands (addresses). A
// source line shows the mark of its address. When the program is edited
// and loaded again, each breakpoint moves with its line; a line that was
// changed, deleted or no longer holds code drops its breakpoint, and the
// source window's note says so. A breakpoint whose address had no source
// line stays where it was.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTextBlock;

namespace ktx::debuginfo {
struct ListingInfo;
}
namespace ktx::editor {
class SourceWindow;
enum class LineMark : uint8_t;
}  // namespace ktx::editor

namespace ktx::app {

class TTela_Inicial;

// The program in the kit as its listing tells it.
struct ProgramLines {
    QString hexFile;      // the HEX file that was loaded
    QString listingFile;  // its listing
    QString sourceFile;   // the source the listing was made from (may be gone)
    std::map<int, uint16_t> lineAddress;  // line of the source -> its first code address
    std::map<uint16_t, int> addressLine;  // every code address -> its line
    std::map<int, QString> sourceLines;   // the source's lines as listed, by number
    std::shared_ptr<const debuginfo::ListingInfo> listing;
};

class SourceDebug : public QObject {
    Q_OBJECT
public:
    // Texts of the source window's notes.
    static constexpr const char* kNoteSemListagem =
        "Programa sem listagem: marcas de linha só depois de \"Assemblar e Carregar\".";
    static constexpr const char* kNoteDesconectado =
        "Conecte o kit em modo PC (Ctrl+C na janela principal) para usar este comando.";
    static constexpr const char* kNoteLinhaNova =
        "Esta linha é nova ou mudou: use \"Assemblar e Carregar\" (Ctrl+F9) antes.";
    static constexpr const char* kNoteSemCodigo = "Nenhuma linha com código daqui em diante.";
    static constexpr const char* kNoteCarregado = "Carregado e pronto em %1.";

    // Debugging at the source for `window`.
    explicit SourceDebug(TTela_Inicial& window);
    ~SourceDebug() override;

    // "Código-&Fonte...": shows the source window, on the source of the
    // program in the kit when it is known, else with the open dialog.
    virtual void showSourceWindow();
    // The source window (null while there is none).
    editor::SourceWindow* sourceWindow() const;
    // The program in the kit, when its lines are known.
    const ProgramLines* program() const { return program_ ? &*program_ : nullptr; }

    // ---- What the main window tells ----
    // The kit received the program of `hexFile` (whose text is `hexText`);
    // an empty name: the kit's program is unknown now (a cut load).
    void programLoaded(const QString& hexFile, const QByteArray& hexText);
    // Marks the PC's source line and brings it into sight.
    void showPc();
    // Repaints the breakpoints' marks.
    void breakPointsChanged();

    // ---- The source window's commands ----
    // "&Assemblar e Carregar": saves, assembles and, when clean, loads the
    // program into the connected kit; breakpoints follow their lines.
    void assembleAndLoad();
    // Sets, deactivates or removes the breakpoint of source line `line`
    // (from 1): the line's first code address, or that of the next line
    // with code when it has none.
    void toggleBreakPointAtLine(int line);
    // Runs to the caret's source line.
    void runToCaretLine();
    // The code address of source line `line`, or of the next line with code.
    std::optional<uint16_t> lineTarget(int line);

private:
    void createWindow();
    void placeWindow();
    void buildMenus();
    // True when the window exists and the kit is connected in PC mode (else
    // the note says so) and, with `idle`, no exchange is running.
    bool kitReady(bool idle);
    // Runs `command` and gives the keyboard back to the source window when
    // it had it before.
    void keepingTheKeyboard(const std::function<void()>& command);
    // Runs the main window's command named `caption` when connected.
    void routeToKit(QStringView caption);
    bool connectedInPcMode() const;
    // Opens `path` in the source window (after the save question).
    void openSource(const QString& path);
    // After the window's file or the program changed: whether the window
    // shows the program's source, and its marks.
    void checkSource();
    // The line of the window's text (from 1) that holds the listing's line
    // `listed`, and the other way round; nothing for a line an edit changed.
    std::optional<int> textLineOf(int listed) const;
    std::optional<int> listedLineOf(int textLine) const;
    editor::LineMark markOf(const QTextBlock& block) const;
    void note(const QString& text);

    TTela_Inicial& main_;
    QPointer<editor::SourceWindow> window_;
    std::optional<ProgramLines> program_;
    bool showsSource_ = false;  // the window holds the file the program came from
    // The pairing of the listing's lines with the text's, for one revision
    // of the text (0: none paired).
    struct Pairing {
        int revision = -1;
        std::vector<int> textOf;    // by listed line: its text line
        std::vector<int> listedOf;  // by text line: its listed line
    };
    const Pairing& pairing() const;
    mutable Pairing pairing_;
    bool placed_ = false;
};

// Pairs the lines of `before` with the lines of `after` that an edit left as
// they were: a longest common subsequence of equal lines (blanks aside).
// Both results count lines from 1 and hold 0 for a line without its pair.
// A change too large to compare line by line pairs only the unchanged
// lines at the start and at the end.
void pairLines(const std::vector<QString>& before, const std::vector<QString>& after,
               std::vector<int>& afterOf, std::vector<int>& beforeOf);

// Reads the listing beside `hexFile` and checks it against the HEX's text:
// the program's lines when the listing is there, reads as a listing and
// holds exactly the HEX's code bytes; nothing otherwise.
std::optional<ProgramLines> readProgramLines(const QString& hexFile, const QByteArray& hexText);

}  // namespace ktx::app
