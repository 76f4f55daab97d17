/*
 * Shows the text received by the board's serial terminal and sends typed keys back to it.
 * TerminalScreen turns key presses into the signal typed, which TerminalWidget passes through
 * typeText() to the board, without writing them on the screen itself. refresh() is meant to be
 * called repeatedly: it compares the terminal's text with shown_ and shownTrimmed_, the state at
 * the last look, and appends only the difference.
 */
#include "kit/window/terminal_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "board/board.h"
#include "kit/virtual_kit.h"

namespace ktx::kit {

namespace {

// The received text as the screen shows it: a line ends at LF (a CR before
// it, or a CR alone, ends nothing on a screen that only appends).
QString screenLines(std::string_view utf8) {
    // "A\r\nB\rC" becomes "A\nBC". A CR LF split between two calls still gives one line end, as
    // the lone CR is dropped and the LF stays.
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.remove(QLatin1Char('\r'));
    return text;
}

}  // namespace

TerminalScreen::TerminalScreen(QWidget* parent) : QPlainTextEdit(parent) {
    // Read-only stops the editor from inserting keys itself; keyPressEvent() still receives them.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
}

void TerminalScreen::keyPressEvent(QKeyEvent* event) {
    // Shortcuts (copy, the main window's commands) are not typed.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // These keys carry control characters, which the isPrint() test below would turn away.
    // Returning leaves the event accepted, so the parent panel does not also take it as a keypad
    // key.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit typed(QStringLiteral("\r"));
            return;
        case Qt::Key_Backspace:
            emit typed(QStringLiteral("\b"));
            return;
        case Qt::Key_Escape:
            emit typed(QStringLiteral("\x1b"));
            return;
        case Qt::Key_Tab:
            emit typed(QStringLiteral("\t"));
            return;
        default:
            break;
    }
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        emit typed(event->text());
        return;
    }
    // Keys without printable text, such as the arrows, keep their usual work of moving and
    // scrolling.
    QPlainTextEdit::keyPressEvent(event);
}

TerminalWidget::TerminalWidget(VirtualKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const board::SerialTerminal* terminal = kit_.board() ? kit_.board()->terminal() : nullptr;
    rate_ = new QLabel(QStringLiteral("%1 bit/s, 8N1 — digite na tela para enviar ao kit")
                           .arg(terminal ? terminal->baud() : 0),
                       this);
    screen_ = new TerminalScreen(this);
    screen_->setFixedHeight(110);
    screen_->setMaximumBlockCount(kLinesKept);
    screen_->setTabChangesFocus(false);
    layout->addWidget(rate_);
    layout->addWidget(screen_);
    connect(screen_, &TerminalScreen::typed, this, &TerminalWidget::typeText);
    // Shows at once what the terminal received before this widget existed.
    refresh();
}

QString TerminalWidget::rateText() const {
    return rate_->text();
}

QString TerminalWidget::screenText() const {
    return screen_->toPlainText();
}

void TerminalWidget::refresh() {
    const board::SerialTerminal* terminal = kit_.board() ? kit_.board()->terminal() : nullptr;
    if (!terminal) return;
    const std::string& now = terminal->screen();
    // With 100 bytes shown, 30 dropped since and 20 received, the text is 90 long and the new part
    // starts at 100 - 30 = 70. If more was dropped than had been shown, nothing shown is left to
    // join to, and the whole text is replaced.
    const uint64_t trimmed = terminal->screenTrimmed() - shownTrimmed_;
    if (trimmed == 0 && now.size() == shown_.size()) return;
    QScrollBar* bar = screen_->verticalScrollBar();
    // Read before the insertion, which moves the maximum; a reader who has scrolled up is not
    // pulled back down.
    const bool atEnd = bar->value() == bar->maximum();
    // What is new starts where the text last shown ends, less what the
    // terminal has dropped from its front since.
    if (trimmed <= shown_.size()) {
        // A separate cursor appends at the end without replacing what the user has selected.
        QTextCursor end(screen_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(screenLines(std::string_view(now).substr(shown_.size() - trimmed)));
    } else {
        screen_->setPlainText(screenLines(now));
    }
    shown_ = now;
    shownTrimmed_ = terminal->screenTrimmed();
    if (atEnd) bar->setValue(bar->maximum());
}

void TerminalWidget::typeText(const QString& text) {
    board::Board* b = kit_.board();
    if (!b || !b->terminal()) return;
    std::string bytes;
    // "é€" sends the single byte E9: the euro sign lies above FF and is left out. If no byte
    // remains, the board is not called.
    for (const QChar c : text)
        if (c.unicode() <= 0xFF) bytes.push_back(char(c.unicode()));
    if (bytes.empty()) return;
    b->typeSerial(bytes, b->now());
    kit_.syncBoard();
}

}  // namespace ktx::kit
