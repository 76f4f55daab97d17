// The seam between the windows and the desktop they run on.
//
// Message boxes, file dialogs, the help request, printing, starting another
// program and running a modal dialog all pass through this one interface.
// The program shows real Qt dialogs (QtPlatform); tests put a TestPlatform
// in its place, which records every request and answers from a script,
// so that no modal loop ever runs in a test.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QDialog;

namespace ktx::platform {

// The symbol a message box shows beside its text.
enum class MessageIcon { None, Information, Warning, Error, Question };

// A message box: its text, its caption and its buttons, left to right.
struct MessageRequest {
    QString text;                                  // the message, exactly
    QString caption;                               // empty: the program's title
    MessageIcon icon = MessageIcon::None;          // symbol beside the text
    QStringList buttons = {QStringLiteral("OK")};  // button labels, left to right
    int defaultButton = 0;                         // pressed by Enter
    int escapeButton = 0;                          // the answer of Esc and the close box
};

// A file dialog. The filter is written the designer's way:
// "Description|*.ext|Description|*.ext".
struct FileRequest {
    QString filter;       // description and pattern pairs separated by '|'
    QString caption;      // empty: the platform's own title
    QString fileName;     // name proposed at start
    QString directory;    // empty: the current directory
    int filterIndex = 1;  // filter chosen at start, 1-based
};

// What the user chose in a save dialog.
struct SaveChoice {
    QString fileName;  // full path as chosen
    int filterIndex;   // 1-based index of the filter chosen
};

// Another program to start, without waiting for it.
struct ProcessRequest {
    QString program;           // the program to start
    QStringList arguments;     // its arguments, each passed as it is (no shell)
    QString workingDirectory;  // empty: the current directory
    bool minimized = false;    // start its window minimised and not activated
};

// A program started through the platform, watched by whoever started it.
// Dropping it while the program still runs ends the program.
class RunningProcess {
public:
    virtual ~RunningProcess() = default;
    // Waits at most `ms` milliseconds for the program to end (0: only
    // looks); true once it has ended.
    virtual bool waitForEnd(int ms) = 0;
    // Once ended: true when the program ended by itself, false when it
    // crashed or was killed.
    virtual bool exitedNormally() const = 0;
    // Once ended normally: its exit status.
    virtual int exitCode() const = 0;
    // What the program wrote to its error output so far.
    virtual QString errorOutput() = 0;
};

// An open print job of a text device: one printed line per call.
class TextPrinter {
public:
    virtual ~TextPrinter() = default;
    // Prints one line; false when the printer failed.
    virtual bool printLine(const QString& line) = 0;
    // Closes the document; false when the printer failed.
    virtual bool finish() = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Shows a message box and returns the index of the button pressed.
    virtual int message(const MessageRequest& request) = 0;
    // Shows a plain message box with the text and an OK button.
    void showMessage(const QString& text) {
        MessageRequest r;
        r.text = text;
        message(r);
    }

    // Asks for a file to open; nothing when the dialog was cancelled.
    virtual std::optional<QString> openFile(const FileRequest& request) = 0;
    // Asks for a file name to save under; nothing when cancelled.
    virtual std::optional<SaveChoice> saveFile(const FileRequest& request) = 0;
    // Asks for a font, starting from `initial`; nothing when cancelled.
    virtual std::optional<QFont> chooseFont(const QFont& initial) = 0;

    // Opens the help topics of a help file (a file name without directory is
    // looked for beside the program). A missing file is reported by the help
    // window itself.
    virtual void showHelp(const QString& helpFile) = 0;

    // Shows the print dialog; on OK opens a text device with the font and
    // returns its job, or nothing when the user cancelled.
    virtual std::unique_ptr<TextPrinter> beginPrint(const QFont& font,
                                                    const QString& documentName) = 0;
    // Shows the printer set-up dialog; true when confirmed.
    virtual bool printerSetup() = 0;

    // Starts another program and does not wait for it; nothing when it
    // could not be started. The program is given its arguments as a list,
    // never through a shell.
    virtual std::unique_ptr<RunningProcess> startProcess(const ProcessRequest& request) = 0;

    // Runs a dialog modally and returns its result (QDialog::Accepted,
    // QDialog::Rejected or the value given to QDialog::done).
    virtual int execModal(QDialog& dialog) = 0;
};

}  // namespace ktx::platform
