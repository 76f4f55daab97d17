#include "register_panel.h"

#include <QScrollBar>

#include "label_vn.h"
#include "vcl_panel.h"

namespace ktx::views {

using controls::VclPanel;

namespace {

VclPanel* box(VclPanel& parent, int left, int top, int width, int height) {
    auto* p = new VclPanel(&parent);
    p->setGeometry(left, top, width, height);
    return p;
}

}  // namespace

RegisterPanel::RegisterPanel(VclPanel& rm, VclPanel& tc, VclPanel& i, link::SharedState& state,
                             QObject* parent)
    : QObject(parent), P_RM(rm), P_TC(tc), P_I(i), state_(state) {
    Panel14 = box(P_RM, 89, 25, 159, 55);
    Panel8 = box(P_RM, 89, 81, 159, 81);
    Panel12 = box(P_RM, 1, 162, 128, 55);
    Panel15 = box(P_RM, 130, 162, 118, 55);
    Panel40 = box(P_TC, 2, 76, 214, 54);
    Panel46 = box(P_TC, 2, 131, 214, 55);
    Panel49 = box(P_I, 2, 26, 214, 31);
    Panel52 = box(P_I, 2, 50, 214, 31);

    SB_SP = new QScrollBar(Qt::Horizontal, Panel8);
    SB_SP->setGeometry(16, 52, 125, 22);
    SB_SP->setRange(0, 123);
    SB_SP->setSingleStep(1);
    SB_SP->setPageStep(1);
    connect(SB_SP, &QScrollBar::valueChanged, this, [this] { SB_SPChange(); });
}

VclPanel* RegisterPanel::bitBox(int row) const {
    const std::array<VclPanel*, kBitRows> boxes = {Panel14, Panel40, Panel46, Panel12,
                                                   Panel15, Panel49, Panel52};
    return boxes.at(size_t(row));
}

void RegisterPanel::LblBinClick(controls::TLabelVN*) {}

void RegisterPanel::SB_SPChange() {}

}  // namespace ktx::views
