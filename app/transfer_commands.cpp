#include "app/transfer_commands.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <chrono>

#include "app/captions.h"
#include "app/connection.h"
#include "app/source_debug.h"
#include "platform/platform.h"
#include "app/tela_inicial.h"
#include "controls/edit_byte_vn.h"
#include "editor/replace_question.h"
#include "fileio/safe_file.h"
#include "transfer/hex.h"
#include "transfer/program_load.h"
#include "transfer/program_save.h"
#include "transfer/ui/save_prog.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"

namespace ktx::app {

namespace c = captions;
using link::Outcome;

namespace {

// ---- Texts ----
constexpr const char* kLoadFilter = "Arquivo HEX Intel(*.hex)|*.HEX";
constexpr const char* kSaveFilter =
    "Arquivo HEX Intel (*.hex)|*.HEX|Arquivo de Código (*.asm)|*.ASM";
constexpr const char* kMsgSourceRange =
    "Erro de entrada de parâmetros!\r\nO endereço final quem que ser no mínimo o endereço "
    "inicial mais dois";
// %1: the file; %2: the system's reason.
constexpr const char* kMsgCannotWrite = "Não foi possível gravar o arquivo \"%1\":\n%2";
constexpr const char* kMsgNotLost =
    "\n\nO programa lido do KTX-5170 não se perdeu: escolha outro nome ou outra pasta para "
    "gravá-lo.";
constexpr const char* kMsgOddReply =
    "O KTX-5170 respondeu fora do esperado durante a leitura do programa.\n"
    "Nenhum arquivo foi gravado.";

// Largest file the load reads, the tools' limit too.
constexpr qint64 kMaxHexFile = qint64(hex::kMaxFileSize);

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

QString hex4(unsigned v) {
    return QString::number(v & 0xFFFFu, 16).rightJustified(4, u'0').toUpper();
}

QString hex2(unsigned v) {
    return QString::number(v & 0xFFu, 16).rightJustified(2, u'0').toUpper();
}

// The transfers' own place in the status bar, at its right: what the last
// transfer did stays there (a message of the bar would go at the first
// menu item the mouse passes over).
QLabel& statusLabel(TTela_Inicial& window) {
    static const QString kName = QStringLiteral("TransferStatus");
    if (auto* label = window.StatusBar1->findChild<QLabel*>(kName)) return *label;
    auto* label = new QLabel(window.StatusBar1);
    label->setObjectName(kName);
    window.StatusBar1->addPermanentWidget(label);
    return *label;
}

// Shows a transfer's progress in the status bar while the transfer holds the
// user-interface thread: at most every 50 ms it repaints and lets the window
// process everything but user input, so that it never looks frozen.
class StatusProgress {
public:
    StatusProgress(TTela_Inicial& window, QString what) : window_(window), what_(std::move(what)) {
        show(0, 0, true);
    }
    // A transfer::Progress.
    transfer::Progress callback() {
        return [this](size_t done, size_t total) { show(done, total, done >= total); };
    }
    // Leaves `text` in the status bar.
    void finish(const QString& text) {
        statusLabel(window_).setText(text);
        window_.StatusBar1->repaint();
    }

private:
    void show(size_t done, size_t total, bool now) {
        const auto t = std::chrono::steady_clock::now();
        if (!now && t - last_ < std::chrono::milliseconds(50)) return;
        last_ = t;
        QString text = what_;
        if (total > 0) text += u8(": %1 de %2 bytes").arg(done).arg(total);
        statusLabel(window_).setText(text);
        window_.StatusBar1->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    TTela_Inicial& window_;
    QString what_;
    std::chrono::steady_clock::time_point last_{};
};

// Holds Kit_Busy for an exchange and clears it at the end, whatever the end.
class BusyHold {
public:
    explicit BusyHold(link::SharedState& state) : state_(state) { state_.Kit_Busy = true; }
    ~BusyHold() { state_.Kit_Busy = false; }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    link::SharedState& state_;
};

// The file name part has an extension (Delphi's: from its last '.').
bool hasExtension(const QString& path) {
    return QFileInfo(path).fileName().contains(u'.');
}

// `path` as it is written in a format: with the format's extension added
// when the name has none.
QString withFormatExtension(const QString& path, bool source) {
    if (hasExtension(path)) return path;
    return path + (source ? QLatin1String(".ASM") : QLatin1String(".HEX"));
}

// `path` as the system names it.
std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// The list of differences a verify found, for the user.
QString mismatchText(const transfer::VerifyResult& v) {
    QString text = u8("A verificação encontrou %1 byte(s) diferente(s) do arquivo no KTX-5170:\n")
                       .arg(v.differing);
    for (const transfer::Mismatch& m : v.first) {
        text +=
            u8("\n%1: carregado %2, lido %3").arg(hex4(m.address), hex2(m.expected), hex2(m.found));
    }
    if (v.differing > v.first.size()) text += u8("\n(e mais %1)").arg(v.differing - v.first.size());
    return text;
}

}  // namespace

bool TransferCommands::linkUp() const {
    return window_.ComPort1.isOpen();
}

// ---- "Carre&gar..." ----

void TransferCommands::loadHex() {
    const bool keyboard = window_.isKeyboardMode();
    // In PC mode an exchange may be running (a nested call); in keyboard mode
    // none can, whatever a lost link left in Kit_Busy.
    if (!keyboard && window_.state().Kit_Busy) return;
    if (keyboard) window_.connection().syncLineLevels(true);
    platform::FileRequest request;
    request.filter = u8(kLoadFilter);
    const std::optional<QString> file = window_.platform().openFile(request);
    if (!file) return;
    if (!keyboard) {
        Load_Prog(*file, LoadStart::CommandFirst);
        return;
    }
    // The file is read and checked before the user is sent to the kit's
    // loading mode: a file refused there would leave the kit waiting in it.
    const std::optional<QByteArray> data = readForLoad(*file);
    if (!data) return;
    window_.platform().showMessage(c::kMsgCarregarTeclado.toString());
    sendProgram(*file, *data, LoadStart::RecordsOnly);
}

bool TransferCommands::Load_Prog(const QString& fileName, LoadStart start) {
    const std::optional<QByteArray> data = readForLoad(fileName);
    return data && sendProgram(fileName, *data, start);
}

std::optional<QByteArray> TransferCommands::readForLoad(const QString& fileName) {
    platform::Platform& platform = window_.platform();
    // The whole file is read before a byte goes to the kit, so that a file
    // that cannot be read leaves the kit as it was.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        platform.showMessage(
            u8("Não foi possível abrir o arquivo \"%1\":\n%2").arg(fileName, file.errorString()));
        return std::nullopt;
    }
    const QString tooLarge =
        u8("O arquivo \"%1\" é grande demais para um programa Intel HEX.").arg(fileName);
    if (file.size() > kMaxHexFile) {
        platform.showMessage(tooLarge);
        return std::nullopt;
    }
    // Read up to one byte past the limit: a file that grew meanwhile is
    // found out without reading all of it.
    const QByteArray data = file.read(kMaxHexFile + 1);
    const bool readFailed = file.error() != QFileDevice::NoError;
    const QString readError = file.errorString();
    file.close();
    if (readFailed) {
        platform.showMessage(
            u8("Não foi possível ler o arquivo \"%1\":\n%2").arg(fileName, readError));
        return std::nullopt;
    }
    if (data.size() > kMaxHexFile) {
        platform.showMessage(tooLarge);
        return std::nullopt;
    }
    const std::string_view text(data.constData(), size_t(data.size()));
    if (!acceptRecords(text, window_.isKeyboardMode())) return std::nullopt;
    return data;
}

