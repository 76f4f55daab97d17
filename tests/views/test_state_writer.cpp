// Writing the kit's state from the main window: every write exchange byte
// for byte against a scripted kit, and the same writes on the virtual kit
// with the kit's state read back, typed and clicked as a person would.
#include <QAction>
#include <QDialog>
#include <QScrollBar>

#include "app/menus.h"
#include "app/router.h"
#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/label_vn.h"
#include "tests/common/kit_script.h"
#include "tests/common/test_names.h"
#include "tests/common/typing.h"
#include "tests/views/views_fixture.h"

namespace ktx::views::testing {
namespace {

namespace s = ktx::testing::script;
namespace sfr = kit::sfr;
using ktx::testing::clickWidget;
using ktx::testing::typeKeys;

// The 24-byte image the scripted kit answers: PSW `psw`, ACC `acc`, SP 32h
// (the stack view then lies in the RAM view), the PC at 0100h.
std::vector<uint8_t> image(uint8_t psw = 0x00, uint8_t acc = 0x00) {
    std::vector<uint8_t> b(24, 0x00);
    b[0] = psw;
    b[1] = acc;
    b[16] = 0x32;
    b[18] = 0x00;
    b[17] = 0x01;
    return b;
}

// The main window shown, connected to a scripted kit, with the views as a
// fill would leave them: internal rows from 30h (SP 32h inside them),
// external rows from 0118h, and a program window from 0100h whose last
// line is a three-byte instruction at 011Ch.
class WritePeer : public PeerWindowTest {
protected:
    WritePeer() {
        window->showPanels(true);
        window->show();
        QApplication::setActiveWindow(window.get());
        state().Kit_Busy = true;
        for (int r = 0; r < RamViews::kIntRows; ++r) {
            ram().showIntRow(r, uint8_t(0x30 + 8 * r), false);
            for (int c = 0; c < 8; ++c) ram().showIntCell(r, c, 0x12, false);
        }
        for (int r = 0; r < RamViews::kExtRows; ++r) {
            ram().showExtRow(r, uint16_t(0x0118 + 8 * r), false);
            for (int c = 0; c < 8; ++c) ram().showExtCell(r, c, 0x12, false);
        }
        regs().E_SP->setText(QStringLiteral("32"));
        regs().SB_SP->setValue(0x30);
        for (int line = 0; line < ProgramView::kLines; ++line) {
            decoder::InstructionRecord r;
            r.address = uint16_t(line < 10 ? 0x0100 + 2 * line : 0x011C);
            r.length = line < 10 ? 2 : 3;
            r.bytes = {uint8_t(line < 10 ? 0x74 : 0x02), 0x00, 0x00};
            program().showLine(line, r);
        }
        program().finishFill();
        state().Kit_Busy = false;
    }
};

struct WriteCase {
    const char* name;
    std::function<void(WritePeer&)> act;           // what the user does
    std::function<void(link::ScriptedPeer&)> kit;  // the exchange, as the kit plays it
    std::function<void(WritePeer&)> check;         // what the views show afterwards
};

class WriteExchanges : public WritePeer, public ::testing::WithParamInterface<WriteCase> {
public:
    // Makes the protected helpers of the fixture usable from the table.
    RegisterPanel& registers() { return regs(); }
    RamViews& rams() { return ram(); }
    ProgramView& programView() { return program(); }
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(WriteExchanges, ByteForByte) {
    const WriteCase& c = GetParam();
    peer.hold();
    c.kit(peer);
    peer.release();
    c.act(*this);
    EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
    EXPECT_TRUE(peer.done()) << "the kit's part was not played to its end";
    EXPECT_TRUE(linkUp());
    EXPECT_FALSE(state().Kit_Busy);
    if (c.check) c.check(*this);
}

// Focus on `f` with the caret at `caret`, then `keys`.
void typeInto(controls::VclEdit* f, int caret, const char* keys) {
    f->setFocus();
    f->setCursorPosition(caret);
    typeKeys(QString::fromLatin1(keys));
}

// A register write: 03h, ack, the image, the code twice, the value, the
// kit's reply, then `tail` (extra bytes, program window), then the close.
std::function<void(link::ScriptedPeer&)> regWrite(
    uint8_t code, uint8_t value, uint8_t reply, std::function<void(link::ScriptedPeer&)> tail = {},
    std::vector<uint8_t> img = image()) {
    return [=](link::ScriptedPeer& p) {
        p.expect(0x03).reply('y');
        p.replyEach(img);
        p.expect({code, code, value}).reply(reply);
        if (tail) tail(p);
        s::close(p);
    };
}

// A register field typed at its first digit, the kit reporting `reply`;
// `more` checks what else the write shows.
WriteCase registerField(const char* name, controls::TEditByteVN* RegisterPanel::*field,
                        uint8_t code, std::function<void(RegisterPanel&)> more = {}) {
    return WriteCase{name,
                     [field](WritePeer& w) {
                         auto& t = static_cast<WriteExchanges&>(w);
                         controls::TEditByteVN* f = t.registers().*field;
                         f->setText(QStringLiteral("12"));  // no write: not typed
                         typeInto(f, 0, "3");               // "32"
                     },
                     regWrite(code, 0x32, 0x33),
                     [field, more](WritePeer& w) {
                         auto& t = static_cast<WriteExchanges&>(w);
                         EXPECT_EQ((t.registers().*field)->text(), QStringLiteral("33"));
                         if (more) more(t.registers());
                     }};
}

// An external cell typed at its second digit: at `index`, i.e. 0118h + index.
WriteCase externalCell(const char* name, int index, bool listed) {
    const uint16_t address = uint16_t(0x0118 + index);
    return WriteCase{
        name,
        [index](WritePeer& w) {
            auto& t = static_cast<WriteExchanges&>(w);
            typeInto(t.rams().Edt_MRE[size_t(index / 8)][size_t(index % 8)], 1, "5");  // "15"
        },
        [address, listed](link::ScriptedPeer& p) {
            p.expect(0x02).reply('y');
            s::extWindow(p, 0x0118 / 8, 0x12);
            p.expect('E').reply('y');
            s::word(p, address);
            p.expect('W').reply('y');
            p.expect(0x15).reply(0x15);
            if (listed) {
                p.expect(0x00);
                s::progWindow(p, 0x0100);
            } else {
                p.expect('g');
            }
            s::close(p);
        },
        [index, listed](WritePeer& w) {
            auto& t = static_cast<WriteExchanges&>(w);
            EXPECT_EQ(t.rams().Edt_MRE[size_t(index / 8)][size_t(index % 8)]->text(),
                      QStringLiteral("15"));
            // A refetched program window lists the NOPs of the kit's script.
            EXPECT_EQ(t.programView().Lbl_AddrMP[10]->text(),
                      listed ? QStringLiteral("010A") : QStringLiteral("011C"));
            // The focus went on to the next cell.
            EXPECT_EQ(QApplication::focusWidget(),
                      t.rams().Edt_MRE[size_t((index + 1) / 8)][size_t((index + 1) % 8)]);
        }};
}

INSTANTIATE_TEST_SUITE_P(
    , WriteExchanges,
    ::testing::Values(
        registerField("Accumulator", &RegisterPanel::E_Acum, 0xE0),
        registerField("B", &RegisterPanel::E_B, 0xF0),
        // The stack view follows the SP the kit reports (33h: from 31h).
        registerField("StackPointer", &RegisterPanel::E_SP, 0x81,
                      [](RegisterPanel& r) {
                          EXPECT_EQ(r.SB_SP->value(), 0x31);
                          EXPECT_EQ(r.E_ApSP->x(), 16 + 27 * 2);
                      }),
        registerField("SerialControl", &RegisterPanel::E_SCON, 0x98),
        registerField("Timer0High", &RegisterPanel::E_T0H, 0x8C),
        registerField("Timer0Low", &RegisterPanel::E_T0L, 0x8A),
        registerField("Timer1High", &RegisterPanel::E_T1H, 0x8D),
        registerField("Timer1Low", &RegisterPanel::E_T1L, 0x8B),
        // Four digits typed into E_PC: the high byte, then the low byte with
        // 'P' and the program window at the new PC.
        WriteCase{"ProgramCounter",
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      typeInto(t.registers().E_PC, 0, "1234");
                  },
                  [](link::ScriptedPeer& p) {
                      regWrite(0x7A, 0x12, 0x12)(p);
                      regWrite(0x10, 0x34, 0x34, [](link::ScriptedPeer& q) {
                          q.expect('P');
                          s::progWindow(q, 0x1234);
                      })(p);
                  },
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      EXPECT_EQ(t.registers().E_PC->text(), QStringLiteral("1234"));
                      EXPECT_EQ(t.programView().Lbl_AddrMP[0]->text(), QStringLiteral("1234"));
                      EXPECT_EQ(t.programView().PC_Line_Pos, 0);
                  }},
        // A click on CY: PSW written with its five extra bytes.
        WriteCase{"CarryBitClick",
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      clickWidget(*t.registers().Lbl_Bin[RegisterPanel::kRowPSW][7]);
                  },
                  regWrite(0xD0, 0x80, 0x81,
                           [](link::ScriptedPeer& p) {
                               p.replyEach({1, 2, 3, 4, 5});
                           }),
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      // The row shows the kit's reply (81h), not only the click.
                      EXPECT_EQ(t.registers().Lbl_Bin[RegisterPanel::kRowPSW][7]->text(), "1");
                      EXPECT_EQ(t.registers().Lbl_Bin[RegisterPanel::kRowPSW][0]->text(), "1");
                  }},
        // A click on a bit of IE writes the whole register, the grey bits as
        // they show.
        WriteCase{"InterruptEnableBitWithGreyBits",
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      auto& row = t.registers().Lbl_Bin[RegisterPanel::kRowIE];
                      row[5]->setText(QStringLiteral("1"));  // grey, as an image left it
                      clickWidget(*row[0]);
                  },
                  regWrite(0xA8, 0x21, 0x21, {},
                           [] {
                               auto b = image();
                               b[8] = 0x20;
                               return b;
                           }()),
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      EXPECT_EQ(t.registers().Lbl_Bin[RegisterPanel::kRowIE][0]->text(), "1");
                  }},
        // A typed DPTR reaches no kit.
        WriteCase{"DataPointerIsNeverSent",
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      typeInto(t.registers().E_DPTR, 0, "1234\r");
                      t.programView().Mm_MP->setFocus();
                  },
                  [](link::ScriptedPeer&) {},
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      EXPECT_EQ(t.registers().E_DPTR->text(), QStringLiteral("0000"));
                  }},
        // An internal cell at 30h typed at its first digit: 'w', A2h.
        WriteCase{"InternalCell",
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      typeInto(t.rams().Edt_MRI[0][0], 0, "A");
                  },
                  [](link::ScriptedPeer& p) {
                      p.expect(0x01).reply('y');
                      s::intWindow(p, 6, 0x12);
                      p.expect('E').reply('y');
                      p.expect({0x30, 'w'}).reply('y');
                      p.expect(0xA2).reply(0xA3);
                      s::close(p);
                  },
                  [](WritePeer& w) {
                      auto& t = static_cast<WriteExchanges&>(w);
                      EXPECT_EQ(t.rams().Edt_MRI[0][0]->text(), QStringLiteral("A3"));
                      EXPECT_EQ(t.rams().Edt_MRI[0][0]->cursorPosition(), 1);
                      EXPECT_EQ(QApplication::focusWidget(), t.rams().Edt_MRI[0][0]);
                      // The stack view (from 30h) shows the stored byte.
                      EXPECT_EQ(t.registers().Lbl_Stack[0]->text(), QStringLiteral("A3"));
                  }},
        // External cells: 011Fh is the byte right after the last listed
        // instruction (011Ch, three bytes): the program window is fetched
        // again; 0120h is not listed: 'g'.
        externalCell("ExternalCellInsideTheProgramView", 0, true),
        externalCell("ExternalCellRightAfterTheLastInstruction", 7, true),
        externalCell("ExternalCellBeyondTheProgramView", 8, false)),
    ::ktx::testing::NameBy<WriteCase>{[](const WriteCase& c) { return std::string(c.name); }});

