#include "views/hex_entry.h"

#include <QLineEdit>
#include <QValidator>

#include "controls/vcl_edit.h"
#include "link/shared_state.h"

namespace ktx::views {

namespace {

constexpr QChar kBackspace = QChar(8);
constexpr QChar kEnter = QChar(13);
constexpr QChar kEscape = QChar(27);

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// The keys the fields let through: Backspace, Enter and the digits.
bool accepted(QChar c) {
    return c == kBackspace || c == kEnter || isHexDigit(c);
}

// Refuses any edit that would put a character other than a hexadecimal
// digit into the field (a paste or a drop: typing never gets that far).
// Lower-case digits become capitals, as typed ones do.
class HexOnly : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (!isHexDigit(c)) return Invalid;
        input = input.toUpper();
        return Acceptable;
    }
};

// Sets a field's text; the same text again changes nothing, not even the
// caret.
void setText(QLineEdit& field, const QString& text) {
    if (field.text() != text) field.setText(text);
}

}  // namespace

HexEntry::HexEntry(link::SharedState& state)
    : m_{state.Entry_Text, state.User_Typed, state.Saved_Caret} {}

bool HexEntry::isHex(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!isHexDigit(c)) return false;
    return true;
}

QString HexEntry::complete(const QString& text, int width) {
    if (!isHex(text) || text.size() > width) return QString();
    return text.toUpper().rightJustified(width, QLatin1Char('0'));
}

void HexEntry::restore(QLineEdit& field) const {
    // With nothing remembered (an external cell right after its write)
    // there is nothing to bring back, and the cell keeps its value.
    if (!m_.Entry_Text.empty()) setText(field, entryText());
}

void HexEntry::completeOrRestore(QLineEdit& field, int width) const {
    const QString full = complete(field.text(), width);
    // An empty field, or one whose text is no number, gets the remembered
    // text back: nothing but a full hexadecimal text stays in a field.
    if (full.isEmpty())
        restore(field);
    else
        setText(field, full);
}

void HexEntry::rememberFull(const QLineEdit& field, int width) const {
    const QString text = field.text();
    if (text.size() == width && isHex(text)) setEntryText(text);
}

// ---- Handlers ----

void HexEntry::EditEnter(QLineEdit& field) {
    setEntryText(field.text());
}

void HexEntry::WordEditKeyPress(QLineEdit& field, QChar& key) {
    if (key == kEscape) {
        restore(field);
        key = QChar();
        return;
    }
    rememberFull(field, 2);
    if (!accepted(key)) {
        key = QChar();
        return;
    }
    if (key == kEnter) {
        completeOrRestore(field, 2);
        m_.User_Typed = true;
        return;
    }
    if (key == kBackspace) return;
    // A digit overwrites the digit at the caret: the text is shortened so
    // that the field's own insertion puts the digit in its place. The
    // shortened text is no value of the user's: the flag is cleared first,
    // so that the change handler never acts on it.
    const QString text = field.text();
    if (field.hasSelectedText()) {
        m_.User_Typed = true;
    } else if (field.cursorPosition() == 0) {
        if (text.size() == 2) {
            m_.User_Typed = false;
            setText(field, text.mid(1));
            field.setCursorPosition(0);
        }
        // In front of a shorter text the digit is simply inserted; it is
        // typed all the same, or the field would show a value the kit
        // never got.
        m_.User_Typed = true;
    } else {
        m_.User_Typed = false;
        setText(field, text.left(1));
        field.setCursorPosition(1);
        m_.User_Typed = true;
    }
}

void HexEntry::DWordEditKeyPress(QLineEdit& field, QChar& key,
                                 const std::function<void()>& change) {
    OverwriteKeyPress(field, key, 4, change);
}

void HexEntry::OverwriteKeyPress(QLineEdit& field, QChar& key, int width,
                                 const std::function<void()>& change) {
    m_.User_Typed = false;
    if (key == kEscape) {
        restore(field);
        key = QChar();
        return;
    }
    rememberFull(field, width);
    if (!accepted(key)) {
        key = QChar();
        return;
    }
    if (key == kEnter) {
        completeOrRestore(field, width);
        field.setCursorPosition(width);
        m_.User_Typed = true;
        if (change) change();
        return;
    }
    if (key == kBackspace) return;
    if (!field.hasSelectedText()) {
        // The character after the caret makes room for the digit.
        m_.Saved_Caret = field.cursorPosition();
        QString text = field.text();
        if (m_.Saved_Caret < text.size()) {
            text.remove(m_.Saved_Caret, 1);
            setText(field, text);
        }
        field.setCursorPosition(m_.Saved_Caret);
    }
    m_.User_Typed = true;
}

void HexEntry::WordEditExit(QLineEdit& field) {
    completeOrRestore(field, 2);
    field.setCursorPosition(1);
    m_.User_Typed = false;
}

void HexEntry::DWordEditExit(QLineEdit& field) {
    CompleteOnExit(field, 4);
}

void HexEntry::CompleteOnExit(QLineEdit& field, int width) {
    completeOrRestore(field, width);
    field.setCursorPosition(1);
}

// ---- Wiring ----

void HexEntry::attach(controls::VclEdit& field, int width, std::function<void()> change,
                      std::function<void()> afterComplete) const {
    attach(field, width, width <= 2 ? Overwrite::TwoDigit : Overwrite::FourDigit, std::move(change),
           std::move(afterComplete));
}

void HexEntry::attach(controls::VclEdit& field, int width, Overwrite style,
                      std::function<void()> change, std::function<void()> afterComplete) const {
    field.setUpperCase(true);
    if (field.maxLength() != width) {
        // QLineEdit sets its text again, which moves the caret to the end.
        field.setMaxLength(width);
        field.setCursorPosition(0);
    }
    field.setValidator(new HexOnly(&field));
    HexEntry self = *this;
    // A paste or a drop that got through puts a whole value in the field:
    // it counts as typed, so the field's change handler acts on it.
    QObject::connect(&field, &QLineEdit::textEdited, &field, [self, &field] {
        if (!field.editingFromKeyboard()) self.m_.User_Typed = true;
    });
    field.onEnter = [self, &field]() mutable { self.EditEnter(field); };
    // The width is read at each key: a dialog may change it with its memory.
    const bool twoDigit = style == Overwrite::TwoDigit;
    field.onKeyPress = [self, &field, twoDigit, change, afterComplete](QChar& key) mutable {
        const bool enter = key == kEnter;
        if (twoDigit)
            self.WordEditKeyPress(field, key);
        else
            self.OverwriteKeyPress(field, key, field.maxLength(), change);
        if (enter && afterComplete) afterComplete();
    };
    field.onExit = [self, &field, twoDigit, afterComplete]() mutable {
        if (twoDigit)
            self.WordEditExit(field);
        else
            self.CompleteOnExit(field, field.maxLength());
        if (afterComplete) afterComplete();
    };
}

}  // namespace ktx::views
