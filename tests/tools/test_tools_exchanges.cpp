// The memory tools' exchanges, byte for byte against a scripted kit, through
// the real main window: each tool opened from its menu item and used as a
// person would, the kit's part written out in full.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/captions.h"
#include "controls/vcl_radio_group.h"
#include "tests/common/test_names.h"
#include "tests/tools/tools_fixture.h"
#include "views/program_memo.h"
#include "views/register_panel.h"

namespace ktx::tools::testing {
namespace {

using ktx::testing::clickWidget;
using link::ScriptedPeer;

struct ToolCase {
    const char* name;
    std::function<void(ScriptedPeer&)> kit;  // the kit's part
    std::function<void(ToolsPeer&)> act;     // what the user does
    std::function<void(ToolsPeer&)> check;   // what the window shows afterwards
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolExchanges : public ToolsPeer, public ::testing::WithParamInterface<ToolCase> {};

// Every case plays the kit's part to its end, and nothing more reaches the
// kit; unless the case says otherwise the link stays up and free.
TEST_P(ToolExchanges, ByteForByte) {
    const ToolCase& c = GetParam();
    script(c.kit);
    c.act(*this);
    expectPlayed();
    c.check(*this);
}

// ---- Fill ----

// "&Preencher Memória" from the menu; the memory chosen by a click on its
// item; the three values put into the fields; then "&OK".
void fillBy(ToolsPeer& t, int memory, const char* first, const char* last, const char* value) {
    t.menu(1, 0);
    TPreencher_Mem* d = t.fill();
    ASSERT_TRUE(d->isVisible());
    clickItem(*d->RadioGroup1, memory);
    setField(d->Ender_INI, first);
    setField(d->Ender_FIM, last);
    setField(d->Val_FILL, value);
    clickWidget(*d->Button1);
}

// After a fill that ended normally: the window closed, the link up and free.
void filledAndClosed(ToolsPeer& t) {
    EXPECT_FALSE(t.fill()->isVisible());
    EXPECT_TRUE(t.mainWindow().ComPort1.isOpen());
    EXPECT_FALSE(
        t.testPlatform().messages().contains(app::captions::kMsgErroComunicacao.toString()));
    EXPECT_FALSE(t.shared().Kit_Busy);
}

// An external range the fill refuses: the message, the window closed,
// nothing sent.
ToolCase outOfRange(const char* name, const char* first, const char* last) {
    return {name, [](ScriptedPeer&) {},
            [first, last](ToolsPeer& t) { fillBy(t, TPreencher_Mem::kExterna, first, last, "00"); },
            [](ToolsPeer& t) {
                EXPECT_EQ(t.testPlatform().messages(),
                          QStringList{QString::fromUtf8(TPreencher_Mem::kMsgForaDaFaixa)});
                EXPECT_TRUE(t.kitPeer().hostBytes().empty());
                filledAndClosed(t);
            }};
}

// An external fill of 5xxx with the program view at 5008h..5024h (the last
// instruction three bytes long): `listed` when the view is fetched again
// from 5008h.
ToolCase externalFill(const char* name, uint16_t first, uint16_t last, bool listed) {
    return {name,
            [=](ScriptedPeer& p) {
                fillCommand(p, 0x06, first, last, 0x55);
                s::extWindow(p, 0x0118 / 8, 0x55);
                if (listed) {
                    p.expect(0x07).reply('y');
                    s::progWindow(p, 0x5008);
                    s::close(p);
                }
            },
            [=](ToolsPeer& t) {
                fillBy(t, TPreencher_Mem::kExterna, qPrintable(views::hex4(first)),
                       qPrintable(views::hex4(last)), "55");
            },
            [=](ToolsPeer& t) {
                filledAndClosed(t);
                EXPECT_EQ(t.rams().Edt_MRE[0][0]->text(), QStringLiteral("55"));
                // The kit's program window lists one-byte NOPs from 5008h.
                EXPECT_EQ(t.programView().Lbl_AddrMP[10]->text(),
                          listed ? QStringLiteral("5012") : QStringLiteral("5024"));
                EXPECT_EQ(t.programView().Lbl_AddrMP[0]->text(), QStringLiteral("5008"));
                EXPECT_EQ(t.programView().SB_MP->value(), 0x5008);
            }};
}

INSTANTIATE_TEST_SUITE_P(
    Fill, ToolExchanges,
    ::testing::Values(
        // Internal RAM: both addresses go as words, as typed, unchecked;
        // the window at the view's row; the stack view, outside the RAM
        // view here, is read again.
        ToolCase{"InternalSendsTheRangeAsTyped",
                 [](ScriptedPeer& p) {
                     fillCommand(p, 0x05, 0x0090, 0x0010, 0xAA);
                     intWindowAtFixture(p, 0xAA);
                     s::stack(p, 0x05);
                     s::close(p);
                 },
                 [](ToolsPeer& t) {
                     t.registers().E_SP->setText(QStringLiteral("07"));
                     t.shared().Kit_Busy = true;  // moves the stack view without a read
                     t.registers().SB_SP->setValue(0x05);
                     t.shared().Kit_Busy = false;
                     fillBy(t, TPreencher_Mem::kInterna, "90", "10", "AA");
                 },
                 [](ToolsPeer& t) {
                     filledAndClosed(t);
                     EXPECT_EQ(t.rams().Edt_MRI[5][7]->text(), QStringLiteral("AA"));
                     EXPECT_EQ(t.registers().Lbl_Stack[0]->text(), QStringLiteral("33"));
                 }},
        // Enter in a field completes it and works "&OK".
        ToolCase{"EnterInTheValueFieldFills",
                 [](ScriptedPeer& p) {
                     fillCommand(p, 0x05, 0x0030, 0x0037, 0x07);
                     intWindowAtFixture(p, 0x07);
                 },
                 [](ToolsPeer& t) {
                     t.menu(1, 0);
                     TPreencher_Mem* d = t.fill();
                     setField(d->Ender_INI, "30");
                     setField(d->Ender_FIM, "37");
                     typeInto(d->Val_FILL, 2, "\b\b7\r");
                 },
                 [](ToolsPeer& t) {
                     filledAndClosed(t);
                     EXPECT_EQ(t.fill()->Val_FILL->text(), QStringLiteral("07"));
                 }},
        externalFill("ExternalWholePermittedRange", 0x5000, 0xDFFF, false),
        externalFill("ExternalInsideTheListedInstructions", 0x5008, 0x5021, true),
        externalFill("ExternalReachingIntoTheLastInstruction", 0x5008, 0x5022, false),
        externalFill("ExternalBelowTheFirstLine", 0x5007, 0x5010, false),
        outOfRange("ExternalFirst4FFF", "4FFF", "5000"),
        outOfRange("ExternalLastE000", "5000", "E000"),
        outOfRange("ExternalFirstAfterLast", "6001", "6000")),
    ktx::testing::NameBy<ToolCase>{[](const ToolCase& c) { return std::string(c.name); }});

// ---- Go to ----

// The go-to window from item `k` of "&Ir Para ...", `keys` typed into its
// field from its start, then "&OK".
void goToBy(ToolsPeer& t, int k, const char* keys) {
    t.goToItem(k);
    ASSERT_TRUE(t.goTo()->isVisible());
    typeInto(t.goTo()->Ender_Para, 0, keys);
    clickWidget(*t.goTo()->Button1);
}

// After "&OK": the window closed, the program view's caret at its start.
void wentTo(ToolsPeer& t) {
    EXPECT_FALSE(t.goTo()->isVisible());
    EXPECT_EQ(t.programView().Mm_MP->SelStart(), 0);
    EXPECT_TRUE(t.up());
    EXPECT_FALSE(t.shared().Kit_Busy);
}

INSTANTIATE_TEST_SUITE_P(
    GoTo, ToolExchanges,
    ::testing::Values(
        // 5013h lies in the row at 5010h: position 0A02h.
        ToolCase{"ExternalRowOf5013",
                 [](ScriptedPeer& p) {
                     p.expect(0x02).reply('y');
                     s::extWindow(p, 0x0A02);
                     s::close(p);
                 },
                 [](ToolsPeer& t) { goToBy(t, 1, "5013"); },
                 [](ToolsPeer& t) {
                     wentTo(t);
                     EXPECT_EQ(t.rams().SB_MRE->value(), 0x0A02);
                     EXPECT_EQ(t.rams().Lbl_AddrMRE[0]->text(), QStringLiteral("5010"));
                 }},
        // Enter completes the address and works "&OK".
        ToolCase{"ExternalByEnter",
                 [](ScriptedPeer& p) {
                     p.expect(0x02).reply('y');
                     s::extWindow(p, 0x0002);
                     s::close(p);
                 },
                 [](ToolsPeer& t) {
                     t.goToItem(1);
                     typeInto(t.goTo()->Ender_Para, 4, "\b\b\b\b12\r");
                 },
                 [](ToolsPeer& t) {
                     wentTo(t);
                     EXPECT_EQ(t.goTo()->Ender_Para->text(), QStringLiteral("0012"));
                     EXPECT_EQ(t.rams().Lbl_AddrMRE[0]->text(), QStringLiteral("0010"));
                 }},
        // 7Fh asks for position 15, which the view's bar keeps at 10.
        ToolCase{"Internal7FClampedTo10",
                 [](ScriptedPeer& p) {
                     p.expect(0x01).reply('y');
                     s::intWindow(p, 10);
                     s::close(p);
                 },
                 [](ToolsPeer& t) { goToBy(t, 2, "7F"); },
                 [](ToolsPeer& t) {
                     wentTo(t);
                     EXPECT_EQ(t.rams().SB_MRI->value(), 10);
                     EXPECT_EQ(t.rams().Lbl_AddrMRI[0]->text(), QStringLiteral("50"));
                 }},
        // FFFFh asks for position 65535, which the view's bar keeps at its last.
        ToolCase{"ProgramFFFFClampedToTheLastPosition",
                 [](ScriptedPeer& p) {
                     p.expect(0x07).reply('y');
                     s::progWindow(p, 0xFFF5);
                     s::close(p);
                 },
                 [](ToolsPeer& t) { goToBy(t, 0, "FFFF"); },
                 [](ToolsPeer& t) {
                     wentTo(t);
                     EXPECT_EQ(t.programView().Lbl_AddrMP[0]->text(), QStringLiteral("FFF5"));
                 }},
        // One byte past the first line lists from exactly there, not from
        // the next instruction (500Ah).
        ToolCase{"ProgramOnePastTheFirstLine",
                 [](ScriptedPeer& p) {
                     p.expect(0x07).reply('y');
                     s::progWindow(p, 0x5009);
                     s::close(p);
                 },
                 [](ToolsPeer& t) { goToBy(t, 0, "5009"); },
                 [](ToolsPeer& t) {
                     wentTo(t);
                     EXPECT_EQ(t.programView().Lbl_AddrMP[0]->text(), QStringLiteral("5009"));
                     EXPECT_EQ(t.programView().SB_MP->value(), 0x5009);
                 }},
        // The address the list already starts at fetches nothing.
        ToolCase{"ProgramAtTheListedAddress", [](ScriptedPeer&) {},
                 [](ToolsPeer& t) { goToBy(t, 0, "5008"); },
                 [](ToolsPeer& t) {
                     wentTo(t);
                     EXPECT_TRUE(t.kitPeer().hostBytes().empty());
                     EXPECT_EQ(t.programView().Lbl_AddrMP[1]->text(), QStringLiteral("500A"));
                 }}),
    ktx::testing::NameBy<ToolCase>{[](const ToolCase& c) { return std::string(c.name); }});

// ---- Change bit ----

// After a bit command that ended normally: the link up and free, the RAM
// view refreshed.
void bitDone(ToolsPeer& t, const char* shown) {
    EXPECT_EQ(t.bit()->L_ValBit->text(), QString::fromLatin1(shown));
    EXPECT_TRUE(t.bit()->isVisible());
    EXPECT_TRUE(t.up());
    EXPECT_FALSE(t.shared().Kit_Busy);
    EXPECT_EQ(t.rams().Edt_MRI[0][0]->text(), QStringLiteral("11"));
}

// A reply above 1 to the bit address: nothing more is sent, the link is
// torn down with the message, the flag is clear, the window closed.
void outOfStep(ToolsPeer& t) {
    EXPECT_EQ(t.testPlatform().messages(),
              QStringList{app::captions::kMsgErroComunicacao.toString()});
    EXPECT_FALSE(t.mainWindow().ComPort1.isOpen());
    EXPECT_FALSE(t.shared().Kit_Busy);
    EXPECT_FALSE(t.bit()->isVisible());
    const std::vector<uint8_t> sent = t.kitPeer().hostBytes();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.back(), 'F');
    EXPECT_NE(sent.back(), 'B');
}

INSTANTIATE_TEST_SUITE_P(
    ChangeBit, ToolExchanges,
    ::testing::Values(
        ToolCase{"FirstShowingReadsBit00",
                 [](ScriptedPeer& p) { bitCommand(p, 0x00, 0x01, std::nullopt); },
                 [](ToolsPeer& t) { t.menu(1, 1); }, [](ToolsPeer& t) { bitDone(t, "1"); }},
        // Typing 2 over the first digit of 00 reads bit 20h.
        ToolCase{"TypingOverTheFirstDigitReadsBit20",
                 [](ScriptedPeer& p) {
                     bitCommand(p, 0x00, 0x00, std::nullopt);
                     bitCommand(p, 0x20, 0x01, std::nullopt);
                 },
                 [](ToolsPeer& t) {
                     t.menu(1, 1);
                     typeInto(t.bit()->E_NBit, 0, "2");
                 },
                 [](ToolsPeer& t) {
                     bitDone(t, "1");
                     EXPECT_EQ(t.bit()->E_NBit->text(), QStringLiteral("20"));
                     EXPECT_EQ(t.bit()->E_NBit->cursorPosition(), 1);
                 }},
        // The same digit over itself is no new address: nothing is read.
        ToolCase{"TheSameDigitReadsNothing",
                 [](ScriptedPeer& p) { bitCommand(p, 0x00, 0x00, std::nullopt); },
                 [](ToolsPeer& t) {
                     t.menu(1, 1);
                     typeInto(t.bit()->E_NBit, 0, "0");
                 },
                 [](ToolsPeer& t) { bitDone(t, "0"); }},
        // A click on "0" writes 1 (after the present value is read) and
        // leaves "1" shown; RAM and registers follow.
        ToolCase{"ClickWritesTheFlippedValue",
                 [](ScriptedPeer& p) {
                     bitCommand(p, 0x00, 0x00, std::nullopt);
                     bitCommand(p, 0x00, 0x00, uint8_t{0x01});
                 },
                 [](ToolsPeer& t) {
                     t.menu(1, 1);
                     clickWidget(*t.bit()->L_ValBit);
                 },
                 [](ToolsPeer& t) { bitDone(t, "1"); }},
        // The value written is the flipped label, whatever the kit answers.
        ToolCase{"ClickOnCarryShowsItInTheRegisterPanel",
                 [](ScriptedPeer& p) {
                     bitCommand(p, 0x00, 0x00, std::nullopt);
                     // Each typed digit is a change: D0h, then D7h.
                     bitCommand(p, 0xD0, 0x00, std::nullopt);
                     bitCommand(p, 0xD7, 0x00, std::nullopt);
                     bitCommand(p, 0xD7, 0x01, uint8_t{0x01}, 0x80);
                 },
                 [](ToolsPeer& t) {
                     t.menu(1, 1);
                     typeInto(t.bit()->E_NBit, 0, "D7");
                     clickWidget(*t.bit()->L_ValBit);
                 },
                 [](ToolsPeer& t) {
                     bitDone(t, "1");
                     EXPECT_EQ(t.registers().Lbl_Bin[views::RegisterPanel::kRowPSW][7]->text(),
                               QStringLiteral("1"));
                 }},
        ToolCase{"ReadReplyOf2TearsTheLinkDown",
                 [](ScriptedPeer& p) {
                     p.expect(0x04).reply('y');
                     p.expect(0x00).reply(0x02);
                 },
                 [](ToolsPeer& t) { t.menu(1, 1); }, outOfStep},
        ToolCase{"WriteReplyOf2TearsTheLinkDown",
                 [](ScriptedPeer& p) {
                     bitCommand(p, 0x00, 0x00, std::nullopt);
                     p.expect(0x04).reply('y');
                     p.expect(0x00).reply(0x02);
                 },
                 [](ToolsPeer& t) {
                     t.menu(1, 1);
                     clickWidget(*t.bit()->L_ValBit);
                 },
                 [](ToolsPeer& t) {
                     outOfStep(t);
                     EXPECT_EQ(t.bit()->L_ValBit->text(), QStringLiteral("1"));
                 }},
        // Each showing reads the bit again: the program may have changed it.
        ToolCase{"EveryShowingReadsTheBit",
                 [](ScriptedPeer& p) {
                     bitCommand(p, 0x00, 0x00, std::nullopt);
                     bitCommand(p, 0x00, 0x01, std::nullopt);
                 },
                 [](ToolsPeer& t) {
                     t.menu(1, 1);
                     clickWidget(*t.bit()->Button2);
                     t.menu(1, 1);
                 },
                 [](ToolsPeer& t) { bitDone(t, "1"); }}),
    ktx::testing::NameBy<ToolCase>{[](const ToolCase& c) { return std::string(c.name); }});

// ---- While another exchange runs ----

// "&OK" of the fill, a click on the bit's value and a new bit address do
// nothing while Kit_Busy is set: nothing is sent, the label keeps its
// value, the windows stay open.
TEST_F(ToolsPeer, NothingStartsWhileTheKitIsBusy) {
    script([](ScriptedPeer& p) { bitCommand(p, 0x00, 0x00, std::nullopt); });
    menu(1, 1);
    menu(1, 0);
    expectPlayed();
    const size_t sentBefore = peer.hostBytes().size();

    state().Kit_Busy = true;
    clickWidget(*fill()->Button1);
    clickWidget(*bit()->L_ValBit);
    typeInto(bit()->E_NBit, 0, "3");
    state().Kit_Busy = false;

    EXPECT_EQ(peer.hostBytes().size(), sentBefore);
    EXPECT_EQ(bit()->L_ValBit->text(), QStringLiteral("0"));
    EXPECT_TRUE(fill()->isVisible());
    EXPECT_TRUE(bit()->isVisible());
    EXPECT_TRUE(platform.messages().isEmpty());
}

// While the bit address is being typed there is no bit to write: a click
// on the value does nothing.
TEST_F(ToolsPeer, NoWriteWhileTheBitAddressIsIncomplete) {
    script([](ScriptedPeer& p) { bitCommand(p, 0x00, 0x00, std::nullopt); });
    menu(1, 1);
    expectPlayed();
    const size_t sentBefore = peer.hostBytes().size();
    typeInto(bit()->E_NBit, 2, "\b");
    ASSERT_EQ(bit()->E_NBit->text(), QStringLiteral("0"));
    clickWidget(*bit()->L_ValBit);
    EXPECT_EQ(peer.hostBytes().size(), sentBefore);
    EXPECT_EQ(bit()->L_ValBit->text(), QStringLiteral("0"));
    EXPECT_FALSE(state().Kit_Busy);
}

// With the port closed (the link gone down under an open window) a
// changed bit address, a click on the value and "&OK" send nothing.
TEST_F(ToolsPeer, NothingGoesToAClosedPort) {
    script([](ScriptedPeer& p) { bitCommand(p, 0x00, 0x00, std::nullopt); });
    menu(1, 1);
    menu(1, 0);
    expectPlayed();
    const size_t sentBefore = peer.hostBytes().size();

    window->ComPort1.close();
    setField(bit()->E_NBit, "33");
    clickWidget(*bit()->L_ValBit);
    clickWidget(*fill()->Button1);

    EXPECT_EQ(peer.hostBytes().size(), sentBefore);
    EXPECT_EQ(bit()->L_ValBit->text(), QStringLiteral("0"));
    EXPECT_TRUE(platform.messages().isEmpty());
    EXPECT_FALSE(state().Kit_Busy);
}

}  // namespace
}  // namespace ktx::tools::testing
