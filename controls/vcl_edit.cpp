#include "controls/vcl_edit.h"

#include <QKeyEvent>

namespace ktx::controls {

VclEdit::VclEdit(QWidget* parent) : QLineEdit(parent) {
    // Connected before anyone else, so that these run before the change
    // handlers: a user's edit is announced by textEdited just ahead of
    // textChanged; any other change puts the caret at the start.
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited_ = true; });
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!userEdited_) setCursorPosition(0);
        userEdited_ = false;
    });
}

void VclEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (onEnter) onEnter();
}

void VclEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (onExit) onExit();
}

void VclEdit::editByKey(QKeyEvent* e) {
    const bool before = keyboardEdit_;
    keyboardEdit_ = !(e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
                      e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo));
    QLineEdit::keyPressEvent(e);
    keyboardEdit_ = before;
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
    // Delete types no character (the designer's edit sees it only as a key).
    if (text.size() != 1 || e->key() == Qt::Key_Delete) {
        editByKey(e);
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
        editByKey(e);
        return;
    }
    QKeyEvent replaced(e->type(), e->key(), e->modifiers(), QString(ch), e->isAutoRepeat(),
                       ushort(e->count()));
    editByKey(&replaced);
    e->setAccepted(replaced.isAccepted());
}

}  // namespace ktx::controls
