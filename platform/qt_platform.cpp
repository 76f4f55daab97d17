/*
 * Turns the program's requests into Qt dialogs, print jobs and child processes, and turns their
 * outcomes back into plain values, with a null pointer or an empty optional for a cancelled file,
 * font or print dialog. File requests pass through qtNameFilters, which rewrites the designer's
 * filter string; filter numbers count from 1 outside and from 0 inside. Page setup and print jobs
 * share one QPrinter, so what the user sets in one dialog is there in the next. A started process
 * belongs to the handle that is returned, and dropping the handle ends the program.
 */
#include "platform/qt_platform.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>

#include "platform/help_window.h"

namespace ktx::platform {

namespace {

// Caption of message boxes that name none.
constexpr const char* kDefaultCaption = "KTX-5170";

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Lines of text on a printer, one after the other, page after page.
class QtTextPrinter : public TextPrinter {
public:
    // If the painter cannot begin, it stays inactive, and printLine and finish then return false;
    // the constructor has no other way to report it.
    QtTextPrinter(QPrinter& printer, const QFont& font) : printer_(printer) {
        if (!painter_.begin(&printer_)) return;
        // The font is tied to the printer before it is measured, so that the line height is in the
        // printer's dots, the unit of the viewport.
        painter_.setFont(QFont(font, &printer_));
        lineHeight_ = painter_.fontMetrics().lineSpacing();
        page_ = painter_.viewport();
    }
    ~QtTextPrinter() override {
        if (painter_.isActive()) painter_.end();
    }
    bool printLine(const QString& line) override {
        if (!painter_.isActive()) return false;
        // A page is added only when a line needs it, so a job that ends at the foot of a page
        // leaves no blank one. With a page height of 1000 and a line height of 300, lines start at
        // 0, 300 and 600; the fourth would end at 1200 and goes to a new page.
        if (y_ + lineHeight_ > page_.height()) {
            if (!printer_.newPage()) return false;
            y_ = 0;
        }
        // drawText places the baseline at y, so the ascent is added to keep the top of the line at
        // y_.
        painter_.drawText(QPoint(0, y_ + painter_.fontMetrics().ascent()), line);
        y_ += lineHeight_;
        return true;
    }
    // Ending the painter closes the job: later calls of printLine and finish return false, and the
    // destructor has nothing left to end.
    bool finish() override { return painter_.isActive() && painter_.end(); }

private:
    // Borrowed from the platform, which must outlive the job. A printer takes one active painter
    // at a time, so one job has to end before the next can begin.
    QPrinter& printer_;
    QPainter painter_;
    QRect page_;
    int lineHeight_ = 0;
    int y_ = 0;
};

}  // namespace

QtPlatform::QtPlatform(QStringList helpDirs) : helpDirs_(std::move(helpDirs)) {}

QtPlatform::~QtPlatform() {
    // The window is created without a parent, so nothing else in this class deletes it. If it is
    // already gone, the QPointer holds null and the delete does nothing.
    delete help_.data();
}

QStringList QtPlatform::qtNameFilters(const QString& designerFilter) {
    const QStringList parts = designerFilter.split(QLatin1Char('|'));
    QStringList out;
    // Parts go in pairs of description and patterns. A last description without patterns is
    // dropped, so "A|*.x|B" gives one entry, and an empty filter gives none.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Patterns match either case, as on the system the filters were written for.
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The spelling as given comes first and repeats are left out: "*.hex" gives "*.hex
            // *.HEX", while "*.Hex" gives three patterns.
            for (const QString& v : {p, p.toLower(), p.toUpper()}) {
                if (!patterns.contains(v)) patterns.append(v);
            }
        }
        out.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' '))));
    }
    return out;
}

QString QtPlatform::locateHelpFile(const QString& helpFile) const {
    // An absolute path is checked as it stands and is never looked for in the help folders.
    if (QFileInfo(helpFile).isAbsolute()) return QFileInfo::exists(helpFile) ? helpFile : QString();
    for (const QString& dir : helpDirs_) {
        const QString path = QDir(dir).filePath(helpFile);
        if (QFileInfo::exists(path)) return path;
    }
    return QString();
}

int QtPlatform::message(const MessageRequest& request) {
    QMessageBox box(
        qtIcon(request.icon),
        request.caption.isEmpty() ? QString::fromLatin1(kDefaultCaption) : request.caption,
        request.text, QMessageBox::NoButton, parent_);
    std::vector<QAbstractButton*> buttons;
    for (int i = 0; i < request.buttons.size(); ++i) {
        // All buttons get the same role, so the answer is found below by comparing pointers, not
        // roles.
        buttons.push_back(box.addButton(request.buttons[i], QMessageBox::AcceptRole));
    }
    if (request.defaultButton >= 0 && request.defaultButton < int(buttons.size())) {
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[size_t(request.defaultButton)]));
    }
    // With several buttons of one role Qt cannot work out which one Esc and the close box stand
    // for, so it is named here. An index out of range, such as -1, leaves the matter to Qt.
    if (request.escapeButton >= 0 && request.escapeButton < int(buttons.size())) {
        box.setEscapeButton(buttons[size_t(request.escapeButton)]);
    }
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return int(i);
    }
    // Reached when the pressed button is not in the list, as when the request names no buttons and
    // Qt adds its own OK.
    return request.escapeButton;
}

