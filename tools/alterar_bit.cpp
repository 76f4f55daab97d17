#include "tools/alterar_bit.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>

#include "controls/label_vn.h"
#include "controls/vcl_edit.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "views/ram_views.h"
#include "views/register_panel.h"
#include "views/view_sink.h"

namespace ktx::tools {

namespace {

// Shows the blocks of a bit command in the views, and the bit's value in
// the window's label when the command only reads.
class BitSink : public views::ViewSink {
public:
    BitSink(views::RegisterPanel& registers, views::RamViews& ram, controls::TLabelVN* value)
        : ViewSink(nullptr, &registers, &ram), value_(value) {}
    void bitRead(uint8_t, uint8_t present) override {
        if (value_) value_->setText(QString::number(present));
    }

private:
    controls::TLabelVN* value_;
};

}  // namespace

TAlterar_Bit::TAlterar_Bit(ToolViews views, const views::HexEntry& entry, QWidget* parent)
    : ToolWindow(QStringLiteral("Alterar Bit"), kSize, TitleButtons::SystemMenuOnly, views, parent),
      v_(views),
      entry_(entry) {
    setObjectName(QStringLiteral("Alterar_Bit"));
    Panel1 = makeHeader(QStringLiteral("Alterar Bit"), 33);

    Label2 = makeLabel(QStringLiteral("Alterar Bit número"), 12, 53);
    E_NBit = makeField(entry_, views::HexEntry::Overwrite::TwoDigit, 2, QStringLiteral("00"), -21,
                       false, [this] { E_NBitChange(); });
    E_NBit->setObjectName(QStringLiteral("E_NBit"));
    E_NBit->setGeometry(132, 46, 32, 25);

    Label3 = makeLabel(QStringLiteral("Com o Valor"), 12, 90);
    L_ValBit = new controls::TLabelVN(this);
    L_ValBit->setObjectName(QStringLiteral("L_ValBit"));
    L_ValBit->BitEnb = false;
    L_ValBit->setFont(controls::vclFont("Courier New", -24, true));
    L_ValBit->setText(QStringLiteral("0"));
    L_ValBit->setAlignment(Qt::AlignCenter);
    L_ValBit->setGeometry(132, 80, 32, 30);
    L_ValBit->setCursor(Qt::PointingHandCursor);
    connect(L_ValBit, &controls::TLabelVN::clicked, this, [this] { L_ValBitClick(); });

    // The only button: Escape works it, Enter stays with the field.
    Button2 = makeButton(QStringLiteral("&Fechar"), {55, 120, 75, 25}, false);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TAlterar_Bit::showEvent(QShowEvent* e) {
    ToolWindow::showEvent(e);
    if (e->spontaneous()) return;
    // Every showing reads the bit (the first one bit 00h).
    const QString text = E_NBit->text();
    if (!v_.deps.state.Kit_Busy && linkOpen() && text.size() == 2 && views::HexEntry::isHex(text))
        exchange(std::nullopt);
}

void TAlterar_Bit::E_NBitChange() {
    // The caret rests on a digit, never after the second one.
    if (E_NBit->cursorPosition() > 1) E_NBit->setCursorPosition(1);
    const QString text = E_NBit->text();
    if (v_.deps.state.Kit_Busy || !linkOpen() || text.size() != 2 || text == entry_.entryText())
        return;
    exchange(std::nullopt);
}

void TAlterar_Bit::L_ValBitClick() {
    if (v_.deps.state.Kit_Busy || !linkOpen()) return;
    // While the address is being typed there is no bit to write to.
    const QString text = E_NBit->text();
    if (text.size() != 2 || !views::HexEntry::isHex(text)) return;
    // The label flips first; its new value is the one written.
    const bool one = L_ValBit->text() != QStringLiteral("1");
    L_ValBit->setText(one ? QStringLiteral("1") : QStringLiteral("0"));
    exchange(one);
}

void TAlterar_Bit::exchange(std::optional<bool> write) {
    link::SharedState& state = v_.deps.state;
    state.Kit_Busy = true;
    const uint8_t bit = uint8_t(views::hexOrZero(E_NBit->text()));
    BitSink sink(v_.registers, v_.ram, write ? nullptr : L_ValBit);
    uint8_t present = 0;
    const link::Outcome got =
        v_.deps.kit.changeBit(bit, write, uint8_t(v_.ram.SB_MRI->value()), sink, &present);
    if (got == link::Outcome::LinkLost) {
        // A reply that is no bit value has taken the link down on purpose:
        // nothing is left waiting. After a failed wait the flag stays set
        // until the next connect, as after every lost exchange.
        if (present > 1) state.Kit_Busy = false;
        return;
    }
    state.Kit_Busy = false;
    v_.registers.SB_SPChange();
}

void TAlterar_Bit::Button2Click() {
    hide();
}

}  // namespace ktx::tools
