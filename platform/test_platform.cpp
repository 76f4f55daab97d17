/*
 * Plays the user and the system for tests: a request is first appended to requests_, then answered
 * from the front of a queue filled beforehand, or with a default when that queue is empty. Showing
 * help is recorded only, as it has no answer. beginPrint and printerSetup draw on the same queue,
 * so their answers must be scripted in the order in which the two are called. Print jobs write
 * straight into the platform's list of lines.
 */
#include "platform/test_platform.h"

namespace ktx::platform {

namespace {

// A print job that keeps the lines in the platform's record.
class RecordingPrinter : public TextPrinter {
public:
    // Holds a reference to the platform's list, so the job must not outlive the platform.
    // Successive jobs append to the same list.
    explicit RecordingPrinter(QStringList& out) : out_(out) {}
    bool printLine(const QString& line) override {
        out_.append(line);
        return true;
    }
    bool finish() override { return true; }

private:
    QStringList& out_;
};

// A process that ended before anyone looked.
class EndedProcess : public RunningProcess {
public:
    explicit EndedProcess(int code) : code_(code) {}
    bool waitForEnd(int) override { return true; }
    bool exitedNormally() const override { return true; }
    int exitCode() const override { return code_; }
    QString errorOutput() override { return {}; }

private:
    int code_;
};

}  // namespace

std::unique_ptr<RunningProcess> TestPlatform::endedProcess(int exitCode) {
    return std::make_unique<EndedProcess>(exitCode);
}

void TestPlatform::answerProcess(bool started) {
    if (started) {
        // The function runs when the process is started, not when the script is written, so the
        // handle is made at that moment.
        answerProcessWith([](const ProcessRequest&) { return endedProcess(0); });
    } else {
        answerProcessWith([](const ProcessRequest&) { return std::unique_ptr<RunningProcess>(); });
    }
}

template <typename T>
std::optional<T> TestPlatform::take(std::deque<T>& q) {
    // An empty result means that nothing was scripted. For file and font answers T is itself an
    // optional, so a scripted cancel comes back as a filled result holding an empty value;
    // value_or(std::nullopt) in the callers makes both a cancel.
    if (q.empty()) return std::nullopt;
    T v = std::move(q.front());
    q.pop_front();
    return v;
}

QStringList TestPlatform::messages() const {
    QStringList out;
    for (const Request& r : requests_) {
        if (r.kind == Kind::Message) out.append(r.text);
    }
    return out;
}

int TestPlatform::count(Kind kind) const {
    int n = 0;
    for (const Request& r : requests_) n += r.kind == kind ? 1 : 0;
    return n;
}

void TestPlatform::clearRecord() {
    requests_.clear();
    printed_.clear();
}

int TestPlatform::message(const MessageRequest& request) {
    requests_.push_back({Kind::Message, request.text, request.caption, request.buttons});
    // The scripted index is returned as it is, without a check against the request's buttons.
    return take(messageAnswers_).value_or(request.escapeButton);
}

std::optional<QString> TestPlatform::openFile(const FileRequest& request) {
    requests_.push_back(
        {Kind::OpenFile, request.filter, request.caption, {request.fileName, request.directory}});
    return take(openAnswers_).value_or(std::nullopt);
}

std::optional<SaveChoice> TestPlatform::saveFile(const FileRequest& request) {
    requests_.push_back({Kind::SaveFile, request.filter, request.caption, {request.fileName}});
    return take(saveAnswers_).value_or(std::nullopt);
}

std::optional<QFont> TestPlatform::chooseFont(const QFont& initial) {
    requests_.push_back({Kind::Font, initial.family(), {}, {}});
    return take(fontAnswers_).value_or(std::nullopt);
}

void TestPlatform::showHelp(const QString& helpFile) {
    requests_.push_back({Kind::Help, helpFile, {}, {}});
}

std::unique_ptr<TextPrinter> TestPlatform::beginPrint(const QFont&, const QString& documentName) {
    requests_.push_back({Kind::Print, documentName, {}, {}});
    // No script and a scripted false both cancel; either way the request is already in the record.
    if (!take(printAnswers_).value_or(false)) return nullptr;
    return std::make_unique<RecordingPrinter>(printed_);
}

bool TestPlatform::printerSetup() {
    requests_.push_back({Kind::PrinterSetup, {}, {}, {}});
    return take(printAnswers_).value_or(false);
}

std::unique_ptr<RunningProcess> TestPlatform::startProcess(const ProcessRequest& request) {
    requests_.push_back(
        {Kind::Process, request.program, request.workingDirectory, request.arguments});
    std::optional<ProcessAnswer> answer = take(processAnswers_);
    // An empty function counts as no script, since calling it would throw, but it still uses up
    // its place in the queue. A start that fails is scripted by a function that returns null.
    if (!answer || !*answer) return endedProcess(0);
    return (*answer)(request);
}

int TestPlatform::execModal(QDialog& dialog) {
    // Recorded before the answer runs, so the title is the one the dialog had when it was opened,
    // whatever the script does to it.
    requests_.push_back({Kind::Modal,
                         QString::fromLatin1(dialog.metaObject()->className()),
                         dialog.windowTitle(),
                         {}});
    // The answer leaves the queue before it is called, so if it opens another modal dialog, that
    // one gets the next answer.
    std::optional<ModalAnswer> answer = take(modalAnswers_);
    if (!answer || !*answer) return QDialog::Rejected;
    return (*answer)(dialog);
}

}  // namespace ktx::platform
