// Bad input on the line and wild programs: the virtual kit never crashes,
// and RESET always brings it back to a clean wait for a command.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/kit/kit_host.h"

using ktx::kit::Cpu8051;
using ktx::kit::KitClock;
using ktx::kit::test_support::KitHost;
using ktx::kit::test_support::Record;
namespace sfr = ktx::kit::sfr;

namespace {

using Bytes = std::vector<uint8_t>;

// What the program does at every connect: take DSR's present level as the
// one already seen, so that the next byte goes at once.
void resyncDsr(KitHost& h) {
    uint32_t status = 0;
    ASSERT_TRUE(h.port->modemStatus(status));
    h.link.DSR_Level = (status & ktx::link::kModemDsrOn) ? 0 : 1;
}

// Reconnects the way the user does: port open, RESET on the kit, 'P'.
void resetAndReconnect(KitHost& h) {
    h.port->close();
    ASSERT_EQ(h.connect(), 'P');
    EXPECT_TRUE(h.kit->monitor().idle());
    const auto s = h.getData();
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(h.kit->monitor().idle());
}

TEST(KitBadInput, NoiseWhileWaitingForACommandIsIgnored) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    const auto memoryBefore = h.mem();
    const bool dsrBefore = h.kit->dsr();
    const Bytes noise = {0x00, 0x08, 0x55, 0xFF, 'y', 'n', 0x20, 0x79, 0x80};
    for (uint8_t b : noise) {
        h.port->transmitChar(b);
        h.port->setDtr(!h.kit->dtr());
        EXPECT_EQ(h.port->inputCount(), 0) << int(b);
        EXPECT_TRUE(h.kit->monitor().idle()) << int(b);
    }
    // Each ignored byte is followed by a new announcement of readiness.
    EXPECT_NE(h.kit->dsr(), dsrBefore);  // an odd number of noise bytes
    EXPECT_EQ(h.mem(), memoryBefore);
    resyncDsr(h);
    h.link.DTR_Level = h.kit->dtr() ? 0 : 1;
    EXPECT_TRUE(h.getData().has_value());
    EXPECT_TRUE(h.linkUp());
}

TEST(KitBadInput, DtrChangesWithNothingToSendAreNotSavedForLater) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    h.cpu().writeIndirect(0x40, 0x5C);
    // Idle: four changes (DTR ends where the link expects it).
    for (int i = 0; i < 4; ++i) h.port->setDtr(!h.kit->dtr());
    EXPECT_EQ(h.port->inputCount(), 0);
    // Inside an exchange, while the kit waits for a row address.
    ASSERT_TRUE(h.command(0x01) && h.ack());
    for (int i = 0; i < 4; ++i) h.port->setDtr(!h.kit->dtr());
    EXPECT_EQ(h.port->inputCount(), 0);
    const Bytes window = h.intWindow(8);
    ASSERT_EQ(window.size(), 48u);
    EXPECT_EQ(window[0], 0x5C);  // no reply went early: the bytes line up
    EXPECT_TRUE(h.close());
    EXPECT_TRUE(h.getData().has_value());
    EXPECT_TRUE(h.linkUp());
}

TEST(KitBadInput, ByteHeldWhileTheKitIsTalkingIsTakenByItsNextRead) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    h.cpu().writeIndirect(0x10, 0x77);
    // The program sends the row address before taking the ack.
    ASSERT_TRUE(h.command(0x01));
    h.port->transmitChar(0x10);
    ASSERT_TRUE(h.ack());
    EXPECT_EQ(h.recv(), 0x77);  // the first byte of row 10h
}

TEST(KitBadInput, WrongCloseIsRefusedAndTheKitWaitsForACommand) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    ASSERT_TRUE(h.command(0x07) && h.ack());
    ASSERT_EQ(h.progWindow(0x0000).size(), 11u);
    ASSERT_TRUE(h.send('X') && h.send('F'));
    EXPECT_EQ(h.recv(), '?');
    EXPECT_TRUE(h.kit->monitor().idle());
    EXPECT_TRUE(h.getData().has_value());
    EXPECT_TRUE(h.linkUp());
}

TEST(KitBadInput, PortClosedInTheMiddleOfAnExchangeThenReset) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    ASSERT_TRUE(h.command('*'));
    ASSERT_EQ(h.recv(), '*');
    ASSERT_TRUE(h.word(0x0000));
    ASSERT_EQ(h.recvN(5).size(), 5u);
    h.port->close();  // the kit does not know; DTR drops
    EXPECT_FALSE(h.kit->monitor().idle());
    // Reopened without RESET: the kit is still inside its exchange.
    ASSERT_TRUE(h.port->open());
    EXPECT_FALSE(h.kit->monitor().idle());
    resetAndReconnect(h);
    EXPECT_TRUE(h.linkUp());
}