// A write started while another exchange holds Kit_Busy sends nothing, and
// a clicked bit then goes back to what the kit holds.
TEST_F(WritePeer, NothingIsWrittenWhileBusy) {
    state().Kit_Busy = true;
    typeInto(regs().E_B, 0, "3");
    clickWidget(*regs().Lbl_Bin[RegisterPanel::kRowPSW][7]);
    typeInto(ram().Edt_MRI[0][0], 0, "A");
    typeInto(ram().Edt_MRE[0][0], 1, "5");
    state().Kit_Busy = false;
    EXPECT_TRUE(peer.hostBytes().empty());
    EXPECT_EQ(regs().Lbl_Bin[RegisterPanel::kRowPSW][7]->text(), QStringLiteral("0"));
    // A grey bit takes no click.
    clickWidget(*regs().Lbl_Bin[RegisterPanel::kRowPCON][5]);
    EXPECT_TRUE(peer.hostBytes().empty());
    EXPECT_EQ(regs().Lbl_Bin[RegisterPanel::kRowPCON][5]->text(), QStringLiteral("0"));
}

// ---- On the virtual kit, through the real main window ----

class WriteKit : public KitWindowTest {
protected:
    WriteKit() {
        window->show();
        QApplication::setActiveWindow(window.get());
    }
};

