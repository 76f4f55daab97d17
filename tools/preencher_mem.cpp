#include "tools/preencher_mem.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "platform/platform.h"
#include "controls/vcl_edit.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_radio_group.h"
#include "controls/vcl_style.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"
#include "views/view_sink.h"

namespace ktx::tools {

namespace {

// Shape of an address field for each memory.
struct AddressShape {
    int digits;
    int width;
    int firstLeft;  // left edge of Ender_INI
    int lastLeft;   // left edge of Ender_FIM
};
constexpr AddressShape kShapes[] = {
    {2, 27, 140, 222},  // "Interna"
    {4, 46, 129, 214},  // "Externa"
};

constexpr int kFieldHeight = 24;
constexpr int kAddressTop = 92;
constexpr int kValueTop = 124;

}  // namespace

TPreencher_Mem::TPreencher_Mem(ToolViews views, const views::HexEntry& entry, QWidget* parent)
    : ToolWindow(QStringLiteral("Preencher Memória"), kSize, TitleButtons::SystemMenuOnly, views,
                 parent),
      v_(views),
      entry_(entry) {
    setObjectName(QStringLiteral("Preencher_Mem"));
    Panel1 = makeHeader(QStringLiteral("Preencher Memória"), 33);

    RadioGroup1 = new controls::VclRadioGroup(
        QStringLiteral("Memória RAM"), {QStringLiteral("Interna"), QStringLiteral("Externa")}, 2,
        this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(8, 40, 260, 42);
    RadioGroup1->setItemIndex(kInterna);
    connect(RadioGroup1, &controls::VclRadioGroup::clicked, this, [this] { RadioGroup1Click(); });

    using Overwrite = views::HexEntry::Overwrite;
    Label2 = makeLabel(QStringLiteral("Apartir do endereço"), 8, kAddressTop + 6);
    Ender_INI = makeField(entry_, Overwrite::FourDigit, 2, QStringLiteral("00"), -16, true);
    Ender_INI->setObjectName(QStringLiteral("Ender_INI"));
    Label3 = makeLabel(QStringLiteral("até"), 186, kAddressTop + 6);
    Ender_FIM = makeField(entry_, Overwrite::FourDigit, 2, QStringLiteral("00"), -16, true);
    Ender_FIM->setObjectName(QStringLiteral("Ender_FIM"));
    Label4 = makeLabel(QStringLiteral("com o valor"), 8, kValueTop + 6);
    Val_FILL = makeField(entry_, Overwrite::FourDigit, 2, QStringLiteral("00"), -16, true);
    Val_FILL->setObjectName(QStringLiteral("Val_FILL"));
    Val_FILL->setGeometry(kShapes[kInterna].firstLeft, kValueTop, kShapes[kInterna].width,
                          kFieldHeight);
    shapeAddressFields(kInterna);

    Button1 = makeButton(QStringLiteral("&OK"), {52, 160, 75, 25}, true);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Button2 = makeButton(QStringLiteral("&Cancela"), {148, 160, 75, 25}, false);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TPreencher_Mem::shapeAddressFields(int memory) {
    const AddressShape& s = kShapes[memory == kExterna ? kExterna : kInterna];
    for (controls::VclEdit* f : {Ender_INI, Ender_FIM}) {
        // A value that needs more digits keeps its low ones ("5A10" gives
        // "10"); a shorter one gets leading zeros ("10" gives "0010").
        const unsigned value = views::hexOrZero(f->text());
        const QString text = s.digits == 2 ? views::hex2(value) : views::hex4(value);
        // The text first: a shorter maximum length would cut it from the right.
        if (s.digits > f->maxLength()) f->setMaxLength(s.digits);
        f->setText(text);
        f->setMaxLength(s.digits);
        f->setCursorPosition(0);  // a new maximum length puts it at the end
    }
    Ender_INI->setGeometry(s.firstLeft, kAddressTop, s.width, kFieldHeight);
    Ender_FIM->setGeometry(s.lastLeft, kAddressTop, s.width, kFieldHeight);
    memory_ = memory;
}

void TPreencher_Mem::RadioGroup1Click() {
    const int memory = RadioGroup1->itemIndex();
    if (memory >= 0 && memory != memory_) shapeAddressFields(memory);
}

void TPreencher_Mem::Button1Click() {
    link::SharedState& state = v_.deps.state;
    if (state.Kit_Busy || !linkOpen()) return;
    state.Kit_Busy = true;

    // What the fields show is what is filled: a half-typed value counts
    // as leaving the field would complete it.
    for (controls::VclEdit* f : {Ender_INI, Ender_FIM, Val_FILL})
        entry_.CompleteOnExit(*f, f->maxLength());
    const bool external = memory_ == kExterna;
    const unsigned first = views::hexOrZero(Ender_INI->text()) & 0xFFFFu;
    const unsigned last = views::hexOrZero(Ender_FIM->text()) & 0xFFFFu;
    const uint8_t value = uint8_t(views::hexOrZero(Val_FILL->text()));
    if (external && !(kExtFirst <= first && first <= last && last <= kExtLast)) {
        v_.deps.platform.showMessage(QString::fromUtf8(kMsgForaDaFaixa));
        hide();
        state.Kit_Busy = false;
        return;
    }

    // The window of the filled memory comes back at its view's position.
    views::ViewSink sink(&v_.program, &v_.registers, &v_.ram);
    const uint16_t row =
        external ? uint16_t(v_.ram.SB_MRE->value()) : uint16_t(v_.ram.SB_MRI->value());
    const link::Outcome got =
        v_.deps.kit.fill(external, uint16_t(first), uint16_t(last), value, row, sink);
    // A lost link has closed this window and hidden the views: nothing
    // more may go to the kit.
    if (got == link::Outcome::LinkLost) return;
    state.Kit_Busy = false;

    if (external) {
        // Program memory shares the external address space: a range that
        // lies inside the listed instructions is listed again.
        const views::ProgramView& p = v_.program;
        const unsigned a0 = p.lineAddress(0);
        const unsigned a10 = p.lineAddress(views::ProgramView::kLines - 1);
        const unsigned n = unsigned(p.codeLength(views::ProgramView::kLines - 1));
        if (first >= a0 && a10 >= last + n) refetchProgramView(v_);
    }
    v_.registers.SB_SPChange();
    hide();
}

void TPreencher_Mem::Button2Click() {
    hide();
}

}  // namespace ktx::tools
