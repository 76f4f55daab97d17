// The kit's real-time clock, read from a time source the test moves by hand.
#include <gtest/gtest.h>

#include <chrono>

#include "kit/virtual_kit.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class KitClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit.setTimeSource([this] { return now; });
        kit.memory()[0x0000] = 0x80;  // SJMP $: two cycles, forever
        kit.memory()[0x0001] = 0xFE;
        ASSERT_TRUE(port.open());
        kit.pressReset();
        port.read(8);
        port.transmitChar(0x13);  // run
        port.setDtr(true);        // its ack
        ASSERT_TRUE(kit.monitor().running());
    }
    // Machine cycles the kit runs when `dt` passes before the next step.
    uint64_t cyclesAfter(Clock::duration dt) {
        const uint64_t before = kit.cpu().cycles();
        now += dt;
        kit.advance();
        return kit.cpu().cycles() - before;
    }

    Clock::time_point now{};
    ktx::kit::VirtualKit kit{ktx::kit::KitClock::RealTime};
    ktx::kit::VirtualKitPort port{kit};
};

TEST_F(KitClockTest, RunsAtElevenPointZeroFiveNineTwoMegahertz) {
    EXPECT_NEAR(double(cyclesAfter(10ms)), 9216.0, 2.0);
    EXPECT_EQ(cyclesAfter(0ms), 0u);
    // A thousand steps of one microsecond add up to 921.6 cycles, not zero.
    uint64_t sum = 0;
    for (int i = 0; i < 1000; ++i) sum += cyclesAfter(1us);
    EXPECT_NEAR(double(sum), 921.6, 2.0);
}

TEST_F(KitClockTest, AStallIsNotMadeUpInOneBurst) {
    EXPECT_NEAR(double(cyclesAfter(5s)), 46080.0, 2.0);  // 50 ms worth at most
    EXPECT_NEAR(double(cyclesAfter(10ms)), 9216.0, 2.0);
}

TEST_F(KitClockTest, TimeOutsideARunIsNotOwed) {
    kit.pressReset();  // ends the run
    now += 1s;
    kit.advance();
    EXPECT_FALSE(kit.monitor().running());
    port.read(8);
    port.transmitChar(0x13);
    port.setDtr(false);
    ASSERT_TRUE(kit.monitor().running());
    EXPECT_NEAR(double(cyclesAfter(1ms)), 921.6, 2.0);
}

}  // namespace
