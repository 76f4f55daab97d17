// Machine cycles as time: the units, the rounding and the crystal typed in.
#include <gtest/gtest.h>

#include <string>

#include "isa51/machine_time.h"
#include "tests/common/test_names.h"

namespace ktx::isa {
namespace {

struct TimeCase {
    const char* name;
    uint64_t cycles;
    uint64_t crystalHz;
    const char* text;
};

class MachineTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(MachineTime, ShowsTheTimeInItsUnit) {
    const TimeCase& c = GetParam();
    EXPECT_EQ(formatMachineTime(c.cycles, c.crystalHz), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, MachineTime,
    ::testing::Values(
        TimeCase{"zero", 0, kKitCrystalHz, "0,000 µs"},
        // 12 / 11.0592 MHz = 1.08506944 µs: rounded to the nanosecond.
        TimeCase{"one cycle at the kit's crystal", 1, kKitCrystalHz, "1,085 µs"},
        TimeCase{"just under a millisecond", 921, kKitCrystalHz, "999,349 µs"},
        TimeCase{"half a second exactly", 460'800, kKitCrystalHz, "500,000 ms"},
        TimeCase{"one second exactly", 921'600, kKitCrystalHz, "1,000000 s"},
        TimeCase{"the counter's largest total", 0xFFFF'FFFFull, kKitCrystalHz,
                 "4660,337777 s"},
        TimeCase{"12 MHz: a microsecond a cycle", 1234, 12'000'000, "1,234 ms"},
        TimeCase{"rounds half up", 1, 24'000'000, "0,500 µs"},
        TimeCase{"no crystal", 5, 0, "-"}),
    ktx::testing::NameBy<TimeCase>{[](const TimeCase& c) { return std::string(c.name); }});

TEST(Crystal, TypedInMHzWithCommaOrPoint) {
    EXPECT_EQ(parseCrystalMHz("11,0592"), kKitCrystalHz);
    EXPECT_EQ(parseCrystalMHz("11.0592"), kKitCrystalHz);
    EXPECT_EQ(parseCrystalMHz("12"), 12'000'000u);
    EXPECT_EQ(parseCrystalMHz("0,032768"), 32'768u);
    for (const char* bad : {"", ",", "0", "0,0000001", "101", "1,2,3", "12 MHz", "-1", "1e6"})
        EXPECT_FALSE(parseCrystalMHz(bad)) << bad;
    EXPECT_EQ(formatCrystal(kKitCrystalHz), "11,0592 MHz");
    EXPECT_EQ(formatCrystal(12'000'000), "12 MHz");
    EXPECT_EQ(formatCrystal(32'768), "0,032768 MHz");
}

}  // namespace
}  // namespace ktx::isa
