#include "controls/vcl_edit.h"

#include <QKeyEvent>

namespace ktx::controls {

VclEdit::VclEdit(QWidget* parent) : QLineEdit(parent) {}

void VclEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (onEnter) onEnter();
}

void VclEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (onExit) onExit();
}

void VclEdit::keyPressEvent(QKeyEvent* e) {
    if (onKeyDown) {
        int key = e->key();
        onKeyDown(key, e->modifiers());
        if (key == 0) {
            e->accept();
            return;
        }
    }
    const QString text = e->text();
    if (text.size() != 1) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QChar ch = text.front();
    if (onKeyPress) onKeyPress(ch);
    if (ch.isNull()) {
        e->accept();
        return;
    }
    if (upperCase_) ch = ch.toUpper();
    if (ch == text.front()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QKeyEvent replaced(e->type(), e->key(), e->modifiers(), QString(ch), e->isAutoRepeat(),
                       ushort(e->count()));
    QLineEdit::keyPressEvent(&replaced);
    e->setAccepted(replaced.isAccepted());
}

}  // namespace ktx::controls