bool TransferCommands::sendProgram(const QString& fileName, const QByteArray& data,
                                   LoadStart start) {
    platform::Platform& platform = window_.platform();
    const std::string_view text(data.constData(), size_t(data.size()));
    const bool keyboard = window_.isKeyboardMode();
    link::SharedState& state = window_.state();
    const QString shortName = QFileInfo(fileName).fileName();
    StatusProgress status(window_, u8("Carregando %1").arg(shortName));
    transfer::LoadResult loaded;
    {
        BusyHold busy(state);
        if (start == LoadStart::CommandFirst && window_.kit().loadCommand() != Outcome::Ok) {
            status.finish(u8("Carga interrompida"));
            return false;
        }
        loaded = transfer::sendRecords(window_.kit(), text, {keyboard, status.callback()});
        if (loaded.end != transfer::LoadEnd::Completed) window_.source().programLoaded({}, {});
        if (loaded.end == transfer::LoadEnd::BadLine) {
            status.finish(u8("Carga interrompida na linha %1").arg(loaded.error.line));
            platform.showMessage(QString::fromStdString(hex::formatError(loaded.error)));
            window_.link().End_Command();  // the kit's answer changes nothing
            return false;
        }
        if (loaded.end == transfer::LoadEnd::LinkLost) {
            status.finish(u8("Carga interrompida"));
            return false;
        }
    }
    // The kit holds the file's program now: its listing, if it has one,
    // tells the program's lines and names.
    window_.source().programLoaded(fileName, data);
    // A file that did not end the load is worth a word: it may be cut short.
    const QString note = loaded.endRecordAdded ? u8("; o arquivo não tinha registro final") : "";
    const QString done =
        u8("Carregado: %1 (%2 bytes)").arg(shortName).arg(loaded.sent.dataBytes) + note;
    if (keyboard) {
        status.finish(done);
        return true;
    }
    if (!finishPcLoad(loaded.startText)) {
        status.finish(u8("Carga interrompida"));
        return false;
    }
    if (!verifyAfterLoad || loaded.sent.dataBytes == 0) {
        status.finish(done);
        return true;
    }

    StatusProgress checking(window_, u8("Verificando %1").arg(shortName));
    transfer::VerifyResult verified;
    {
        BusyHold busy(state);
        verified = transfer::verify(window_.kit(), loaded.sent, checking.callback());
    }
    if (verified.outcome != Outcome::Ok) {
        checking.finish(u8("Verificação interrompida"));
        return false;
    }
    if (verified.differing > 0) {
        checking.finish(u8("Verificação: %1 byte(s) diferente(s), o primeiro em %2")
                            .arg(verified.differing)
                            .arg(hex4(verified.first.front().address)));
        platform.showMessage(mismatchText(verified));
        return false;
    }
    checking.finish(
        u8("Carregado e verificado: %1 (%2 bytes)").arg(shortName).arg(verified.compared) + note);
    return true;
}

