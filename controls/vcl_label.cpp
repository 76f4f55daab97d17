#include "controls/vcl_label.h"

#include <QMetaMethod>
#include <QMouseEvent>

namespace ktx::controls {

VclLabel::VclLabel(QWidget* parent) : QLabel(parent) {}

VclLabel::VclLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

bool VclLabel::hasClickHandler() const {
    return isSignalConnected(QMetaMethod::fromSignal(&VclLabel::clicked));
}

void VclLabel::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    QLabel::mousePressEvent(e);
}

void VclLabel::mouseReleaseEvent(QMouseEvent* e) {
    const bool click =
        pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(e);
    if (click) emit clicked();
}

}  // namespace ktx::controls
