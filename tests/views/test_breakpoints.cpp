// The breakpoint table: sequences of Set_BreakPoint and Limpa_BreakPoint and
// the table, count, active flag and index they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/breakpoints.h"

using ktx::link::BreakPointChange;
using ktx::link::BreakPoints;

namespace {

constexpr uint16_t kClear = 0xFFFF;  // in a sequence: Limpa_BreakPoint

struct Case {
    std::string name;
    std::vector<uint16_t> sequence;         // addresses set in order (kClear clears)
    std::vector<BreakPointChange> changes;  // what each Set_BreakPoint did
    std::vector<uint16_t> entries;          // the entries in use afterwards
    bool active;
    int index;  // checked only while active
};

using C = BreakPointChange;

std::vector<uint16_t> ten() {
    std::vector<uint16_t> a;
    for (uint16_t i = 1; i <= 10; ++i) a.push_back(uint16_t(i * 0x10));
    return a;
}

std::vector<C> times(C c, int n) {
    return std::vector<C>(size_t(n), c);
}

std::vector<C> operator+(std::vector<C> a, const std::vector<C>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Case kCases[] = {
    {"FirstIsActive", {0x0200}, {C::Added}, {0x0200}, true, 0},
    {"InsertsInOrderAndKeepsTheActive",
     {0x0200, 0x0100, 0x0300},
     {C::Added, C::Added, C::Added},
     {0x0100, 0x0200, 0x0300},
     true,
     1},
    {"ActiveThenMarkThenRemoved",
     {0x0200, 0x0200, 0x0200},
     {C::Added, C::Deactivated, C::Removed},
     {},
     false,
     0},
    {"NewAfterDeactivationBecomesActive",
     {0x0200, 0x0300, 0x0200, 0x0100},
     {C::Added, C::Added, C::Deactivated, C::Added},
     {0x0100, 0x0200, 0x0300},
     true,
     0},
    {"InactiveMarkIsRemovedAtOnce",
     {0x0200, 0x0300, 0x0300},
     {C::Added, C::Added, C::Removed},
     {0x0200},
     true,
     0},
    {"IndexFollowsTheActiveOnRemoveBelowIt",
     {0x0200, 0x0100, 0x0100},
     {C::Added, C::Added, C::Removed},
     {0x0200},
     true,
     0},
    {"IndexFollowsTheActiveOnInsertBelowIt",
     {0x0300, 0x0100, 0x0200},
     {C::Added, C::Added, C::Added},
     {0x0100, 0x0200, 0x0300},
     true,
     2},
    {"EleventhIsRefused", ten() + std::vector<uint16_t>{0x0005},
     times(C::Added, 10) + std::vector<C>{C::Full}, ten(), true, 0},
    {"RemovingOneOfTenWorks",
     ten() + std::vector<uint16_t>{0x0050, 0x0005},
     times(C::Added, 10) + std::vector<C>{C::Removed, C::Added},
     {0x0005, 0x0010, 0x0020, 0x0030, 0x0040, 0x0060, 0x0070, 0x0080, 0x0090, 0x00A0},
     true,
     1},
    {"ClearEmptiesAndTheNextIsActive",
     {0x0200, 0x0300, kClear, 0x0400},
     {C::Added, C::Added, C::Added},
     {0x0400},
     true,
     0},
};

class BreakPointTable : public ::testing::TestWithParam<Case> {};

TEST_P(BreakPointTable, LeavesTheTableAsExpected) {
    const Case& c = GetParam();
    BreakPoints t;
    EXPECT_EQ(t.BreakPoint_Index, 11);
    std::vector<C> changes;
    for (uint16_t a : c.sequence) {
        if (a == kClear)
            t.Limpa_BreakPoint();
        else
            changes.push_back(t.Set_BreakPoint(a));
    }
    EXPECT_EQ(changes, c.changes);
    const std::vector<uint16_t> entries(t.BreakPoint_Table.begin(),
                                        t.BreakPoint_Table.begin() + t.BreakPoint_Count);
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(t.BreakPoint_Active, c.active);
    if (c.active) {
        EXPECT_EQ(t.BreakPoint_Index, c.index);
        EXPECT_LT(t.BreakPoint_Index, t.BreakPoint_Count);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, BreakPointTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
