#include "kit/window/virtual_kit_window.h"

#include "board/free_pins.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "board/board.h"
#include "board/free_pins.h"
#include "kit/virtual_kit.h"
#include "kit/window/board_chooser.h"
#include "kit/window/keypad_widget.h"
#include "kit/window/lcd_widget.h"
#include "kit/window/port_strip.h"
#include "kit/window/seven_segment_widget.h"
#include "kit/window/sources_widget.h"
#include "kit/window/terminal_widget.h"

namespace ktx::kit {

namespace {

// The text of a note as the board records it: in double quotes, with \",
// \\, \r, \n, \t and \xNN for what they stand for.
QString unquote(const std::string& quoted) {
    std::string text;
    size_t i = quoted.size() >= 2 && quoted.front() == '"' ? 1 : 0;
    const size_t end = i == 1 && quoted.back() == '"' ? quoted.size() - 1 : quoted.size();
    for (; i < end; ++i) {
        if (quoted[i] != '\\' || i + 1 >= end) {
            text += quoted[i];
            continue;
        }
        const char c = quoted[++i];
        switch (c) {
            case 'r':
                text += '\r';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'x':
                if (i + 2 < end) {
                    text += char(std::stoi(quoted.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                }
                break;
            default:
                text += c;
                break;
        }
    }
    return QString::fromStdString(text);
}

}  // namespace

VirtualKitWindow::VirtualKitWindow(VirtualKit& kit, QWidget* parent) : QWidget(parent), kit_(kit) {
    build();
}

VirtualKitWindow::VirtualKitWindow(VirtualKit& kit, platform::Platform& platform,
                                   QSettings* settings, QWidget* parent)
    : QWidget(parent), kit_(kit) {
    chooser_ = new BoardChooser(platform, settings, this);
    build();
    setBoard(chooser_->restore());
    connect(chooser_, &BoardChooser::boardChosen, this,
            [this](const board::BoardLayout& layout) { setBoard(layout); });
}

void VirtualKitWindow::build() {
    setWindowTitle(QStringLiteral("KTX-5170 Virtual"));
    // The panel itself takes the keyboard (for the keypad) when it is
    // clicked or activated; the terminal and the frequency fields only
    // when they are clicked.
    setFocusPolicy(Qt::StrongFocus);

    reset_ = new QPushButton(QStringLiteral("RESET"), this);
    reset_->setFocusPolicy(Qt::NoFocus);

    auto* modeBox = new QGroupBox(QStringLiteral("Modo"), this);
    pc_ = new QRadioButton(QStringLiteral("PC"), modeBox);
    keyboard_ = new QRadioButton(QStringLiteral("Teclado"), modeBox);
    pc_->setFocusPolicy(Qt::NoFocus);
    keyboard_->setFocusPolicy(Qt::NoFocus);
    (kit_.modeSwitch() == KitMode::Pc ? pc_ : keyboard_)->setChecked(true);
    auto* modeLayout = new QHBoxLayout(modeBox);
    modeLayout->addWidget(pc_);
    modeLayout->addWidget(keyboard_);

    auto* portBox = new QGroupBox(QStringLiteral("Portas"), this);
    ports_ = new PortStrip(kit_, portBox);
    auto* portLayout = new QVBoxLayout(portBox);
    portLayout->addWidget(ports_);

    auto* top = new QHBoxLayout;
    top->addWidget(reset_);
    top->addWidget(modeBox);
    top->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(portBox, 0, Qt::AlignTop);
    keypadColumn_ = new QVBoxLayout;
    keypadColumn_->addStretch(1);  // the keypad, when the board has one, above it
    middle->addLayout(keypadColumn_);
    middle->addStretch(1);

    notesLabel_ = new QLabel(this);
    notesLabel_->setWordWrap(true);
    notesLabel_->setStyleSheet(QStringLiteral("color: #a00000;"));
    notesLabel_->hide();

    mainLayout_ = new QVBoxLayout(this);
    mainLayout_->setSizeConstraint(QLayout::SetFixedSize);
    mainLayout_->addLayout(top);
    if (chooser_) mainLayout_->addWidget(chooser_);
    mainLayout_->addLayout(middle);
    mainLayout_->addWidget(notesLabel_);
    boardViewsChanged();

    connect(reset_, &QPushButton::clicked, this, [this] {
        kit_.pressReset();
        poll();
    });
    connect(pc_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) kit_.setModeSwitch(KitMode::Pc);
    });
    connect(keyboard_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) kit_.setModeSwitch(KitMode::Keyboard);
    });

    sinceRun_.start();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &VirtualKitWindow::poll);
    timer_->start(kPollMs);
    poll();
}

const KitLed* VirtualKitWindow::led(int bit) const {
    return ports_->led(1, bit);
}

void VirtualKitWindow::setBoard(const board::BoardLayout& layout) {
    // Every pin the board leaves free gets a switch on the panel.
    kit_.setBoard(std::make_unique<board::Board>(board::withSwitchesOnFreePins(layout),
                                                 kit_.cpu().cycles()));
    boardViewsChanged();
    keepOnScreen();
    poll();
}

void VirtualKitWindow::keepOnScreen() {
    // A board with more peripherals makes the panel taller: it moves up as
    // far as it must to end above the screen's bottom, never above its top.
    if (!isVisible() || !screen()) return;
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (frame.bottom() <= available.bottom()) return;
    const int top = std::max(available.top(), frame.top() - (frame.bottom() - available.bottom()));
    move(pos().x(), pos().y() + top - frame.top());
}

