// The virtual kit's panel on a board, with a program running through the
// monitor's run command: what the panel's tests share.
#pragma once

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

namespace ktx::testing {

using kit::KitClock;
using kit::VirtualKit;
using kit::VirtualKitPort;
using kit::VirtualKitWindow;

// The one application object of the test program. It is never destroyed:
// Qt's own objects (the test keyboard of QTest) must not outlive it at exit.
inline QApplication& app() {
    static int argc = 1;
    static char name[] = "test_kit_panel";  // the name Qt is told
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// The bytes of an 8051 source, assembled from `source` (written to a file in
// `dir`) or from an example of examples/ when `source` names one.
inline std::vector<ktx::asm51::CodeBlock> assembleSource(const QTemporaryDir& dir,
                                                  const std::string& source) {
    std::string path;
    if (source.find('\n') == std::string::npos) {
        path = std::string(KTX_EXAMPLES_DIR) + "/" + source + ".asm";
    } else {
        path = dir.filePath(QStringLiteral("prog.asm")).toStdString();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source.data(), qint64(source.size()));
    }
    const ktx::asm51::Result result = ktx::asm51::assemble(path);
    EXPECT_TRUE(result.sourceRead) << path;
    EXPECT_EQ(result.errorCount, 0) << result.listing;
    return result.code;
}

// A kit with its panel on a board chosen in it, the settings in a
// temporary folder, and the monitor's run command at hand.
struct PanelRig {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    ktx::platform::TestPlatform platform;
    VirtualKit kit{KitClock::Fast};
    VirtualKitPort port{kit};
    std::unique_ptr<VirtualKitWindow> window;

    // A panel on the preset `preset` (empty: a panel without the choice of
    // board, on whatever board the kit has).
    explicit PanelRig(const char* preset = "padrao") {
        app();
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("ktx.ini")),
                                               QSettings::IniFormat);
        if (*preset) {
            settings->setValue(QString::fromLatin1(ktx::kit::BoardChooser::kSettingsKey),
                               QString::fromLatin1(preset));
            window = std::make_unique<VirtualKitWindow>(kit, platform, settings.get());
        } else {
            window = std::make_unique<VirtualKitWindow>(kit);
        }
    }

    // Loads `source` (see assembleSource) and runs it from 0000h through the
    // monitor's run command, as the program does.
    void run(const std::string& source) {
        for (const auto& block : assembleSource(dir, source))
            std::copy(block.bytes.begin(), block.bytes.end(), kit.memory().begin() + block.address);
        ASSERT_TRUE(port.open());
        window->resetButton()->click();
        port.read(8);
        port.transmitChar(0x13);
        port.setDtr(true);
        ASSERT_EQ(port.read(8), std::vector<uint8_t>{'y'});
        port.setDtr(false);
        ASSERT_TRUE(kit.monitor().running());
    }

    // Lets the kit run `n` polls of the panel (100,000 machine cycles each).
    void poll(int n = 1) {
        for (int i = 0; i < n; ++i) window->poll();
    }

    // Writes `text` (nullptr: nothing, no file) as the board file `name` in
    // the rig's folder and opens it with "Abrir arquivo de placa...", the
    // file dialog answered with it. Returns its path.
    QString openBoardFile(const char* name, const char* text) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        if (text) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name;
            file.write(text);
        }
        platform.answerOpenFile(path);
        QComboBox* combo = window->boardChooser()->combo();
        combo->setCurrentIndex(combo->count() - 1);
        emit combo->activated(combo->count() - 1);
        return path;
    }

    // Internal RAM at `address`.
    uint8_t ram(uint8_t address) const { return kit.cpu().readDirect(address); }
};

}  // namespace ktx::testing
