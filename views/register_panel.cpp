#include "views/register_panel.h"

#include <QScrollBar>
#include <algorithm>

#include "controls/edit_byte_vn.h"
#include "controls/label_vn.h"
#include "controls/vcl_label.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "views/hex_entry.h"
#include "views/ram_views.h"
#include "views/state_writer.h"

namespace ktx::views {

using controls::TEditByteVN;
using controls::VclLabel;
using controls::VclPanel;
namespace vcl = controls::vcl;

namespace {

// Height of a box's header and of the strip that names the bits.
constexpr int kHeaderHeight = 21;
constexpr int kStripHeight = 13;
// Left of the stack pointer above cell 0; cells are 27 pixels apart.
constexpr int kPointerLeft = 16;
constexpr int kCellPitch = 27;

VclPanel* box(VclPanel& parent, int left, int top, int width, int height) {
    auto* p = new VclPanel(&parent);
    p->setGeometry(left, top, width, height);
    return p;
}

// A header: single border, navy "MS Sans Serif" -9 bold.
VclPanel* header(QWidget* parent, const QString& caption, const QRect& r) {
    auto* h = new VclPanel(caption, parent);
    h->setGeometry(r);
    h->setSingleBorder(true);
    h->setFont(controls::vclFont("MS Sans Serif", -9, true));
    controls::setTextColor(*h, vcl::clNavy);
    return h;
}

// A header across the top of a box.
VclPanel* topHeader(VclPanel& box, const QString& caption) {
    const QRect in = box.clientRect();
    return header(&box, caption, {in.left(), in.top(), in.width(), kHeaderHeight});
}

// A strip naming the bits: single border, navy "Arial" -9 bold, left-justified.
VclPanel* strip(VclPanel& box, const QString& caption, const QRect& r) {
    auto* s = new VclPanel(caption, &box);
    s->setGeometry(r);
    s->setSingleBorder(true);
    s->setCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    s->setFont(controls::vclFont("Arial", -9, true));
    controls::setTextColor(*s, vcl::clNavy);
    return s;
}

// A strip under the header across the top of a box.
VclPanel* stripUnderHeader(VclPanel& box, const QString& caption) {
    const QRect in = box.clientRect();
    return strip(box, caption, {in.left(), in.top() + kHeaderHeight, in.width(), kStripHeight});
}

// A register field: no border, upper case, button face, "Courier New" -13 bold.
TEditByteVN* field(QWidget* parent, const char* name, uint8_t code, int left, int top, int width,
                   int digits) {
    auto* e = new TEditByteVN(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->EndByte = code;
    e->setFont(controls::vclFont("Courier New", -13, true));
    e->setFrame(false);
    // The designer's edit draws its digits from its very edge: take back the
    // line edit's own inner margin so that the digits fit the narrow fields.
    e->setTextMargins(-2, 0, -2, 0);
    e->setUpperCase(true);
    controls::setBackgroundColor(*e, vcl::clBtnFace);
    e->setMaxLength(digits);
    e->setGeometry(left, top, width, 17);
    e->setText(QString(digits, QLatin1Char('0')));
    return e;
}

// A bit pattern: 56 x 16, grey "Courier New" -12 bold.
VclLabel* pattern(QWidget* parent, const char* name, int left, int top) {
    auto* l = new VclLabel(QStringLiteral("00000000"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(controls::vclFont("Courier New", -12, true));
    controls::setTextColor(*l, vcl::clGray);
    l->setGeometry(left, top, 56, 16);
    return l;
}

// A maroon indication of the stack view, hidden at start.
VclLabel* stackMark(QWidget* parent, const char* name, const QString& text, const QFont& font,
                    int left, int top) {
    auto* l = new VclLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    controls::setTextColor(*l, vcl::clMaroon);
    l->adjustSize();
    l->move(left, top);
    l->hide();
    return l;
}

}  // namespace

RegisterPanel::RegisterPanel(VclPanel& rm, VclPanel& tc, VclPanel& i, ViewDeps deps,
                             const RamViews& ram, QObject* parent)
    : QObject(parent), P_RM(rm), P_TC(tc), P_I(i), deps_(deps), ram_(ram) {
    // ---- P_RM ----
    Box_Acum = box(P_RM, 1, 25, 87, 43);
    topHeader(*Box_Acum, QStringLiteral("Acumulador"));
    E_AcumB = pattern(Box_Acum, "E_AcumB", 5, 25);
    E_Acum = field(Box_Acum, "E_Acum", 0xE0, 66, 25, 17, 2);

    Panel14 = box(P_RM, 89, 25, 159, 55);
    topHeader(*Panel14, QStringLiteral("PSW"));
    stripUnderHeader(*Panel14, QStringLiteral(" CY  AC  FO  RS1  RS0  OV   M   P"));

    Box_Ptr = box(P_RM, 1, 69, 87, 93);
    header(Box_Ptr, QStringLiteral("PC"), {2, 3, 44, 21});
    header(Box_Ptr, QStringLiteral("DPTR"), {2, 25, 44, 21});
    header(Box_Ptr, QStringLiteral("SCON"), {2, 47, 44, 21});
    header(Box_Ptr, QStringLiteral("B"), {2, 70, 44, 21});
    E_PC = field(Box_Ptr, "E_PC", link::kCodePcLow, 50, 5, 32, 4);
    E_DPTR = field(Box_Ptr, "E_DPTR", 0x82, 50, 27, 32, 4);
    E_SCON = field(Box_Ptr, "E_SCON", 0x98, 58, 49, 17, 2);
    E_B = field(Box_Ptr, "E_B", 0xF0, 58, 71, 17, 2);

    Panel8 = box(P_RM, 89, 81, 159, 81);
    header(Panel8, QStringLiteral("Pilha"), {1, 2, 54, 21});
    auto* spCaption = new VclLabel(QStringLiteral("SP"), Panel8);
    spCaption->setFont(controls::vclFont("MS Sans Serif", -9, true));
    controls::setTextColor(*spCaption, vcl::clNavy);
    spCaption->adjustSize();
    spCaption->move(85, 8);
    E_SP = field(Panel8, "E_SP", 0x81, 109, 6, 17, 2);

    SB_SP = new QScrollBar(Qt::Horizontal, Panel8);
    SB_SP->setObjectName(QStringLiteral("SB_SP"));
    SB_SP->setGeometry(16, 52, 125, 22);
    SB_SP->setRange(0, kLastStackPosition);
    SB_SP->setSingleStep(1);
    SB_SP->setPageStep(1);
    const QFont triangles = controls::vclFont("Webdings", -16, true);
    const QFont spFont = controls::vclFont("MS Sans Serif", -11, true);
    E_ApSP =
        stackMark(Panel8, "E_ApSP", controls::webdingsGlyph(QLatin1Char('6')), triangles, 13, 21);
    E_ApSP->setGeometry(13, 21, 17, 16);
    L_SPS_L =
        stackMark(Panel8, "L_SPS_L", controls::webdingsGlyph(QLatin1Char('3')), triangles, 1, 40);
    L_SP_L = stackMark(Panel8, "L_SP_L", QStringLiteral("SP"), spFont, 1, 32);
    L_SPS_R =
        stackMark(Panel8, "L_SPS_R", controls::webdingsGlyph(QLatin1Char('4')), triangles, 140, 40);
    L_SPS_R->resize(14, 19);
    L_SP_R = stackMark(Panel8, "L_SP_R", QStringLiteral("SP"), spFont, 141, 32);

    Panel12 = box(P_RM, 1, 162, 128, 55);
    topHeader(*Panel12, QStringLiteral("PCON"));
    stripUnderHeader(*Panel12, QStringLiteral("SMOD      GF1 GF0 PD IDL"));

    Panel15 = box(P_RM, 130, 162, 118, 55);
    topHeader(*Panel15, QStringLiteral("PORT1 I/O"));
    stripUnderHeader(*Panel15, QStringLiteral("P7 P6 P5 P4 P3 P2 P1 P0"));

    // ---- P_TC ----
    Box_Timer = box(P_TC, 3, 26, 213, 49);
    header(Box_Timer, QStringLiteral("Timer0"), {2, 2, 47, 21});
    header(Box_Timer, QStringLiteral("Timer1"), {2, 25, 47, 21});
    E_T0HB = pattern(Box_Timer, "E_T0HB", 51, 5);
    E_T0LB = pattern(Box_Timer, "E_T0LB", 110, 5);
    E_T1HB = pattern(Box_Timer, "E_T1HB", 51, 28);
    E_T1LB = pattern(Box_Timer, "E_T1LB", 110, 28);
    E_T0H = field(Box_Timer, "E_T0H", 0x8C, 173, 5, 17, 2);
    E_T0L = field(Box_Timer, "E_T0L", 0x8A, 191, 5, 17, 2);
    E_T1H = field(Box_Timer, "E_T1H", 0x8D, 173, 28, 17, 2);
    E_T1L = field(Box_Timer, "E_T1L", 0x8B, 191, 28, 17, 2);

    Panel40 = box(P_TC, 2, 76, 214, 54);
    topHeader(*Panel40, QStringLiteral("TMOD"));
    stripUnderHeader(*Panel40, QStringLiteral("  GATE   C/T    M1   M0    GATE   C/T   M1   M0"));

    Panel46 = box(P_TC, 2, 131, 214, 55);
    topHeader(*Panel46, QStringLiteral("TCON"));
    stripUnderHeader(*Panel46,
                     QStringLiteral("  TF1    TR1    TF0   TR0   IE1    IT1    IE0   IT0"));

    // ---- P_I ----
    Panel49 = box(P_I, 2, 26, 214, 31);
    header(Panel49, QStringLiteral("IE"), {1, 2, 39, 27});
    strip(*Panel49, QStringLiteral("   EA         ES   ET1   EX1   ET0   EX0"), {40, 2, 173, 13});

    // Placed at 50 the IP box would hide the lower half of the IE bits (the
    // IE box ends at 57); just under it, both rows read whole and the box
    // still ends inside the panel.
    Panel52 = box(P_I, 2, 57, 214, 31);
    header(Panel52, QStringLiteral("IP"), {1, 2, 39, 27});
    strip(*Panel52, QStringLiteral("            PS    PT1    PX1    PT0    PX0"), {40, 2, 173, 13});

    // ---- Typing discipline and handlers (after the initial texts) ----
    const HexEntry entry(deps_.state);
    for (TEditByteVN* e : {E_Acum, E_B, E_SP, E_SCON, E_T0H, E_T0L, E_T1H, E_T1L})
        entry.attach(*e, 2);
    entry.attach(*E_PC, 4, [this] { E_PCChange(); });
    // The monitor has no register code that writes DPTR safely: the field
    // shows the kit's value and takes no typing, so that it never shows a
    // value the kit does not hold.
    E_DPTR->setReadOnly(true);
    E_DPTR->setToolTip(QStringLiteral(
        "DPTR só muda pelo programa (MOV DPTR,#dado, INC DPTR, ...): o monitor do kit não o "
        "escreve. Use um passo ou uma execução para mudá-lo."));
    connect(E_Acum, &QLineEdit::textChanged, this, [this] { E_AcumChange(); });
    connect(E_T0H, &QLineEdit::textChanged, this, [this] { E_T0HChange(); });
    connect(E_T0L, &QLineEdit::textChanged, this, [this] { E_T0LChange(); });
    connect(E_T1H, &QLineEdit::textChanged, this, [this] { E_T1HChange(); });
    connect(E_T1L, &QLineEdit::textChanged, this, [this] { E_T1LChange(); });
    for (TEditByteVN* e : {E_SP, E_B, E_SCON})
        connect(e, &QLineEdit::textChanged, this, [this, e] { E_RegEspChange(e); });
    connect(E_PC, &QLineEdit::textChanged, this, [this] { E_PCChange(); });
    connect(SB_SP, &QScrollBar::valueChanged, this, [this] { SB_SPChange(); });
}

VclPanel* RegisterPanel::bitBox(int row) const {
    const std::array<VclPanel*, kBitRows> boxes = {Panel14, Panel40, Panel46, Panel12,
                                                   Panel15, Panel49, Panel52};
    return boxes.at(size_t(row));
}

// ---- Display ----

QString RegisterPanel::Byte_To_Bin(uint8_t value) {
    QString bits(8, QLatin1Char('0'));
    for (int k = 0; k < 8; ++k)
        if (value & (0x80u >> k)) bits[k] = QLatin1Char('1');
    return bits;
}

void RegisterPanel::Ajus_Bits(int row, uint8_t value) {
    if (row < 0 || row >= kBitRows) return;
    for (int k = 0; k < 8; ++k) {
        controls::TLabelVN* l = Lbl_Bin[size_t(row)][size_t(k)];
        if (l) l->setText((value >> k) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void RegisterPanel::showRegisters(const link::RegImage& r) {
    Ajus_Bits(kRowPSW, r.psw());
    E_Acum->setText(hex2(r.acc()));
    E_DPTR->setText(hex4(r.dptr()));
    E_T0L->setText(hex2(r.tl0()));
    E_T0H->setText(hex2(r.th0()));
    E_T1L->setText(hex2(r.tl1()));
    E_T1H->setText(hex2(r.th1()));
    Ajus_Bits(kRowTCON, r.tcon());
    Ajus_Bits(kRowTMOD, r.tmod());
    Ajus_Bits(kRowIE, r.ie());
    Ajus_Bits(kRowIP, r.ip());
    E_SCON->setText(hex2(r.scon()));
    Ajus_Bits(kRowP1, r.p1());
    Ajus_Bits(kRowPCON, r.pcon());
    E_B->setText(hex2(r.b()));
    E_SP->setText(hex2(r.sp()));
    // Kit_Busy is set while an image arrives: moving the bar redraws nothing.
    SB_SP->setValue(std::clamp(int(r.sp()) - 2, 0, kLastStackPosition));
    SB_SP->setToolTip(hex2(unsigned(SB_SP->value() + 2)));
    E_PC->setText(hex4(r.pc()));
}

// ---- Change handlers ----

bool RegisterPanel::typedChange(TEditByteVN& field, bool restoreCaret) {
    const link::SharedState& state = deps_.state;
    const QString text = field.text();
    if (!state.User_Typed || text.isEmpty() || text.toStdString() == state.Entry_Text || !writer)
        return true;
    const int saved = field.cursorPosition();
    const bool wrote = writer->Edt_RegEsp(field);
    if (wrote || restoreCaret) field.setCursorPosition(saved);
    return wrote;
}

void RegisterPanel::patternChange(TEditByteVN& field, VclLabel& bits) {
    const std::optional<unsigned> v = hexValue(field.text());
    bits.setText(v ? Byte_To_Bin(uint8_t(*v)) : QStringLiteral("00000000"));
    typedChange(field, true);
    if (field.cursorPosition() > 1) field.setCursorPosition(1);
}

void RegisterPanel::E_AcumChange() {
    patternChange(*E_Acum, *E_AcumB);
}

void RegisterPanel::E_T0HChange() {
    patternChange(*E_T0H, *E_T0HB);
}

void RegisterPanel::E_T0LChange() {
    patternChange(*E_T0L, *E_T0LB);
}

void RegisterPanel::E_T1HChange() {
    patternChange(*E_T1H, *E_T1HB);
}

void RegisterPanel::E_T1LChange() {
    patternChange(*E_T1L, *E_T1LB);
}

void RegisterPanel::E_RegEspChange(TEditByteVN* sender) {
    if (!sender) return;
    if (!typedChange(*sender, false)) return;
    if (sender->cursorPosition() > 1) sender->setCursorPosition(1);
}

void RegisterPanel::E_PCChange() {
    // Written whenever a typed change leaves the caret after the fourth
    // digit, also when the text did not change.
    if (deps_.state.User_Typed && E_PC->cursorPosition() == 4 && writer) {
        const int saved = 4;
        writer->writeProgramCounter(*E_PC);
        E_PC->setCursorPosition(saved);
    }
    if (E_PC->cursorPosition() > 3) E_PC->setCursorPosition(3);
}

void RegisterPanel::LblBinClick(controls::TLabelVN* sender) {
    if (!sender || !sender->BitEnb) return;
    int row = -1;
    for (int r = 0; r < kBitRows && row < 0; ++r)
        if (Lbl_Bin[size_t(r)][0] && Lbl_Bin[size_t(r)][0]->EndByte == sender->EndByte) row = r;
    if (row < 0) return;
    sender->setText(sender->text() == QStringLiteral("0") ? QStringLiteral("1")
                                                          : QStringLiteral("0"));
    // The value the row now shows, grey bits included as they show.
    unsigned value = 0;
    for (int k = 0; k < 8; ++k) value += hexOrZero(Lbl_Bin[size_t(row)][size_t(k)]->text()) << k;
    value &= 0xFFu;
    const unsigned before = value ^ (1u << sender->EndBit);

    TEditByteVN transient;
    transient.hide();
    transient.EndByte = sender->EndByte;
    transient.setText(hex2(value));
    bool replied = false;
    if (writer) writer->Edt_RegEsp(transient, &replied);
    // The row shows what the kit holds: its reply, or, when the kit was not
    // written (busy, or the link failed first), the value before the click.
    Ajus_Bits(row, uint8_t(replied ? hexOrZero(transient.text()) : before));
}

// ---- Stack view ----

void RegisterPanel::SB_SPChange() {
    link::SharedState& state = deps_.state;
    if (state.Kit_Busy) return;
    state.Kit_Busy = true;

    const int sp = int(hexOrZero(E_SP->text()));
    const int p = SB_SP->value();
    const bool left = sp < p;
    const bool right = sp > p + kStackCells - 1;
    L_SP_L->setVisible(left);
    L_SPS_L->setVisible(left);
    L_SP_R->setVisible(right);
    L_SPS_R->setVisible(right);
    if (!left && !right) E_ApSP->move(kPointerLeft + kCellPitch * (sp - p), E_ApSP->y());
    E_ApSP->setVisible(!left && !right);

    const int a0 = int(hexOrZero(ram_.Lbl_AddrMRI[0]->text()));
    const int a5 = int(hexOrZero(ram_.Lbl_AddrMRI[RamViews::kIntRows - 1]->text()));
    const int lastCell = RamViews::kIntRows * 8 - 1;
    if (p >= a0 && a5 + 7 >= p + kStackCells - 1 && p + kStackCells - 1 - a0 <= lastCell) {
        // All five bytes are in the internal RAM view: no exchange.
        for (int i = 0; i < kStackCells; ++i) {
            const int index = p + i - a0;
            Lbl_Stack[size_t(i)]->setText(
                ram_.Edt_MRI[size_t(index / 8)][size_t(index % 8)]->text());
        }
    } else {
        std::array<uint8_t, kStackCells> bytes{};
        const link::Outcome got = deps_.kit.readStack(uint8_t(p), bytes);
        if (got == link::Outcome::LinkLost) return;  // the link is down
        for (int i = 0; i < kStackCells; ++i) Lbl_Stack[size_t(i)]->setText(hex2(bytes[size_t(i)]));
        if (got == link::Outcome::BadReply) {
            // The close was not answered by 'n': the link is up, so the
            // views must not stay blocked.
            state.Kit_Busy = false;
            return;
        }
    }
    SB_SP->setToolTip(hex2(unsigned(p + 2)));
    state.Kit_Busy = false;
}

}  // namespace ktx::views
