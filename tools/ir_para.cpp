#include "tools/ir_para.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/vcl_edit.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_radio_group.h"
#include "controls/vcl_style.h"
#include "views/program_memo.h"
#include "views/program_view.h"
#include "views/ram_views.h"

namespace ktx::tools {

using views::GoToMemory;

namespace {

constexpr int kFieldTop = 62;
constexpr int kFieldHeight = 24;
constexpr int kFieldLeft = 118;

// What each memory shows: the name under the field and the field's shape.
struct MemoryShape {
    const char* name;
    int digits;
    int width;
};
const MemoryShape& shapeOf(GoToMemory m) {
    static const MemoryShape shapes[] = {
        {"da Memória de Programa", 4, 46},
        {"da Memória Ram Externa", 4, 46},
        {"da Memória Ram Interna", 2, 27},
    };
    return shapes[int(m)];
}

}  // namespace

TIrPara::TIrPara(ToolViews views, const views::HexEntry& entry, QWidget* parent)
    : ToolWindow(QStringLiteral("Ir Para"), kSize, TitleButtons::WithMinimize, views, parent),
      v_(views),
      entry_(entry) {
    setObjectName(QStringLiteral("IrPara"));
    Panel1 = makeHeader(QStringLiteral("  Ir Para Memória"), 51);
    Panel1->setCaptionAlignment(Qt::AlignLeft | Qt::AlignTop);

    RG_TpMem =
        new controls::VclRadioGroup(QString(),
                                    {QStringLiteral("de Programa"), QStringLiteral("Ram Externa"),
                                     QStringLiteral("Ram Interna")},
                                    3, Panel1);
    RG_TpMem->setObjectName(QStringLiteral("RG_TpMem"));
    RG_TpMem->setFlat(true);
    RG_TpMem->setFont(controls::vclFont("MS Sans Serif", -9, true));
    controls::setTextColor(*RG_TpMem, controls::vcl::clNavy);
    RG_TpMem->setGeometry(4, 20, width() - 8, 28);
    RG_TpMem->setItemIndex(int(GoToMemory::Programa));
    connect(RG_TpMem, &controls::VclRadioGroup::clicked, this, [this] { RG_TpMemClick(); });

    Label1 = makeLabel(QStringLiteral("Ir para endereço "), 12, kFieldTop + 6);
    Ender_Para = makeField(entry_, views::HexEntry::Overwrite::FourDigit, 4, QStringLiteral("0000"),
                           -16, true);
    Ender_Para->setObjectName(QStringLiteral("Ender_Para"));
    Label2 = makeLabel(QString(), 12, kFieldTop + kFieldHeight + 8);
    Label2->setFixedWidth(width() - 24);
    changeMemory(GoToMemory::Programa);

    Button1 = makeButton(QStringLiteral("&OK"), {44, 120, 75, 25}, true);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Button2 = makeButton(QStringLiteral("&Fechar"), {142, 120, 75, 25}, false);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TIrPara::changeMemory(GoToMemory memory) {
    const MemoryShape& s = shapeOf(memory);
    Label2->setText(QString::fromUtf8(s.name));
    Ender_Para->setMaxLength(s.digits);
    Ender_Para->setText(s.digits == 2 ? QStringLiteral("00") : QStringLiteral("0000"));
    // A new maximum length puts the caret at the end.
    Ender_Para->setCursorPosition(0);
    Ender_Para->setGeometry(kFieldLeft, kFieldTop, s.width, kFieldHeight);
    memory_ = memory;
}

void TIrPara::showFor(std::optional<GoToMemory> memory) {
    showWindow();
    if (!memory || *memory == memory_) return;
    RG_TpMem->setItemIndex(int(*memory));
    changeMemory(*memory);
}

void TIrPara::RG_TpMemClick() {
    const int index = RG_TpMem->itemIndex();
    if (index < 0 || index == int(memory_)) return;
    changeMemory(GoToMemory(index));
}

void TIrPara::Button1Click() {
    // A half-typed address counts as leaving the field would complete it.
    entry_.CompleteOnExit(*Ender_Para, Ender_Para->maxLength());
    const unsigned address = views::hexOrZero(Ender_Para->text());
    switch (memory_) {
        case GoToMemory::Programa:
            moveProgramView(v_, uint16_t(address));
            break;
        case GoToMemory::RamExterna:
            // The row that holds the address; the bar keeps to its range.
            v_.ram.SB_MRE->setValue(int(address / 8));
            break;
        case GoToMemory::RamInterna:
            v_.ram.SB_MRI->setValue(int(address / 8));
            break;
    }
    v_.program.Mm_MP->setSelStart(0);
    hide();
}

void TIrPara::Button2Click() {
    QWidget* target = nullptr;
    switch (memory_) {
        case GoToMemory::Programa:
            target = v_.program.Mm_MP;
            break;
        case GoToMemory::RamExterna:
            target = v_.ram.Edt_MRE[0][0];
            break;
        case GoToMemory::RamInterna:
            target = v_.ram.Edt_MRI[0][0];
            break;
    }
    hide();
    if (target && target->isVisible()) {
        target->activateWindow();
        target->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace ktx::tools
