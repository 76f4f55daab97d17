// Where the virtual kit's panel goes beside the main window.
#include <gtest/gtest.h>

#include "app/window_placement.h"
#include "tests/common/test_names.h"

using ktx::app::kSideGap;
using ktx::app::placeBeside;

namespace {

struct PlacementCase {
    const char* name;
    QRect screen;  // the available area
    QPoint main;   // where the main window's frame stands
    bool startUp;  // the two are centred together
    QPoint mainAfter;
    QPoint sideAfter;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

// The main window's frame is 803 x 500, the panel's 251 x 200.
constexpr QSize kMain(803, 500);
constexpr QSize kSide(251, 200);

class SidePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SidePlacement, BesideNeverOver) {
    const PlacementCase& c = GetParam();
    const auto p = placeBeside(QRect(c.main, kMain), kSide, c.screen, c.startUp);
    EXPECT_EQ(p.main, c.mainAfter);
    EXPECT_EQ(p.side, c.sideAfter);
    const QRect main(p.main, kMain);
    const QRect side(p.side, kSide);
    if (kMain.width() + kSideGap + kSide.width() <= c.screen.width() ||
        kMain.height() + kSideGap + kSide.height() <= c.screen.height()) {
        EXPECT_FALSE(main.intersects(side)) << "the panel covers the main window";
        if (c.screen.contains(QRect(c.main, kMain))) {
            EXPECT_TRUE(c.screen.contains(main));
        }
    }
    EXPECT_TRUE(c.screen.contains(side));
}

INSTANTIATE_TEST_SUITE_P(
    , SidePlacement,
    ::testing::Values(
        // 1280 x 1024: the two side by side, centred together.
        PlacementCase{
            "StartUpSideBySide", {0, 0, 1280, 1024}, {238, 262}, true, {109, 262}, {920, 262}},
        // Room on the right where the main window stands: it stays.
        PlacementCase{"RoomOnTheRight", {0, 0, 1280, 1024}, {10, 40}, false, {10, 40}, {821, 40}},
        // No room on the right, room below: below, the main window stays.
        PlacementCase{"RoomBelow", {0, 0, 1280, 1024}, {400, 100}, false, {400, 100}, {400, 608}},
        // Room neither right nor below where it stands: the main window
        // moves left just enough.
        PlacementCase{
            "MainMovesLeft", {0, 0, 1280, 1024}, {400, 500}, false, {218, 500}, {1029, 500}},
        // 1024 x 768: too narrow for both side by side, tall enough stacked.
        PlacementCase{"StartUpStacked", {0, 0, 1024, 768}, {110, 134}, true, {110, 30}, {110, 538}},
        PlacementCase{"MainMovesUp", {0, 0, 1024, 768}, {110, 134}, false, {110, 60}, {110, 568}},
        // A main window whose top is under a panel of the desktop: the side
        // window stays within the screen's area.
        PlacementCase{"SideKeptOnScreen", {0, 24, 1280, 1000}, {0, 0}, false, {0, 0}, {811, 24}},
        // 800 x 600: no room for both: the panel keeps the top-right corner.
        PlacementCase{"ScreenTooSmall", {0, 0, 800, 600}, {0, 0}, true, {0, 0}, {549, 0}}),
    ktx::testing::NameBy<PlacementCase>{
        [](const PlacementCase& c) { return std::string(c.name); }});

}  // namespace
