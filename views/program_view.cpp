#include "views/program_view.h"

#include <QScrollBar>
#include <QStringList>

#include "platform/platform.h"
#include "controls/edit_byte_vn.h"
#include "controls/vcl_label.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "isa51/isa51.h"
#include "isa51/machine_time.h"
#include "views/program_memo.h"
#include "views/register_panel.h"
#include "views/view_sink.h"

namespace ktx::views {

using controls::VclLabel;
using controls::VclPanel;
namespace vcl = controls::vcl;

namespace {

// Colours of an address label.
struct Mark {
    QRgb background;
    QRgb text;
};
constexpr Mark kUnmarked{vcl::clWhite, vcl::clBlack};
constexpr Mark kAtPc{vcl::clBlue, vcl::clWhite};
constexpr Mark kActiveBreak{vcl::clRed, vcl::clBlack};
constexpr Mark kOtherBreak{vcl::clYellow, vcl::clBlack};

void paintMark(VclLabel& label, Mark m) {
    controls::setBackgroundColor(label, m.background);
    controls::setTextColor(label, m.text);
    label.repaint();
}

}  // namespace

ProgramView::ProgramView(VclPanel& panel, ViewDeps deps, const RegisterPanel& registers,
                         link::BreakPoints& breakPoints, QObject* parent)
    : QObject(parent), P_MP(panel), deps_(deps), registers_(registers), breakPoints_(breakPoints) {
    Panel3 = new VclPanel(&P_MP);
    Panel3->setGeometry(1, 26, 41, 205);
    Panel3->setBevelOuter(VclPanel::Bevel::None);
    Panel3->setSingleBorder(true);
    Panel3->setColor(vcl::clBtnHighlight);

    Addr_Prg = new VclPanel(QStringLiteral("Ender."), Panel3);
    Addr_Prg->setObjectName(QStringLiteral("Addr_Prg"));
    Addr_Prg->setGeometry(0, 1, 36, 18);
    Addr_Prg->setSingleBorder(true);
    Addr_Prg->setColor(vcl::clBtnHighlight);
    Addr_Prg->setFont(controls::vclFont("MS Serif", -9, true));
    connect(Addr_Prg, &VclPanel::clicked, this, [this] { IrParaClick(); });

    Header = new VclPanel(QStringLiteral("Instruções:"), &P_MP);
    Header->setGeometry(41, 26, 291, 21);
    Header->setSingleBorder(true);
    Header->setFont(controls::vclFont("MS Sans Serif", -9, true));
    controls::setTextColor(*Header, vcl::clNavy);

    Mm_MP = new ProgramMemo(&P_MP);
    Mm_MP->setObjectName(QStringLiteral("Mm_MP"));
    Mm_MP->setGeometry(41, 47, 272, 184);
    Mm_MP->setFont(controls::vclFont("Courier New", -13, true));
    Mm_MP->document()->setDocumentMargin(0);
    controls::setBackgroundColor(*Mm_MP, vcl::clBtnFace);
    Mm_MP->setLines(QStringList(kLines, QString::fromLatin1(kEmptyLine)));
    Mm_MP->onKeyDown = [this](int& key, Qt::KeyboardModifiers m) { Mm_MPKeyDown(key, m); };
    Mm_MP->lineToolTip = [this](int line) { return lineHint(line); };

    SB_MP = new QScrollBar(Qt::Vertical, &P_MP);
    SB_MP->setObjectName(QStringLiteral("SB_MP"));
    SB_MP->setGeometry(316, 48, 16, 182);
    SB_MP->setRange(0, kLastPosition);
    SB_MP->setSingleStep(1);
    SB_MP->setPageStep(1);
    connect(SB_MP, &QScrollBar::valueChanged, this, [this] { SB_MPChange(); });
}

void ProgramView::placeAddressLabels() {
    for (int i = 0; i < kLines; ++i) {
        VclLabel* l = Lbl_AddrMP[size_t(i)];
        if (!l) continue;
        const QFontMetrics fm(l->font());
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const int baseline = Mm_MP->y() + Mm_MP->lineBaseline(i) - Panel3->y();
        l->setGeometry(l->x(), baseline - fm.ascent(), l->width(), fm.height());
    }
}

// ---- Reading the window back ----

uint16_t ProgramView::lineAddress(int line) const {
    const VclLabel* l = Lbl_AddrMP[size_t(line)];
    return l ? uint16_t(hexOrZero(l->text())) : 0;
}

int ProgramView::caretLine() const {
    return std::min(Mm_MP->caretLine(), kLines - 1);
}

int ProgramView::codeLength(int line) const {
    const QString text = Mm_MP->line(line);
    const auto blankAt = [&text](int i) { return i >= text.size() || text[i] == QLatin1Char(' '); };
    if (!blankAt(6)) return 3;
    if (!blankAt(3)) return 2;
    return 1;
}

// ---- Filling ----

// The hint of an address label: the instruction's machine cycles and their
// time at the kit's crystal; nothing for a line with no instruction.
QString ProgramView::cycleHint(int cycles) {
    if (cycles <= 0) return QString();
    return QString::fromUtf8("%1 %2 de máquina (%3 a %4)")
        .arg(cycles)
        .arg(cycles == 1 ? QStringLiteral("ciclo") : QStringLiteral("ciclos"))
        .arg(QString::fromStdString(isa::formatMachineTime(uint64_t(cycles), isa::kKitCrystalHz)))
        .arg(QString::fromStdString(isa::formatCrystal(isa::kKitCrystalHz)));
}

std::string ProgramView::lineText(const decoder::InstructionRecord& record) const {
    return decoder::viewLine(record, names_);
}

void ProgramView::showLine(int line, const decoder::InstructionRecord& record) {
    if (line < 0 || line >= kLines) return;
    VclLabel* label = Lbl_AddrMP[size_t(line)];
    const int cycles = record.length > 0 ? isa::instruction(record.bytes[0]).cycles : 0;
    Line_Cycles[size_t(line)] = uint8_t(cycles);
    Line_Opcode[size_t(line)] = record.length > 0 ? record.bytes[0] : 0;
    records_[size_t(line)] = record;
    if (label) label->setText(hex4(record.address));
    paintLine(line);
    Mm_MP->setSelStart(kFillCaret);
    Mm_MP->repaint();
    if (label) label->repaint();
}

void ProgramView::paintLine(int line) {
    const std::optional<decoder::InstructionRecord>& record = records_[size_t(line)];
    if (!record) return;
    Mm_MP->setLine(line, QString::fromStdString(lineText(*record)));
    VclLabel* label = Lbl_AddrMP[size_t(line)];
    if (!label) return;
    const QStringList labels = lineLabels(line);
    QString hint = cycleHint(Line_Cycles[size_t(line)]);
    if (!labels.isEmpty()) {
        const QString names = labels.join(QStringLiteral(":\n")) + u':';
        hint = hint.isEmpty() ? names : names + u'\n' + hint;
    }
    label->setToolTip(hint);
    QFont font = label->font();
    font.setUnderline(!labels.isEmpty());
    label->setFont(font);
}

QStringList ProgramView::lineLabels(int line) const {
    QStringList out;
    if (line < 0 || line >= kLines) return out;
    const std::optional<decoder::InstructionRecord>& record = records_[size_t(line)];
    if (!record || !names_.listingAgrees(*record)) return out;
    for (const std::string& name : names_.codeLabelsAt(record->address))
        out << QString::fromStdString(name);
    return out;
}

QString ProgramView::lineHint(int line) const {
    if (line < 0 || line >= kLines || !records_[size_t(line)]) return QString();
    QStringList parts;
    for (const QString& name : lineLabels(line)) parts << name + u':';
    const decoder::InstructionRecord& record = *records_[size_t(line)];
    const std::string plain = decoder::viewLine(record);
    if (lineText(record) != plain)
        parts << QString::fromStdString(decoder::instructionText(record));
    return parts.join(u'\n');
}

void ProgramView::setSymbols(std::shared_ptr<const debuginfo::ListingInfo> listing) {
    names_ = decoder::OperandNames(std::move(listing));
    const int caret = Mm_MP->SelStart();
    for (int i = 0; i < kLines; ++i) paintLine(i);
    Mm_MP->setSelStart(caret);
}

void ProgramView::finishFill() {
    Mm_MP->setSelStart(kFillCaret);
    SB_MP->setValue(lineAddress(0));
    Refresh_StatusMP(false);
}

// ---- Marks ----

void ProgramView::Refresh_StatusMP(bool follow) {
    const std::optional<unsigned> pc = hexValue(registers_.E_PC->text());
    for (int i = 0; i < kLines; ++i) {
        VclLabel* label = Lbl_AddrMP[size_t(i)];
        if (!label) continue;
        const uint16_t a = lineAddress(i);
        Mark mark = kUnmarked;
        const int entry = breakPoints_.find(a);
        if (entry >= 0) mark = breakPoints_.isActive(a) ? kActiveBreak : kOtherBreak;
        const bool atPc = pc && *pc == a;
        if (atPc) {
            mark = kAtPc;
            // Line 10 has no following line: its length is read from its
            // code-byte column instead.
            Instr_Length =
                i + 1 < kLines ? uint8_t(lineAddress(i + 1) - a) : uint8_t(codeLength(i));
            Instr_Cycles = Line_Cycles[size_t(i)];
            Instr_Opcode = Line_Opcode[size_t(i)];
        }
        paintMark(*label, mark);
        if (follow && atPc) {
            PC_Line_Pos = kLineStride * i;
            Mm_MP->setSelStart(PC_Line_Pos);
        }
    }
    giveMemoFocus();
}

std::optional<uint16_t> ProgramView::followFetchAddress() const {
    const QString pcText = registers_.E_PC->text();
    const unsigned pc = hexOrZero(pcText);
    const unsigned first = lineAddress(0);
    const unsigned last = lineAddress(kLines - 1);
    if (first <= pc && pc < last) return std::nullopt;
    if (pcText == Lbl_AddrMP[kLines - 1]->text()) return lineAddress(5);
    return uint16_t(pc);
}

// ---- Breakpoints ----

void ProgramView::Set_BreakPoint(uint16_t address) {
    if (breakPoints_.Set_BreakPoint(address) == link::BreakPointChange::Full) {
        deps_.platform.showMessage(QString::fromUtf8(kMsgLimiteBreakPoints));
        return;
    }
    Refresh_StatusMP(false);
}

void ProgramView::Limpa_BreakPoint() {
    breakPoints_.Limpa_BreakPoint();
    Refresh_StatusMP(false);
}

// ---- Focus ----

void ProgramView::giveMemoFocus() {
    if (Mm_MP->isVisible() && Mm_MP->isEnabled()) Mm_MP->setFocus();
}

void ProgramView::focusAtStart() {
    giveMemoFocus();
    Mm_MP->setSelStart(0);
}

void ProgramView::focusAtPcLine() {
    giveMemoFocus();
    Mm_MP->setSelStart(PC_Line_Pos);
}

// ---- Handlers ----

void ProgramView::OnClick_AddrMP(VclLabel* sender) {
    if (sender) emit breakPointRequested(uint16_t(hexOrZero(sender->text())));
}

void ProgramView::IrParaClick() {
    emit goToRequested(GoToMemory::Programa);
}

void ProgramView::SB_MPChange() {
    link::SharedState& state = deps_.state;
    const int position = SB_MP->value();
    const uint16_t first = lineAddress(0);
    if (!state.Kit_Busy && position != first) {
        state.Kit_Busy = true;
        Saved_Caret = Mm_MP->SelStart();
        // One step down moves the list by exactly one instruction.
        const uint16_t at = position == first + 1 ? lineAddress(1) : uint16_t(position);
        ViewSink sink(this, nullptr, nullptr);
        const link::Outcome got = deps_.kit.readProg(at, sink);
        if (got == link::Outcome::LinkLost) return;  // the link is down, the panel hidden
        Mm_MP->setSelStart(Saved_Caret);
        // A close answered by anything but 'n' leaves the link up: the view
        // must not stay blocked.
        state.Kit_Busy = false;
    }
    focusAtPcLine();
}

void ProgramView::Mm_MPKeyDown(int& key, Qt::KeyboardModifiers) {
    const int caret = Mm_MP->SelStart();
    const int line = Mm_MP->caretLine();
    const int column = Mm_MP->caretColumn();
    const int last = kLines - 1;
    std::optional<int> position;
    switch (key) {
        case Qt::Key_Up:
            if (line == 0) position = SB_MP->value() - 1;
            break;
        case Qt::Key_Left:
            if (line == 0 && column == 0) position = SB_MP->value() - 1;
            break;
        case Qt::Key_Down:
            if (line == last) position = SB_MP->value() + 1;
            break;
        case Qt::Key_Right:
            if (line == last && (column == 31 || column == 32)) position = SB_MP->value() + 1;
            break;
        case Qt::Key_PageDown:
            position = int(lineAddress(std::min(line, last))) + kLines;
            break;
        case Qt::Key_PageUp:
            position = int(lineAddress(std::min(line, last))) - kLines;
            break;
        default:
            break;
    }
    if (position) {
        key = 0;
        SB_MP->setValue(std::clamp(*position, 0, kLastPosition));
    }
    Mm_MP->setSelStart(caret);
}

}  // namespace ktx::views