TEST_F(WriteKit, TypedAndClickedValuesReachTheKit) {
    // 0100: MOV A,#01 / NOPs
    poke(0x0100, {0x74, 0x01});
    connectByMenu();
    auto& cpu = kit.cpu();

    // The accumulator, typed as two digits: A5h.
    typeInto(regs().E_Acum, 0, "A5");
    EXPECT_EQ(cpu.readDirect(sfr::ACC), 0xA5);
    EXPECT_EQ(regs().E_Acum->text(), QStringLiteral("A5"));
    EXPECT_EQ(regs().E_AcumB->text(), QStringLiteral("10100101"));

    // A click on CY, with ACC 00h (even parity): PSW 80h.
    typeInto(regs().E_Acum, 0, "00");
    clickWidget(*regs().Lbl_Bin[RegisterPanel::kRowPSW][7]);
    EXPECT_EQ(cpu.readDirect(sfr::PSW), 0x80);
    EXPECT_EQ(regs().Lbl_Bin[RegisterPanel::kRowPSW][7]->text(), QStringLiteral("1"));

    // The PC: four digits, and the program view starts there.
    typeInto(regs().E_PC, 0, "0100");
    EXPECT_EQ(cpu.pc(), 0x0100);
    EXPECT_EQ(program().Lbl_AddrMP[0]->text(), QStringLiteral("0100"));

    // An internal cell (30h: row 6, col 0 of the view from 00h) and an
    // external one (0009h).
    ram().Edt_MRI[5][0]->setFocus();  // 28h; Down scrolls to rows from 08h
    typeKeys(QStringLiteral("}"));
    ASSERT_EQ(ram().Lbl_AddrMRI[5]->text(), QStringLiteral("30"));
    typeKeys(QStringLiteral("5A"));
    EXPECT_EQ(cpu.readIndirect(0x30), 0x5A);
    typeInto(ram().Edt_MRE[1][1], 0, "C3");
    EXPECT_EQ(kit.memory()[0x0009], 0xC3);
    EXPECT_TRUE(linkUp());
    EXPECT_FALSE(state().Kit_Busy);

    // The state read back shows what was written.
    ASSERT_EQ(reader().Get_Data_KTX_5170(), link::Outcome::Ok);
    EXPECT_EQ(regs().E_Acum->text(), QStringLiteral("00"));
    EXPECT_EQ(regs().Lbl_Bin[RegisterPanel::kRowPSW][7]->text(), QStringLiteral("1"));
    EXPECT_EQ(regs().E_PC->text(), QStringLiteral("0100"));
    EXPECT_EQ(ram().Edt_MRE[1][1]->text(), QStringLiteral("C3"));
}

