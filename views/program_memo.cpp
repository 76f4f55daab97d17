#include "views/program_memo.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

namespace ktx::views {

ProgramMemo::ProgramMemo(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    // Read-only, but the caret shows and the keys move it.
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    setLineWrapMode(QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
}

void ProgramMemo::setLines(const QStringList& lines) {
    setPlainText(lines.join(QLatin1Char('\n')));
    fixLineHeights();
}

void ProgramMemo::fixLineHeights() {
    QTextBlockFormat f;
    f.setLineHeight(kLineHeight, QTextBlockFormat::FixedHeight);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(f);
}

int ProgramMemo::lineCount() const {
    return document()->blockCount();
}

QString ProgramMemo::line(int i) const {
    const QTextBlock b = document()->findBlockByNumber(i);
    return b.isValid() ? b.text() : QString();
}

void ProgramMemo::setLine(int i, const QString& text) {
    const QTextBlock b = document()->findBlockByNumber(i);
    if (!b.isValid()) return;
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(text);
}

int ProgramMemo::SelStart() const {
    const QTextCursor c = textCursor();
    int pos = 0;
    const QTextBlock caret = c.block();
    for (QTextBlock b = document()->begin(); b.isValid() && b != caret; b = b.next())
        pos += b.length() - 1 + kBreakChars;
    return pos + c.positionInBlock();
}

void ProgramMemo::setSelStart(int position) {
    QTextBlock b = document()->begin();
    int left = position < 0 ? 0 : position;
    while (b.isValid() && b.next().isValid() && left >= b.length() - 1 + kBreakChars) {
        left -= b.length() - 1 + kBreakChars;
        b = b.next();
    }
    QTextCursor c(b);
    c.setPosition(b.position() + std::min(left, b.length() - 1));
    setTextCursor(c);
}

int ProgramMemo::caretLine() const {
    return textCursor().blockNumber();
}

int ProgramMemo::caretColumn() const {
    return textCursor().positionInBlock();
}

int ProgramMemo::lineBaseline(int i) const {
    const QTextBlock b = document()->findBlockByNumber(i);
    const qreal top = b.isValid() ? document()->documentLayout()->blockBoundingRect(b).top() : 0;
    qreal baseline = top + QFontMetricsF(font()).ascent();
    if (b.isValid() && b.layout() && b.layout()->lineCount() > 0) {
        const QTextLine line = b.layout()->lineAt(0);
        baseline = b.layout()->position().y() + line.y() + line.ascent();
    }
    // The viewport starts inside the frame and the margins (laid out only
    // once the memo is shown, so not read from the viewport itself).
    return contentsRect().top() + viewportMargins().top() + qRound(baseline) -
           verticalScrollBar()->value();
}

void ProgramMemo::keyPressEvent(QKeyEvent* e) {
    if (onKeyDown) {
        int key = e->key();
        onKeyDown(key, e->modifiers());
        if (key == 0) {
            e->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(e);
}

bool ProgramMemo::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip && lineToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        const QTextCursor at = cursorForPosition(help->pos());
        const QString hint = lineToolTip(at.blockNumber());
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport());
        return true;
    }
    return QTextEdit::viewportEvent(e);
}

}  // namespace ktx::views
