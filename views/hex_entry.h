// The hexadecimal entry fields: one discipline for every field in which a
// byte (two digits) or an address or 16-bit register (four digits) is typed.
//
// The field remembers its text when it takes the focus; Escape brings that
// text back; only hexadecimal digits, Backspace and Enter get through; a
// typed digit overwrites the digit at the caret instead of being inserted;
// Enter and leaving the field complete the text to its full width with
// leading zeros, and leaving (or Enter in) an empty field restores the
// remembered text. Nothing reaches the text but the keyboard: a paste or a
// drop is refused.
//
// What a completed change means is the field's own business (its change
// handler); the key handlers tell it through `User_Typed` that the change
// that follows comes from typing. The remembered text and the flag live in
// the state the owner of the fields keeps (the main window's shared state,
// or a dialog's own); a HexEntry only refers to them, so it is cheap to copy.
#pragma once

#include <QChar>
#include <QString>
#include <functional>
#include <string>

class QLineEdit;

namespace ktx::link {
struct SharedState;
}
namespace ktx::controls {
class VclEdit;
}

namespace ktx::views {

class HexEntry {
public:
    // How a typed digit takes the place of another one.
    enum class Overwrite {
        TwoDigit,   // the byte fields: the text is shortened around the caret first
        FourDigit,  // the address fields: the character after the caret is removed
    };

    // The state a group of fields shares.
    struct Memory {
        std::string& Entry_Text;  // the remembered text
        bool& User_Typed;         // the next change comes from typing
        int& Saved_Caret;         // caret kept across a change of the text
    };

    explicit HexEntry(Memory memory) : m_(memory) {}
    // The discipline of the main window's fields.
    explicit HexEntry(link::SharedState& state);

    // ---- Handlers ----
    // The field took the focus: Entry_Text := its text.
    void EditEnter(QLineEdit& field);
    // A character typed into a two-digit field, before the field acts on it;
    // `key` is set to a null character when dropped.
    void WordEditKeyPress(QLineEdit& field, QChar& key);
    // A character typed into a four-digit field; Enter completes the text
    // and then runs `change` (the field's change handler, if it has one) as
    // if the text had changed.
    void DWordEditKeyPress(QLineEdit& field, QChar& key, const std::function<void()>& change = {});
    // A two-digit field lost the focus: completed (or restored when empty),
    // caret at 1, User_Typed cleared.
    void WordEditExit(QLineEdit& field);
    // A four-digit field lost the focus: completed (or restored), caret at 1.
    void DWordEditExit(QLineEdit& field);

    // The four-digit fields' handlers for a field `width` digits wide: the
    // dialogs' address fields overwrite this way at two digits as well.
    void OverwriteKeyPress(QLineEdit& field, QChar& key, int width,
                           const std::function<void()>& change = {});
    void CompleteOnExit(QLineEdit& field, int width);

    // ---- Wiring ----
    // Gives a field the discipline: upper-case input, `width` characters at
    // most, keyboard-only edits (only hexadecimal digits, by typing or
    // pasting), and the enter, key-press and exit handlers of its style
    // (two-digit for a width of 2, else four-digit). `change` is a
    // four-digit field's change handler, run after Enter; `afterComplete`
    // runs after Enter and after leaving (a field that must go back to the
    // kit's value does it there).
    void attach(controls::VclEdit& field, int width, std::function<void()> change = {},
                std::function<void()> afterComplete = {}) const;
    // The same with the overwrite style chosen; a four-digit-style field
    // takes its width from its maximum length at each key, so that a
    // dialog may change it.
    void attach(controls::VclEdit& field, int width, Overwrite style,
                std::function<void()> change = {}, std::function<void()> afterComplete = {}) const;

    // ---- Texts ----
    // True for a non-empty text of hexadecimal digits only.
    static bool isHex(const QString& text);
    // `text` completed to `width` digits with leading zeros; empty when it
    // is not a hexadecimal number.
    static QString complete(const QString& text, int width);
    // The remembered text.
    QString entryText() const { return QString::fromStdString(m_.Entry_Text); }
    // Remembers `text`.
    void setEntryText(const QString& text) const { m_.Entry_Text = text.toStdString(); }

private:
    // Escape: the remembered text comes back.
    void restore(QLineEdit& field) const;
    // Enter and leaving: the text completed to `width`, or the remembered
    // text when it is empty.
    void completeOrRestore(QLineEdit& field, int width) const;
    // Remembers a full-width text (and nothing else).
    void rememberFull(const QLineEdit& field, int width) const;

    Memory m_;
};

}  // namespace ktx::views