TEST(KitBadInput, PortClosedDuringARunThatNeverReturns) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    h.mem()[0x0600] = 0x80;  // SJMP $
    h.mem()[0x0601] = 0xFE;
    h.cpu().setPc(0x0600);
    ASSERT_TRUE(h.command(0x13) && h.ack());
    h.link.requestWithoutReception();
    EXPECT_FALSE(h.waitUnasked('y', 50));
    h.port->close();  // "&Cancelar": the kit goes on running
    h.kit->advance();
    EXPECT_TRUE(h.kit->monitor().running());
    resetAndReconnect(h);
    EXPECT_FALSE(h.kit->monitor().running());
    EXPECT_EQ(h.cpu().pc(), 0x0000);   // an 8051 reset
    EXPECT_EQ(h.mem()[0x0600], 0x80);  // memory kept
    EXPECT_TRUE(h.linkUp());
}

TEST(KitBadInput, ResetRestoresTheCpuAndKeepsBothMemories) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    h.cpu().writeIndirect(0x45, 0x99);
    h.mem()[0x8000] = 0x42;
    h.cpu().writeDirect(sfr::SP, 0x60);
    h.cpu().writeDirect(sfr::P1, 0x00);
    h.cpu().setPc(0x1234);
    resetAndReconnect(h);
    EXPECT_EQ(h.cpu().readIndirect(0x45), 0x99);
    EXPECT_EQ(h.mem()[0x8000], 0x42);
    EXPECT_EQ(h.cpu().readDirect(sfr::SP), 0x07);
    EXPECT_EQ(h.cpu().readDirect(sfr::P1), 0xFF);
    EXPECT_EQ(h.cpu().pc(), 0x0000);
}

TEST(KitBadInput, StepAcrossTheTopOfMemory) {
    KitHost h;
    ASSERT_EQ(h.connect(), 'P');
    h.mem()[0xFFFF] = 0x02;  // LJMP with its address bytes at 0000h and 0001h
    h.mem()[0x0000] = 0x12;
    h.mem()[0x0001] = 0x34;
    h.cpu().setPc(0xFFFF);
    ASSERT_TRUE(h.command(0x14) && h.ack());
    const Bytes regs = h.regImage();
    ASSERT_EQ(regs.size(), 24u);
    EXPECT_EQ(regs[17], 0x12);
    EXPECT_EQ(regs[18], 0x34);
    ASSERT_TRUE(h.send('E'));
    const std::vector<Record> prog = h.progWindow(0xFFFF);
    ASSERT_EQ(prog.size(), 11u);
    EXPECT_EQ(prog[0], (Record{0xFFFF, {0x02, 0x12, 0x34}}));
    EXPECT_EQ(prog[1].address, 0x0002);
    EXPECT_EQ(h.extWindow(8183).size(), 72u);
    EXPECT_EQ(h.intWindow(0x1F).size(), 48u);  // rows F8h, 00h, ... wrap at 256
    ASSERT_TRUE(h.send('F'));
    EXPECT_EQ(h.recv(), 'n');
    EXPECT_TRUE(h.linkUp());
}

TEST(KitBadInput, ProgramsThatJumpAnywhereIn64K) {
    std::mt19937 rng(5170);
    for (int trial = 0; trial < 4; ++trial) {
        KitHost h;
        ASSERT_EQ(h.connect(), 'P');
        for (auto& b : h.mem()) b = static_cast<uint8_t>(rng());
        h.cpu().setPc(static_cast<uint16_t>(rng()));
        // A few steps through random code, then a free run of it.
        for (int k = 0; k < 20; ++k) {
            ASSERT_TRUE(h.command(0x14) && h.ack());
            ASSERT_EQ(h.regImage().size(), 24u);
            ASSERT_TRUE(h.send('E'));
            ASSERT_EQ(h.progWindow(h.cpu().pc()).size(), 11u);
            ASSERT_EQ(h.extWindow(static_cast<uint16_t>(rng() % 8184)).size(), 72u);
            ASSERT_EQ(h.intWindow(static_cast<uint8_t>(rng())).size(), 48u);
            ASSERT_TRUE(h.send('F'));
            ASSERT_EQ(h.recv(), 'n');
        }
        ASSERT_TRUE(h.command(0x13) && h.ack());
        h.link.requestWithoutReception();
        if (h.waitUnasked('y', 20)) {
            // It returned: the stop dump follows.
            EXPECT_EQ(h.intWindow(0).size(), 48u);
            EXPECT_EQ(h.extWindow(0).size(), 72u);
            EXPECT_EQ(h.regImage().size(), 24u);
            EXPECT_EQ(h.progWindow(0).size(), 11u);
        }
        resetAndReconnect(h);
        EXPECT_TRUE(h.linkUp());
    }
}

TEST(KitBadInput, DtrRequestsWhileNoPortIsOpenAreNotSeen) {
    ktx::kit::VirtualKit kit(KitClock::Fast);
    ktx::kit::VirtualKitPort port(kit);
    port.setDtr(true);
    EXPECT_FALSE(kit.dtr());
    uint32_t status = 0;
    EXPECT_FALSE(port.modemStatus(status));
    EXPECT_EQ(port.inputCount(), 0);
    port.transmitChar('*');
    EXPECT_TRUE(kit.monitor().idle());
}

}  // namespace
