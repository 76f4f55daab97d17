#include "program_view.h"

#include <QLabel>
#include <QScrollBar>

#include "vcl_panel.h"
#include "vcl_style.h"

namespace ktx::views {

using controls::VclPanel;

ProgramView::ProgramView(VclPanel& panel, link::SharedState& state, QObject* parent)
    : QObject(parent), P_MP(panel), state_(state) {
    Panel3 = new VclPanel(&P_MP);
    Panel3->setGeometry(1, 26, 41, 205);
    Panel3->setBevelOuter(VclPanel::Bevel::None);
    Panel3->setSingleBorder(true);
    Panel3->setColor(controls::vcl::clBtnHighlight);

    SB_MP = new QScrollBar(Qt::Vertical, &P_MP);
    SB_MP->setGeometry(316, 48, 16, 182);
    SB_MP->setRange(0, 65525);
    SB_MP->setSingleStep(1);
    SB_MP->setPageStep(1);
    connect(SB_MP, &QScrollBar::valueChanged, this, [this] { SB_MPChange(); });
}

void ProgramView::OnClick_AddrMP(controls::VclLabel*) {}

void ProgramView::SB_MPChange() {}

}  // namespace ktx::views
