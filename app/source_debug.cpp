#include "app/source_debug.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTextBlock>
#include <algorithm>
#include <set>

#include "app/captions.h"
#include "app/editor_commands.h"
#include "app/execution.h"
#include "app/router.h"
#include "app/tela_inicial.h"
#include "app/transfer_commands.h"
#include "controls/edit_byte_vn.h"
#include "debuginfo/listing.h"
#include "editor/asm_bridge.h"
#include "editor/source_edit.h"
#include "editor/source_window.h"
#include "editor/tela_erros.h"
#include "link/breakpoints.h"
#include "transfer/hex.h"
#include "views/program_view.h"
#include "views/register_panel.h"
#include "views/view_common.h"

namespace ktx::app {

namespace c = captions;
using editor::LineMark;
using editor::SourceEdit;

namespace {

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// A line as compared with the listing's copy of it: blanks do not count
// (the listing may expand tabs and drop trailing blanks).
QString comparable(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (QChar ch : line)
        if (!ch.isSpace()) out.append(ch);
    return out;
}

// The listing beside `hexFile`: the same name with ".lst" in any case.
QString listingBeside(const QString& hexFile) {
    const QFileInfo hex(hexFile);
    const QDir dir = hex.absoluteDir();
    const QString base = hex.completeBaseName();
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QFileInfo f(name);
        if (f.completeBaseName() == base && f.suffix().compare(u"lst", Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

}  // namespace

void pairLines(const std::vector<QString>& before, const std::vector<QString>& after,
               std::vector<int>& afterOf, std::vector<int>& beforeOf) {
    const size_t n = before.size(), m = after.size();
    afterOf.assign(n + 1, 0);
    beforeOf.assign(m + 1, 0);
    std::vector<QString> a, b;
    a.reserve(n);
    b.reserve(m);
    for (const QString& l : before) a.push_back(comparable(l));
    for (const QString& l : after) b.push_back(comparable(l));
    const auto pair = [&](size_t i, size_t j) {  // from 0
        afterOf[i + 1] = int(j + 1);
        beforeOf[j + 1] = int(i + 1);
    };
    // The unchanged lines at both ends, then the changed middle.
    size_t head = 0;
    while (head < n && head < m && a[head] == b[head]) pair(head, head), ++head;
    size_t tail = 0;
    while (tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail])
        pair(n - 1 - tail, m - 1 - tail), ++tail;
    const size_t rows = n - head - tail, cols = m - head - tail;
    constexpr size_t kMostCells = size_t(1) << 22;
    if (rows == 0 || cols == 0 || rows * cols > kMostCells) return;
    // Longest common subsequence of the middle: length[i][j] for the lines
    // from i and j on.
    std::vector<uint32_t> length((rows + 1) * (cols + 1), 0);
    const auto at = [&](size_t i, size_t j) -> uint32_t& { return length[i * (cols + 1) + j]; };
    for (size_t i = rows; i-- > 0;)
        for (size_t j = cols; j-- > 0;)
            at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1
                                                  : std::max(at(i + 1, j), at(i, j + 1));
    for (size_t i = 0, j = 0; i < rows && j < cols;) {
        if (a[head + i] == b[head + j]) {
            pair(head + i, head + j);
            ++i, ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

std::optional<ProgramLines> readProgramLines(const QString& hexFile, const QByteArray& hexText) {
    const QString listingFile = listingBeside(hexFile);
    if (listingFile.isEmpty()) return std::nullopt;
    const debuginfo::ListingRead read = debuginfo::readListingFile(listingFile.toStdString());
    if (!read.info) return std::nullopt;
    const debuginfo::ListingInfo& listing = *read.info;

    // The listing must hold exactly the HEX's code: a listing left from an
    // older assembly beside a newer HEX would mark the wrong lines.
    const hex::ImageResult image =
        hex::readImage(std::string_view(hexText.constData(), size_t(hexText.size())));
    if (image.error.kind != hex::ErrorKind::None) return std::nullopt;
    const auto held = [&image](uint16_t a) -> std::optional<uint8_t> {
        if (!image.image.loaded[a]) return std::nullopt;
        return image.image.memory[a];
    };
    const auto loaded =
        size_t(std::count(image.image.loaded.begin(), image.image.loaded.end(), true));
    if (!debuginfo::matches(listing, held) || listing.codeBytes() != loaded) return std::nullopt;

    ProgramLines p;
    p.hexFile = hexFile;
    p.listingFile = listingFile;
    if (!listing.sourceFile().empty())
        p.sourceFile = QFileInfo(listingFile).absoluteDir().filePath(
            QString::fromStdString(listing.sourceFile()));
    for (const debuginfo::SourceLine& line : listing.lines()) {
        p.sourceLines.emplace(line.number, QString::fromStdString(line.text));
        if (!line.hasCode()) continue;
        p.lineAddress.emplace(line.number, line.address);
        for (size_t i = 0; i < line.bytes.size(); ++i)
            p.addressLine.emplace(uint16_t(line.address + i), line.number);
    }
    p.listing = read.info;
    return p;
}

SourceDebug::SourceDebug(TTela_Inicial& window) : main_(window) {}

SourceDebug::~SourceDebug() {
    delete window_.data();
}

editor::SourceWindow* SourceDebug::sourceWindow() const {
    return window_.data();
}

// ---- The window ----

void SourceDebug::createWindow() {
    window_ = new editor::SourceWindow(main_.platform(), main_.editor().examplesFolder(), &main_);
    SourceEdit& text = window_->text();
    text.setMarks([this](const QTextBlock& block) { return markOf(block); });
    connect(&text, &SourceEdit::marginClicked, this,
            [this](int line) { toggleBreakPointAtLine(line); });
    buildMenus();
}

void SourceDebug::buildMenus() {
    QMenuBar* bar = window_->menuBar();
    auto add = [this](QMenu* menu, QStringView caption, QKeySequence key, auto run) {
        QAction* a = menu->addAction(caption.toString());
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    QMenu* file = bar->addMenu(c::kArquivo.toString());
    add(file, c::kAbrir, QKeySequence(), [this] {
        window_->editor().Abrir();
        checkSource();
    });
    // Ctrl+S is the editor's own.
    add(file, c::kSalvarEditor, QKeySequence(), [this] { window_->editor().Salvar(); });
    add(file, c::kSalvarComo, QKeySequence(), [this] { window_->editor().SalvarComo(); });
    file->addSeparator();
    add(file, c::kFechar, QKeySequence(), [this] { window_->close(); });

    QMenu* build = bar->addMenu(c::kCompilar.toString());
    add(build, c::kAssemblarCarregarKit, QKeySequence(Qt::CTRL | Qt::Key_F9),
        [this] { assembleAndLoad(); });

    QMenu* run = bar->addMenu(c::kExecutar.toString());
    add(run, c::kExecutar, QKeySequence(Qt::CTRL | Qt::Key_F8), [this] { routeToKit(c::kExecutar); });
    add(run, c::kExecutarBreakPoint, QKeySequence(Qt::Key_F4),
        [this] { routeToKit(c::kExecutarBreakPoint); });
    add(run, c::kPassoAPasso, QKeySequence(Qt::Key_F7), [this] { routeToKit(c::kPassoAPasso); });
    add(run, c::kPassoPorCima, QKeySequence(Qt::Key_F8), [this] { routeToKit(c::kPassoPorCima); });
    add(run, c::kExecutarCursor, QKeySequence(Qt::SHIFT | Qt::Key_F4), [this] { runToCaretLine(); });
    run->addSeparator();
    add(run, c::kSetarBreakPoint, QKeySequence(Qt::CTRL | Qt::Key_F4),
        [this] { toggleBreakPointAtLine(window_->text().caretLine()); });
    add(run, c::kLimparBreakPoint, QKeySequence(Qt::Key_F5),
        [this] { main_.execution().Limpa_BreakPoint(); });
}

void SourceDebug::showSourceWindow() {
    if (!window_) createWindow();
    // Placed before it first shows, so that it never appears over the views.
    if (!placed_) placeWindow();
    editor::TEdP& ed = window_->editor();
    if (ed.Source_File.isEmpty() && !ed.isModified()) {
        if (program_ && QFileInfo::exists(program_->sourceFile)) {
            openSource(program_->sourceFile);
        } else {
            if (program_ == std::nullopt) note(u8(kNoteSemListagem));
            window_->show();
            if (ed.chooseAndLoad()) checkSource();
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    showPc();
}

void SourceDebug::openSource(const QString& path) {
    editor::TEdP& ed = window_->editor();
    if (!ed.querySave()) return;
    if (ed.loadFile(path)) checkSource();
}

void SourceDebug::placeWindow() {
    // Beside the main window and whatever else stands beside it (the
    // virtual kit's panel), never over the views the student watches: on the
    // right when the screen has room there, else below them all, moving them
    // up when that makes the room.
    const QScreen* screen = main_.screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect mainFrame = main_.frameGeometry();
    std::vector<QWidget*> others;
    QRect all = mainFrame;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window_ || !w->isVisible() || !w->isWindow()) continue;
        if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
        others.push_back(w);
        all = all.united(w->frameGeometry());
    }
    const auto isFree = [&](const QRect& r) {
        return available.contains(r) &&
               std::none_of(others.begin(), others.end(),
                            [&](QWidget* w) { return w->frameGeometry().intersects(r); });
    };
    constexpr int kFrame = 32;  // the window manager's title bar and borders
    constexpr int kGap = 8;
    constexpr int kWidth = 560;
    constexpr int kLowest = 300;  // the least height worth showing a source in
    placed_ = true;
    const int height = std::min(mainFrame.height(), available.height()) - kFrame;
    for (const QPoint at : {QPoint(mainFrame.right() + 1 + kGap, mainFrame.top()),
                            QPoint(all.right() + 1 + kGap, mainFrame.top())}) {
        if (!isFree(QRect(at, QSize(kWidth, height + kFrame)))) continue;
        window_->resize(kWidth, height);
        window_->move(at);
        return;
    }
    // Below: as wide as the windows above it, as tall as the screen allows.
    int room = available.bottom() - all.bottom() - kGap;
    if (room < kLowest + kFrame) {
        const int lift = std::min(all.top() - available.top(), kLowest + kFrame - room);
        if (lift > 0) {
            for (QWidget* w : others) w->move(w->frameGeometry().topLeft() - QPoint(0, lift));
            all.translate(0, -lift);
            room += lift;
        }
    }
    if (room >= kLowest + kFrame) {
        window_->resize(std::max(kWidth, all.width()), room - kFrame);
        window_->move(all.left(), all.bottom() + 1 + kGap);
        return;
    }
    // A screen too small for both: the right edge, over as little as can be.
    window_->resize(kWidth, height);
    window_->move(available.right() + 1 - kWidth, available.top());
}

// ---- What the main window tells ----

void SourceDebug::programLoaded(const QString& hexFile, const QByteArray& hexText) {
    program_ = hexFile.isEmpty() ? std::nullopt : readProgramLines(hexFile, hexText);
    main_.programView().setSymbols(program_ ? program_->listing : nullptr);
    checkSource();
}

void SourceDebug::checkSource() {
    pairing_ = {};
    showsSource_ = false;
    if (!window_) return;
    const QString file = window_->editor().Source_File;
    showsSource_ = program_ && !file.isEmpty() &&
                   QFileInfo(file).canonicalFilePath() ==
                       QFileInfo(program_->sourceFile).canonicalFilePath();
    breakPointsChanged();
    showPc();
}

const SourceDebug::Pairing& SourceDebug::pairing() const {
    const QTextDocument* doc = window_ ? window_->text().document() : nullptr;
    if (!doc || !showsSource_ || !program_) {
        pairing_ = {};
        return pairing_;
    }
    if (pairing_.revision == doc->revision()) return pairing_;
    std::vector<QString> listed;
    const int last = program_->sourceLines.empty() ? 0 : program_->sourceLines.rbegin()->first;
    listed.reserve(size_t(last));
    for (int n = 1; n <= last; ++n) {
        const auto line = program_->sourceLines.find(n);
        // A line the listing leaves out ($NOLIST) pairs with nothing.
        listed.push_back(line != program_->sourceLines.end() ? line->second
                                                             : QStringLiteral("\x01"));
    }
    std::vector<QString> text;
    text.reserve(size_t(doc->blockCount()));
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) text.push_back(b.text());
    pairLines(listed, text, pairing_.textOf, pairing_.listedOf);
    pairing_.revision = doc->revision();
    return pairing_;
}

std::optional<int> SourceDebug::textLineOf(int listed) const {
    const Pairing& p = pairing();
    if (listed <= 0 || listed >= int(p.textOf.size()) || p.textOf[size_t(listed)] == 0)
        return std::nullopt;
    return p.textOf[size_t(listed)];
}

std::optional<int> SourceDebug::listedLineOf(int textLine) const {
    const Pairing& p = pairing();
    if (textLine <= 0 || textLine >= int(p.listedOf.size()) || p.listedOf[size_t(textLine)] == 0)
        return std::nullopt;
    return p.listedOf[size_t(textLine)];
}

void SourceDebug::showPc() {
    if (!window_) return;
    SourceEdit& text = window_->text();
    QTextBlock at;
    const std::optional<unsigned> pc = views::hexValue(main_.registerPanel().E_PC->text());
    if (program_ && pc && connectedInPcMode()) {
        const auto line = program_->addressLine.find(uint16_t(*pc));
        if (line != program_->addressLine.end())
            if (const std::optional<int> shown = textLineOf(line->second))
                at = text.document()->findBlockByNumber(*shown - 1);
    }
    text.setPcBlock(at);
    text.scrollToBlock(at);
}

void SourceDebug::breakPointsChanged() {
    if (window_) window_->text().updateMarks();
}

LineMark SourceDebug::markOf(const QTextBlock& block) const {
    if (!program_) return LineMark::None;
    const std::optional<int> listed = listedLineOf(block.blockNumber() + 1);
    if (!listed) return LineMark::None;
    const auto at = program_->lineAddress.find(*listed);
    if (at == program_->lineAddress.end()) return LineMark::None;
    const link::BreakPoints& table = main_.execution().breakPoints;
    if (table.find(at->second) < 0) return LineMark::None;
    return table.isActive(at->second) ? LineMark::BreakPoint : LineMark::InactiveBreakPoint;
}

// ---- Commands ----

bool SourceDebug::connectedInPcMode() const {
    return main_.ComPort1.isOpen() && main_.menus().hasConnectedMarker() &&
           !main_.isKeyboardMode();
}

void SourceDebug::note(const QString& text) {
    if (window_) window_->setNote(text);
}

bool SourceDebug::kitReady(bool idle) {
    if (!window_) return false;
    if (!connectedInPcMode()) {
        note(u8(kNoteDesconectado));
        return false;
    }
    return !idle || !main_.state().Kit_Busy;
}

void SourceDebug::keepingTheKeyboard(const std::function<void()>& command) {
    const bool active = window_->isActiveWindow();
    command();
    // A run's waiting window hands the keyboard to the main window when it
    // closes: the student who pressed the key here goes on here.
    if (active && window_) window_->activateWindow();
}

void SourceDebug::routeToKit(QStringView caption) {
    // The router keeps the busy kit from the commands that need it idle.
    if (!kitReady(false)) return;
    note({});
    keepingTheKeyboard([&] { main_.router().route(caption.toString(), nullptr); });
}

std::optional<uint16_t> SourceDebug::lineTarget(int line) {
    if (!window_) return std::nullopt;
    if (!program_) {
        note(u8(kNoteSemListagem));
        return std::nullopt;
    }
    if (!showsSource_) {
        note(u8(kNoteSemListagem));
        return std::nullopt;
    }
    const std::optional<int> listed = listedLineOf(line);
    if (!listed) {
        note(u8(kNoteLinhaNova));
        return std::nullopt;
    }
    // A line without an instruction (a comment, a label alone, a table)
    // stands for the next line that has one.
    const std::optional<int> code = program_->listing->nearestCodeLine(*listed);
    const std::optional<uint16_t> at =
        code ? program_->listing->addressForLine(*code) : std::nullopt;
    if (!at) note(u8(kNoteSemCodigo));
    return at;
}

void SourceDebug::toggleBreakPointAtLine(int line) {
    const std::optional<uint16_t> target = lineTarget(line);
    if (!target) return;
    main_.execution().Set_BreakPoint(*target);
    breakPointsChanged();
}

void SourceDebug::runToCaretLine() {
    if (!kitReady(true)) return;
    const std::optional<uint16_t> target = lineTarget(window_->text().caretLine());
    if (!target) return;
    note({});
    keepingTheKeyboard([&] { main_.execution().runToAddress(*target); });
}

void SourceDebug::assembleAndLoad() {
    if (!kitReady(true)) return;
    editor::TEdP& ed = window_->editor();
    if (!ed.Salvar() || ed.Source_File.isEmpty()) return;

    // Where each breakpoint's line stands in the text being assembled.
    struct Moving {
        uint16_t address;
        bool active;
        std::optional<int> oldLine;  // its line in the last assembly
        std::optional<int> newLine;  // that line now (none: changed or deleted)
        QString oldText;             // what the line held
    };
    std::vector<Moving> moving;
    const link::BreakPoints& table = main_.execution().breakPoints;
    for (int i = 0; i < table.BreakPoint_Count; ++i) {
        Moving m{table.BreakPoint_Table[size_t(i)], table.isActive(table.BreakPoint_Table[size_t(i)]),
                 std::nullopt, std::nullopt, QString()};
        if (program_) {
            const auto line = program_->addressLine.find(m.address);
            if (line != program_->addressLine.end() &&
                program_->lineAddress.count(line->second) &&
                program_->lineAddress.at(line->second) == m.address) {
                m.oldLine = line->second;
                m.newLine = textLineOf(line->second);
                m.oldText = program_->sourceLines.count(line->second)
                                ? program_->sourceLines.at(line->second).simplified()
                                : QString();
            }
        }
        moving.push_back(m);
    }

    editor::AssemblerBridge& bridge = main_.editor().assembler();
    bool clean = false;
    if (!bridge.Assemblar(ed.Source_File, false, &clean)) return;
    if (!clean) {
        note(u8("Há erros: veja a janela de resultado (duplo clique leva à linha)."));
        return;
    }
    const std::optional<editor::AssembledProgram> assembled = bridge.assembledProgram(ed.Source_File);
    if (!assembled) return;
    // The verdict is read; the result window would hide the kit's views.
    if (editor::TTela_Erros* result = bridge.Tela_Erros()) result->close();
    if (!main_.transfer().Load_Prog(assembled->hexFile, TransferCommands::LoadStart::CommandFirst))
        return;

    // The breakpoints follow their lines into the new program.
    std::vector<std::pair<uint16_t, bool>> kept;
    QStringList dropped;
    for (const Moving& m : moving) {
        if (!m.oldLine) {
            kept.emplace_back(m.address, m.active);  // no source line: an address of the student's
            continue;
        }
        std::optional<uint16_t> now;
        if (m.newLine && program_) {
            const auto at = program_->lineAddress.find(*m.newLine);
            if (at != program_->lineAddress.end()) now = at->second;
        }
        if (now) {
            kept.emplace_back(*now, m.active);
        } else {
            dropped.append(QStringLiteral("\"%1\"").arg(m.oldText));
        }
    }
    link::BreakPoints& bp = main_.execution().breakPoints;
    bp.Limpa_BreakPoint();
    std::stable_partition(kept.begin(), kept.end(), [](const auto& k) { return k.second; });
    std::set<uint16_t> set;
    for (const auto& [address, active] : kept) {
        if (!set.insert(address).second) continue;
        // The first one added becomes the active breakpoint; one that was a
        // plain mark is set once more, which makes it a plain mark again.
        if (bp.Set_BreakPoint(address) == link::BreakPointChange::Added && !active &&
            bp.isActive(address))
            bp.Set_BreakPoint(address);
    }
    main_.programView().Refresh_StatusMP(false);
    breakPointsChanged();
    showPc();

    QString done = u8(kNoteCarregado).arg(main_.registerPanel().E_PC->text());
    if (!dropped.isEmpty())
        done += u8(dropped.size() == 1
                       ? " Break point removido da linha %1, que mudou ou não tem mais código."
                       : " Break points removidos das linhas %1, que mudaram ou não têm mais "
                         "código.")
                    .arg(dropped.join(QStringLiteral(", ")));
    note(done);
}

}  // namespace ktx::app
