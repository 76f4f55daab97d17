#include "app/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "controls/vcl_style.h"

namespace ktx::app {

namespace {

// A DIP chip with `pins` pins per side, its label written on it.
void drawChip(QPainter& p, const QRect& body, int pins, const QString& label, int fontPx) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB8, 0xB8, 0xB8));
    const double step = double(body.width()) / pins;
    for (int i = 0; i < pins; ++i) {
        const int x = body.left() + int(step * i + step / 2) - 1;
        p.drawRect(x, body.top() - 3, 3, 3);
        p.drawRect(x, body.bottom() + 1, 3, 3);
    }
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(0x3A, 0x3A, 0x3A));
    g.setColorAt(1, QColor(0x16, 0x16, 0x16));
    p.setBrush(g);
    p.drawRect(body);
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.drawEllipse(QPoint(body.left() + 4, body.center().y()), 2, 2);
    p.setPen(QColor(0xE8, 0xE8, 0xE8));
    p.setFont(controls::vclFont("Arial", -fontPx, true));
    p.drawText(body, Qt::AlignCenter, label);
}

}  // namespace

QImage splashPicture() {
    QImage img(106, 96, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(controls::vcl::clBtnFace));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);

    // The board.
    const QRect board(3, 3, 99, 89);
    p.setPen(QColor(0x0B, 0x40, 0x1A));
    p.setBrush(QColor(0x1E, 0x7A, 0x3A));
    p.drawRoundedRect(board, 4, 4);
    p.setBrush(QColor(0x0F, 0x55, 0x26));
    for (QPoint hole : {QPoint(8, 8), QPoint(96, 8), QPoint(8, 86), QPoint(96, 86)}) {
        p.drawEllipse(hole, 2, 2);
    }
    // Copper traces.
    p.setPen(QColor(0xC9, 0x9A, 0x3A));
    for (int i = 0; i < 6; ++i) p.drawLine(14, 42 + 3 * i, 26, 42 + 3 * i);
    for (int i = 0; i < 5; ++i) p.drawLine(58 + 4 * i, 34, 58 + 4 * i, 44);

    // The 8051 and its seven-segment display.
    drawChip(p, QRect(12, 14, 44, 16), 10, QStringLiteral("8051"), 9);
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.setBrush(QColor(0x20, 0x08, 0x08));
    p.drawRect(60, 12, 36, 18);
    p.setPen(QColor(0xFF, 0x30, 0x20));
    p.setFont(controls::vclFont("Courier New", -13, true));
    p.drawText(QRect(60, 12, 37, 18), Qt::AlignCenter, QStringLiteral("5170"));

    // The keypad.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QRect key(56 + 11 * c, 48 + 10 * r, 9, 8);
            p.setPen(QColor(0x30, 0x30, 0x30));
            p.setBrush(r == 3 && c == 3 ? QColor(0xC0, 0x20, 0x20) : QColor(0xE0, 0xE0, 0xD8));
            p.drawRect(key);
        }
    }
    // The serial connector.
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(QColor(0xA0, 0xA8, 0xB0));
    QPainterPath dsub;
    dsub.moveTo(12, 62);
    dsub.lineTo(40, 62);
    dsub.lineTo(37, 72);
    dsub.lineTo(15, 72);
    dsub.closeSubpath();
    p.drawPath(dsub);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    for (int i = 0; i < 5; ++i) p.drawEllipse(QPoint(17 + 5 * i, 66), 1, 1);
    for (int i = 0; i < 4; ++i) p.drawEllipse(QPoint(19 + 5 * i, 69), 1, 1);
    // Its LEDs.
    for (int i = 0; i < 8; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i % 3 == 0 ? QColor(0xFF, 0x40, 0x30) : QColor(0x60, 0x10, 0x10));
        p.drawEllipse(QPoint(14 + 4 * i, 82), 1, 1);
    }
    p.end();
    return img.convertToFormat(QImage::Format_Indexed8);
}

QImage aboutPicture() {
    QImage img(106, 77, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(controls::vcl::clBtnFace));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient halo(QPointF(44, 36), 44);
    halo.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    halo.setColorAt(1, QColor::fromRgb(controls::vcl::clBtnFace));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(44, 36), 44, 36);
    p.setRenderHint(QPainter::Antialiasing, false);
    drawChip(p, QRect(10, 22, 68, 26), 12, QStringLiteral("8051"), 13);
    p.setPen(QColor::fromRgb(controls::vcl::clNavy));
    p.setFont(controls::vclFont("Arial", -9, true));
    p.drawText(QRect(0, 56, 89, 14), Qt::AlignCenter, QStringLiteral("Veltrona"));
    p.end();
    return img;
}

}  // namespace ktx::app
