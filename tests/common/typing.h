// A person at the keyboard and the mouse, for tests of real windows: keys go
// to the widget that has the focus, as they would from the keyboard, and a
// click is a press and a release of a mouse button in a widget.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ktx::testing {

// Presses one key in `w` (the focused widget when null): a Qt::Key, the
// text it types and its modifiers.
inline void pressKey(int key, const QString& text = QString(),
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* w = nullptr) {
    if (!w) w = QApplication::focusWidget();
    if (!w) return;
    QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(w, &e);
}

// Types `keys` into the focused widget, following the focus from key to
// key. Besides the characters themselves: '\b' Backspace, '\r' Enter,
// '\x1b' Escape, '<' '>' '{' '}' the arrow keys Left, Right, Up and Down.
inline void typeKeys(const QString& keys) {
    for (QChar c : keys) {
        switch (c.unicode()) {
            case '\b':
                pressKey(Qt::Key_Backspace, QStringLiteral("\b"));
                break;
            case '\r':
                pressKey(Qt::Key_Return, QStringLiteral("\r"));
                break;
            case 0x1b:
                pressKey(Qt::Key_Escape, QStringLiteral("\x1b"));
                break;
            case '<':
                pressKey(Qt::Key_Left);
                break;
            case '>':
                pressKey(Qt::Key_Right);
                break;
            case '{':
                pressKey(Qt::Key_Up);
                break;
            case '}':
                pressKey(Qt::Key_Down);
                break;
            default: {
                const QChar upper = c.toUpper();
                const int key = upper.isLetterOrNumber() ? int(upper.unicode()) : Qt::Key_unknown;
                pressKey(key, QString(c));
            }
        }
    }
}

// Clicks `w` in its middle with `button`.
inline void clickWidget(QWidget& w, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    QCoreApplication::sendEvent(&w, &release);
}

}  // namespace ktx::testing
