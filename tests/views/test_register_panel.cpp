// The register panel's display side and the stack view: bit patterns that
// follow their fields, the stack view's indications and where its bytes
// come from, and the RAM and stack exchanges whose close is not answered by 'n'.
#include <QScrollBar>

#include "controls/edit_byte_vn.h"
#include "controls/vcl_label.h"
#include "tests/views/views_fixture.h"

namespace ktx::views::testing {
namespace {

namespace sfr = kit::sfr;

// Which of the three indications of the stack view shows: Left arrow,
// Pointer or Right arrow; '-' when none or more than one does.
char indication(const RegisterPanel& r) {
    const bool left = !r.L_SPS_L->isHidden() && !r.L_SP_L->isHidden();
    const bool right = !r.L_SPS_R->isHidden() && !r.L_SP_R->isHidden();
    const bool pointer = !r.E_ApSP->isHidden();
    const bool anyLeft = !r.L_SPS_L->isHidden() || !r.L_SP_L->isHidden();
    const bool anyRight = !r.L_SPS_R->isHidden() || !r.L_SP_R->isHidden();
    if (left && !anyRight && !pointer) return 'L';
    if (right && !anyLeft && !pointer) return 'R';
    if (pointer && !anyLeft && !anyRight) return 'P';
    return '-';
}

QStringList stackTexts(const RegisterPanel& r) {
    QStringList out;
    for (auto* l : r.Lbl_Stack) out << l->text();
    return out;
}

class RegisterPanelPeer : public PeerWindowTest {
protected:
    // The internal RAM view shows rows 00h to 28h; the byte at a is 40h + a.
    void ramViewFromZero() {
        state().Kit_Busy = true;
        for (int row = 0; row < RamViews::kIntRows; ++row) {
            ram().showIntRow(row, uint8_t(row * 8), false);
            for (int col = 0; col < 8; ++col)
                ram().showIntCell(row, col, uint8_t(0x40 + row * 8 + col), false);
        }
        state().Kit_Busy = false;
    }
    // SP in its field and the view at `position`, then a redraw.
    void stackAt(uint8_t sp, int position) {
        state().Kit_Busy = true;
        regs().E_SP->setText(hex2(sp));
        regs().SB_SP->setValue(position);
        state().Kit_Busy = false;
        regs().SB_SPChange();
    }
};

TEST_F(RegisterPanelPeer, BitPatternsFollowTheirFields) {
    struct Pair {
        controls::TEditByteVN* field;
        controls::VclLabel* bits;
    };
    const Pair pairs[] = {{regs().E_Acum, regs().E_AcumB},
                          {regs().E_T0H, regs().E_T0HB},
                          {regs().E_T0L, regs().E_T0LB},
                          {regs().E_T1H, regs().E_T1HB},
                          {regs().E_T1L, regs().E_T1LB}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.field->objectName().toStdString());
        p.field->setText(QStringLiteral("C5"));
        EXPECT_EQ(p.bits->text(), QStringLiteral("11000101"));
        p.field->setText(QStringLiteral("3"));
        EXPECT_EQ(p.bits->text(), QStringLiteral("00000011"));
        p.field->setText(QString());
        EXPECT_EQ(p.bits->text(), QStringLiteral("00000000"));
    }
    EXPECT_TRUE(peer.hostBytes().empty());
}

TEST_F(RegisterPanelPeer, FieldsCarryTheirRegisterCodes) {
    const std::pair<controls::TEditByteVN*, uint8_t> fields[] = {
        {regs().E_Acum, 0xE0}, {regs().E_B, 0xF0},    {regs().E_SP, 0x81},
        {regs().E_SCON, 0x98}, {regs().E_DPTR, 0x82}, {regs().E_T0H, 0x8C},
        {regs().E_T0L, 0x8A},  {regs().E_T1H, 0x8D},  {regs().E_T1L, 0x8B},
    };
    for (auto [field, code] : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_EQ(field->EndByte, code);
        EXPECT_EQ(field->maxLength(), field == regs().E_DPTR ? 4 : 2);
    }
    EXPECT_EQ(regs().E_PC->maxLength(), 4);
}

TEST_F(RegisterPanelPeer, StackViewIndicationsAndBytesFromTheRamView) {
    ramViewFromZero();
    struct Case {
        uint8_t sp;
        int position;
        char shows;
        int pointerLeft;  // while the pointer shows
    };
    const Case cases[] = {
        {0x07, 0x05, 'P', 16 + 27 * 2},  // above the third cell
        {0x07, 0x06, 'P', 16 + 27 * 1},  // one step right: above the second
        {0x07, 0x08, 'L', 0},            // the position passed SP
        {0x00, 0x00, 'P', 16},          {0x01, 0x00, 'P', 16 + 27},
        {0x2F, 0x2B, 'P', 16 + 27 * 4},  // the last five bytes of the view
        {0x30, 0x2B, 'R', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "SP " << int(c.sp) << " at " << c.position);
        stackAt(c.sp, c.position);
        EXPECT_EQ(indication(regs()), c.shows);
        if (c.shows == 'P') {
            EXPECT_EQ(regs().E_ApSP->x(), c.pointerLeft);
        }
        QStringList expected;
        for (int i = 0; i < RegisterPanel::kStackCells; ++i)
            expected << hex2(unsigned(0x40 + c.position + i));
        EXPECT_EQ(stackTexts(regs()), expected);
        EXPECT_EQ(regs().SB_SP->toolTip(), hex2(unsigned(c.position + 2)));
        EXPECT_FALSE(state().Kit_Busy);
    }
    // Every byte came from the RAM view: nothing went to the kit.
    EXPECT_TRUE(peer.hostBytes().empty());
    EXPECT_TRUE(platform.messages().isEmpty());
}

TEST_F(RegisterPanelPeer, StackRedrawWhileBusyDoesNothing) {
    ramViewFromZero();
    stackAt(0x07, 0x05);
    state().Kit_Busy = true;
    regs().E_SP->setText(QStringLiteral("01"));
    regs().SB_SP->setValue(0x60);  // outside the RAM view: it would need the kit
    EXPECT_EQ(regs().E_ApSP->x(), 16 + 27 * 2);
    EXPECT_EQ(regs().SB_SP->toolTip(), QStringLiteral("07"));
    EXPECT_TRUE(peer.hostBytes().empty());
}

// A close answered by anything but 'n' leaves the link up: the handler that
// held Kit_Busy must clear it, or every later command would be refused.
TEST_F(RegisterPanelPeer, ReadsWhoseCloseIsNotAnsweredByNLeaveNothingBlocked) {
    const auto rows = [this](std::array<uint8_t, 6> at) {
        for (uint8_t a : at) peer.expect(a).replyEach({1, 2, 3, 4, 5, 6, 7, 8});
    };
    // The stack view, with SP and its position outside the RAM view.
    peer.expect(0x01).reply('y');
    rows({0x60, 0x60, 0x60, 0x60, 0x60, 0x60});
    peer.expect({'F', 'F'}).reply('y');
    stackAt(0x62, 0x60);
    EXPECT_EQ(stackTexts(regs()), (QStringList{"01", "02", "03", "04", "05"}));
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());

