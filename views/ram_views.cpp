#include "views/ram_views.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/vcl_label.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "views/state_writer.h"
#include "views/view_sink.h"

namespace ktx::views {

using controls::VclPanel;
namespace vcl = controls::vcl;

namespace {

VclPanel* addressColumn(VclPanel& parent, int left, int top, int width, int height) {
    auto* p = new VclPanel(&parent);
    p->setGeometry(left, top, width, height);
    p->setBevelOuter(VclPanel::Bevel::None);
    p->setSingleBorder(true);
    p->setColor(vcl::clBtnHighlight);
    return p;
}

// "Ender.": single border, white, "MS Serif" -9 bold.
VclPanel* addressHeader(VclPanel& column, const char* name, int width, int height) {
    auto* h = new VclPanel(QStringLiteral("Ender."), &column);
    h->setObjectName(QString::fromLatin1(name));
    h->setGeometry(0, 1, width, height);
    h->setSingleBorder(true);
    h->setColor(vcl::clBtnHighlight);
    h->setFont(controls::vclFont("MS Serif", -9, true));
    return h;
}

// "Dados:": single border, navy "MS Sans Serif" -11 bold.
VclPanel* dataHeader(VclPanel& parent, const QRect& r) {
    auto* h = new VclPanel(QStringLiteral("Dados:"), &parent);
    h->setGeometry(r);
    h->setSingleBorder(true);
    h->setFont(controls::vclFont("MS Sans Serif", -11, true));
    controls::setTextColor(*h, vcl::clNavy);
    return h;
}

QScrollBar* verticalBar(VclPanel& parent, const char* name, int left, int top, int height,
                        int max) {
    auto* sb = new QScrollBar(Qt::Vertical, &parent);
    sb->setObjectName(QString::fromLatin1(name));
    sb->setGeometry(left, top, 16, height);
    sb->setRange(0, max);
    sb->setSingleStep(1);
    sb->setPageStep(1);
    return sb;
}

// The scroll bar follows the rows a fill shows (after a connect the rows
// start at 0 whatever the bar said), without fetching anything.
void syncBar(QScrollBar& bar, int position) {
    if (bar.value() == position) return;
    QSignalBlocker quiet(&bar);
    bar.setValue(position);
}

void showText(QWidget* w, const QString& text, bool repaint) {
    if (auto* l = qobject_cast<controls::VclLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<controls::VclEdit*>(w))
        e->setText(text);
    if (repaint) w->repaint();
}

}  // namespace

RamViews::RamViews(VclPanel& mri, VclPanel& mre, ViewDeps deps, QObject* parent)
    : QObject(parent), P_MRI(mri), P_MRE(mre), deps_(deps) {
    Panel21 = addressColumn(P_MRI, 1, 26, 41, 112);
    Addr_RI = addressHeader(*Panel21, "Addr_RI", 36, 17);
    Header_RI = dataHeader(P_MRI, {42, 26, 157, 20});
    SB_MRI = verticalBar(P_MRI, "SB_MRI", 198, 47, 90, kIntLastRow);

    Panel10 = addressColumn(P_MRE, 2, 26, 52, 170);
    Addr_RE = addressHeader(*Panel10, "Addr_RE", 47, 18);
    Header_RE = dataHeader(P_MRE, {54, 26, 177, 21});
    SB_MRE = verticalBar(P_MRE, "SB_MRE", 230, 48, 147, kExtLastRow);

    connect(Addr_RI, &VclPanel::clicked, this, [this] { IrParaClickInterna(); });
    connect(Addr_RE, &VclPanel::clicked, this, [this] { IrParaClickExterna(); });
    connect(SB_MRI, &QScrollBar::valueChanged, this, [this] { SB_MRIChange(); });
    connect(SB_MRE, &QScrollBar::valueChanged, this, [this] { SB_MREChange(); });
}

// ---- Filling ----

void RamViews::showIntRow(int row, uint8_t address, bool repaint) {
    if (row < 0 || row >= kIntRows) return;
    showText(Lbl_AddrMRI[size_t(row)], hex2(address), repaint);
    if (row == 0) syncBar(*SB_MRI, address / 8);
}

void RamViews::showIntCell(int row, int col, uint8_t value, bool repaint) {
    if (row < 0 || row >= kIntRows || col < 0 || col >= 8) return;
    controls::TEditByteVN* cell = Edt_MRI[size_t(row)][size_t(col)];
    showText(cell, hex2(value), repaint);
    cell->setToolTip(QStringLiteral("End = ") + hex2(unsigned(intRowAddress(row) + col)));
}

void RamViews::showExtRow(int row, uint16_t address, bool repaint) {
    if (row < 0 || row >= kExtRows) return;
    controls::VclLabel* label = Lbl_AddrMRE[size_t(row)];
    // The label sizes itself to its text: it was made for two digits.
    const QString text = hex4(address);
    label->resize(label->fontMetrics().horizontalAdvance(text), label->height());
    showText(label, text, repaint);
    if (row == 0) syncBar(*SB_MRE, address / 8);
}

void RamViews::showExtCell(int row, int col, uint8_t value, bool repaint) {
    if (row < 0 || row >= kExtRows || col < 0 || col >= 8) return;
    controls::TEditWordVN* cell = Edt_MRE[size_t(row)][size_t(col)];
    showText(cell, hex2(value), repaint);
    cell->setToolTip(QStringLiteral("End = ") + hex4(unsigned(extRowAddress(row) + col)));
}

uint8_t RamViews::intRowAddress(int row) const {
    return uint8_t(hexOrZero(Lbl_AddrMRI[size_t(row)]->text()));
}

uint16_t RamViews::extRowAddress(int row) const {
    return uint16_t(hexOrZero(Lbl_AddrMRE[size_t(row)]->text()));
}

// ---- Cells (the typing side) ----

void RamViews::focusCell(controls::VclEdit* cell, std::optional<int> caret) {
    if (!cell) return;
    cell->setFocus();
    cell->deselect();
    if (caret) cell->setCursorPosition(*caret);
}

template <typename Grid>
void RamViews::nextCellAfterTyping(const Grid& grid, controls::VclEdit& cell, int index) {
    if (cell.cursorPosition() <= 1) return;
    const int cells = int(grid.size()) * 8;
    if (index < cells - 1)
        focusCell(grid[size_t((index + 1) / 8)][size_t((index + 1) % 8)]);
    else
        cell.setCursorPosition(1);
}

void RamViews::WordEditChangeMRI(controls::TEditByteVN* sender) {
    if (!sender) return;
    link::SharedState& state = deps_.state;
    if (!state.Kit_Busy) {
        state.Kit_Busy = true;
        if (state.User_Typed) {
            state.User_Typed = false;
            // What changed, against the text the cell had before the key.
            const QString text = sender->text();
            const QString entry = QString::fromStdString(state.Entry_Text);
            std::optional<uint8_t> mark;
            if (!text.isEmpty() && (entry.isEmpty() || text[0] != entry[0]))
                mark = link::Mark_High;
            else if (text.size() == 2 && (entry.size() < 2 || text[1] != entry[1]))
                mark = link::Mark_Low;
            if (mark && writer && HexEntry::isHex(text)) {
                const int saved = sender->cursorPosition();
                const link::Outcome got =
                    writer->writeIntCell(*sender, *mark, uint8_t(hexOrZero(text)));
                if (got == link::Outcome::LinkLost) return;  // torn down
                if (got == link::Outcome::Ok) sender->setCursorPosition(saved);
            }
        }
        state.Kit_Busy = false;
        if (writer) writer->redrawStack();
    }
    nextCellAfterTyping(Edt_MRI, *sender, sender->EndByte);
}

void RamViews::WordEditChangeMRE(controls::TEditWordVN* sender) {
    if (!sender) return;
    link::SharedState& state = deps_.state;
    if (!state.Kit_Busy) {
        state.Kit_Busy = true;
        const QString text = sender->text();
        const QString entry = QString::fromStdString(state.Entry_Text);
        if (!entry.isEmpty() && text.size() == 2 && text != entry && writer &&
            HexEntry::isHex(text)) {
            const uint8_t mark = text[0] != entry[0] ? link::Mark_High : link::Mark_Low;
            const int saved = sender->cursorPosition();
            const link::Outcome got = writer->writeExtCell(*sender, mark, uint8_t(hexOrZero(text)));
            if (got == link::Outcome::LinkLost) return;  // torn down
            // A program window fetched on the way took the focus.
            if (sender->isVisible() && sender->isEnabled()) sender->setFocus();
            sender->setCursorPosition(saved);
            sender->deselect();
        }
        state.Kit_Busy = false;
    }
    nextCellAfterTyping(Edt_MRE, *sender, sender->EndWord);
}

template <typename Grid>
void RamViews::arrowKey(const Grid& grid, QScrollBar& bar, int top, controls::VclEdit& cell,
                        int index, int& key) {
    const int rows = int(grid.size());
    const int row = index / 8;
    const int col = index % 8;
    const int c = cell.cursorPosition();
    const bool selection = cell.hasSelectedText();
    auto at = [&grid](int i) { return grid[size_t(i / 8)][size_t(i % 8)]; };
    switch (key) {
        case Qt::Key_Right:
            if (selection || c == 0) return;
            if (index == rows * 8 - 1) {
                if (bar.value() < top) {
                    bar.setValue(bar.value() + 1);
                    focusCell(at((rows - 1) * 8));
                }
            } else {
                focusCell(at(index + 1));
            }
            break;
        case Qt::Key_Left:
            if (selection || c != 0) return;
            if (index == 0) {
                if (bar.value() > 0) {
                    bar.setValue(bar.value() - 1);
                    focusCell(at(7), 1);
                }
            } else {
                focusCell(at(index - 1), 1);
            }
            break;
        case Qt::Key_Up:
            if (row == 0) {
                if (bar.value() > 0) {
                    bar.setValue(bar.value() - 1);
                    focusCell(at(col), c);
                }
            } else {
                focusCell(at(index - 8), c);
            }
            break;
        case Qt::Key_Down:
            if (row == rows - 1) {
                if (bar.value() < top) {
                    bar.setValue(bar.value() + 1);
                    focusCell(at(index), c);
                }
            } else {
                focusCell(at(index + 8), c);
            }
            break;
        default:
            return;
    }
    key = 0;
}

void RamViews::WordEditKeyDownMRE(controls::TEditWordVN* sender, int& key, Qt::KeyboardModifiers) {
    if (sender) arrowKey(Edt_MRE, *SB_MRE, kExtLastRow, *sender, sender->EndWord, key);
}

void RamViews::ByteEditKeyDownMRI(controls::TEditByteVN* sender, int& key, Qt::KeyboardModifiers) {
    if (sender) arrowKey(Edt_MRI, *SB_MRI, kIntLastRow, *sender, sender->EndByte, key);
}

// ---- Headers ----

void RamViews::IrParaClickInterna() {
    emit goToRequested(GoToMemory::RamInterna);
}

void RamViews::IrParaClickExterna() {
    emit goToRequested(GoToMemory::RamExterna);
}

// ---- Scrolling ----

void RamViews::SB_MRIChange() {
    link::SharedState& state = deps_.state;
    if (state.Kit_Busy) return;
    state.Kit_Busy = true;
    ViewSink sink(nullptr, nullptr, this, ViewSink::Repaint::Both);
    const link::Outcome got = deps_.kit.readRamInt(uint8_t(SB_MRI->value()), sink);
    // A close answered by anything but 'n' leaves the link up: clear the
    // flag then too, or every view would stay blocked.
    if (got != link::Outcome::LinkLost) state.Kit_Busy = false;
}

void RamViews::SB_MREChange() {
    link::SharedState& state = deps_.state;
    if (state.Kit_Busy) return;
    state.Kit_Busy = true;
    ViewSink sink(nullptr, nullptr, this, ViewSink::Repaint::Both);
    deps_.kit.readRamExt(uint16_t(SB_MRE->value()), sink);
    state.Kit_Busy = false;
}

}  // namespace ktx::views
