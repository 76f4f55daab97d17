// The virtual kit answering every exchange of the monitor's command set,
// driven from the program's side through the real Link.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/kit/kit_host.h"

using ktx::kit::Cpu8051;
using ktx::kit::KitMode;
using ktx::kit::test_support::KitHost;
using ktx::kit::test_support::Record;
namespace sfr = ktx::kit::sfr;

namespace {

using Bytes = std::vector<uint8_t>;

void put(Cpu8051::Memory& mem, uint16_t at, const Bytes& bytes) {
    for (uint8_t b : bytes) mem[at++] = b;
}

Bytes slice(const Cpu8051::Memory& mem, uint16_t from, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.push_back(mem[static_cast<uint16_t>(from + i)]);
    return out;
}

uint16_t imagePc(const Bytes& regs) {
    return static_cast<uint16_t>(regs.at(17) << 8 | regs.at(18));
}

// ---------------------------------------------------------------------------
// Connecting

TEST(KitConnect, ResetAnnouncesTheModeAndTheFirstCommandGoesWithoutWaiting) {
    for (KitMode mode : {KitMode::Pc, KitMode::Keyboard}) {
        KitHost h;
        h.kit->setModeSwitch(mode);
        EXPECT_EQ(h.connect(), mode == KitMode::Pc ? 'P' : 'T');
        EXPECT_TRUE(h.kit->monitor().idle());
        // No DSR change has happened since RESET: the program's level,
        // set opposite to DSR on connect, lets the first byte go at once.
        EXPECT_TRUE(h.command(mode == KitMode::Pc ? '*' : 0x0E));
        EXPECT_EQ(h.link.Poll_Count, ktx::link::kPollLimit - 1);
    }
}

TEST(KitConnect, OnlyOnePortAtATimeAndTheKitOutlivesItsPorts) {
    ktx::kit::VirtualKit kit(ktx::kit::KitClock::Fast);
    auto first = std::make_unique<ktx::kit::VirtualKitPort>(kit);
    ktx::kit::VirtualKitPort second(kit);
    ASSERT_TRUE(first->open());
    EXPECT_FALSE(second.open());
    EXPECT_FALSE(second.isOpen());
    first.reset();  // destroying a port closes it
    ASSERT_TRUE(second.open());
    kit.pressReset();
    EXPECT_EQ(second.read(10), Bytes{'P'});
}

// ---------------------------------------------------------------------------
// A PC-mode session

class KitProtocol : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(h.connect(), 'P'); }
    KitHost h;
};

