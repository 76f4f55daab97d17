// The virtual kit's front panel: RESET, the mode switch and the P1 LEDs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include "kit/virtual_kit.h"
#include "kit/window/virtual_kit_window.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "test_kit_window";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

TEST(VirtualKitWindow, ResetButtonSendsTheModeChosenOnTheSwitch) {
    app();
    ktx::kit::VirtualKit kit(ktx::kit::KitClock::Fast);
    ktx::kit::VirtualKitPort port(kit);
    ktx::kit::VirtualKitWindow window(kit);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KTX-5170 Virtual"));
    ASSERT_TRUE(port.open());

    window.resetButton()->click();
    EXPECT_EQ(port.read(8), std::vector<uint8_t>{'P'});

    window.keyboardButton()->click();
    EXPECT_EQ(port.inputCount(), 0);  // the switch is read at RESET only
    window.resetButton()->click();
    EXPECT_EQ(port.read(8), std::vector<uint8_t>{'T'});
    EXPECT_EQ(kit.monitor().mode(), ktx::kit::KitMode::Keyboard);

    window.pcButton()->click();
    window.resetButton()->click();
    EXPECT_EQ(port.read(8), std::vector<uint8_t>{'P'});
}

TEST(VirtualKitWindow, LedsShowP1BitSevenOnTheLeft) {
    app();
    ktx::kit::VirtualKit kit(ktx::kit::KitClock::Fast);
    ktx::kit::VirtualKitWindow window(kit);
    // After RESET P1 is FFh: all lit.
    for (int bit = 0; bit < 8; ++bit) EXPECT_TRUE(window.led(bit)->isLit()) << bit;
    kit.cpu().writeDirect(ktx::kit::sfr::P1, 0xA5);
    window.poll();
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(window.led(bit)->isLit(), ((0xA5 >> bit) & 1) != 0);
    // Bit 7's LED stands left of bit 0's.
    window.show();
    EXPECT_LT(window.led(7)->mapTo(&window, QPoint(0, 0)).x(),
              window.led(0)->mapTo(&window, QPoint(0, 0)).x());
}

TEST(VirtualKitWindow, PollingAdvancesAFreeRun) {
    app();
    ktx::kit::VirtualKit kit(ktx::kit::KitClock::Fast);
    kit.setFastSlice(10);  // machine cycles per time step
    ktx::kit::VirtualKitPort port(kit);
    ktx::kit::VirtualKitWindow window(kit);
    // 0000: MOV P1,#3Ch / DJNZ R7,$ (256 times) / RET
    const uint8_t program[] = {0x75, 0x90, 0x3C, 0xDF, 0xFE, 0x22};
    std::copy(std::begin(program), std::end(program), kit.memory().begin());
    ASSERT_TRUE(port.open());
    window.resetButton()->click();
    port.read(8);
    // The run command as the program sends it: 13h, the ack, one more request.
    port.transmitChar(0x13);
    port.setDtr(true);
    EXPECT_EQ(port.read(8), std::vector<uint8_t>{'y'});
    port.setDtr(false);
    int polls = 0;
    while (kit.monitor().running() && polls < 1000) {
        window.poll();  // no port call: the window's timer moves the run on
        ++polls;
    }
    EXPECT_FALSE(kit.monitor().running());
    EXPECT_GT(polls, 10);
    EXPECT_FALSE(window.led(0)->isLit());
    EXPECT_TRUE(window.led(2)->isLit());
    EXPECT_EQ(port.read(8), std::vector<uint8_t>{'y'});  // the end of the run
}

// While a program runs, each LED glows as long as its bit is 1: a bit that
// the program toggles faster than the LEDs are polled looks half lit, a
// steady bit fully lit or dark.
TEST(VirtualKitWindow, LedsFollowP1LiveDuringAFreeRun) {
    app();
    ktx::kit::VirtualKit kit(ktx::kit::KitClock::Fast);
    kit.setFastSlice(46080);  // 50 ms of the kit's time per poll
    ktx::kit::VirtualKitPort port(kit);
    ktx::kit::VirtualKitWindow window(kit);
    // 0000: MOV P1,#0FAh / loop: CPL P1.0 / SJMP loop
    const uint8_t program[] = {0x75, 0x90, 0xFA, 0xB2, 0x90, 0x80, 0xFC};
    std::copy(std::begin(program), std::end(program), kit.memory().begin());
    ASSERT_TRUE(port.open());
    window.resetButton()->click();
    port.read(8);
    port.transmitChar(0x13);
    port.setDtr(true);
    EXPECT_EQ(port.read(8), std::vector<uint8_t>{'y'});
    port.setDtr(false);
    for (int i = 0; i < 3; ++i) window.poll();
    ASSERT_TRUE(kit.monitor().running());
    EXPECT_GT(window.led(0)->level(), 40);
    EXPECT_LT(window.led(0)->level(), 215);
    EXPECT_EQ(window.led(1)->level(), 255);
    EXPECT_EQ(window.led(2)->level(), 0);
    for (int bit = 3; bit < 8; ++bit) EXPECT_EQ(window.led(bit)->level(), 255) << bit;
    // Once the run ends (RESET), the LEDs show the latch again.
    window.resetButton()->click();
    for (int bit = 0; bit < 8; ++bit) EXPECT_TRUE(window.led(bit)->isLit()) << bit;
}

}  // namespace
