// A platform for tests: records every request and answers from a script.
//
// No dialog is ever shown and no modal loop runs. Each kind of request has
// its own queue of answers; an empty queue gives the answer of a user who
// closes the dialog (the escape button of a message box, a cancelled file
// or font or print dialog, a rejected modal dialog). A modal dialog's answer
// is a function that receives the dialog (it may select items and press its
// buttons) and returns the dialog's result.
#pragma once

#include <QDialog>
#include <deque>
#include <functional>
#include <vector>

#include "platform/platform.h"

namespace ktx::platform {

class TestPlatform : public Platform {
public:
    // Kinds of request that pass through the platform.
    enum class Kind {
        Message,
        OpenFile,
        SaveFile,
        Font,
        Help,
        Print,
        PrinterSetup,
        Process,
        Modal
    };

    // One recorded request.
    struct Request {
        Kind kind;
        QString text;     // message text, file filter, help file, document, program, dialog class
        QString caption;  // box or dialog caption, process working directory
        QStringList detail;  // message buttons, proposed file name (and, opening, the starting
                             // folder), process arguments
    };

    // Scripted answer to a modal dialog.
    using ModalAnswer = std::function<int(QDialog&)>;
    // Scripted answer to a process start: the process, or nothing when it
    // could not be started.
    using ProcessAnswer = std::function<std::unique_ptr<RunningProcess>(const ProcessRequest&)>;

    // A process that has ended already, with this exit status.
    static std::unique_ptr<RunningProcess> endedProcess(int exitCode = 0);

    // ---- Script ----
    // Next message box: press the button with this index.
    void answerMessage(int button) { messageAnswers_.push_back(button); }
    // Next open dialog: choose this file (nothing: cancel).
    void answerOpenFile(std::optional<QString> file) { openAnswers_.push_back(std::move(file)); }
    // Next save dialog: choose this name and filter (nothing: cancel).
    void answerSaveFile(std::optional<SaveChoice> c) { saveAnswers_.push_back(std::move(c)); }
    // Next font dialog: choose this font (nothing: cancel).
    void answerFont(std::optional<QFont> f) { fontAnswers_.push_back(std::move(f)); }
    // Next print dialog: print (true) or cancel (false).
    void answerPrint(bool print) { printAnswers_.push_back(print); }
    // Next process start: succeed (a process that has ended already) or fail.
    void answerProcess(bool started);
    // Next process start: whatever this gives (a real program, a scripted one).
    void answerProcessWith(ProcessAnswer answer) { processAnswers_.push_back(std::move(answer)); }
    // Next modal dialog: run this on it and return its result.
    void answerModal(ModalAnswer a) { modalAnswers_.push_back(std::move(a)); }

    // ---- Record ----
    // Every request, in order.
    const std::vector<Request>& requests() const { return requests_; }
    // The texts of the message boxes shown, in order.
    QStringList messages() const;
    // Number of requests of one kind.
    int count(Kind kind) const;
    // Lines sent to the printer by all print jobs.
    const QStringList& printedLines() const { return printed_; }
    // Forgets the record (the script stays).
    void clearRecord();

    // ---- Platform ----
    int message(const MessageRequest& request) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<SaveChoice> saveFile(const FileRequest& request) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
    void showHelp(const QString& helpFile) override;
    std::unique_ptr<TextPrinter> beginPrint(const QFont& font,
                                            const QString& documentName) override;
    bool printerSetup() override;
    std::unique_ptr<RunningProcess> startProcess(const ProcessRequest& request) override;
    int execModal(QDialog& dialog) override;

private:
    template <typename T>
    static std::optional<T> take(std::deque<T>& q);

    std::vector<Request> requests_;
    QStringList printed_;
    std::deque<int> messageAnswers_;
    std::deque<std::optional<QString>> openAnswers_;
    std::deque<std::optional<SaveChoice>> saveAnswers_;
    std::deque<std::optional<QFont>> fontAnswers_;
    std::deque<bool> printAnswers_;
    std::deque<ProcessAnswer> processAnswers_;
    std::deque<ModalAnswer> modalAnswers_;
};

}  // namespace ktx::platform
