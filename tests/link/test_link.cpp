#include <gtest/gtest.h>

#include <chrono>

#include "link/link.h"
#include "link/scripted_peer.h"
#include "tests/link/link_test_host.h"

using namespace ktx::link;
using Ev = ScriptedPeer::Event;

namespace {

class LinkTest : public ::testing::Test {
protected:
    LinkTest() : host(&peer, &state), link(peer, state, host) { peer.open(); }

    // The line state right after a connect: DTR on, next request drives it off.
    void connected() {
        peer.setDtr(true);
        link.DTR_Level = 0;
    }

    ScriptedPeer peer;
    SharedState state;
    test_support::RecordingHost host;
    Link link;
};

// A byte goes only after DSR changes; a change seen on the poll that uses up
// the 1,000,000 polls is already a time-out.
TEST_F(LinkTest, SendWaitsForOneDsrChangeWithinThePollLimit) {
    struct Case {
        int quietPolls;
        bool sent;
    } cases[] = {{0, true}, {999'998, true}, {999'999, false}};
    for (const Case& c : cases) {
        ScriptedPeer p;
        SharedState s;
        test_support::RecordingHost h(&p, &s);
        Link l(p, s, h);
        p.open();
        p.expect(0x2A, c.quietPolls);
        l.Tx_Command = 0x2A;
        EXPECT_EQ(l.Espera_Tx_Data(true), c.sent) << c.quietPolls;
        EXPECT_EQ(p.statusReads(), c.quietPolls + 1);
        EXPECT_EQ(p.hostBytes().size(), c.sent ? 1u : 0u);
        EXPECT_EQ(h.calls.empty(), c.sent);
        EXPECT_EQ(p.isOpen(), c.sent);
    }
}

TEST_F(LinkTest, SendFollowsDsrInBothDirectionsAndPicksTheSlot) {
    peer.expect({0x07, 0x45});
    link.Tx_Command = 0x07;
    link.Tx_Data = 0x45;
    ASSERT_TRUE(link.Espera_Tx_Data(true));  // DSR went on
    EXPECT_EQ(link.DSR_Level, 1);
    ASSERT_TRUE(link.Espera_Tx_Data(false));  // DSR went off; Tx_Data copied
    EXPECT_EQ(link.DSR_Level, 0);
    EXPECT_EQ(link.Tx_Command, 0x45);
    EXPECT_EQ(peer.hostBytes(), (std::vector<uint8_t>{0x07, 0x45}));
    EXPECT_TRUE(peer.errors().empty());
}

TEST_F(LinkTest, FailingStatusReadIsAPollAndNeverAChange) {
    peer.failStatusReads(10).expect(0x14);
    link.Tx_Command = 0x14;
    EXPECT_TRUE(link.Espera_Tx_Data(true));
    EXPECT_EQ(peer.statusReads(), 11);
    EXPECT_EQ(link.Poll_Count, kPollLimit - 11);

    peer.failStatusReads(kPollLimit).expect(0x14);
    EXPECT_FALSE(link.Espera_Tx_Data(true));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"tearDown", "Erro de Comunicação!"}));
}

TEST_F(LinkTest, ReceiveAlternatesDtrFromTheConnectLevel) {
    connected();
    peer.reply('y').reply(0x12).reply(0x34);
    EXPECT_TRUE(link.Espera_Rx_Data(false));
    EXPECT_TRUE(link.Espera_Rx_Data(true));
    EXPECT_EQ(link.Rx_Data, 0x12);
    EXPECT_TRUE(link.Espera_Rx_Data(true));
    EXPECT_EQ(link.Rx_Data, 0x34);
    std::vector<uint8_t> dtr;
    for (const Ev& e : peer.events())
        if (e.kind == Ev::Dtr) dtr.push_back(e.value);
    // on (connect), then off, on, off
    EXPECT_EQ(dtr, (std::vector<uint8_t>{1, 0, 1, 0}));
    EXPECT_EQ(link.DTR_Level, 1);
}

TEST_F(LinkTest, TwoBytesForOneRequestKeepTheFirst) {
    connected();
    peer.reply({0x11, 0x22}).reply(0x33);
    ASSERT_TRUE(link.Espera_Rx_Data(true));
    EXPECT_EQ(link.Rx_Data, 0x11);
    ASSERT_TRUE(link.Espera_Rx_Data(true));
    EXPECT_EQ(link.Rx_Data, 0x33);
}

TEST_F(LinkTest, ByteBeforeTheRequestBecomesTheReply) {
    connected();
    peer.unsolicited({0x55}).reply(0x66);
    ASSERT_TRUE(link.Espera_Rx_Data(true));
    EXPECT_EQ(link.Rx_Data, 0x55);
    EXPECT_EQ(peer.inputCount(), 0);  // the late reply was purged
}

TEST_F(LinkTest, AckOtherThanYTearsTheLinkDown) {
    connected();
    state.User_Typed = true;
    state.Link_State = kLinkAnswered;
    peer.reply('n');
    EXPECT_FALSE(link.Espera_Rx_Data(false));
    EXPECT_EQ(link.Rx_Byte, 'n');
    EXPECT_FALSE(peer.isOpen());
    EXPECT_EQ(state.Link_State, kLinkDisconnected);
    EXPECT_FALSE(state.User_Typed);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"tearDown", "Erro de Comunicação!"}));
}

