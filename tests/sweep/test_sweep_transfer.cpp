// The fault sweep over the program transfer's exchanges, through the real
// main window: the PC-mode load with its end and its verify, the
// keyboard-mode load, and the saves as Intel HEX and as source.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/captions.h"
#include "app/menus.h"
#include "app/router.h"
#include "controls/vcl_edit.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/kit_script.h"
#include "tests/common/window_world.h"
#include "tests/transfer/transfer_script.h"
#include "transfer/hex.h"
#include "transfer/ui/save_prog.h"

namespace ktx::testing {
namespace {

namespace c = app::captions;
namespace s = script;
namespace ts = transfer_script;

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// As after a connect that the kit answered with 'T'.
void keyboardMode(app::TTela_Inicial& w) {
    w.showPanels(false);
    w.menus().Main_MainMenu();
    w.menus().enableLoadAndSave();
    w.setCaption(c::kTelaModoTeclado.toString());
    w.state().Link_State = link::kLinkKeyboard;
}

// After each run: nothing typed left pending.
void nothingPending(SweepWorld& s, const Fault&) {
    EXPECT_FALSE(s.state().User_Typed);
}

TEST(FaultSweep, PcModeLoadWithItsEndAndVerify) {
    QTemporaryDir dir;
    const QString file = writeFile(dir, "p.hex", ":030030000200309B\r\n:00000001FF");
    SweepOptions o;
    o.script = [](link::ScriptedPeer& p) {
        ts::loadCommand(p);
        ts::oneRecordWithPcEnd(p, {0x0D, 0x03, 0x00, 0x30, 0x02, 0x00, 0x30},
                               0x0030, {0x02, 0x00, 0x30});
    };
    o.world = windowWorlds(true, [file](WindowWorld& w, const Arm& arm) {
        arm();
        w.platform.answerOpenFile(file);
        w.window().router().route(c::kCarregar.toString(), nullptr);
    });
    o.check = nothingPending;
    EXPECT_GT(sweepFaults(o), 400);
}

TEST(FaultSweep, KeyboardModeLoad) {
    QTemporaryDir dir;
    const QString file =
        writeFile(dir, "p.hex", ":01004000E4DB\r\n:00000001FF\r\n:01005000F5BA\r\n");
    SweepOptions o;
    o.script = [](link::ScriptedPeer& p) {
        p.expect({0x0D, 0x01, 0x00, 0x40, 0xE4});
        p.expect({0x0D, 0x00});
        p.expect({0x0D, 0x01, 0x00, 0x50, 0xF5});
        p.expect({0x0D, 0x00});
    };
    o.world = windowWorlds(true, [file](WindowWorld& w, const Arm& arm) {
        keyboardMode(w.window());
        arm();
        w.platform.answerOpenFile(file);
        w.window().router().route(c::kCarregar.toString(), nullptr);
    });
    o.check = nothingPending;
    EXPECT_GT(sweepFaults(o), 25);
}

// The save's sweep: the range dialog answered, the file asked for in a
// folder of its own for each run; a file is there only when the read went
// through, and then it is whole.
struct SaveSweep {
    QTemporaryDir dir;
    int run = 0;
    QString folder;  // the folder of the current run

    SweepOptions options(QString first, QString last, QString name, int filter) {
        SweepOptions o;
        o.world =
            windowWorlds(true, [this, first, last, name, filter](WindowWorld& w, const Arm& arm) {
                folder = dir.filePath(QString::number(run++));
                QDir().mkpath(folder);
                arm();
                w.platform.answerModal([first, last](QDialog& d) {
                    auto& dialog = dynamic_cast<transfer::TSaveProg&>(d);
                    dialog.Ender_INI->setText(first);
                    dialog.Ender_FIM->setText(last);
                    dialog.Button1->click();
                    return dialog.result();
                });
                w.platform.answerSaveFile(platform::SaveChoice{QDir(folder).filePath(name), filter});
                w.window().router().route(c::kSalvar.toString(), nullptr);
            });
        return o;
    }
    // The files the run left.
    QStringList files() const { return QDir(folder).entryList(QDir::Files); }
    QByteArray contents(const QString& name) const {
        QFile f(QDir(folder).filePath(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST(FaultSweep, SaveAsHex) {
    SaveSweep save;
    SweepOptions o = save.options("0030", "0032", "p.hex", 1);
    o.script = [](link::ScriptedPeer& p) { ts::readRange(p, 0x0030, 0x0032, {0xE4, 0x80, 0xFE}); };
    o.check = [&save](SweepWorld& s, const Fault& f) {
        const QStringList files = save.files();
        if (files.isEmpty()) {
            EXPECT_NE(f.kind, FaultKind::None);
            return;
        }
        // Written only after the whole read: three bytes and the end record.
        ASSERT_EQ(files, QStringList{"p.hex"});
        const QByteArray text = save.contents("p.hex");
        const auto read = hex::readImage(text.toStdString(), hex::Rules::Strict);
        EXPECT_EQ(read.error.kind, hex::ErrorKind::None);
        EXPECT_TRUE(read.image.ended);
        EXPECT_EQ(read.image.dataBytes, 3u);
        EXPECT_TRUE(s.portOpen());
    };
    EXPECT_GT(sweepFaults(o), 20);
}

TEST(FaultSweep, SaveAsSource) {
    SaveSweep save;
    SweepOptions o = save.options("0100", "0102", "p.asm", 2);
    o.script = [](link::ScriptedPeer& p) {
        p.expect(0x07).reply('y');
        s::progWindow(p, 0x0100);
        s::close(p);
    };
    o.check = [&save](SweepWorld& s, const Fault& f) {
        const QStringList files = save.files();
        if (files.isEmpty()) {
            EXPECT_NE(f.kind, FaultKind::None);
            return;
        }
        ASSERT_EQ(files, QStringList{"p.asm"});
        // Whole lines only, one per instruction read, and the closing END.
        const QByteArray text = save.contents("p.asm");
        EXPECT_TRUE(text.endsWith("]\r\nEND\r\n")) << text.toStdString();
        EXPECT_TRUE(s.portOpen());
    };
    EXPECT_GT(sweepFaults(o), 100);
}

}  // namespace
}  // namespace ktx::testing