TEST_F(KitProtocol, GetDataSendsProgramExternalInternalAndRegisters) {
    put(h.mem(), 0x0000,
        {0x02, 0x01, 0x00,  // LJMP 0100h
         0x75, 0x90, 0x55,  // MOV P1,#55h
         0xE4,              // CLR A
         0x74, 0x12,        // MOV A,#12h
         0x85, 0x30, 0x40,  // MOV 40h,30h
         0xD8, 0xFE});      // DJNZ R0,$
    for (int a = 0; a < 0x30; ++a)
        h.cpu().writeIndirect(static_cast<uint8_t>(a), uint8_t(a * 3 + 1));
    Cpu8051& c = h.cpu();
    c.writeDirect(sfr::PSW, 0x18);  // bank 3
    c.writeDirect(sfr::ACC, 0x5A);  // even parity: P stays 0
    c.writeDirect(sfr::DPH, 0x12);
    c.writeDirect(sfr::DPL, 0x34);
    c.writeDirect(sfr::TH1, 0xF1);
    c.writeDirect(sfr::TH0, 0xF0);
    c.writeDirect(sfr::TCON, 0x05);
    c.writeDirect(sfr::TMOD, 0x21);
    c.writeDirect(sfr::IE, 0x85);
    c.writeDirect(sfr::IP, 0x03);
    c.writeDirect(sfr::TL1, 0xE1);
    c.writeDirect(sfr::TL0, 0xE0);
    c.writeDirect(sfr::SCON, 0x50);
    c.writeDirect(sfr::P1, 0xA5);
    c.writeDirect(sfr::PCON, 0x80);
    c.writeDirect(sfr::B, 0xB0);
    c.writeDirect(sfr::SP, 0x2F);
    c.setPc(0x0123);

    const auto s = h.getData();
    ASSERT_TRUE(s);
    const std::vector<Record> prog = {{0x0000, {0x02, 0x01, 0x00}},
                                      {0x0003, {0x75, 0x90, 0x55}},
                                      {0x0006, {0xE4}},
                                      {0x0007, {0x74, 0x12}},
                                      {0x0009, {0x85, 0x30, 0x40}},
                                      {0x000C, {0xD8, 0xFE}},
                                      {0x000E, {0x00}},
                                      {0x000F, {0x00}},
                                      {0x0010, {0x00}},
                                      {0x0011, {0x00}},
                                      {0x0012, {0x00}}};
    EXPECT_EQ(s->prog, prog);
    EXPECT_EQ(s->ext, slice(h.mem(), 0, 72));
    Bytes internal;
    for (int a = 0; a < 48; ++a) internal.push_back(uint8_t(a * 3 + 1));
    EXPECT_EQ(s->in, internal);
    // PSW ACC DPH DPL TH1 TH0 TCON TMOD IE IP TL1 TL0 SCON P1 PCON B SP PCH PCL, R0-R4 of bank 3.
    const Bytes image = {0x18, 0x5A, 0x12, 0x34, 0xF1, 0xF0, 0x05, 0x21, 0x85, 0x03, 0xE1, 0xE0,
                         0x50, 0xA5, 0x80, 0xB0, 0x2F, 0x01, 0x23, 0x49, 0x4C, 0x4F, 0x52, 0x55};
    EXPECT_EQ(s->regs, image);
    EXPECT_TRUE(h.kit->monitor().idle());
    EXPECT_TRUE(h.linkUp());
}

TEST_F(KitProtocol, GetDataWindowAtLoadStartAndWindowsWrapAtTheTopOfMemory) {
    put(h.mem(), 0xFFFE, {0x74});  // MOV A,#data: its operand is at 0000h
    h.mem()[0x0000] = 0x99;
    const auto s = h.getData(0xFFFE);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->prog[0], (Record{0xFFFE, {0x74, 0x00}}));
    EXPECT_EQ(s->prog[1].address, 0x0000);    // FFFEh + 2 wraps
    EXPECT_EQ(s->prog[1].code, Bytes{0x99});  // SUBB A,R1
    // External RAM at row 8183 ends with the byte of FFFFh.
    ASSERT_TRUE(h.command(0x02) && h.ack());
    const Bytes ext = h.extWindow(8183);
    EXPECT_EQ(ext, slice(h.mem(), 0xFFB8, 72));
    EXPECT_TRUE(h.close());
}

TEST_F(KitProtocol, InstructionRecordsCarryEachOpcodesLength) {
    // Opcode and its length on the 8051 (operand bytes are zero).
    const std::vector<std::pair<uint8_t, int>> opcodes = {
        {0x00, 1}, {0x01, 2}, {0x02, 3}, {0x05, 2}, {0x10, 3}, {0x11, 2}, {0x12, 3},
        {0x20, 3}, {0x24, 2}, {0x30, 3}, {0x40, 2}, {0x43, 3}, {0x72, 2}, {0x73, 1},
        {0x75, 3}, {0x80, 2}, {0x84, 1}, {0x85, 3}, {0x90, 3}, {0x93, 1}, {0xA5, 1},
        {0xB4, 3}, {0xB8, 3}, {0xC0, 2}, {0xD5, 3}, {0xD8, 2}, {0xE0, 1}, {0xE4, 1},
        {0xF5, 2}, {0xFF, 1}, {0x22, 1}, {0x32, 1}, {0x63, 3}, {0xA2, 2}, {0xC3, 1}};
    std::vector<Record> expected;
    uint16_t at = 0x0500;
    for (auto [op, len] : opcodes) {
        Record r{at, Bytes(static_cast<size_t>(len), 0)};
        r.code[0] = op;
        put(h.mem(), at, r.code);
        expected.push_back(r);
        at = static_cast<uint16_t>(at + len);
    }
    std::vector<Record> got;
    uint16_t next = 0x0500;
    while (got.size() < expected.size()) {
        ASSERT_TRUE(h.command(0x07) && h.ack());
        const std::vector<Record> window = h.progWindow(next);
        ASSERT_EQ(window.size(), 11u);
        ASSERT_TRUE(h.close());
        got.insert(got.end(), window.begin(), window.end());
        next = static_cast<uint16_t>(window.back().address + window.back().code.size());
    }
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
}