namespace {
// Filters, the filter chosen at start and the proposed name of a request;
// returns the filters as the dialog lists them.
QStringList prepareFileDialog(QFileDialog& dialog, const FileRequest& request) {
    const QStringList filters = QtPlatform::qtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    // The index counts from 1: with two filters, 2 selects filters[1], while 0 or 3 leaves the
    // dialog's own choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    return filters;
}
}  // namespace

std::optional<QString> QtPlatform::openFile(const FileRequest& request) {
    QFileDialog dialog(parent_, request.caption, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepareFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<SaveChoice> QtPlatform::saveFile(const FileRequest& request) {
    QFileDialog dialog(parent_, request.caption, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = prepareFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Back to counting from 1: the second filter is found at 1 and returned as 2. A filter that is
    // not in the list gives -1 and is reported as the first.
    const int index = int(filters.indexOf(dialog.selectedNameFilter()));
    return SaveChoice{dialog.selectedFiles().front(), index < 0 ? 1 : index + 1};
}

std::optional<QFont> QtPlatform::chooseFont(const QFont& initial) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, parent_);
    // On cancel getFont returns the initial font, so only the flag tells a cancel from choosing
    // the same font again.
    if (!ok) return std::nullopt;
    return f;
}

void QtPlatform::showHelp(const QString& helpFile) {
    if (!help_) help_ = new HelpWindow();
    // When the file is not found the path is empty; the name is passed as well, so that the window
    // can still say which file was asked for.
    help_->load(locateHelpFile(helpFile), helpFile);
    help_->showCentredOn(parent_);
}

QPrinter& QtPlatform::printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

std::unique_ptr<TextPrinter> QtPlatform::beginPrint(const QFont& font,
                                                    const QString& documentName) {
    QPrintDialog dialog(&printer(), parent_);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    // The name must be set before the job begins, which happens in the constructor below. The
    // result is non-null even if the painter fails to begin; the first printLine tells.
    printer().setDocName(documentName);
    return std::make_unique<QtTextPrinter>(printer(), font);
}

bool QtPlatform::printerSetup() {
    QPageSetupDialog dialog(&printer(), parent_);
    return dialog.exec() == QDialog::Accepted;
}

namespace {

// A QProcess watched until it ends. Its output is thrown away; its error
// output is kept for messages.
class LocalProcess : public RunningProcess {
public:
    bool start(const ProcessRequest& request) {
        process_.setProgram(request.program);
        process_.setArguments(request.arguments);
        if (!request.workingDirectory.isEmpty())
            process_.setWorkingDirectory(request.workingDirectory);
        process_.setStandardOutputFile(QProcess::nullDevice());
        // With the null device as input, a program that reads gets end of file at once and does
        // not wait for text that never comes.
        process_.setStandardInputFile(QProcess::nullDevice());
        // `minimized` asks nothing here: the programs started on this desktop
        // open no window of their own.
        process_.start(QIODevice::ReadOnly);
        return process_.waitForStarted();
    }
    ~LocalProcess() override {
        // A program still running is killed, with at most a second's wait for its end. Keep the
        // handle for as long as the program should run.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(1000);
        }
    }
    bool waitForEnd(int ms) override {
        if (process_.state() == QProcess::NotRunning) return true;
        // Returns as soon as the process ends, or after `ms`; the wait
        // sleeps in the system, so a slow program costs its watcher nothing.
        process_.waitForFinished(ms);
        // The state decides, not the result of the wait, which is also false when the process had
        // already ended.
        return process_.state() == QProcess::NotRunning;
    }
    // Means something only once waitForEnd has returned true; the same holds for exitCode.
    bool exitedNormally() const override { return process_.exitStatus() == QProcess::NormalExit; }
    int exitCode() const override { return process_.exitCode(); }
    QString errorOutput() override {
        // Reading empties the process's buffer, so the pieces are gathered: after "ab" and then
        // "c", the second call returns "abc".
        errors_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return errors_;
    }

private:
    QProcess process_;
    QString errors_;
};

}  // namespace

std::unique_ptr<RunningProcess> startLocalProcess(const ProcessRequest& request) {
    auto process = std::make_unique<LocalProcess>();
    if (!process->start(request)) return nullptr;
    return process;
}

std::unique_ptr<RunningProcess> QtPlatform::startProcess(const ProcessRequest& request) {
    return startLocalProcess(request);
}

int QtPlatform::execModal(QDialog& dialog) {
    return dialog.exec();
}

}  // namespace ktx::platform