    // The internal RAM view scrolled to row 3.
    peer.expect(0x01).reply('y');
    rows({0x18, 0x20, 0x28, 0x30, 0x38, 0x40});
    peer.expect({'F', 'F'}).reply('y');
    ram().SB_MRI->setValue(3);
    EXPECT_EQ(ram().Lbl_AddrMRI[0]->text(), QStringLiteral("18"));
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());
    EXPECT_TRUE(peer.done());
    EXPECT_TRUE(peer.errors().empty());
}

// ---- Against the virtual kit ----

class RegisterPanelKit : public KitWindowTest {};

TEST_F(RegisterPanelKit, StackBytesOutsideTheRamViewComeFromTheKit) {
    connectKit();
    kit.cpu().writeDirect(sfr::SP, 0x50);
    for (int a = 0x40; a < 0x60; ++a) kit.cpu().writeDirect(uint8_t(a), uint8_t(a ^ 0xA5));
    ASSERT_EQ(reader().Get_Data_KTX_5170(), link::Outcome::Ok);
    regs().SB_SPChange();  // as after connecting
    ASSERT_EQ(regs().SB_SP->value(), 0x4E);
    QStringList expected;
    for (int a = 0x4E; a < 0x53; ++a) expected << hex2(unsigned(a ^ 0xA5));
    EXPECT_EQ(stackTexts(regs()), expected);
    EXPECT_EQ(indication(regs()), 'P');
    EXPECT_EQ(regs().E_ApSP->x(), 16 + 27 * 2);

    regs().SB_SP->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    expected.removeFirst();
    expected << hex2(0x53 ^ 0xA5);
    EXPECT_EQ(stackTexts(regs()), expected);
    EXPECT_EQ(regs().E_ApSP->x(), 16 + 27);
    EXPECT_EQ(regs().SB_SP->toolTip(), QStringLiteral("51"));
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());
}

}  // namespace
}  // namespace ktx::views::testing
