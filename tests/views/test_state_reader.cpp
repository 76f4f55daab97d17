// Reading the kit's state into the views: the whole state after a connect
// from the virtual kit, the RAM windows at the ends of their ranges, the
// stack position, and what failures leave behind (scripted kit).
#include <QScrollBar>

#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/label_vn.h"
#include "controls/vcl_label.h"
#include "isa51/decoder/decoder.h"
#include "isa51/decoder/operand_names.h"
#include "tests/views/views_fixture.h"

namespace ktx::views::testing {
namespace {

namespace sfr = kit::sfr;

class StateReading : public KitWindowTest {
protected:
    // Known values in the kit's registers and memories (after its RESET).
    void setKnownState() {
        auto& cpu = kit.cpu();
        const std::pair<uint8_t, uint8_t> sfrs[] = {
            {sfr::ACC, 0xC5},  {sfr::B, 0x3C},    {sfr::DPH, 0x12},  {sfr::DPL, 0x34},
            {sfr::TH0, 0xA1},  {sfr::TL0, 0x0F},  {sfr::TH1, 0x80},  {sfr::TL1, 0x7E},
            {sfr::TMOD, 0x21}, {sfr::TCON, 0x50}, {sfr::IE, 0x85},   {sfr::IP, 0x12},
            {sfr::SCON, 0x52}, {sfr::P1, 0xA5},   {sfr::PCON, 0x80}, {sfr::PSW, 0x98},
            {sfr::SP, 0x2A},
        };
        for (auto [address, value] : sfrs) cpu.writeDirect(address, value);
        cpu.setPc(0x0123);
        for (int a = 0; a < 0x80; ++a) cpu.writeDirect(uint8_t(a), uint8_t(0x80 + a * 3));
        for (int a = 0x0200; a < 0x0300; ++a) kit.memory()[size_t(a)] = uint8_t(a * 7);
    }
    // The bits a row of Lbl_Bin shows, as a byte.
    uint8_t bitRow(int row) {
        uint8_t v = 0;
        for (int k = 0; k < 8; ++k)
            if (regs().Lbl_Bin[size_t(row)][size_t(k)]->text() == QStringLiteral("1"))
                v |= uint8_t(1u << k);
        return v;
    }
    // The kit's record of the instruction at `a`, as its table gives the length.
    decoder::InstructionRecord record(uint16_t a, int length) {
        decoder::InstructionRecord r;
        r.address = a;
        r.length = length;
        for (int i = 0; i < length; ++i) r.bytes[size_t(i)] = kit.memory()[uint16_t(a + i)];
        return r;
    }
};

TEST_F(StateReading, ConnectShowsTheWholeStateOfTheKit) {
    // 0000: LJMP 0100 / MOV A,#C5 / CLR A / MOV P1,#FF / INC A / SJMP $ / NOPs
    poke(0x0000, {0x02, 0x01, 0x00, 0x74, 0xC5, 0xE4, 0x75, 0x90, 0xFF, 0x04, 0x80, 0xFE});
    connectKit();
    setKnownState();
    // Even with the typing flag left set, what the kit sends is never
    // written back: a write in the middle of the fetch would break it.
    state().User_Typed = true;

    ASSERT_EQ(reader().Get_Data_KTX_5170(), link::Outcome::Ok);
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());

    // Registers with a field.
    const auto& cpu = kit.cpu();
    const std::pair<controls::TEditByteVN*, uint8_t> fields[] = {
        {regs().E_Acum, sfr::ACC},  {regs().E_B, sfr::B},     {regs().E_SP, sfr::SP},
        {regs().E_SCON, sfr::SCON}, {regs().E_T0H, sfr::TH0}, {regs().E_T0L, sfr::TL0},
        {regs().E_T1H, sfr::TH1},   {regs().E_T1L, sfr::TL1},
    };
    for (auto [field, address] : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_EQ(field->text(), hex2(cpu.readDirect(address)));
    }
    EXPECT_EQ(regs().E_Acum->text(), QStringLiteral("C5"));
    EXPECT_EQ(regs().E_AcumB->text(), QStringLiteral("11000101"));
    EXPECT_EQ(regs().E_T0HB->text(), RegisterPanel::Byte_To_Bin(0xA1));
    EXPECT_EQ(regs().E_T1LB->text(), RegisterPanel::Byte_To_Bin(0x7E));
    EXPECT_EQ(regs().E_DPTR->text(), QStringLiteral("1234"));
    EXPECT_EQ(regs().E_PC->text(), QStringLiteral("0123"));

    // Registers shown bit by bit.
    const std::pair<int, uint8_t> rows[] = {
        {RegisterPanel::kRowPSW, sfr::PSW},   {RegisterPanel::kRowTMOD, sfr::TMOD},
        {RegisterPanel::kRowTCON, sfr::TCON}, {RegisterPanel::kRowPCON, sfr::PCON},
        {RegisterPanel::kRowP1, sfr::P1},     {RegisterPanel::kRowIE, sfr::IE},
        {RegisterPanel::kRowIP, sfr::IP},
    };
    for (auto [row, address] : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(bitRow(row), cpu.readDirect(address));
    }
    EXPECT_EQ(regs().SB_SP->value(), 0x28);
    EXPECT_EQ(regs().SB_SP->toolTip(), QStringLiteral("2A"));

