// A single-line edit with the events of the window designer's edit control.
//
// Besides QLineEdit::textChanged (the change event, which fires for typed
// and for programmatic changes alike), it offers the focus-enter and
// focus-exit events and the two keyboard events: key-down, which sees every
// key and may consume it by setting it to 0, and key-press, which sees the
// character a key types (Backspace '\b', Enter '\r' and Escape '\x1b'
// included) and may drop it by setting it to a null character or replace it.
// Key-down runs first; a consumed key reaches neither key-press nor the edit.
//
// Like the designer's edit, a text set by the program leaves the caret at
// the start: the change handlers see caret 0 for every change that did not
// come from the keyboard, and only a typed change moves the caret on. And
// setting the text it already has changes nothing: no change event, and
// the caret stays where it is.
#pragma once

#include <QLineEdit>
#include <functional>

namespace ktx::controls {

class VclEdit : public QLineEdit {
    Q_OBJECT
public:
    // Handler of the key-down event: the key code (Qt::Key) and modifiers.
    using KeyDownHandler = std::function<void(int& key, Qt::KeyboardModifiers modifiers)>;
    // Handler of the key-press event: the character typed.
    using KeyPressHandler = std::function<void(QChar& key)>;

    explicit VclEdit(QWidget* parent = nullptr);

    // Sets the text; the same text again changes nothing (QLineEdit's own
    // would move the caret to the end).
    void setText(const QString& text) {
        if (text != QLineEdit::text()) QLineEdit::setText(text);
    }

    // Runs when the edit receives the focus.
    std::function<void()> onEnter;
    // Runs when the edit loses the focus.
    std::function<void()> onExit;
    // Runs for every key before anything else.
    KeyDownHandler onKeyDown;
    // Runs for every key that types a character, after key-down.
    KeyPressHandler onKeyPress;

    // Upper-case input: typed letters become capitals.
    void setUpperCase(bool on) { upperCase_ = on; }
    // True when typed letters become capitals.
    bool upperCase() const { return upperCase_; }

    // True while the edit acts on a typed character or an editing key
    // (Backspace, Delete): a text change now comes from typing. A paste, a
    // cut, an undo or a drop, by key or by mouse, is no typing.
    bool editingFromKeyboard() const { return keyboardEdit_; }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Lets QLineEdit act on a key, marked as a keyboard edit.
    void editByKey(QKeyEvent* e);

    bool upperCase_ = false;
    bool keyboardEdit_ = false;
    bool userEdited_ = false;  // the pending change is a user's edit
};

}  // namespace ktx::controls
