#include "editor/edp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QShortcut>
#include <QStyle>
#include <QThread>
#include <utility>

#include "controls/vcl_style.h"
#include "editor/asm_files.h"
#include "editor/editor_texts.h"
#include "editor/replace_question.h"
#include "editor/source_edit.h"
#include "platform/platform.h"

namespace ktx::editor {

namespace t = texts;
using platform::MessageIcon;
using platform::MessageRequest;

namespace {

// The extension each entry of the save dialog's filter gives the file.
QString filterExtension(int filterIndex) {
    static const char* kExtensions[] = {".asm", ".hex", ".obj", ".smb", ".sym", ".prn", ".mxp"};
    if (filterIndex < 1 || filterIndex > int(std::size(kExtensions))) filterIndex = 1;
    return QString::fromLatin1(kExtensions[filterIndex - 1]);
}

}  // namespace

TEdP::TEdP(EditorHost& host, QWidget* parent) : QMdiSubWindow(parent), host_(host) {
    setObjectName(QStringLiteral("EdP"));
    setAttribute(Qt::WA_DeleteOnClose, false);  // the host destroys it
    setWindowTitle(t::kCaptionNovo.toString());
    setFont(controls::vclFont("MS Sans Serif", -11));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));

    mm = new SourceEdit(this);
    mm->setObjectName(QStringLiteral("mm"));
    mm->setFont(controls::vclFont("Courier New", -12));
    setWidget(mm);
    FontDialog1 = controls::vclFont("MS Sans Serif", -11);

    // Ctrl+S saves, as in every editor; the menu's items carry no shortcut.
    auto* save = new QShortcut(QKeySequence::Save, this, nullptr, nullptr,
                               Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] { Salvar(); });

    // Every change of the text and every move of the caret, by key or mouse.
    connect(mm, &QPlainTextEdit::cursorPositionChanged, this, [this] { updateStatusPanels(); });
    connect(mm, &QPlainTextEdit::textChanged, this, [this] { updateStatusPanels(); });

    // Another program's changes to the file: looked at once the reports
    // have settled, and when the editor regains the focus (event()).
    diskTimer_.setSingleShot(true);
    connect(&diskTimer_, &QTimer::timeout, this, &TEdP::checkDisk);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this,
            [this] { diskTimer_.start(kDiskSettleMs); });
}

QString TEdP::text() const {
    return mm->text();
}

bool TEdP::isModified() const {
    return text() != Saved_Text;
}

void TEdP::setLoadedText(const QString& text) {
    mm->setPlainText(text);
    Saved_Text = mm->text();
}

// ---- Questions ----

bool TEdP::querySave() {
    if (!isModified()) return true;
    MessageRequest r;
    r.caption = t::kSalvarArquivo.toString();
    r.text = t::kDesejaSalvar.toString();
    r.icon = MessageIcon::Question;
    r.buttons = {t::kSim.toString(), t::kNao.toString(), t::kCancelar.toString()};
    r.defaultButton = 0;
    r.escapeButton = 2;
    switch (host_.platform().message(r)) {
        case 0:
            return Salvar();
        case 1:
            return true;
        default:
            return false;
    }
}

bool TEdP::askToCloseFile() {
    // A modified text is never dropped on a Yes meant for closing the file:
    // the save prompt asks about it instead.
    if (isModified()) return querySave();
    MessageRequest r;
    r.text = t::kFecharArquivo.toString();
    r.icon = MessageIcon::Question;
    r.buttons = {t::kSim.toString(), t::kNao.toString()};
    r.defaultButton = 0;
    r.escapeButton = 1;
    return host_.platform().message(r) == 0;
}

// ---- File commands ----

void TEdP::Novo() {
    if (!askToCloseFile()) return;
    mm->clear();
    Saved_Text.clear();
    Source_File.clear();
    encoding_ = TextEncoding::Utf8;
    disk_ = {};
    asked_.reset();
    watchFile();
    setWindowTitle(t::kNovoAsm.toString());
}

void TEdP::Abrir() {
    if (!askToCloseFile()) return;
    chooseAndLoad();
}