    // Both RAM windows from row 0.
    for (int row = 0; row < RamViews::kIntRows; ++row) {
        EXPECT_EQ(ram().Lbl_AddrMRI[size_t(row)]->text(), hex2(unsigned(row * 8)));
        for (int col = 0; col < 8; ++col) {
            const int a = row * 8 + col;
            EXPECT_EQ(ram().Edt_MRI[size_t(row)][size_t(col)]->text(),
                      hex2(cpu.readDirect(uint8_t(a))));
            EXPECT_EQ(ram().Edt_MRI[size_t(row)][size_t(col)]->toolTip(),
                      QStringLiteral("End = ") + hex2(unsigned(a)));
        }
    }
    for (int row = 0; row < RamViews::kExtRows; ++row) {
        EXPECT_EQ(ram().Lbl_AddrMRE[size_t(row)]->text(), hex4(unsigned(row * 8)));
        for (int col = 0; col < 8; ++col) {
            const int a = row * 8 + col;
            EXPECT_EQ(ram().Edt_MRE[size_t(row)][size_t(col)]->text(),
                      hex2(kit.memory()[size_t(a)]));
        }
    }
    EXPECT_EQ(ram().Edt_MRE[8][7]->toolTip(), QStringLiteral("End = 0047"));

    // Eleven disassembled lines from Load_Start_Addr 0, the registers and
    // bits named ("MOV   P1,#FF").
    const std::pair<uint16_t, int> lines[] = {{0x0000, 3}, {0x0003, 2}, {0x0005, 1}, {0x0006, 3},
                                              {0x0009, 1}, {0x000A, 2}, {0x000C, 1}, {0x000D, 1},
                                              {0x000E, 1}, {0x000F, 1}, {0x0010, 1}};
    for (int i = 0; i < ProgramView::kLines; ++i) {
        const auto [address, length] = lines[i];
        EXPECT_EQ(program().Lbl_AddrMP[size_t(i)]->text(), hex4(address));
        EXPECT_EQ(program().Mm_MP->line(i), QString::fromStdString(decoder::viewLine(
                                                record(address, length), decoder::OperandNames())));
    }
    EXPECT_EQ(program().Mm_MP->line(0), QStringLiteral("02 01 00 <=> LJMP  0100         "));
    EXPECT_EQ(program().Mm_MP->line(3), QStringLiteral("75 90 FF <=> MOV   P1,#FF       "));
    EXPECT_EQ(program().SB_MP->value(), 0);
}

TEST_F(StateReading, ProgramWindowStartsAtLoadStartAddr) {
    poke(0x1234, {0x90, 0x80, 0x00});  // MOV DPTR,#8000
    connectAndRead(0x1234);
    EXPECT_EQ(program().Lbl_AddrMP[0]->text(), QStringLiteral("1234"));
    EXPECT_EQ(program().Lbl_AddrMP[1]->text(), QStringLiteral("1237"));
    EXPECT_EQ(program().Lbl_AddrMP[10]->text(), QStringLiteral("1240"));
    EXPECT_EQ(program().Mm_MP->line(0), QStringLiteral("90 80 00 <=> MOV   DPTR,#8000   "));
    EXPECT_EQ(program().SB_MP->value(), 0x1234);
}

TEST_F(StateReading, StackPositionFollowsSp) {
    struct Case {
        uint8_t sp;
        int position;
        const char* hint;
    };
    const Case cases[] = {{0x07, 5, "07"}, {0x7F, 123, "7D"}, {0x01, 0, "02"}, {0x90, 123, "7D"}};
    connectKit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sp);
        kit.cpu().writeDirect(sfr::SP, c.sp);
        ASSERT_EQ(reader().Get_Data_KTX_5170(), link::Outcome::Ok);
        EXPECT_EQ(regs().E_SP->text(), hex2(c.sp));
        EXPECT_EQ(regs().SB_SP->value(), c.position);
        EXPECT_EQ(regs().SB_SP->toolTip(), QString::fromLatin1(c.hint));
    }
}

TEST_F(StateReading, InternalWindowAtItsLastRow) {
    connectAndRead();
    for (int a = 0; a < 0x80; ++a) kit.cpu().writeDirect(uint8_t(a), uint8_t(0xFF - a));
    // Inside an exchange of the caller's, as a run or a step reads it.
    state().Kit_Busy = true;
    ASSERT_TRUE(link().sendCommand(link::Cmd_Read_RamInt) && link().takeAck());
    ASSERT_TRUE(reader().Get_Mem_RamInt(10, true));
    ASSERT_TRUE(link().End_Command());
    const char* labels[] = {"50", "58", "60", "68", "70", "78"};
    for (int row = 0; row < RamViews::kIntRows; ++row)
        EXPECT_EQ(ram().Lbl_AddrMRI[size_t(row)]->text(), QString::fromLatin1(labels[row]));
    EXPECT_EQ(ram().Edt_MRI[5][7]->toolTip(), QStringLiteral("End = 7F"));
    EXPECT_EQ(ram().Edt_MRI[5][7]->text(), QStringLiteral("80"));  // FF - 7F
    EXPECT_EQ(ram().Edt_MRI[0][0]->text(), QStringLiteral("AF"));  // FF - 50
    EXPECT_TRUE(linkUp());
}

