// The editor's text control `mm`: plain text in a fixed-pitch font, with
// the line numbers in a margin on its left and the ASM51 colours.
#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>
#include <functional>
#include <optional>

namespace ktx::editor {

class AsmHighlighter;

// What the debugging column of the margin shows beside a line.
enum class LineMark : uint8_t {
    None,
    BreakPoint,          // the active breakpoint: a filled red dot
    InactiveBreakPoint,  // a breakpoint in the table, not the active one: a red ring
};

class SourceEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SourceEdit(QWidget* parent = nullptr);

    // The colours of the text.
    AsmHighlighter& highlighter() const { return *highlighter_; }
    // Width of the line-number margin for the present number of lines.
    int marginWidth() const;
    // The margin (for its painting and for tests).
    QWidget* margin() const { return margin_; }

    // The text exactly as held, lines separated by '\n' (no character is
    // changed for display, as a no-break space would be by toPlainText).
    QString text() const;
    // The line (from 1) and column (from 1) of the caret.
    int caretLine() const;
    int caretColumn() const;
    // Puts the caret at the start of `line` (from 1; clamped to the text),
    // shows that line and selects nothing.
    void goToLine(int line);

    // ---- Debugging marks (off until setMarks is called) ----
    // Width of the debugging column left of the line numbers.
    static constexpr int kMarksWidth = 16;
    // Turns on the debugging column; `markOf` tells each line's mark.
    void setMarks(std::function<LineMark(const QTextBlock&)> markOf);
    // Repaints the marks after the breakpoints changed.
    void updateMarks();
    // The line where the program counter stands: an arrow in the margin and
    // a coloured line; it follows the text's edits. An invalid block: none.
    void setPcBlock(const QTextBlock& block);
    // The line of the program counter (invalid when none is marked).
    QTextBlock pcBlock() const;
    // Scrolls the text so that `block` is in sight, near the middle when it
    // was not, without moving the caret.
    void scrollToBlock(const QTextBlock& block);
    // The line (from 1) at height `y` of the margin, or nothing below the text.
    std::optional<int> lineAtMarginY(int y) const;

signals:
    // The debugging column was clicked beside `line` (from 1).
    void marginClicked(int line);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    friend class LineNumberMargin;
    void paintMargin(QPaintEvent* e);
    void updateMarginWidth();
    void updateMargin(const QRect& rect, int dy);
    void fitTabStops();
    // A light background on the caret's line, and the PC's line.
    void markCaretLine();
    // Width of the debugging column (0 while it is off).
    int marksWidth() const { return markOf_ ? kMarksWidth : 0; }
    void paintMark(QPainter& painter, const QTextBlock& block, const QRectF& row);

    QWidget* margin_;
    AsmHighlighter* highlighter_;
    std::function<LineMark(const QTextBlock&)> markOf_;
    QTextCursor pc_;  // at the start of the PC's line; null: none
    bool pcMarked_ = false;
};

}  // namespace ktx::editor
