#include "controls/vcl_panel.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/vcl_style.h"

namespace ktx::controls {

namespace {

// Draws a bevel of width w inside r and returns what is left inside it.
QRect drawBevel(QPainter& p, QRect r, VclPanel::Bevel bevel, int w) {
    if (bevel == VclPanel::Bevel::None) return r;
    const QColor light = QColor::fromRgb(vcl::clBtnHighlight);
    const QColor dark = QColor::fromRgb(vcl::clBtnShadow);
    const QColor& topLeft = bevel == VclPanel::Bevel::Raised ? light : dark;
    const QColor& bottomRight = bevel == VclPanel::Bevel::Raised ? dark : light;
    for (int i = 0; i < w; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(bottomRight);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

}  // namespace

VclPanel::VclPanel(QWidget* parent) : QWidget(parent) {
    setBackgroundColor(*this, vcl::clBtnFace);
}

VclPanel::VclPanel(const QString& caption, QWidget* parent) : VclPanel(parent) {
    caption_ = caption;
}

void VclPanel::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void VclPanel::setCaptionAlignment(Qt::Alignment a) {
    captionAlignment_ = a;
    update();
}

void VclPanel::setBevelOuter(Bevel b) {
    outer_ = b;
    update();
}

void VclPanel::setBevelInner(Bevel b) {
    inner_ = b;
    update();
}

void VclPanel::setBevelWidth(int w) {
    bevelWidth_ = w;
    update();
}

void VclPanel::setBorderWidth(int w) {
    borderWidth_ = w;
    update();
}

void VclPanel::setSingleBorder(bool on) {
    singleBorder_ = on;
    update();
}

void VclPanel::setColor(QRgb color) {
    setBackgroundColor(*this, color);
    update();
}

QRect VclPanel::clientRect() const {
    QRect r = rect();
    if (singleBorder_) r.adjust(1, 1, -1, -1);
    if (outer_ != Bevel::None) r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    if (inner_ != Bevel::None) r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    return r;
}

void VclPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    if (singleBorder_) {
        p.setPen(QColor::fromRgb(vcl::clBlack));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    r = drawBevel(p, r, outer_, bevelWidth_);
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    r = drawBevel(p, r, inner_, bevelWidth_);
    if (caption_.isEmpty()) return;
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    Qt::Alignment a = captionAlignment_;
    if (!(a & Qt::AlignVertical_Mask)) a |= Qt::AlignVCenter;
    p.drawText(r, int(a) | Qt::TextSingleLine, caption_);
}

void VclPanel::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

}  // namespace ktx::controls
