#include "views/change_marks.h"

#include <QScrollBar>
#include <QWidget>

#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/label_vn.h"
#include "controls/vcl_label.h"
#include "controls/vcl_style.h"
#include "views/ram_views.h"
#include "views/register_panel.h"

namespace ktx::views {

namespace {

QString textOf(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    return {};
}

}  // namespace

ChangeMarks::ChangeMarks(RegisterPanel& registers, RamViews& ram)
    : registers_(registers), ram_(ram) {}

template <class F>
void ChangeMarks::eachValue(F&& f) const {
    const RegisterPanel& r = registers_;
    const auto field = [&](QWidget* w) {
        if (w) f(Key{Kind::Field, reinterpret_cast<uintptr_t>(w)}, w);
    };
    const std::initializer_list<QWidget*> fields = {
        r.E_Acum, r.E_B, r.E_SP, r.E_SCON, r.E_DPTR, r.E_PC, r.E_T0H, r.E_T0L, r.E_T1H, r.E_T1L};
    for (QWidget* w : fields) field(w);
    for (const auto& row : r.Lbl_Bin)
        for (controls::TLabelVN* bit : row) field(bit);
    if (r.SB_SP) {
        for (int i = 0; i < RegisterPanel::kStackCells; ++i)
            if (QWidget* cell = r.Lbl_Stack[size_t(i)])
                f(Key{Kind::Stack, uintptr_t(r.SB_SP->value() + i)}, cell);
    }
    for (int row = 0; row < RamViews::kIntRows; ++row) {
        if (!ram_.Lbl_AddrMRI[size_t(row)]) continue;
        const unsigned first = ram_.intRowAddress(row);
        for (int col = 0; col < 8; ++col)
            if (QWidget* cell = ram_.Edt_MRI[size_t(row)][size_t(col)])
                f(Key{Kind::Internal, (first + unsigned(col)) & 0xFFu}, cell);
    }
    for (int row = 0; row < RamViews::kExtRows; ++row) {
        if (!ram_.Lbl_AddrMRE[size_t(row)]) continue;
        const unsigned first = ram_.extRowAddress(row);
        for (int col = 0; col < 8; ++col)
            if (QWidget* cell = ram_.Edt_MRE[size_t(row)][size_t(col)])
                f(Key{Kind::External, (first + unsigned(col)) & 0xFFFFu}, cell);
    }
}

ChangeMarks::Snapshot ChangeMarks::take() const {
    Snapshot s;
    eachValue([&](const Key& key, const QWidget* w) { s[key] = textOf(w); });
    return s;
}

void ChangeMarks::begin() {
    clear();
    before_ = take();
    begun_ = true;
}

void ChangeMarks::end() {
    if (!begun_) return;
    begun_ = false;
    eachValue([&](const Key& key, QWidget* w) {
        const auto it = before_.find(key);
        if (it != before_.end() && it->second != textOf(w)) mark(w);
    });
    before_ = {};
}

void ChangeMarks::mark(QWidget* w) {
    if (!w || isMarked(w)) return;
    marked_.push_back({w, w->palette(), w->autoFillBackground()});
    controls::setBackgroundColor(*w, kMarkBackground);
    controls::setTextColor(*w, kMarkText);
}

void ChangeMarks::clear() {
    for (Saved& s : marked_) {
        if (!s.widget) continue;
        s.widget->setPalette(s.palette);
        s.widget->setAutoFillBackground(s.autoFill);
    }
    marked_.clear();
}

void ChangeMarks::stateFetched() {
    if (!begun_) clear();
}

bool ChangeMarks::isMarked(const QWidget* w) const {
    for (const Saved& s : marked_)
        if (s.widget == w) return true;
    return false;
}

std::vector<QWidget*> ChangeMarks::marked() const {
    std::vector<QWidget*> out;
    for (const Saved& s : marked_)
        if (s.widget) out.push_back(s.widget);
    return out;
}

}  // namespace ktx::views