// ---------------------------------------------------------------------------
// Every exchange of the command set, each followed by a Get_Data that shows
// the kit is back at waiting for a command and still in step.

struct Exchange {
    std::string name;
    std::function<void(KitHost&)> play;
};

// gtest prints a failing case by its name.
void PrintTo(const Exchange& e, std::ostream* os) {
    *os << e.name;
}

class KitExchange : public ::testing::TestWithParam<Exchange> {};

const std::vector<Exchange>& exchanges() {
    static const std::vector<Exchange> all = {
        {"ReadRamIntWindowAndCellWrite",
         [](KitHost& h) {
             for (int a = 0x50; a < 0x80; ++a) h.cpu().writeIndirect(uint8_t(a), uint8_t(a ^ 0xFF));
             ASSERT_TRUE(h.command(0x01) && h.ack());
             const Bytes window = h.intWindow(10);  // rows 50h..78h
             ASSERT_EQ(window.size(), 48u);
             for (int i = 0; i < 48; ++i) EXPECT_EQ(window[i], uint8_t((0x50 + i) ^ 0xFF)) << i;
             ASSERT_TRUE(h.send('E') && h.ack() && h.send(0x30) && h.send('w') && h.ack() &&
                         h.send(0xA2));
             EXPECT_EQ(h.recv(), 0xA2);
             EXPECT_TRUE(h.close());
             EXPECT_EQ(h.cpu().readIndirect(0x30), 0xA2);
         }},
        {"ReadRamIntStackRowsReachPastInternalRam",
         [](KitHost& h) {
             h.cpu().writeIndirect(0x7D, 0x11);
             h.cpu().writeIndirect(0x7E, 0x22);
             h.cpu().writeIndirect(0x7F, 0x33);
             ASSERT_TRUE(h.command(0x01) && h.ack());
             const Bytes rows = h.intRows({0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D});
             ASSERT_EQ(rows.size(), 48u);
             const Bytes row = {0x11, 0x22, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // no RAM at 80h+
             for (int r = 0; r < 6; ++r)
                 EXPECT_EQ(Bytes(rows.begin() + r * 8, rows.begin() + r * 8 + 8), row);
             EXPECT_TRUE(h.close());
         }},
        {"ReadRamExtWriteInsideProgramWindow",
         [](KitHost& h) {
             put(h.mem(), 0x0100, {0x74, 0x01, 0x04});
             ASSERT_TRUE(h.command(0x02) && h.ack());
             EXPECT_EQ(h.extWindow(0x0100 / 8), slice(h.mem(), 0x0100, 72));
             ASSERT_TRUE(h.send('E') && h.ack() && h.word(0x0101) && h.send('W') && h.ack() &&
                         h.send(0x7F));
             EXPECT_EQ(h.recv(), 0x7F);
             ASSERT_TRUE(h.send(0x00));
             const std::vector<Record> prog = h.progWindow(0x0100);
             ASSERT_EQ(prog.size(), 11u);
             EXPECT_EQ(prog[0], (Record{0x0100, {0x74, 0x7F}}));
             EXPECT_TRUE(h.close());
         }},
        {"ReadRamExtWriteOutsideProgramWindow",
         [](KitHost& h) {
             ASSERT_TRUE(h.command(0x02) && h.ack());
             EXPECT_EQ(h.extWindow(0x5000 / 8).size(), 72u);
             ASSERT_TRUE(h.send('E') && h.ack() && h.word(0x5047) && h.send('w') && h.ack() &&
                         h.send(0xC3));
             EXPECT_EQ(h.recv(), 0xC3);
             ASSERT_TRUE(h.send('g'));
             EXPECT_TRUE(h.close());
             EXPECT_EQ(h.mem()[0x5047], 0xC3);
         }},
        {"WriteRegEspAccumulator",
         [](KitHost& h) {
             h.cpu().writeDirect(sfr::ACC, 0x11);
             ASSERT_TRUE(h.command(0x03) && h.ack());
             const Bytes before = h.regImage();
             ASSERT_EQ(before.size(), 24u);
             EXPECT_EQ(before[1], 0x11);  // the state before the write
             ASSERT_TRUE(h.send(0xE0) && h.send(0xE0) && h.send(0x3A));
             EXPECT_EQ(h.recv(), 0x3A);
             EXPECT_TRUE(h.close());
             EXPECT_EQ(h.cpu().readDirect(sfr::ACC), 0x3A);
         }},
        {"WriteRegEspPswSendsR0ToR4OfTheNewBank",
         [](KitHost& h) {
             for (int n = 0; n < 8; ++n)
                 h.cpu().writeIndirect(uint8_t(0x10 + n), uint8_t(0xA0 + n));
             ASSERT_TRUE(h.command(0x03) && h.ack());
             EXPECT_EQ(h.regImage().size(), 24u);
             ASSERT_TRUE(h.send(0xD0) && h.send(0xD0) && h.send(0x10));  // bank 2
             EXPECT_EQ(h.recv(), 0x10);
             EXPECT_EQ(h.recvN(5), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}));
             EXPECT_TRUE(h.close());
         }},
        {"WriteProgramCounterInTwoExchanges",
         [](KitHost& h) {
             put(h.mem(), 0x1234, {0x90, 0xAB, 0xCD});  // MOV DPTR,#ABCDh
             ASSERT_TRUE(h.command(0x03) && h.ack());
             EXPECT_EQ(h.regImage().size(), 24u);
             ASSERT_TRUE(h.send(0x7A) && h.send(0x7A) && h.send(0x12));
             EXPECT_EQ(h.recv(), 0x12);
             ASSERT_TRUE(h.close());
             ASSERT_TRUE(h.command(0x03) && h.ack());
             const Bytes before = h.regImage();
             ASSERT_EQ(before.size(), 24u);
             EXPECT_EQ(before[17], 0x12);
             ASSERT_TRUE(h.send(0x10) && h.send(0x10) && h.send(0x34));
             EXPECT_EQ(h.recv(), 0x34);
             ASSERT_TRUE(h.send('P'));
             const std::vector<Record> prog = h.progWindow(0x1234);
             ASSERT_EQ(prog.size(), 11u);
             EXPECT_EQ(prog[0], (Record{0x1234, {0x90, 0xAB, 0xCD}}));
             EXPECT_TRUE(h.close());
             EXPECT_EQ(h.cpu().pc(), 0x1234);
         }},
        {"ChangeBitReadOnly",
         [](KitHost& h) {
             h.cpu().writeDirect(sfr::P1, 0x01);
             ASSERT_TRUE(h.command(0x04) && h.ack() && h.send(0x90));  // P1.0
             EXPECT_EQ(h.recv(), 1);
             ASSERT_TRUE(h.send('F'));
             EXPECT_EQ(h.intWindow(0).size(), 48u);
             const Bytes regs = h.regImage();
             ASSERT_EQ(regs.size(), 24u);
             EXPECT_EQ(regs[13], 0x01);
         }},
        {"ChangeBitWrite",
         [](KitHost& h) {
             ASSERT_TRUE(h.command(0x04) && h.ack() && h.send(0x0B));  // 21h.3
             EXPECT_EQ(h.recv(), 0);
             ASSERT_TRUE(h.send('B') && h.send(1));
             const Bytes window = h.intWindow(4);  // rows 20h..48h
             ASSERT_EQ(window.size(), 48u);
             EXPECT_EQ(window[1], 0x08);
             EXPECT_EQ(h.regImage().size(), 24u);
             EXPECT_TRUE(h.cpu().readBit(0x0B));
         }},
        {"FillRamInt",
         [](KitHost& h) {
             ASSERT_TRUE(h.command(0x05) && h.ack() && h.word(0x0030) && h.word(0x003F) &&
                         h.send(0xAA) && h.ack());
             const Bytes window = h.intWindow(5);  // 28h..57h
             ASSERT_EQ(window.size(), 48u);
             for (int i = 0; i < 48; ++i) {
                 const int a = 0x28 + i;
                 EXPECT_EQ(window[i], (a >= 0x30 && a <= 0x3F) ? 0xAA : 0x00) << a;
             }
         }},
        {"FillRamExt",
         [](KitHost& h) {
             ASSERT_TRUE(h.command(0x06) && h.ack() && h.word(0x5000) && h.word(0x5040) &&
                         h.send(0x55) && h.ack());
             const Bytes window = h.extWindow(0x5000 / 8);
             ASSERT_EQ(window.size(), 72u);
             for (int i = 0; i < 72; ++i) EXPECT_EQ(window[i], i <= 0x40 ? 0x55 : 0x00) << i;
         }},
        {"ReadProg",
         [](KitHost& h) {
             put(h.mem(), 0x0200, {0x12, 0x03, 0x00, 0xE4});  // LCALL 0300h; CLR A
             ASSERT_TRUE(h.command(0x07) && h.ack());
             const std::vector<Record> prog = h.progWindow(0x0200);
             ASSERT_EQ(prog.size(), 11u);
             EXPECT_EQ(prog[0], (Record{0x0200, {0x12, 0x03, 0x00}}));
             EXPECT_EQ(prog[1], (Record{0x0203, {0xE4}}));
             EXPECT_TRUE(h.close());
         }},
        {"ReadRange",
         [](KitHost& h) {
             for (int i = 0; i < 40; ++i) h.mem()[0x0100 + i] = uint8_t(i * 7);
             ASSERT_TRUE(h.command(0x0E) && h.ack() && h.word(0x0100) && h.word(0x0127));
             EXPECT_EQ(h.recvN(40), slice(h.mem(), 0x0100, 40));
             EXPECT_TRUE(h.ack());
         }},
        {"LoadFromTheMenuWithItsAck",
         [](KitHost& h) {
             // ":030030000200309B" then ":00000001FF".
             ASSERT_TRUE(h.command(0x0D) && h.ack());
             ASSERT_TRUE(h.command(0x0D) && h.send(0x03) && h.send(0x00) && h.send(0x30) &&
                         h.send(0x02) && h.send(0x00) && h.send(0x30));
             ASSERT_TRUE(h.command(0x0D) && h.send(0x00));
             EXPECT_EQ(slice(h.mem(), 0x0030, 3), (Bytes{0x02, 0x00, 0x30}));
         }},
        {"LoadStraightWithTheRecords",
         [](KitHost& h) {
             // After the editor's automatic connect: no command pair first.
             ASSERT_TRUE(h.command(0x0D) && h.send(0x02) && h.send(0x01) && h.send(0x00) &&
                         h.send(0x74) && h.send(0x42));
             ASSERT_TRUE(h.command(0x0D) && h.send(0x01) && h.send(0xFF) && h.send(0xFF) &&
                         h.send(0xE4));
             ASSERT_TRUE(h.command(0x0D) && h.send(0x00));
             EXPECT_EQ(slice(h.mem(), 0x0100, 2), (Bytes{0x74, 0x42}));
             EXPECT_EQ(h.mem()[0xFFFF], 0xE4);
         }},
        {"RunUntilTheProgramReturns",
         [](KitHost& h) {
             put(h.mem(), 0x0200,
                 {0x75, 0x90, 0x55,  // MOV P1,#55h
                  0x22});            // RET
             h.cpu().setPc(0x0200);
             ASSERT_TRUE(h.command(0x13) && h.ack());
             h.link.requestWithoutReception();  // ignored: nothing to send yet
             ASSERT_TRUE(h.waitUnasked('y'));
             EXPECT_EQ(h.intWindow(0).size(), 48u);
             EXPECT_EQ(h.extWindow(0).size(), 72u);
             const Bytes regs = h.regImage();
             ASSERT_EQ(regs.size(), 24u);
             EXPECT_EQ(regs[13], 0x55);         // P1
             EXPECT_EQ(regs[16], 0x07);         // SP back at its starting level
             EXPECT_EQ(imagePc(regs), 0x0203);  // stopped on the RET
             const std::vector<Record> prog = h.progWindow(0x0200);
             ASSERT_EQ(prog.size(), 11u);
             EXPECT_EQ(prog[1], (Record{0x0203, {0x22}}));
         }},
        {"RunThatEndsAfterTheProgramAskedForTheEnd",
         [](KitHost& h) {
             put(h.mem(), 0x0700,
                 {0x7D, 0x03,        // MOV R5,#3
                  0x7E, 0x00,        // MOV R6,#0
                  0xDF, 0xFE,        // DJNZ R7,$
                  0xDE, 0xFC,        // DJNZ R6,0704h
                  0xDD, 0xF8,        // DJNZ R5,0702h
                  0x75, 0x90, 0xAA,  // MOV P1,#0AAh
                  0x22});            // RET
             h.cpu().setPc(0x0700);
             ASSERT_TRUE(h.command(0x13) && h.ack());
             h.link.requestWithoutReception();
             EXPECT_TRUE(h.kit->monitor().running());  // ~400,000 cycles: several time steps
             ASSERT_TRUE(h.waitUnasked('y'));
             EXPECT_EQ(h.intWindow(0).size(), 48u);
             EXPECT_EQ(h.extWindow(0).size(), 72u);
             const Bytes regs = h.regImage();
             ASSERT_EQ(regs.size(), 24u);
             EXPECT_EQ(regs[13], 0xAA);
             EXPECT_EQ(imagePc(regs), 0x070D);
             EXPECT_EQ(h.progWindow(0x070D).size(), 11u);
         }},
        {"RunToBreakPointStopsThereAndGoesRoundAgainFromIt",
         [](KitHost& h) {
             put(h.mem(), 0x0300, {0x04, 0x04, 0x04, 0x80, 0xFB});  // INC A x3; SJMP 0300h
             h.cpu().setPc(0x0300);
             for (uint8_t expectedAcc : {0x02, 0x05}) {
                 ASSERT_TRUE(h.command(0x0C) && h.ack() && h.word(0x0302));
                 ASSERT_TRUE(h.waitUnasked('y'));
                 const std::vector<Record> prog = h.progWindow(0x0302);
                 ASSERT_EQ(prog.size(), 11u);
                 EXPECT_EQ(prog[0], (Record{0x0302, {0x04}}));
                 EXPECT_EQ(h.extWindow(0).size(), 72u);
                 EXPECT_EQ(h.intWindow(0).size(), 48u);
                 const Bytes regs = h.regImage();
                 ASSERT_EQ(regs.size(), 24u);
                 EXPECT_EQ(imagePc(regs), 0x0302);
                 EXPECT_EQ(regs[1], expectedAcc);
             }
         }},
        {"SingleStepWithoutProgramWindow",
         [](KitHost& h) {
             put(h.mem(), 0x0400, {0x74, 0x33, 0x04});  // MOV A,#33h; INC A
             h.cpu().setPc(0x0400);
             ASSERT_TRUE(h.command(0x14) && h.ack());
             const Bytes regs = h.regImage();
             ASSERT_EQ(regs.size(), 24u);
             EXPECT_EQ(regs[1], 0x33);
             EXPECT_EQ(imagePc(regs), 0x0402);
             ASSERT_TRUE(h.send(0x00));
             EXPECT_EQ(h.extWindow(0).size(), 72u);
             EXPECT_EQ(h.intWindow(0).size(), 48u);
             ASSERT_TRUE(h.send('F'));
             EXPECT_EQ(h.recv(), 'n');
         }},
        {"MultiStopChainOfThreeSteps",
         [](KitHost& h) {
             put(h.mem(), 0x0400,
                 {0x74, 0x33,        // MOV A,#33h
                  0x04,              // INC A
                  0x75, 0xF0, 0x07,  // MOV B,#07h
                  0xA4});            // MUL AB
             h.cpu().setPc(0x0400);
             const uint16_t pcs[] = {0x0402, 0x0403, 0x0406};
             const size_t lengths[] = {1, 3, 1};
             for (int k = 0; k < 3; ++k) {
                 ASSERT_TRUE(h.command(0x14) && h.ack()) << k;
                 const Bytes regs = h.regImage();
                 ASSERT_EQ(regs.size(), 24u);
                 const uint16_t pc = imagePc(regs);
                 EXPECT_EQ(pc, pcs[k]);
                 ASSERT_TRUE(h.send('E'));
                 const std::vector<Record> prog = h.progWindow(pc);
                 ASSERT_EQ(prog.size(), 11u);
                 EXPECT_EQ(prog[0].code.size(), lengths[k]);
                 for (int r = 0; r < 9; ++r) {
                     ASSERT_TRUE(h.word(0x0000));
                     ASSERT_EQ(h.recvN(8).size(), 8u);
                 }
                 for (int r = 0; r < 6; ++r) {
                     ASSERT_TRUE(h.send(0x00));
                     ASSERT_EQ(h.recvN(8).size(), 8u);
                 }
                 // The next 14h follows the internal RAM rows directly.
             }
             ASSERT_TRUE(h.send('F'));
             EXPECT_EQ(h.recv(), 'n');
             EXPECT_EQ(h.cpu().readDirect(sfr::ACC), 0x34);
             EXPECT_EQ(h.cpu().readDirect(sfr::B), 0x07);
         }},
        {"CloseWhileWaitingForACommand",
         [](KitHost& h) {
             // "&Desconectar" closes with 'F','F' and waits for the reply.
             EXPECT_TRUE(h.close());
         }},
    };
    return all;
}