bool TEdP::chooseAndLoad() {
    platform::FileRequest request;
    request.filter = t::kOpenFilter.toString();
    request.directory =
        Source_File.isEmpty() ? host_.examplesFolder() : QFileInfo(Source_File).absolutePath();
    const std::optional<QString> file = host_.platform().openFile(request);
    if (!file) return false;
    return loadFile(*file);
}

bool TEdP::loadFile(const QString& path) {
    // Read before anything changes: a file that cannot be read leaves the
    // editor as it was.
    // The time before the bytes: a change made while they are read shows
    // as a newer time at the next look.
    DiskState disk = DiskState::stat(path);
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(path, &error);
    if (!bytes) {
        host_.platform().showMessage(t::kMsgNaoAbre.toString().arg(path, error));
        return false;
    }
    disk.hash = DiskState::hashOf(*bytes);
    const DecodedText decoded = decodeText(*bytes);
    Source_File = QFileInfo(path).absoluteFilePath();
    encoding_ = decoded.encoding;
    disk_ = disk;
    asked_.reset();
    watchFile();
    setLoadedText(toEditorLines(decoded.text));
    setWindowTitle(t::kCaptionPrefix.toString() + Source_File);
    return true;
}

bool TEdP::Salvar() {
    if (Source_File.isEmpty()) return !isModified() || SalvarComo();
    // An unmodified text is written again when its file is gone or holds
    // another program's bytes (the user kept the editor's text).
    const DiskChange change = compareWithDisk(Source_File, disk_);
    if (!isModified() && change == DiskChange::None) return true;
    if (change == DiskChange::Changed && !confirmOverwrite()) return false;
    if (!writeTo(Source_File)) return false;
    watchFile();
    return true;
}

bool TEdP::SalvarComo() {
    platform::FileRequest request;
    request.filter = t::kSaveFilter.toString();
    if (!Source_File.isEmpty()) {
        request.fileName = QFileInfo(Source_File).fileName();
        request.directory = QFileInfo(Source_File).absolutePath();
    }
    const std::optional<platform::SaveChoice> choice = host_.platform().saveFile(request);
    if (!choice) return false;
    const QString path =
        QFileInfo(withExtension(choice->fileName, filterExtension(choice->filterIndex)))
            .absoluteFilePath();
    // The dialog confirmed replacing the name it was given; a file that
    // only the new extension names has not been asked about.
    if (needsReplaceQuestion(path, choice->fileName, Source_File) &&
        !confirmReplace(host_.platform(), path))
        return false;
    if (!writeTo(path)) return false;
    Source_File = path;
    watchFile();
    setWindowTitle(t::kCaptionPrefix.toString() + Source_File);
    return true;
}

bool TEdP::writeTo(const QString& path) {
    const QString current = text();
    QString error;
    if (!writeWholeFile(path, encodeText(toFileLines(current), encoding_), &error)) {
        host_.platform().showMessage(t::kMsgNaoGrava.toString().arg(path, error));
        return false;
    }
    Saved_Text = current;
    disk_ = DiskState::read(path);
    asked_.reset();
    return true;
}

// ---- Clipboard, printer, font ----

void TEdP::Recortar() {
    mm->cut();
}

void TEdP::Copiar() {
    mm->copy();
}

void TEdP::Colar() {
    mm->paste();
}

void TEdP::Imprimir() {
    const QString remembered = host_.statusText(1);
    host_.setStatusText(1, remembered + t::kImprimindoArrow.toString());
    const QString document =
        Source_File.isEmpty() ? t::kNovoAsm.toString() : QFileInfo(Source_File).fileName();
    if (std::unique_ptr<platform::TextPrinter> printer =
            host_.platform().beginPrint(mm->font(), document)) {
        const QStringList lines = text().split(u'\n');
        bool failed = false;
        for (int i = 0; i < lines.size() && !failed; ++i) {
            failed = !printer->printLine(lines[i]);
            host_.setStatusText(
                1,
                remembered + (i % 2 == 0 ? t::kImprimindoBlank : t::kImprimindoArrow).toString());
            QThread::msleep(kPrintPauseMs);
        }
        failed = !printer->finish() || failed;
        if (failed) host_.platform().showMessage(t::kMsgNaoImprime.toString());
    }
    host_.setStatusText(1, remembered);
}

