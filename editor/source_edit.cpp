#include "editor/source_edit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>

#include "editor/asm_highlighter.h"

namespace ktx::editor {

// The margin on the left of the text that shows the line numbers.
class LineNumberMargin : public QWidget {
public:
    explicit LineNumberMargin(SourceEdit* edit) : QWidget(edit), edit_(edit) {
        setObjectName(QStringLiteral("LineNumbers"));
    }
    QSize sizeHint() const override { return {edit_->marginWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* e) override { edit_->paintMargin(e); }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && e->position().x() < edit_->marksWidth()) {
            if (const auto line = edit_->lineAtMarginY(int(e->position().y())))
                emit edit_->marginClicked(*line);
            return;
        }
        QWidget::mousePressEvent(e);
    }

private:
    SourceEdit* edit_;
};

namespace {
constexpr int kMarginPadding = 6;  // pixels beside the widest number
constexpr int kTabColumns = 8;     // columns between tab stops

}  // namespace

SourceEdit::SourceEdit(QWidget* parent)
    : QPlainTextEdit(parent),
      margin_(new LineNumberMargin(this)),
      highlighter_(new AsmHighlighter(document())) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateMarginWidth(); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        margin_->update();
        markCaretLine();
    });
    connect(this, &QPlainTextEdit::updateRequest, this,
            [this](const QRect& r, int dy) { updateMargin(r, dy); });
    updateMarginWidth();
    fitTabStops();
    markCaretLine();
}

int SourceEdit::marginWidth() const {
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10) ++digits;
    digits = std::max(digits, 3);
    return marksWidth() + kMarginPadding * 2 +
           fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

QString SourceEdit::text() const {
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

int SourceEdit::caretLine() const {
    return textCursor().blockNumber() + 1;
}

int SourceEdit::caretColumn() const {
    return textCursor().positionInBlock() + 1;
}

void SourceEdit::goToLine(int line) {
    const int count = document()->blockCount();
    const int index = std::clamp(line, 1, std::max(1, count)) - 1;
    QTextCursor cursor(document()->findBlockByNumber(index));
    setTextCursor(cursor);
    centerCursor();
}

void SourceEdit::markCaretLine() {
    QList<QTextEdit::ExtraSelection> marks;
    QTextEdit::ExtraSelection line;
    line.format.setBackground(QColor(0xFF, 0xF8, 0xD8));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    line.cursor.clearSelection();
    marks.append(line);
    if (const QTextBlock pc = pcBlock(); pc.isValid()) {
        QTextEdit::ExtraSelection at;
        at.format.setBackground(QColor(0xC8, 0xE6, 0xFF));
        at.format.setProperty(QTextFormat::FullWidthSelection, true);
        at.cursor = QTextCursor(pc);
        marks.append(at);
    }
    setExtraSelections(marks);
}

// ---- Debugging marks ----

void SourceEdit::setMarks(std::function<LineMark(const QTextBlock&)> markOf) {
    markOf_ = std::move(markOf);
    updateMarginWidth();
    const QRect inside = contentsRect();
    margin_->setGeometry(inside.left(), inside.top(), marginWidth(), inside.height());
    margin_->update();
}

void SourceEdit::updateMarks() {
    margin_->update();
}

void SourceEdit::setPcBlock(const QTextBlock& block) {
    pcMarked_ = block.isValid();
    pc_ = pcMarked_ ? QTextCursor(block) : QTextCursor();
    markCaretLine();
    margin_->update();
}

QTextBlock SourceEdit::pcBlock() const {
    if (!pcMarked_ || pc_.isNull()) return {};
    return pc_.block();
}

void SourceEdit::scrollToBlock(const QTextBlock& block) {
    if (!block.isValid()) return;
    const QRectF shown = viewport()->rect();
    const QRectF at = blockBoundingGeometry(block).translated(contentOffset());
    if (shown.contains(at)) return;
    // The vertical scroll bar of a plain text edit counts lines.
    QScrollBar* bar = verticalScrollBar();
    const int visibleLines = std::max(1, int(shown.height() / std::max(1.0, at.height())));
    bar->setValue(block.firstLineNumber() - visibleLines / 2);
}

std::optional<int> SourceEdit::lineAtMarginY(int y) const {
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid()) {
        const qreal bottom = top + blockBoundingRect(block).height();
        if (y >= top && y < bottom) return block.blockNumber() + 1;
        if (top > y) break;
        block = block.next();
        top = bottom;
    }
    return std::nullopt;
}