TEST_P(KitExchange, AnswersByteForByteInStep) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    GetParam().play(h);
    EXPECT_TRUE(h.linkUp());
    EXPECT_TRUE(h.kit->monitor().idle());
    EXPECT_TRUE(h.getData().has_value());
    EXPECT_TRUE(h.linkUp());
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, KitExchange, ::testing::ValuesIn(exchanges()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Runs in time slices

// The kit runs a program in slices of its clock; however they fall, a run
// ends exactly where one uninterrupted run would: the breakpoint is found,
// a slice that starts inside a subroutine does not take its RET for the
// end of the program, and the free run stops on the final RET.
class KitSlicedRun : public ::testing::TestWithParam<uint64_t> {};

TEST_P(KitSlicedRun, EndsWhereAWholeRunEnds) {
    KitHost h;
    h.kit->setFastSlice(GetParam());
    ASSERT_EQ(h.connect(), 'P');
    put(h.mem(), 0x0500,
        {0x7F, 0x05,        // MOV R7,#5
         0x12, 0x05, 0x10,  // loop: LCALL 0510h
         0x00,              // NOP            <- breakpoint
         0xDF, 0xFA,        // DJNZ R7,loop
         0x22});            // RET
    put(h.mem(), 0x0510,
        {0x05, 0x90,  // INC P1
         0x22});      // RET
    h.cpu().setPc(0x0500);
    // To the breakpoint, twice: after the first and the second call.
    for (uint8_t p1 : {0x00, 0x01}) {
        ASSERT_TRUE(h.command(0x0C) && h.ack() && h.word(0x0505));
        ASSERT_TRUE(h.waitUnasked('y'));
        EXPECT_EQ(h.progWindow(0x0505).size(), 11u);
        EXPECT_EQ(h.extWindow(0).size(), 72u);
        EXPECT_EQ(h.intWindow(0).size(), 48u);
        const Bytes regs = h.regImage();
        ASSERT_EQ(regs.size(), 24u);
        EXPECT_EQ(imagePc(regs), 0x0505);
        EXPECT_EQ(regs[13], p1);  // P1 is FFh after RESET, then counted up
        EXPECT_EQ(regs[16], 0x07);
    }
    // Then freely to the end: on the final RET, not past it.
    ASSERT_TRUE(h.command(0x13) && h.ack());
    h.link.requestWithoutReception();
    ASSERT_TRUE(h.waitUnasked('y'));
    EXPECT_EQ(h.intWindow(0).size(), 48u);
    EXPECT_EQ(h.extWindow(0).size(), 72u);
    const Bytes regs = h.regImage();
    ASSERT_EQ(regs.size(), 24u);
    EXPECT_EQ(imagePc(regs), 0x0508);
    EXPECT_EQ(regs[16], 0x07);
    EXPECT_EQ(regs[13], 0x04);
    EXPECT_EQ(h.progWindow(0x0508).size(), 11u);
    EXPECT_TRUE(h.kit->monitor().idle());
}

// A run started inside a subroutine (after a breakpoint or steps there)
// ends on that subroutine's RET: the kit starts every run as a call of its
// own, so that RET would go back to the monitor.
TEST(KitRun, StartedInsideASubroutineEndsOnItsReturn) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    put(h.mem(), 0x0510, {0x05, 0x90, 0x22});  // INC P1; RET
    h.cpu().setPc(0x0510);
    h.cpu().writeDirect(sfr::SP, 0x09);
    ASSERT_TRUE(h.command(0x13) && h.ack());
    h.link.requestWithoutReception();
    ASSERT_TRUE(h.waitUnasked('y'));
    h.intWindow(0);
    h.extWindow(0);
    const Bytes regs = h.regImage();
    ASSERT_EQ(regs.size(), 24u);
    EXPECT_EQ(imagePc(regs), 0x0512);
    EXPECT_EQ(regs[16], 0x09);
    EXPECT_EQ(h.progWindow(0x0512).size(), 11u);
}