bool TransferCommands::acceptRecords(std::string_view text, bool keyboard) {
    platform::Platform& platform = window_.platform();
    const transfer::LoadCheck check = transfer::checkRecords(text, keyboard);
    if (check.refusal.kind != hex::ErrorKind::None) {
        statusLabel(window_).setText(
            u8("Carga recusada na linha %1; nada foi enviado").arg(check.refusal.line));
        platform.showMessage(QString::fromStdString(hex::formatError(check.refusal)));
        return false;
    }
    if (check.badChecksums.empty()) return true;
    // A wrong checksum may be a hand edit or a damaged file: the user knows
    // which, so the load asks before a byte goes to the kit.
    QString question = QString::fromStdString(hex::formatError(check.badChecksums.front()));
    if (check.badChecksums.size() > 1) {
        question +=
            u8("\n(e mais %1 linha(s) com a soma errada)").arg(check.badChecksums.size() - 1);
    }
    platform::MessageRequest ask;
    ask.text = question + u8("\n\nO arquivo pode estar corrompido. Carregar assim mesmo?");
    ask.icon = platform::MessageIcon::Warning;
    ask.buttons = {u8("Sim"), u8("Não")};
    ask.defaultButton = 1;
    ask.escapeButton = 1;
    if (platform.message(ask) == 0) return true;
    statusLabel(window_).setText(u8("Carga cancelada; nada foi enviado"));
    return false;
}

bool TransferCommands::finishPcLoad(const std::string& startText) {
    // The loaded memory shows in the external RAM view.
    window_.ramViews().SB_MREChange();
    if (!linkUp()) return false;
    if (startText.empty()) return true;  // no data record: no start to go to
    // The start address goes into E_PC as if typed and entered: the change
    // handler writes the program counter and fetches the program window.
    views::RegisterPanel& registers = window_.registerPanel();
    link::SharedState& state = window_.state();
    const QString before = registers.E_PC->text();
    state.User_Typed = true;
    registers.E_PC->setText(QString::fromStdString(startText).toUpper());
    registers.E_PC->setCursorPosition(4);
    registers.E_PCChange();
    if (state.User_Typed) {
        // No write took the value up: the field shows the kit's PC again
        // rather than one the kit does not hold.
        state.User_Typed = false;
        registers.E_PC->setText(before);
    }
    return linkUp();
}

