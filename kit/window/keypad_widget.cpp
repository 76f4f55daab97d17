#include "kit/window/keypad_widget.h"

#include <QGridLayout>
#include <QPushButton>

#include "board/board.h"
#include "kit/virtual_kit.h"

namespace ktx::kit {

KeypadWidget::KeypadWidget(VirtualKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    const board::Keypad* keypad = kit_.board() ? kit_.board()->keypad() : nullptr;
    const std::string labels = keypad ? keypad->layout().labels : std::string(16, ' ');
    for (int i = 0; i < 16; ++i) {
        auto* button = new QPushButton(QString(QChar::fromLatin1(labels[size_t(i)])), this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(28, 26);
        connect(button, &QPushButton::pressed, this, [this, i] { setKey(i, true); });
        connect(button, &QPushButton::released, this, [this, i] { setKey(i, false); });
        grid->addWidget(button, i / 4, i % 4);
        keys_[size_t(i)] = button;
    }
}

QPushButton* KeypadWidget::key(char label) const {
    const board::Keypad* keypad = kit_.board() ? kit_.board()->keypad() : nullptr;
    const int index = keypad ? keypad->keyIndex(label) : -1;
    return index < 0 ? nullptr : keys_[size_t(index)];
}

void KeypadWidget::setKey(int index, bool pressed) {
    board::Board* b = kit_.board();
    if (!b || !b->keypad()) return;
    b->setKey(b->keypad()->layout().labels[size_t(index)], pressed, b->now());
    kit_.syncBoard();
}

bool KeypadWidget::pressKey(char label, bool pressed) {
    const board::Keypad* keypad = kit_.board() ? kit_.board()->keypad() : nullptr;
    const int index = keypad ? keypad->keyIndex(label) : -1;
    if (index < 0) return false;
    heldByKeyboard_[size_t(index)] = pressed;
    keys_[size_t(index)]->setDown(pressed);
    setKey(index, pressed);
    return true;
}

void KeypadWidget::releaseKeyboardKeys() {
    for (int i = 0; i < 16; ++i) {
        if (!heldByKeyboard_[size_t(i)]) continue;
        heldByKeyboard_[size_t(i)] = false;
        keys_[size_t(i)]->setDown(false);
        setKey(i, false);
    }
}

}  // namespace ktx::kit