TEST_F(LinkTest, SilentKitTimesOutAfterAMillionEmptyPolls) {
    connected();
    EXPECT_FALSE(link.Espera_Rx_Data(true));
    EXPECT_EQ(link.Poll_Count, 0);
    EXPECT_FALSE(peer.isOpen());
    EXPECT_EQ(host.calls.size(), 2u);
}

TEST_F(LinkTest, WaitingByteIsTakenWithoutAskingOrPurging) {
    connected();
    EXPECT_FALSE(link.Espera_rx_data_stm());
    peer.unsolicited({'P', 'x'});
    const size_t eventsBefore = peer.events().size();
    EXPECT_TRUE(link.Espera_rx_data_stm());
    EXPECT_EQ(link.Rx_Byte, 'P');
    EXPECT_EQ(link.Rx_Data, 'P');
    EXPECT_EQ(peer.events().size(), eventsBefore);  // no DTR change, no purge
}

TEST_F(LinkTest, SendWordDataGoesHighByteFirst) {
    peer.expect({0x12, 0x34});
    EXPECT_TRUE(link.SendWordData(0x1234));
    EXPECT_EQ(peer.hostBytes(), (std::vector<uint8_t>{0x12, 0x34}));
    EXPECT_TRUE(peer.errors().empty());
}

TEST_F(LinkTest, EndCommandWantsN) {
    connected();
    peer.expect({'F', 'F'}).reply('n');
    EXPECT_TRUE(link.End_Command());

    // 'y' is no close: false, but the link stays up and nothing is shown.
    peer.expect({'F', 'F'}).reply('y');
    EXPECT_FALSE(link.End_Command());
    EXPECT_TRUE(peer.isOpen());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(peer.hostBytes(), (std::vector<uint8_t>{'F', 'F', 'F', 'F'}));
}

TEST_F(LinkTest, ReestablishComClosesThePortBeforeTheWindowsAndReportsLast) {
    state.Link_State = kLinkAnswered;
    state.Kit_Busy = true;
    link.ReestablishCom();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"tearDown", "Erro de Comunicação!"}));
    EXPECT_FALSE(host.portOpenAtTearDown);
    EXPECT_EQ(host.linkStateAtTearDown, kLinkDisconnected);
    EXPECT_EQ(state.Link_State, kLinkDisconnected);
    EXPECT_TRUE(state.Kit_Busy);  // cleared only by the next connect
}

// A failure inside a word stops it: the low byte is never sent.
TEST_F(LinkTest, WordStopsAtItsFirstFailure) {
    EXPECT_FALSE(link.SendWordData(0xABCD));
    EXPECT_TRUE(peer.hostBytes().empty());
    EXPECT_EQ(peer.statusReads(), kPollLimit);
}

}  // namespace

namespace {

// A line whose driver calls are slow (a loaded machine, a slow adapter): a
// million polls would take far longer than the wall-time bound.
class SlowSilentPort : public SerialPort {
public:
    bool open() override { return open_ = true; }
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    bool makeConnected() override { return open(); }
    void setDtr(bool) override {}
    bool modemStatus(uint32_t& status) override {
        ++polls;
        spin();
        status = 0;  // DSR never changes
        return true;
    }
    void transmitChar(uint8_t) override {}
    int inputCount() override {
        ++polls;
        spin();
        return 0;  // nothing ever arrives
    }
    std::vector<uint8_t> read(int) override { return {}; }
    void purge(bool, bool) override {}

    int polls = 0;  // driver calls made

private:
    static void spin() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    bool open_ = false;
};

// Each wait for a byte ends within its wall time, whatever the polls cost,
// and ends as a time-out does.
TEST(LinkWallTime, BoundsEveryWaitForOneByte) {
    EXPECT_EQ(kByteWaitLimit, std::chrono::milliseconds(2000));
    for (bool sending : {true, false}) {
        SCOPED_TRACE(sending ? "send" : "receive");
        SlowSilentPort port;
        SharedState state;
        state.Link_State = kLinkAnswered;
        test_support::RecordingHost host(&port, &state);
        Link link(port, state, host);
        link.setByteWaitLimit(std::chrono::milliseconds(300));
        port.open();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(sending ? link.Espera_Tx_Data(true) : link.Espera_Rx_Data(true));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(300));
        // The wall-time bound ended the wait, not the count of polls: the
        // polls made are far fewer than the limit, however fast or busy the
        // machine (each costs at least 20 us, so 300 ms hold at most 15,000).
        EXPECT_LT(port.polls, kPollLimit / 10);
        // Only a hang comes near this.
        EXPECT_LT(took, std::chrono::seconds(60));
        EXPECT_GT(link.Poll_Count, -1);
        EXPECT_LT(link.Poll_Count, 1);
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(state.Link_State, kLinkDisconnected);
        EXPECT_EQ(host.calls, (std::vector<std::string>{"tearDown", "Erro de Comunicação!"}));
    }
}

}  // namespace
