#include "app/control_arrays.h"

#include <QFontMetrics>
#include <QScrollBar>

#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/label_vn.h"
#include "controls/vcl_label.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"

namespace ktx::app {

using controls::TEditByteVN;
using controls::TEditWordVN;
using controls::TLabelVN;
using controls::VclLabel;
namespace vcl = controls::vcl;

namespace {

// Every element: "Courier New", bold, height -13, not the parent's font.
QFont arrayFont() {
    return controls::vclFont("Courier New", -13, true);
}

// Width of a label sized from its text.
int textWidth(const QString& text) {
    return QFontMetrics(arrayFont()).horizontalAdvance(text);
}

VclLabel* makeLabel(QWidget* parent, QRgb color, int left, int top, int width, int height,
                    const QString& text) {
    auto* l = new VclLabel(parent);
    l->setFont(arrayFont());
    controls::setTextColor(*l, color);
    l->setGeometry(left, top, width, height);
    l->setText(text);
    return l;
}

// The look of a hexadecimal cell: no border, upper case, button face, two characters.
void styleCell(controls::VclEdit& e, int left, int top, int width, int height,
               const QString& hint) {
    e.setFont(arrayFont());
    e.setFrame(false);
    e.setTextMargins(0, 0, 0, 0);
    e.setUpperCase(true);
    controls::setBackgroundColor(e, vcl::clBtnFace);
    controls::setTextColor(e, vcl::clWindowText);
    e.setMaxLength(2);
    e.setGeometry(left, top, width, height);
    e.setText(QStringLiteral("00"));
    e.setToolTip(hint);
}

// The first hint of a cell: "End = " and its index in upper-case hexadecimal.
QString cellHint(int index, int digits) {
    return QStringLiteral("End = ") +
           QString::number(index, 16).rightJustified(digits, QLatin1Char('0')).toUpper();
}

}  // namespace

const std::array<BitRowDesign, 7>& bitRowDesigns() {
    // Lefts are listed from bit 0 up.
    static const std::array<BitRowDesign, 7> kRows = {{
        {"PSW", 0xD0, 36, 0x00, {146, 131, 113, 92, 68, 46, 27, 9}},
        {"TMOD", 0x89, 36, 0x00, {191, 170, 147, 120, 90, 68, 44, 16}},
        {"TCON", 0x88, 36, 0x00, {193, 169, 143, 119, 94, 68, 40, 11}},
        {"PCON", 0x87, 36, 0x70, {111, 94, 76, 56, 43, 35, 27, 13}},
        {"P1", 0x90, 36, 0x00, {104, 91, 76, 63, 49, 35, 21, 6}},
        {"IE", 0xA8, 14, 0x60, {190, 164, 138, 113, 90, 75, 67, 52}},
        {"IP", 0xB8, 14, 0xE0, {191, 163, 134, 105, 79, 61, 54, 47}},
    }};
    return kRows;
}

void createControlArrays(views::ProgramView& program, views::RegisterPanel& registers,
                         views::RamViews& ram) {
    const QString twoZeros = QStringLiteral("00");

    // Lbl_Stack: the five stack cells.
    for (int i = 0; i < views::RegisterPanel::kStackCells; ++i) {
        registers.Lbl_Stack[size_t(i)] = makeLabel(registers.Panel8, vcl::clGray, 17 + 27 * i, 36,
                                                   textWidth(twoZeros), 16, twoZeros);
    }

    // Lbl_AddrMP: the address of each listed instruction.
    const QString fourZeros = QStringLiteral("0000");
    for (int i = 0; i < views::ProgramView::kLines; ++i) {
        VclLabel* l = makeLabel(program.Panel3, vcl::clWindowText, 2, 22 + 16 * i,
                                textWidth(fourZeros), 13, fourZeros);
        QObject::connect(l, &VclLabel::clicked, &program,
                         [&program, l] { program.OnClick_AddrMP(l); });
        program.Lbl_AddrMP[size_t(i)] = l;
    }
    program.placeAddressLabels();

    // Lbl_AddrMRE: the external view's row addresses.
    for (int i = 0; i < views::RamViews::kExtRows; ++i) {
        ram.Lbl_AddrMRE[size_t(i)] = makeLabel(ram.Panel10, vcl::clWindowText, 6, 20 + 16 * i,
                                               textWidth(twoZeros), 13, twoZeros);
    }

    // Edt_MRE: the external view's cells; height from the font (auto-size).
    const int autoHeight = QFontMetrics(arrayFont()).height();
    for (int row = 0; row < views::RamViews::kExtRows; ++row) {
        for (int col = 0; col < 8; ++col) {
            auto* e = new TEditWordVN(&ram.P_MRE);
            e->EndWord = uint16_t(row * 8 + col);
            styleCell(*e, 60 + 21 * col, 48 + 16 * row, 20, autoHeight, cellHint(e->EndWord, 4));
            QObject::connect(e, &QLineEdit::textChanged, &ram,
                             [&ram, e] { ram.WordEditChangeMRE(e); });
            ram.hexEntry().attach(*e, 2);
            e->onKeyDown = [&ram, e](int& key, Qt::KeyboardModifiers m) {
                ram.WordEditKeyDownMRE(e, key, m);
            };
            if (row > 0 || col > 0) {
                QWidget::setTabOrder(col > 0 ? ram.Edt_MRE[size_t(row)][size_t(col - 1)]
                                             : ram.Edt_MRE[size_t(row - 1)][7],
                                     e);
            }
            ram.Edt_MRE[size_t(row)][size_t(col)] = e;
        }
    }

    // Lbl_AddrMRI: the internal view's row addresses.
    for (int i = 0; i < views::RamViews::kIntRows; ++i) {
        ram.Lbl_AddrMRI[size_t(i)] =
            makeLabel(ram.Panel21, vcl::clWindowText, 9, 18 + 15 * i, 17, 13, twoZeros);
    }

    // Edt_MRI: the internal view's cells.
    for (int row = 0; row < views::RamViews::kIntRows; ++row) {
        for (int col = 0; col < 8; ++col) {
            auto* e = new TEditByteVN(&ram.P_MRI);
            e->EndByte = uint8_t(row * 8 + col);
            styleCell(*e, 44 + 19 * col, 46 + 15 * row, 19, 13, cellHint(e->EndByte, 2));
            QObject::connect(e, &QLineEdit::textChanged, &ram,
                             [&ram, e] { ram.WordEditChangeMRI(e); });
            ram.hexEntry().attach(*e, 2);
            e->onKeyDown = [&ram, e](int& key, Qt::KeyboardModifiers m) {
                ram.ByteEditKeyDownMRI(e, key, m);
            };
            if (row > 0 || col > 0) {
                QWidget::setTabOrder(col > 0 ? ram.Edt_MRI[size_t(row)][size_t(col - 1)]
                                             : ram.Edt_MRI[size_t(row - 1)][7],
                                     e);
            }
            ram.Edt_MRI[size_t(row)][size_t(col)] = e;
        }
    }

    // Lbl_Bin: one row per register, bit 0 to bit 7; the lefts come after all rows exist.
    const auto& rows = bitRowDesigns();
    const QString zero = QStringLiteral("0");
    for (int row = 0; row < views::RegisterPanel::kBitRows; ++row) {
        const BitRowDesign& d = rows[size_t(row)];
        for (int bit = 0; bit < 8; ++bit) {
            auto* l = new TLabelVN(registers.bitBox(row));
            l->setFont(arrayFont());
            l->EndByte = d.address;
            l->EndBit = uint8_t(bit);
            l->BitEnb = (d.disabledMask & (1u << bit)) == 0;
            l->setText(zero);
            l->resize(textWidth(zero), 15);
            if (l->BitEnb) {
                controls::setTextColor(*l, vcl::clWindowText);
                QObject::connect(l, &TLabelVN::clicked, &registers,
                                 [&registers, l] { registers.LblBinClick(l); });
            } else {
                controls::setTextColor(*l, vcl::clGray);
            }
            registers.Lbl_Bin[size_t(row)][size_t(bit)] = l;
        }
    }
    for (int row = 0; row < views::RegisterPanel::kBitRows; ++row) {
        const BitRowDesign& d = rows[size_t(row)];
        for (int bit = 0; bit < 8; ++bit) {
            registers.Lbl_Bin[size_t(row)][size_t(bit)]->move(d.leftOfBit[size_t(bit)], d.top);
        }
    }
}

}  // namespace ktx::app
