#include "controls/vcl_radio_group.h"

#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace ktx::controls {

VclRadioGroup::VclRadioGroup(const QString& caption, const QStringList& items, int columns,
                             QWidget* parent)
    : QGroupBox(caption, parent), columns_(columns < 1 ? 1 : columns) {
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setAutoExclusive(true);
        connect(b, &QRadioButton::clicked, this, [this, i] { emit clicked(i); });
        buttons_.push_back(b);
    }
    layoutItems();
}

int VclRadioGroup::itemIndex() const {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->isChecked()) return int(i);
    }
    return -1;
}

void VclRadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < count()) {
        buttons_[size_t(index)]->setChecked(true);
        return;
    }
    for (QRadioButton* b : buttons_) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

QString VclRadioGroup::item(int i) const {
    return buttons_.at(size_t(i))->text();
}

void VclRadioGroup::resizeEvent(QResizeEvent* e) {
    QGroupBox::resizeEvent(e);
    layoutItems();
}

void VclRadioGroup::layoutItems() {
    if (buttons_.empty()) return;
    const int perColumn = (count() + columns_ - 1) / columns_;
    // The items share the space inside the frame evenly, as the designer's do.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect inside =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
    const int top = inside.top() + 1;
    const int left = inside.left() + 6;
    const int usableWidth = inside.width() - 12;
    const int usableHeight = inside.height() - 2;
    const int rowHeight = usableHeight / perColumn;
    const int colWidth = usableWidth / columns_;
    for (int i = 0; i < count(); ++i) {
        const int col = i / perColumn;
        const int row = i % perColumn;
        buttons_[size_t(i)]->setGeometry(left + col * colWidth, top + row * rowHeight, colWidth,
                                         rowHeight);
    }
}

}  // namespace ktx::controls
