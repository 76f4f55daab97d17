#include "tools/tool_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "controls/vcl_edit.h"
#include "controls/vcl_label.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "views/program_view.h"

namespace ktx::tools {

namespace vcl = controls::vcl;
using controls::vclFont;

ToolWindow::ToolWindow(const QString& caption, QSize size, TitleButtons buttons, ToolViews views,
                       QWidget* parent)
    : QDialog(parent), kit_(views.deps.kit) {
    setWindowTitle(caption);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (buttons == TitleButtons::WithMinimize) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setModal(false);
    setFixedSize(size);
    setFont(vclFont("MS Sans Serif", -11));
    controls::setBackgroundColor(*this, vcl::clBtnFace);
}

ToolWindow::~ToolWindow() {
    // The fields outlive this part of the window by a moment: whatever
    // their handlers refer to may be gone already.
    for (controls::VclEdit* f : fields_) {
        f->onEnter = nullptr;
        f->onExit = nullptr;
        f->onKeyDown = nullptr;
        f->onKeyPress = nullptr;
        QObject::disconnect(f, nullptr, this, nullptr);
    }
}

bool ToolWindow::linkOpen() const {
    return kit_.link().port().isOpen();
}

void ToolWindow::showWindow() {
    if (!placed_) {
        placed_ = true;
        QScreen* screen =
            parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    const bool opening = !isVisible();
    show();
    raise();
    activateWindow();
    if (opening && !fields_.empty()) {
        fields_.front()->setFocus(Qt::ActiveWindowFocusReason);
        fields_.front()->setCursorPosition(0);
    }
}

controls::VclPanel* ToolWindow::makeHeader(const QString& caption, int height) {
    auto* panel = new controls::VclPanel(caption, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(0, 0, width(), height);
    panel->setFont(vclFont("MS Sans Serif", -13, true));
    controls::setTextColor(*panel, vcl::clMaroon);
    return panel;
}

QLabel* ToolWindow::makeLabel(const QString& text, int x, int y) {
    auto* label = new QLabel(text, this);
    label->setFont(vclFont("MS Sans Serif", -9, true));
    controls::setTextColor(*label, vcl::clNavy);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QPushButton* ToolWindow::makeButton(const QString& caption, const QRect& geometry, bool isDefault) {
    auto* button = new QPushButton(caption, this);
    button->setGeometry(geometry);
    button->setDefault(isDefault);
    return button;
}

controls::VclEdit* ToolWindow::makeField(const views::HexEntry& entry,
                                         views::HexEntry::Overwrite style, int width,
                                         const QString& text, int fontHeight, bool limitCaret,
                                         std::function<void()> change) {
    auto* field = new controls::VclEdit(this);
    field->setFont(vclFont("Courier New", fontHeight, true));
    field->setAlignment(Qt::AlignLeft);
    entry.attach(*field, width, style);
    field->setText(text);
    if (limitCaret) {
        // The caret never rests beyond the last digit when a digit comes:
        // at the end of a full field the digit takes the last one's place.
        auto typed = field->onKeyPress;
        field->onKeyPress = [field, typed](QChar& key) {
            if (views::HexEntry::isHex(QString(key)) && !field->hasSelectedText()) {
                const int last = std::max(0, field->maxLength() - 1);
                if (field->cursorPosition() > last) field->setCursorPosition(last);
            }
            if (typed) typed(key);
        };
    }
    // Escape is the window's: it works the cancel button.
    field->onKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            key = 0;
            cancel();
        }
    };
    if (change) connect(field, &QLineEdit::textChanged, this, [change] { change(); });
    fields_.push_back(field);
    return field;
}

// ---- Moving the program view ----

void refetchProgramView(ToolViews& v) {
    views::ProgramView& p = v.program;
    const int first = p.lineAddress(0);
    // Below the bar's last position only: one position down from there is
    // the view's step of one instruction.
    if (first + 1 > p.SB_MP->maximum() || !p.Lbl_AddrMP[1]) return;
    p.Lbl_AddrMP[1]->setText(views::hex4(unsigned(first)));
    if (p.SB_MP->value() == first + 1)
        p.SB_MPChange();
    else
        p.SB_MP->setValue(first + 1);
}

void moveProgramView(ToolViews& v, uint16_t address) {
    views::ProgramView& p = v.program;
    const bool busy = v.deps.state.Kit_Busy;
    const int target = std::clamp(int(address), p.SB_MP->minimum(), p.SB_MP->maximum());
    const int first = p.lineAddress(0);
    // One position down lists from line 1's address: make that the address
    // asked for, so that the list starts exactly there.
    if (!busy && target == first + 1 && p.Lbl_AddrMP[1])
        p.Lbl_AddrMP[1]->setText(views::hex4(unsigned(target)));
    if (p.SB_MP->value() != target)
        p.SB_MP->setValue(target);
    else if (!busy && target != first)
        p.SB_MPChange();  // the bar stood there without the list
}

}  // namespace ktx::tools
