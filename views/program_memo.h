// `Mm_MP`'s control: a read-only multi-line text of eleven lines with a caret
// the keys move, as the window designer's memo.
//
// Caret positions are counted as the designer's memo counts them: every line
// ends with a two-character line break, so with the view's 32-character
// lines, line i starts at position 34 x i. The key-down event runs before
// the memo handles a key and may consume it by setting it to 0.
#pragma once

#include <QTextEdit>
#include <functional>

namespace ktx::views {

class ProgramMemo : public QTextEdit {
    Q_OBJECT
public:
    // Characters of a line break in caret positions.
    static constexpr int kBreakChars = 2;
    // Height of a line in pixels, the pitch of the address labels beside it.
    static constexpr int kLineHeight = 16;

    // Handler of the key-down event: the key code (Qt::Key) and modifiers.
    using KeyDownHandler = std::function<void(int& key, Qt::KeyboardModifiers modifiers)>;

    // An empty, read-only memo.
    explicit ProgramMemo(QWidget* parent = nullptr);

    // Runs for every key before the memo handles it.
    KeyDownHandler onKeyDown;
    // The hint of line `i`, shown when the mouse rests on it; none when
    // empty or unset.
    std::function<QString(int i)> lineToolTip;

    // Replaces the whole text by these lines.
    void setLines(const QStringList& lines);
    // Number of lines.
    int lineCount() const;
    // Text of line `i` (empty past the end).
    QString line(int i) const;
    // Replaces the text of line `i`, which must exist.
    void setLine(int i, const QString& text);

    // Caret position, line breaks counted as two characters.
    int SelStart() const;
    // Puts the caret at a position counted as SelStart counts it, with no
    // selection; a position past a line's end stays at that end.
    void setSelStart(int position);
    // Line and column of the caret.
    int caretLine() const;
    int caretColumn() const;
    // Where the text of line `i` stands on its baseline, in the memo's own
    // coordinates (what sits beside a line lines up with this).
    int lineBaseline(int i) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    void fixLineHeights();
};

}  // namespace ktx::views
