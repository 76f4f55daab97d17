// The editor's text control `mm`: plain text in a fixed-pitch font, with
// the line numbers in a margin on its left and the ASM51 colours.
#pragma once

#include <QPlainTextEdit>

namespace ktx::editor {

class AsmHighlighter;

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

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    friend class LineNumberMargin;
    void paintMargin(QPaintEvent* e);
    void updateMarginWidth();
    void updateMargin(const QRect& rect, int dy);
    void fitTabStops();
    // A light background on the caret's line.
    void markCaretLine();

    QWidget* margin_;
    AsmHighlighter* highlighter_;
};

}  // namespace ktx::editor