// ---- "Sal&var..." ----

void TransferCommands::saveProgram() {
    const bool keyboard = window_.isKeyboardMode();
    if (!keyboard && window_.state().Kit_Busy) return;
    transfer::TSaveProg dialog(window_.platform(), &window_);
    const int result = window_.platform().execModal(dialog);
    const auto range = dialog.range();
    // Closed any other way than by "&OK" (its close box included): cancelled.
    if (result != QDialog::Accepted || !range) return;
    Save_Start = range->first;
    Save_End = range->second;
    if (keyboard) window_.platform().showMessage(c::kMsgSalvarTeclado.toString());
    Save_Prog();
}

void TransferCommands::Save_Prog() {
    platform::Platform& platform = window_.platform();
    platform::FileRequest request;
    request.filter = u8(kSaveFilter);
    const std::optional<platform::SaveChoice> choice = platform.saveFile(request);
    if (!choice) return;
    const QString extension = extensionOf(choice->fileName);
    const bool source = choice->filterIndex == 2 || extension == QLatin1String(".ASM") ||
                        extension == QLatin1String(".asm");
    if (source && uint32_t(Save_End) < uint32_t(Save_Start) + 2) {
        platform.showMessage(u8(kMsgSourceRange));
        return;
    }
    // The dialog asked about the name typed; the file of the name with the
    // format's extension added is asked about here.
    const QString fileName = withFormatExtension(choice->fileName, source);
    if (editor::needsReplaceQuestion(fileName, choice->fileName) &&
        !editor::confirmReplace(platform, fileName))
        return;

    // A place that cannot be written is found out before the kit is asked.
    if (const fileio::WriteError e = fileio::checkWritable(nativePath(fileName))) {
        platform.showMessage(u8(kMsgCannotWrite).arg(fileName, QString::fromLocal8Bit(e.reason)));
        return;
    }

    StatusProgress status(window_, u8("Salvando %1").arg(QFileInfo(fileName).fileName()));
    std::string text;
    Outcome got;
    {
        BusyHold busy(window_.state());
        // The source keeps the labels of the program view's listing, if any.
        got = source
                  ? transfer::readSource(window_.kit(), Save_Start, Save_End, text,
                                         status.callback(), window_.programView().symbols())
                  : transfer::readHex(window_.kit(), Save_Start, Save_End, text, status.callback());
    }
    if (got != Outcome::Ok) {
        status.finish(u8("Leitura interrompida; nada foi gravado"));
        if (got == Outcome::BadReply) platform.showMessage(u8(kMsgOddReply));
        return;
    }
    if (!writeFile(fileName, text, source)) {
        status.finish(u8("Nada foi gravado"));
        return;
    }
}

bool TransferCommands::writeFile(QString fileName, const std::string& text, bool source) {
    platform::Platform& platform = window_.platform();
    for (;;) {
        // Written beside the old file and renamed over it at the end: a write
        // that fails leaves any older file with that name whole.
        const fileio::WriteError e = fileio::writeFile(nativePath(fileName), text);
        if (!e) {
            statusLabel(window_).setText(u8("Salvo! %1").arg(fileName));
            return true;
        }
        platform.showMessage(u8(kMsgCannotWrite).arg(fileName, QString::fromLocal8Bit(e.reason)) +
                             u8(kMsgNotLost));
        platform::FileRequest again;
        again.filter = u8(kSaveFilter);
        again.filterIndex = source ? 2 : 1;
        again.fileName = fileName;
        // Until a name is given that may be replaced, or the user gives up.
        for (;;) {
            const std::optional<platform::SaveChoice> choice = platform.saveFile(again);
            if (!choice) return false;
            fileName = withFormatExtension(choice->fileName, source);
            if (!editor::needsReplaceQuestion(fileName, choice->fileName) ||
                editor::confirmReplace(platform, fileName))
                break;
            again.fileName = choice->fileName;
        }
    }
}

}  // namespace ktx::app
