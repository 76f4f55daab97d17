// A radio group as the window designer has it: a framed box with a caption
// and a list of items laid out in columns (filled column by column), of
// which one is selected, or none.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;

namespace ktx::controls {

class VclRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // A group titled `caption` with `items` in `columns` columns; none selected.
    VclRadioGroup(const QString& caption, const QStringList& items, int columns,
                  QWidget* parent = nullptr);

    // Index of the selected item, -1 when none is.
    int itemIndex() const;
    // Selects an item (-1: none).
    void setItemIndex(int index);
    // Number of items.
    int count() const { return int(buttons_.size()); }
    // Text of item i.
    QString item(int i) const;
    // The button of item i.
    QRadioButton* button(int i) const { return buttons_.at(size_t(i)); }

signals:
    // The user selected another item.
    void clicked(int index);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutItems();

    std::vector<QRadioButton*> buttons_;
    int columns_;
};

}  // namespace ktx::controls
