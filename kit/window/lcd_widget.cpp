#include "kit/window/lcd_widget.h"

#include <QFont>
#include <QPainter>
#include <tuple>

#include "board/hd44780.h"

namespace ktx::kit {

namespace {

constexpr int kDot = 3;               // dot pitch in pixels
constexpr int kCellWidth = 5 * kDot;  // one cell
constexpr int kCellHeight = 8 * kDot;
constexpr int kCellGap = 3;  // between cells
constexpr int kMargin = 8;   // around the glass's text

}  // namespace

LcdWidget::LcdWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (auto& row : codes_) row.fill(0x20);
}

QSize LcdWidget::sizeHint() const {
    return {2 * kMargin + 16 * kCellWidth + 15 * kCellGap,
            2 * kMargin + 2 * kCellHeight + kCellGap + 2};
}

void LcdWidget::showLcd(const board::Hd44780& lcd, uint64_t cycle) {
    std::array<std::array<uint8_t, 16>, 2> codes{};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 16; ++c) codes[size_t(r)][size_t(c)] = lcd.visibleCode(r, c);
    std::array<uint8_t, 64> cgram{};
    for (int i = 0; i < 64; ++i) cgram[size_t(i)] = lcd.cgram(i);
    const auto cell = lcd.cursorCell();
    const int row = cell ? cell->row : -1, column = cell ? cell->column : -1;
    const bool line = cell && lcd.cursorOn();
    const bool block = cell && lcd.blinkOn() && board::Hd44780::blinkPhase(cycle);
    const auto state = [](auto&... v) { return std::tie(v...); };
    if (state(codes_, cgram_, on_, cursorRow_, cursorColumn_, cursorLine_, cursorBlock_) ==
        std::make_tuple(codes, cgram, lcd.displayOn(), row, column, line, block))
        return;
    codes_ = codes;
    cgram_ = cgram;
    on_ = lcd.displayOn();
    cursorRow_ = row;
    cursorColumn_ = column;
    cursorLine_ = line;
    cursorBlock_ = block;
    update();
}

QString LcdWidget::cellText(int row, int column) const {
    const uint8_t code = codes_[size_t(row)][size_t(column)];
    if (!on_ || code < 0x10) return {};
    return QString::fromStdString(board::lcdCharacter(code));
}

LcdWidget::CellDots LcdWidget::cellDots(int row, int column) const {
    CellDots dots{};
    if (!on_) return dots;
    const uint8_t code = codes_[size_t(row)][size_t(column)];
    if (code < 0x10)
        for (int y = 0; y < 8; ++y) dots[size_t(y)] = cgram_[size_t((code & 7) * 8 + y)] & 0x1F;
    if (row == cursorRow_ && column == cursorColumn_) {
        if (cursorLine_) dots[7] = 0x1F;
        if (cursorBlock_) dots.fill(0x1F);
    }
    return dots;
}

void LcdWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor glass = on_ ? QColor(150, 190, 60) : QColor(95, 120, 45);
    const QColor ink(25, 40, 20);
    p.fillRect(rect(), glass);
    p.setPen(QPen(QColor(40, 50, 30), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
    if (!on_) return;
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(kCellHeight - 4);
    font.setBold(true);
    p.setFont(font);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 16; ++c) {
            const QRect cell(kMargin + c * (kCellWidth + kCellGap),
                             kMargin + r * (kCellHeight + kCellGap), kCellWidth, kCellHeight);
            // The cell's unlit dots, faint, as on the glass.
            p.fillRect(cell, glass.darker(108));
            const QString text = cellText(r, c);
            if (!text.isEmpty()) {
                p.setPen(ink);
                p.drawText(cell.adjusted(-2, -kDot, 2, -kDot), Qt::AlignCenter, text);
            }
            const CellDots dots = cellDots(r, c);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 5; ++x)
                    if ((dots[size_t(y)] >> (4 - x)) & 1)
                        p.fillRect(cell.left() + x * kDot, cell.top() + y * kDot, kDot - 1,
                                   kDot - 1, ink);
        }
    }
}

}  // namespace ktx::kit