TEST_F(StateReading, ExternalWindowAtItsLastRow) {
    connectAndRead();
    kit.memory()[0xFFB8] = 0x5A;
    kit.memory()[0xFFFF] = 0xC3;
    ram().SB_MRE->setValue(RamViews::kExtLastRow);
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());
    for (int row = 0; row < RamViews::kExtRows; ++row)
        EXPECT_EQ(ram().Lbl_AddrMRE[size_t(row)]->text(), hex4(unsigned(0xFFB8 + row * 8)));
    EXPECT_EQ(ram().Edt_MRE[0][0]->text(), QStringLiteral("5A"));
    EXPECT_EQ(ram().Edt_MRE[8][7]->text(), QStringLiteral("C3"));
    EXPECT_EQ(ram().Edt_MRE[8][7]->toolTip(), QStringLiteral("End = FFFF"));
}

TEST_F(StateReading, ReconnectShowsTheInternalRowsFromZero) {
    connectAndRead();
    ram().SB_MRI->setValue(7);
    ASSERT_EQ(ram().Lbl_AddrMRI[0]->text(), QStringLiteral("38"));
    connectAndRead();
    EXPECT_EQ(ram().Lbl_AddrMRI[0]->text(), QStringLiteral("00"));
    EXPECT_EQ(ram().Lbl_AddrMRI[5]->text(), QStringLiteral("28"));
}

// ---- Failures, against a scripted kit ----

class StateReadingFailure : public PeerWindowTest {};

TEST_F(StateReadingFailure, AFailedFifthRegisterByteChangesNoField) {
    const QString before[] = {QStringLiteral("11"), QStringLiteral("22"), QStringLiteral("3344"),
                              QStringLiteral("5566")};
    regs().E_Acum->setText(before[0]);
    regs().E_B->setText(before[1]);
    regs().E_DPTR->setText(before[2]);
    regs().E_PC->setText(before[3]);
    regs().Ajus_Bits(RegisterPanel::kRowPSW, 0x0F);
    state().Kit_Busy = true;  // as inside the exchange that reads the image
    peer.replyEach({0xFF, 0xC5, 0x12, 0x34});

    EXPECT_FALSE(reader().Get_RegEsp());
    EXPECT_EQ(regs().E_Acum->text(), before[0]);
    EXPECT_EQ(regs().E_B->text(), before[1]);
    EXPECT_EQ(regs().E_DPTR->text(), before[2]);
    EXPECT_EQ(regs().E_PC->text(), before[3]);
    EXPECT_EQ(regs().Lbl_Bin[0][7]->text(), QStringLiteral("0"));
    EXPECT_EQ(platform.messages(), QStringList{QStringLiteral("Erro de Comunicação!")});
    EXPECT_FALSE(window->ComPort1.isOpen());
}

TEST_F(StateReadingFailure, AWrongEchoLeavesTheLinkUpAndNothingBlocked) {
    peer.expect('*').reply('x');
    EXPECT_EQ(reader().Get_Data_KTX_5170(), link::Outcome::BadReply);
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());
    EXPECT_TRUE(peer.done());
    EXPECT_TRUE(peer.errors().empty());
    EXPECT_EQ(peer.hostBytes(), std::vector<uint8_t>{'*'});
}

// One record makes a view line (with its address label) or a file line; a
// failed receive makes nothing.
TEST_F(StateReadingFailure, OneInstructionRecordForTheViewAndForAFile) {
    peer.replyEach({0x01, 0x00, 3, 0x02, 0x12, 0x34});
    EXPECT_EQ(reader().Get_One_Instruct(InstructTarget::Mm_MP, 4),
              std::string("02 12 34 <=> LJMP  1234") + std::string(9, ' '));
    EXPECT_EQ(program().Lbl_AddrMP[4]->text(), QStringLiteral("0100"));

    peer.replyEach({0x01, 0x03, 1, 0xE4});
    EXPECT_EQ(reader().Get_One_Instruct(InstructTarget::File, 0),
              std::string("CLR   A") + std::string(25, ' ') + "; [01031\r\n");
    EXPECT_EQ(program().Lbl_AddrMP[0]->text(), QStringLiteral("0000"));

    peer.replyEach({0x01, 0x04});  // the kit falls silent inside a record
    EXPECT_EQ(reader().Get_One_Instruct(InstructTarget::File, 0), "");
    EXPECT_FALSE(window->ComPort1.isOpen());
}

}  // namespace
}  // namespace ktx::views::testing
