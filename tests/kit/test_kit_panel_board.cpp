// The virtual kit's panel: the choice of board (presets, files, faults,
// remembered for the next start, changed during a run) and the panel's size
// on every preset.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "asm51/asm51.h"
#include "board/board.h"
#include "board/board_file.h"
#include "kit/virtual_kit.h"
#include "kit/window/board_chooser.h"
#include "kit/window/keypad_widget.h"
#include "kit/window/lcd_widget.h"
#include "kit/window/port_strip.h"
#include "kit/window/seven_segment_widget.h"
#include "kit/window/sources_widget.h"
#include "kit/window/terminal_widget.h"
#include "kit/window/virtual_kit_window.h"
#include "platform/test_platform.h"
#include "tests/common/test_names.h"
#include "tests/kit/panel_rig.h"

namespace {

using ktx::kit::KitClock;
using ktx::kit::VirtualKit;
using ktx::kit::VirtualKitPort;
using ktx::kit::VirtualKitWindow;
using ktx::testing::PanelRig;

// ---- The choice of board ----

int comboIndex(QComboBox* combo, const QString& choice) {
    return combo->findData(choice);
}

void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

TEST(PanelBoardChoice, PresetChoiceIsRememberedForTheNextPanel) {
    PanelRig rig;
    QComboBox* combo = rig.window->boardChooser()->combo();
    EXPECT_EQ(combo->itemText(combo->count() - 1), QStringLiteral("Abrir arquivo de placa..."));
    EXPECT_EQ(rig.window->lcd(), nullptr);
    choose(combo, comboIndex(combo, QStringLiteral("lcd_8bits")));
    ASSERT_NE(rig.kit.board(), nullptr);
    EXPECT_NE(rig.kit.board()->lcd(), nullptr);
    EXPECT_NE(rig.window->lcd(), nullptr);
    EXPECT_EQ(rig.window->keypad(), nullptr);
    rig.window.reset();

    // The next start: a new kit and panel on the same settings.
    VirtualKit kit(KitClock::Fast);
    VirtualKitWindow again(kit, rig.platform, rig.settings.get());
    ASSERT_NE(kit.board(), nullptr);
    EXPECT_NE(kit.board()->lcd(), nullptr);
    EXPECT_EQ(again.boardChooser()->choice(), QStringLiteral("lcd_8bits"));
    EXPECT_EQ(again.boardChooser()->combo()->currentData().toString(), QStringLiteral("lcd_8bits"));
    EXPECT_TRUE(rig.platform.messages().isEmpty());
}

TEST(PanelBoardChoice, BoardFileIsOpenedAndRemembered) {
    PanelRig rig;
    const QString path = rig.openBoardFile(
        "aula5.txt", "display7 segmentos=P0 digitos=P2.0-P2.1 anodo_comum\nchaves P1.0\n");
    QComboBox* combo = rig.window->boardChooser()->combo();
    EXPECT_EQ(rig.platform.count(ktx::platform::TestPlatform::Kind::OpenFile), 1);
    ASSERT_EQ(rig.window->displays().size(), 1u);
    EXPECT_NE(rig.window->ports()->input(1, 0), nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Arquivo: aula5.txt"));
    rig.window.reset();

    VirtualKit kit(KitClock::Fast);
    VirtualKitWindow again(kit, rig.platform, rig.settings.get());
    EXPECT_EQ(again.boardChooser()->choice(), path);
    EXPECT_EQ(again.displays().size(), 1u);
    EXPECT_TRUE(rig.platform.messages().isEmpty());
}

TEST(PanelBoardChoice, CancelledFileDialogKeepsTheBoard) {
    PanelRig rig("display_mux");
    const ktx::board::Board* before = rig.kit.board();
    QComboBox* combo = rig.window->boardChooser()->combo();
    choose(combo, combo->count() - 1);  // the dialog is cancelled
    EXPECT_EQ(rig.kit.board(), before);
    EXPECT_EQ(combo->currentData().toString(), QStringLiteral("display_mux"));
}

struct FaultCase {
    const char* name;
    const char* text;     // nullptr: no file at all
    const char* message;  // a part of the message
};

class PanelBoardFault : public ::testing::TestWithParam<FaultCase> {};

// A faulty or unreadable board file, opened from the panel or remembered
// from the last run: the board library's message, and the default board.
TEST_P(PanelBoardFault, GivesTheMessageAndTheDefaultBoard) {
    const FaultCase& c = GetParam();
    PanelRig rig("lcd_8bits");
    const QString path = rig.openBoardFile("placa.txt", c.text);
    ASSERT_EQ(rig.platform.messages().size(), 1);
    EXPECT_TRUE(rig.platform.messages()[0].contains(QString::fromUtf8(c.message)))
        << rig.platform.messages()[0].toStdString();
    EXPECT_TRUE(rig.platform.messages()[0].contains(QStringLiteral("placa.txt")));
    ASSERT_NE(rig.kit.board(), nullptr);
    EXPECT_EQ(rig.kit.board()->lcd(), nullptr);  // the default board: keypad, LEDs, terminal
    EXPECT_NE(rig.kit.board()->keypad(), nullptr);
    EXPECT_EQ(rig.kit.board()->layout().leds.size(), 2u);
    EXPECT_EQ(rig.window->boardChooser()->choice(), QStringLiteral("padrao"));

    // Remembered from an earlier run, the file gives the same at the start,
    // and stays remembered for when it is mended.
    rig.settings->setValue(QString::fromLatin1(ktx::kit::BoardChooser::kSettingsKey), path);
    rig.window.reset();
    VirtualKit kit(KitClock::Fast);
    VirtualKitWindow again(kit, rig.platform, rig.settings.get());
    ASSERT_EQ(rig.platform.messages().size(), 2);
    EXPECT_TRUE(rig.platform.messages()[1].contains(QString::fromUtf8(c.message)));
    ASSERT_NE(kit.board(), nullptr);
    EXPECT_NE(kit.board()->keypad(), nullptr);
    EXPECT_EQ(rig.settings->value(QString::fromLatin1(ktx::kit::BoardChooser::kSettingsKey)), path);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PanelBoardFault,
    ::testing::Values(FaultCase{"unknown_peripheral", "leds P1\ndispaly7 segmentos=P0\n",
                                "linha 2, coluna 1"},
                      FaultCase{"bad_pin", "leds P1\nbotao INT0=P7.1\n", "linha 2, coluna"},
                      FaultCase{"missing_file", nullptr, "não foi possível ler"}),
    ktx::testing::NameBy<FaultCase>{[](const FaultCase& c) { return std::string(c.name); }});

// A board chosen while a program runs: the run goes on, on the new board,
// whose time starts at the present cycle.
TEST(PanelBoardChoice, ChangingTheBoardDuringARunIsSafe) {
    PanelRig rig;
    rig.run(R"(
LOOP:   INC 90H
        MOV 30H,80H
        SJMP LOOP
        END
)");
    rig.poll(2);
    rig.window->ports()->input(0, 0)->click();  // a switch of the default board
    rig.poll();
    EXPECT_EQ(rig.ram(0x30), 0xFE);
    const uint64_t at = rig.kit.cpu().cycles();
    QComboBox* combo = rig.window->boardChooser()->combo();
    choose(combo, comboIndex(combo, QStringLiteral("display_mux")));
    ASSERT_NE(rig.kit.board(), nullptr);
    EXPECT_GE(rig.kit.board()->now(), at);
    rig.poll(2);
    EXPECT_TRUE(rig.kit.monitor().running());
    EXPECT_EQ(rig.ram(0x30), 0xFF);  // the old board's switch is gone with it
    EXPECT_GE(rig.kit.board()->now(), at + 150'000);
}

// A board that makes the shown panel taller moves it up so that it still
// ends above the screen's bottom (or starts at its top on a small screen).
TEST(PanelBoardChoice, TallerBoardKeepsThePanelOnTheScreen) {
    PanelRig rig;
    rig.window->show();
    const QRect available = rig.window->screen()->availableGeometry();
    rig.window->move(available.left() + 10, available.bottom() - rig.window->height() - 5);
    const int left = rig.window->frameGeometry().left();
    QComboBox* combo = rig.window->boardChooser()->combo();
    choose(combo, comboIndex(combo, QStringLiteral("lcd_8bits")));
    const QRect frame = rig.window->frameGeometry();
    EXPECT_TRUE(frame.bottom() <= available.bottom() || frame.top() == available.top())
        << frame.top() << " " << frame.bottom() << " " << available.bottom();
    EXPECT_GE(frame.top(), available.top());
    EXPECT_EQ(frame.left(), left);
}

// ---- Size ----

class PanelSize : public ::testing::TestWithParam<std::string> {};

// Beside the main window (801 pixels wide) on a 1280 x 1024 screen, with
// room for the window frames: at most 440 x 900 on every built-in board. The
// size holds before the panel first shows (the program places it by it) and
// once it shows.
TEST_P(PanelSize, FitsBesideTheMainWindowOn1280x1024) {
    PanelRig rig(GetParam().c_str());
    const QSize placed = rig.window->size();
    EXPECT_LE(placed.width(), 440);
    EXPECT_LE(placed.height(), 900);
    rig.window->show();
    EXPECT_EQ(rig.window->size(), placed);
}

// The names of the built-in boards.
std::vector<std::string> presetNames() {
    std::vector<std::string> names;
    for (const ktx::board::BoardPreset& preset : ktx::board::boardPresets())
        names.emplace_back(preset.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Presets, PanelSize, ::testing::ValuesIn(presetNames()),
                         ktx::testing::NameBy<std::string>{
                             [](const std::string& name) { return name; }});

}  // namespace