void VirtualKitWindow::boardViewsChanged() {
    board::Board* b = kit_.board();
    shownBoard_ = b;
    // The notes are kept for the panel to show; the rest of what is
    // recorded is dropped at every poll.
    if (b) b->setRecording(true);
    if (keypad_) keypad_->releaseKeyboardKeys();
    delete keypadBox_;
    delete boardArea_;
    keypadBox_ = nullptr;
    keypad_ = nullptr;
    sources_ = nullptr;
    lcd_ = nullptr;
    terminal_ = nullptr;
    displays_.clear();
    notes_.clear();
    notesLabel_->hide();
    ports_->boardChanged();

    boardArea_ = new QWidget(this);
    auto* area = new QVBoxLayout(boardArea_);
    area->setContentsMargins(0, 0, 0, 0);
    mainLayout_->insertWidget(mainLayout_->indexOf(notesLabel_), boardArea_);
    if (!b) {
        mainLayout_->activate();
        return;
    }
    const board::BoardLayout& layout = b->layout();
    if (layout.keypad) {
        keypadBox_ = new QGroupBox(QStringLiteral("Teclado"), this);
        keypad_ = new KeypadWidget(kit_, keypadBox_);
        auto* l = new QVBoxLayout(keypadBox_);
        l->addWidget(keypad_);
        keypadColumn_->insertWidget(0, keypadBox_);
    }
    if (!layout.buttons.empty() || !layout.pulses.empty()) {
        auto* box = new QGroupBox(QStringLiteral("Botões e pulsos"), boardArea_);
        sources_ = new SourcesWidget(kit_, box);
        (new QVBoxLayout(box))->addWidget(sources_);
        area->addWidget(box);
    }
    if (!b->displays().empty()) {
        auto* box = new QGroupBox(QStringLiteral("Displays de 7 segmentos"), boardArea_);
        auto* l = new QHBoxLayout(box);
        for (const board::SevenSegmentDisplay& d : b->displays()) {
            auto* w = new SevenSegmentWidget(d.digitCount(), box);
            l->addWidget(w);
            displays_.push_back(w);
        }
        l->addStretch(1);
        area->addWidget(box);
    }
    if (b->lcd()) {
        auto* box = new QGroupBox(QStringLiteral("LCD 16x2"), boardArea_);
        lcd_ = new LcdWidget(box);
        auto* l = new QHBoxLayout(box);
        l->addWidget(lcd_);
        l->addStretch(1);
        area->addWidget(box);
    }
    if (b->terminal()) {
        auto* box = new QGroupBox(QStringLiteral("Terminal serial"), boardArea_);
        terminal_ = new TerminalWidget(kit_, box);
        (new QVBoxLayout(box))->addWidget(terminal_);
        area->addWidget(box);
    }
    // On a shown panel the new views would show only at the next turn of
    // the event loop; the panel takes its size now, with them, not when it
    // next shows: the program places it by its size before it first shows.
    boardArea_->show();
    if (keypadBox_) keypadBox_->show();
    mainLayout_->activate();
}

void VirtualKitWindow::poll() {
    if (kit_.board() != shownBoard_) boardViewsChanged();
    kit_.advance();
    const uint64_t cycles = kit_.cpu().cycles();
    const bool ran = cycles != lastCycles_;
    lastCycles_ = cycles;
    ports_->showLevels(kit_.takePortLevels(), ran);
    board::Board* b = kit_.board();
    if (!b) return;
    for (size_t i = 0; i < displays_.size() && i < b->displays().size(); ++i)
        displays_[i]->showDisplay(b->displays()[i], ran);
    if (ran) sinceRun_.restart();
    if (lcd_ && b->lcd()) {
        // While no program runs the kit's clock stands, but the LCD's own
        // oscillator goes on: its cursor blinks on the wall clock then.
        const uint64_t idle =
            ran ? 0 : uint64_t(sinceRun_.elapsed()) * VirtualKit::kCyclesPerSecond / 1000;
        lcd_->showLcd(*b->lcd(), cycles + idle);
    }
    if (terminal_) terminal_->refresh();
    if (sources_) sources_->refresh();
    for (const board::BoardEvent& event : b->takeEvents())
        if (event.key == "nota") addNote(unquote(event.value));
}

void VirtualKitWindow::addNote(const QString& note) {
    notes_.append(note);
    while (notes_.size() > kNotesShown) notes_.removeFirst();
    notesLabel_->setText(notes_.join(QLatin1Char('\n')));
    notesLabel_->show();
}

char VirtualKitWindow::keypadKey(const QKeyEvent* event) const {
    if (!keypad_) return 0;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    const QString text = event->text();
    if (text.size() != 1) return 0;
    const char c = char(text.at(0).toUpper().toLatin1());
    static const char kKeys[] = "0123456789ABCD*#";
    return c != 0 && std::char_traits<char>::find(kKeys, 16, c) ? c : 0;
}

void VirtualKitWindow::keyPressEvent(QKeyEvent* event) {
    const char key = keypadKey(event);
    if (key && (event->isAutoRepeat() || keypad_->pressKey(key, true))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VirtualKitWindow::keyReleaseEvent(QKeyEvent* event) {
    const char key = keypadKey(event);
    if (key && (event->isAutoRepeat() || keypad_->pressKey(key, false))) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void VirtualKitWindow::changeEvent(QEvent* event) {
    // Keys held when the panel loses the keyboard would never be released.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && keypad_)
        keypad_->releaseKeyboardKeys();
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !focusWidget())
        setFocus(Qt::ActiveWindowFocusReason);
    QWidget::changeEvent(event);
}

}  // namespace ktx::kit