TEST_F(WriteKit, WritesReadBackInTheRegisterImage) {
    connectByMenu();
    typeInto(regs().E_Acum, 0, "55");
    clickWidget(*regs().Lbl_Bin[RegisterPanel::kRowPSW][7]);
    typeInto(regs().E_PC, 0, "0100");
    EXPECT_EQ(program().Lbl_AddrMP[0]->text(), QStringLiteral("0100"));

    // The views are scribbled over; the state read again shows the writes.
    state().Kit_Busy = true;
    regs().E_Acum->setText(QStringLiteral("00"));
    regs().Ajus_Bits(RegisterPanel::kRowPSW, 0x00);
    regs().E_PC->setText(QStringLiteral("0000"));
    state().Kit_Busy = false;
    ASSERT_EQ(reader().Get_Data_KTX_5170(), link::Outcome::Ok);
    EXPECT_EQ(regs().E_Acum->text(), QStringLiteral("55"));
    QString psw;
    for (int k = 7; k >= 0; --k) psw += regs().Lbl_Bin[RegisterPanel::kRowPSW][size_t(k)]->text();
    EXPECT_EQ(psw, QStringLiteral("10000000"));  // CY; 55h has even parity
    EXPECT_EQ(regs().E_PC->text(), QStringLiteral("0100"));
}