INSTANTIATE_TEST_SUITE_P(SliceSizes, KitSlicedRun, ::testing::Values(1, 2, 3, 7, 100000),
                         [](const auto& info) { return "Slice" + std::to_string(info.param); });

// ---------------------------------------------------------------------------
// Keyboard mode

TEST(KitKeyboardMode, TakesLoadRecordsAndTheSaveCommands) {
    KitHost h;
    h.kit->setModeSwitch(KitMode::Keyboard);
    ASSERT_EQ(h.connect(), 'T');
    // Load: the records go straight, twice (lines after the end record go on).
    for (uint16_t base : {0x0030, 0x0040}) {
        ASSERT_TRUE(h.command(0x0D) && h.send(0x03) && h.word(base) && h.send(0x75) &&
                    h.send(0x90) && h.send(0x0F));
        ASSERT_TRUE(h.command(0x0D) && h.send(0x00));
    }
    EXPECT_EQ(slice(h.mem(), 0x0030, 3), (Bytes{0x75, 0x90, 0x0F}));
    EXPECT_EQ(slice(h.mem(), 0x0040, 3), (Bytes{0x75, 0x90, 0x0F}));
    // Save as Intel HEX.
    ASSERT_TRUE(h.command(0x0E) && h.ack() && h.word(0x0030) && h.word(0x0032));
    EXPECT_EQ(h.recvN(3), (Bytes{0x75, 0x90, 0x0F}));
    EXPECT_TRUE(h.ack());
    // Save as source.
    ASSERT_TRUE(h.command(0x07) && h.ack());
    const std::vector<Record> prog = h.progWindow(0x0030);
    ASSERT_EQ(prog.size(), 11u);
    EXPECT_EQ(prog[0], (Record{0x0030, {0x75, 0x90, 0x0F}}));
    EXPECT_TRUE(h.close());
    EXPECT_TRUE(h.linkUp());
}

TEST(KitKeyboardMode, IgnoresTheCommandsOfPcMode) {
    KitHost h;
    h.kit->setModeSwitch(KitMode::Keyboard);
    ASSERT_EQ(h.connect(), 'T');
    for (uint8_t c : {0x2A, 0x01, 0x13, 0x14}) {
        h.port->transmitChar(c);
        h.port->setDtr(!h.kit->dtr());  // asks for a reply
        EXPECT_EQ(h.port->inputCount(), 0) << int(c);
        EXPECT_TRUE(h.kit->monitor().idle()) << int(c);
    }
}

}  // namespace
