#include "editor/asm_bridge.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/platform.h"
#include "editor/asm_files.h"
#include "editor/source_text.h"
#include "editor/tela_erros.h"

namespace ktx::editor {

namespace {

constexpr QStringView kMsgSemFonte = u"Não existe o arquivo \"%1\" para ele ser Assemblado";
constexpr QStringView kMsgFaltando = u"Faltando arquivo \"%1\" no diretório %2";
constexpr QStringView kMsgNaoInicia =
    u"Não foi possível iniciar o montador \"%1\".\nVerifique se o arquivo existe e pode ser "
    u"executado.";
constexpr QStringView kMsgNadaCarregar =
    u"Não há programa assemblado sem erros para carregar.\nUse \"Assemblar\" no arquivo "
    u"\"%1\" e corrija os erros, se houver.";
constexpr QStringView kMsgDesatualizado =
    u"O arquivo \"%1\" foi alterado depois da última assemblagem: o programa assemblado não é "
    u"o do arquivo.\nUse \"Assemblar\" de novo antes de carregar.";
constexpr QStringView kMsgNaoLe = u"Não foi possível ler o arquivo \"%1\":\n%2";
constexpr QStringView kMsgHexInvalido =
    u"O arquivo \"%1\" não começa com um registro Intel HEX: os caracteres 4 a 7 da primeira "
    u"linha deveriam ser o endereço, em hexadecimal.";

// "Faltando arquivo" for a file that is not there.
QString missingFile(const QString& path) {
    const QFileInfo info(path);
    QString dir = QDir::toNativeSeparators(info.absolutePath());
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    return kMsgFaltando.toString().arg(info.fileName(), dir);
}

}  // namespace

void AssemblerBridge::placeResultWindow(QWidget& window) const {
    if (!owner_) return;
    // Under the main window, so that it hides neither the source nor the
    // kit's panel; where the screen ends too soon, as low as the screen
    // allows (over the main window's lowest rows, not its middle). Only on a
    // screen with no room for that either, where it was designed to be.
    const QPoint designed = window.pos();
    const QRect frame = owner_->frameGeometry();
    constexpr int kTitleBar = 32;  // room for the window's own frame
    const QSize outer = window.size() + QSize(0, kTitleBar);
    const QScreen* screen = owner_->screen();
    if (!screen) {
        window.move(owner_->pos() + designed);
        return;
    }
    const QRect available = screen->availableGeometry();
    const int top = std::min(frame.bottom() + 1, available.bottom() + 1 - outer.height());
    const QPoint at(frame.left() + designed.x(), top);
    if (top >= frame.top() + frame.height() / 2 && available.contains(QRect(at, outer)))
        window.move(at);
    else
        window.move(owner_->pos() + designed);
}

AssemblerBridge::AssemblerBridge(platform::Platform& platform, QWidget* owner)
    : platform_(platform), owner_(owner) {}

AssemblerBridge::~AssemblerBridge() {
    delete telaErros_.data();
}

TTela_Erros* AssemblerBridge::Tela_Erros() const {
    return telaErros_;
}

bool AssemblerBridge::Assemblar(const QString& sourceFile, bool unsavedChanges, bool* clean) {
    if (clean) *clean = false;
    // 1. The window of an earlier assembly goes.
    delete telaErros_.data();

    // 2. The source as saved.
    const QFileInfo source(sourceFile);
    if (sourceFile.isEmpty() || !source.isFile()) {
        platform_.showMessage(kMsgSemFonte.toString().arg(sourceFile));
        return false;
    }
    const QString p = source.absoluteFilePath();

    // 3.-5. The outputs of an earlier assembly become the backups; the
    // source is never taken for one of them.
    backUpAndRemove(withExtension(p, QStringLiteral(".LST")),
                    withExtension(p, QStringLiteral("_LST.BAK")), p);
    backUpAndRemove(withExtension(p, QStringLiteral(".HEX")),
                    withExtension(p, QStringLiteral("_HEX.BAK")), p);

    // 6. The assembler and its companion file.
    for (const QString& needed : {paths_.asm51, paths_.mod51}) {
        if (!QFileInfo(needed).isFile()) {
            platform_.showMessage(missingFile(needed));
            return false;
        }
    }

    // 7. Only a new listing may end the wait.
    const QString listing = withExtension(p, QStringLiteral(".lst"));
    removeCaseless(listing, p);

    // 8. The assembler, in the source's folder.
    platform::ProcessRequest request;
    request.program = paths_.asm51;
    request.arguments = {QStringLiteral("--mod51"), paths_.mod51, p};
    request.workingDirectory = source.absolutePath();
    request.minimized = true;
    std::unique_ptr<platform::RunningProcess> process = platform_.startProcess(request);
    if (!process) {
        platform_.showMessage(kMsgNaoInicia.toString().arg(paths_.asm51));
        return false;
    }

    // 9. The result window waits and reads.
    auto* window = new TTela_Erros(platform_, owner_);
    placeResultWindow(*window);
    telaErros_ = window;
    connect(window, &TTela_Erros::errorLineChosen, this, &AssemblerBridge::errorLineChosen);
    window->show();
    window->raise();
    TTela_Erros::Job job;
    job.listing = listing;
    job.process = std::move(process);
    job.assemblerName = QFileInfo(paths_.asm51).fileName();
    job.unsavedChanges = unsavedChanges;
    const bool read = window->waitAndRead(std::move(job));
    if (read && clean) *clean = window->Erros_Show->toPlainText().contains(kCleanMarker);
    return read;
}

std::optional<AssembledProgram> AssemblerBridge::assembledProgram(const QString& sourceFile) {
    const QString p = sourceFile.isEmpty() ? QString() : QFileInfo(sourceFile).absoluteFilePath();
    auto nothing = [&] {
        platform_.showMessage(kMsgNadaCarregar.toString().arg(p));
        return std::nullopt;
    };
    if (p.isEmpty()) return nothing();

    // 1. The listing of the last assembly.
    const QString listing = findCaseless(withExtension(p, QStringLiteral(".lst")));
    if (listing.isEmpty()) return nothing();

    // 3. A clean banner, and the HEX file.
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(listing, &error);
    if (!bytes) {
        platform_.showMessage(kMsgNaoLe.toString().arg(listing, error));
        return std::nullopt;
    }
    bool clean = false;
    for (const QString& line : nonEmptyLines(decodeListing(*bytes))) {
        if (line.contains(kCleanMarker)) {
            clean = true;
            break;
        }
    }
    const QString hex = findCaseless(withExtension(p, QStringLiteral(".hex")));
    if (!clean || hex.isEmpty()) return nothing();
    // A source saved after its assembly is not the program in the HEX file.
    if (QFileInfo(p).lastModified() > QFileInfo(listing).lastModified()) {
        platform_.showMessage(kMsgDesatualizado.toString().arg(p));
        return std::nullopt;
    }

    // 4. The first record's address.
    const std::optional<QByteArray> hexBytes = readWholeFile(hex, &error);
    if (!hexBytes) {
        platform_.showMessage(kMsgNaoLe.toString().arg(hex, error));
        return std::nullopt;
    }
    const QStringList hexLines = nonEmptyLines(QString::fromLatin1(*hexBytes));
    const std::optional<uint16_t> start =
        hexStartAddress(hexLines.isEmpty() ? QString() : hexLines.front());
    if (!start) {
        platform_.showMessage(kMsgHexInvalido.toString().arg(hex));
        return std::nullopt;
    }
    return AssembledProgram{hex, *start};
}

}  // namespace ktx::editor