// A fetch of the whole state shows the internal rows from 00h whatever the
// scroll bar said: the bar follows, and a typed cell goes to the address
// its row shows.
TEST_F(WriteKit, CellWritesGoWhereTheRowsSayAfterAFreshFetch) {
    connectByMenu();
    ram().SB_MRI->setValue(5);
    ASSERT_EQ(ram().Lbl_AddrMRI[0]->text(), QStringLiteral("28"));
    ASSERT_EQ(reader().Get_Data_KTX_5170(), link::Outcome::Ok);  // as a reconnect does
    EXPECT_EQ(ram().Lbl_AddrMRI[0]->text(), QStringLiteral("00"));
    EXPECT_EQ(ram().SB_MRI->value(), 0);
    typeInto(ram().Edt_MRI[0][2], 0, "6");
    EXPECT_EQ(kit.cpu().readIndirect(0x02), 0x60);
    EXPECT_EQ(kit.cpu().readIndirect(0x2A), 0x00);
}

// The arrow keys scroll the windows at their edges and fetch the rows; at
// the ends of the memories they consume the key and move nothing.
TEST_F(WriteKit, ArrowKeysScrollAtTheEdges) {
    connectByMenu();
    kit.memory()[0x0048] = 0x48;
    // Right at the end of the external view's last cell: rows from 0008h,
    // the focus on the cell of 0048h.
    typeInto(ram().Edt_MRE[8][7], 1, ">");
    EXPECT_EQ(ram().Lbl_AddrMRE[0]->text(), QStringLiteral("0008"));
    EXPECT_EQ(QApplication::focusWidget(), ram().Edt_MRE[8][0]);
    EXPECT_EQ(ram().Edt_MRE[8][0]->text(), QStringLiteral("48"));
    // Up in the first row goes back; Left at the first cell of row 0 too.
    typeInto(ram().Edt_MRE[0][3], 0, "{");
    EXPECT_EQ(ram().Lbl_AddrMRE[0]->text(), QStringLiteral("0000"));
    EXPECT_EQ(QApplication::focusWidget(), ram().Edt_MRE[0][3]);
    typeInto(ram().Edt_MRE[0][0], 0, "<");
    EXPECT_EQ(ram().Lbl_AddrMRE[0]->text(), QStringLiteral("0000"));
    EXPECT_EQ(QApplication::focusWidget(), ram().Edt_MRE[0][0]);

    // The internal view at its last row (50h to 7Fh): Down and Right at 7Fh
    // stay there.
    ram().SB_MRI->setValue(RamViews::kIntLastRow);
    ASSERT_EQ(ram().Lbl_AddrMRI[5]->text(), QStringLiteral("78"));
    typeInto(ram().Edt_MRI[5][7], 1, "}>");
    EXPECT_EQ(ram().Lbl_AddrMRI[5]->text(), QStringLiteral("78"));
    EXPECT_EQ(QApplication::focusWidget(), ram().Edt_MRI[5][7]);
    EXPECT_EQ(ram().Edt_MRI[5][7]->toolTip(), QStringLiteral("End = 7F"));
    EXPECT_TRUE(linkUp());
}

}  // namespace
}  // namespace ktx::views::testing