void TEdP::ConfigurarImpressora() {
    host_.platform().printerSetup();
}

void TEdP::ConfigurarFonte() {
    const std::optional<QFont> font = host_.platform().chooseFont(FontDialog1);
    if (!font) return;
    FontDialog1 = *font;
    mm->setFont(*font);
}

// ---- Status and caret ----

void TEdP::updateStatusPanels() {
    host_.setStatusText(1, t::kLin.toString() + QString::number(mm->caretLine()));
    host_.setStatusText(2, t::kCol.toString() + QString::number(mm->caretColumn()));
}

void TEdP::goToLine(int line) {
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    mm->goToLine(line);
    mm->setFocus();
}

// ---- The file on disk ----

void TEdP::watchFile() {
    const QStringList watched = watcher_.files();
    const bool wanted = !Source_File.isEmpty() && QFileInfo::exists(Source_File);
    if (wanted && watched == QStringList{Source_File}) return;
    if (!watched.isEmpty()) watcher_.removePaths(watched);
    // A file replaced by renaming another over it (as most editors save)
    // is watched afresh here, after the report of the old one.
    if (wanted) watcher_.addPath(Source_File);
}

bool TEdP::confirmOverwrite() {
    asked_ = DiskState::read(Source_File);  // this change is asked about now
    MessageRequest r;
    r.caption = t::kSalvarArquivo.toString();
    r.text = t::kMsgSubstituirAlterado.toString().arg(Source_File);
    r.icon = MessageIcon::Warning;
    r.buttons = {t::kSubstituir.toString(), t::kCancelar.toString()};
    r.defaultButton = 1;
    r.escapeButton = 1;
    return host_.platform().message(r) == 0;
}

void TEdP::checkDisk() {
    if (Source_File.isEmpty()) return;
    if (checking_) {
        recheck_ = true;  // looked at again once the open question is answered
        return;
    }
    // Another command's dialog is open: the focus that comes back when it
    // closes looks again.
    if (QApplication::activeModalWidget()) return;
    DiskState now;
    const DiskChange change = compareWithDisk(Source_File, disk_, &now);
    watchFile();
    if (change == DiskChange::None) {
        asked_.reset();
        return;
    }
    // One question per change: the same state of the disk is not asked
    // about again, whatever the answer was.
    const bool sameAsAsked = asked_ && asked_->exists == now.exists &&
                             (!now.exists || asked_->sameStamp(now) ||
                              (!now.hash.isEmpty() && asked_->hash == now.hash));
    if (sameAsAsked) return;
    asked_ = now;

    MessageRequest r;
    r.caption = t::kArquivoAlterado.toString();
    if (change == DiskChange::Deleted) {
        r.text = t::kMsgApagadoFora.toString().arg(Source_File);
        r.icon = MessageIcon::Warning;
    } else {
        const bool modified = isModified();
        r.text = (modified ? t::kMsgAlteradoForaModificado : t::kMsgAlteradoFora)
                     .toString()
                     .arg(Source_File);
        r.icon = modified ? MessageIcon::Warning : MessageIcon::Question;
        r.buttons = {t::kRecarregar.toString(), t::kManter.toString()};
        // A modified text is kept unless the user asks otherwise.
        r.defaultButton = modified ? 1 : 0;
        r.escapeButton = 1;
    }
    checking_ = true;
    const int answer = host_.platform().message(r);
    checking_ = false;
    if (change == DiskChange::Changed && answer == 0) loadFile(Source_File);
    if (std::exchange(recheck_, false)) diskTimer_.start(0);
}

bool TEdP::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) diskTimer_.start(0);
    return QMdiSubWindow::event(e);
}

void TEdP::closeEvent(QCloseEvent* e) {
    if (!querySave()) {
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
    if (e->isAccepted()) host_.editorClosed(*this);
}

}  // namespace ktx::editor