void SourceEdit::paintMark(QPainter& painter, const QTextBlock& block, const QRectF& row) {
    const qreal size = std::min<qreal>(kMarksWidth - 4, row.height() - 2);
    const QRectF box(2, row.top() + (row.height() - size) / 2, size, size);
    switch (markOf_(block)) {
        case LineMark::None:
            break;
        case LineMark::BreakPoint:
            painter.setPen(QColor(0x90, 0x00, 0x00));
            painter.setBrush(QColor(0xD0, 0x10, 0x10));
            painter.drawEllipse(box);
            break;
        case LineMark::InactiveBreakPoint:
            painter.setPen(QPen(QColor(0xD0, 0x10, 0x10), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
            break;
    }
    if (block == pcBlock()) {
        // An arrow pointing at the line, over the breakpoint's dot.
        QPainterPath arrow;
        const qreal mid = box.center().y();
        arrow.moveTo(box.left(), mid - size / 4);
        arrow.lineTo(box.center().x(), mid - size / 4);
        arrow.lineTo(box.center().x(), box.top());
        arrow.lineTo(box.right() + 1, mid);
        arrow.lineTo(box.center().x(), box.bottom());
        arrow.lineTo(box.center().x(), mid + size / 4);
        arrow.lineTo(box.left(), mid + size / 4);
        arrow.closeSubpath();
        painter.setPen(QColor(0x80, 0x60, 0x00));
        painter.setBrush(QColor(0xFF, 0xC8, 0x00));
        painter.drawPath(arrow);
    }
    painter.setBrush(Qt::NoBrush);
}

void SourceEdit::updateMarginWidth() {
    setViewportMargins(marginWidth(), 0, 0, 0);
}

void SourceEdit::updateMargin(const QRect& rect, int dy) {
    if (dy != 0) {
        margin_->scroll(0, dy);
    } else {
        margin_->update(0, rect.y(), margin_->width(), rect.height());
    }
    if (rect.contains(viewport()->rect())) updateMarginWidth();
}

void SourceEdit::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    const QRect inside = contentsRect();
    margin_->setGeometry(inside.left(), inside.top(), marginWidth(), inside.height());
}

void SourceEdit::changeEvent(QEvent* e) {
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        fitTabStops();
        updateMarginWidth();
        const QRect inside = contentsRect();
        margin_->setGeometry(inside.left(), inside.top(), marginWidth(), inside.height());
    }
}

void SourceEdit::fitTabStops() {
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * kTabColumns);
}

void SourceEdit::paintMargin(QPaintEvent* e) {
    QPainter painter(margin_);
    painter.fillRect(e->rect(), QColor(0xEE, 0xEE, 0xEE));
    painter.setPen(QColor(0xC8, 0xC8, 0xC8));
    painter.drawLine(margin_->width() - 1, e->rect().top(), margin_->width() - 1,
                     e->rect().bottom());
    painter.setFont(font());
    const int current = textCursor().blockNumber();
    if (markOf_) painter.setRenderHint(QPainter::Antialiasing);
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= e->rect().bottom()) {
        const qreal bottom = top + blockBoundingRect(block).height();
        if (block.isVisible() && bottom >= e->rect().top()) {
            painter.setPen(number == current ? QColor(0x20, 0x20, 0x20) : QColor(0x90, 0x90, 0x90));
            painter.drawText(
                QRectF(0, top, margin_->width() - kMarginPadding, fontMetrics().height()),
                Qt::AlignRight | Qt::AlignVCenter, QString::number(number + 1));
            if (markOf_) paintMark(painter, block, QRectF(0, top, kMarksWidth, bottom - top));
        }
        block = block.next();
        top = bottom;
        ++number;
    }
}

}  // namespace ktx::editor
