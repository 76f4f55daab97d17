#include "ram_views.h"

#include <QScrollBar>

#include "edit_byte_vn.h"
#include "edit_word_vn.h"
#include "vcl_panel.h"
#include "vcl_style.h"

namespace ktx::views {

using controls::VclPanel;

namespace {

VclPanel* addressColumn(VclPanel& parent, int left, int top, int width, int height) {
    auto* p = new VclPanel(&parent);
    p->setGeometry(left, top, width, height);
    p->setBevelOuter(VclPanel::Bevel::None);
    p->setSingleBorder(true);
    p->setColor(controls::vcl::clBtnHighlight);
    return p;
}

QScrollBar* verticalBar(VclPanel& parent, int left, int top, int height, int max) {
    auto* sb = new QScrollBar(Qt::Vertical, &parent);
    sb->setGeometry(left, top, 16, height);
    sb->setRange(0, max);
    sb->setSingleStep(1);
    sb->setPageStep(1);
    return sb;
}

}  // namespace

RamViews::RamViews(VclPanel& mri, VclPanel& mre, link::SharedState& state, QObject* parent)
    : QObject(parent), P_MRI(mri), P_MRE(mre), state_(state) {
    Panel21 = addressColumn(P_MRI, 1, 26, 41, 112);
    Panel10 = addressColumn(P_MRE, 2, 26, 52, 170);
    SB_MRI = verticalBar(P_MRI, 198, 47, 90, 10);
    SB_MRE = verticalBar(P_MRE, 230, 48, 147, 8183);
    connect(SB_MRI, &QScrollBar::valueChanged, this, [this] { SB_MRIChange(); });
    connect(SB_MRE, &QScrollBar::valueChanged, this, [this] { SB_MREChange(); });
}

void RamViews::WordEditChangeMRE(controls::TEditWordVN*) {}

void RamViews::WordEditChangeMRI(controls::TEditByteVN*) {}

void RamViews::WordEditKeyDownMRE(controls::TEditWordVN*, int&, Qt::KeyboardModifiers) {}

void RamViews::ByteEditKeyDownMRI(controls::TEditByteVN*, int&, Qt::KeyboardModifiers) {}

void RamViews::EditEnter(controls::VclEdit*) {}

void RamViews::WordEditExit(controls::VclEdit*) {}

void RamViews::WordEditKeyPress(controls::VclEdit*, QChar&) {}

void RamViews::SB_MRIChange() {}

void RamViews::SB_MREChange() {}

}  // namespace ktx::views
