// The main window for the editor's tests: a test platform, the virtual kit
// behind the port (not connected at start), a folder for the files, and
// ways to choose menu items, type into the editor and answer the dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/captions.h"
#include "app/editor_commands.h"
#include "app/menus.h"
#include "app/tela_inicial.h"
#include "platform/test_platform.h"
#include "editor/asm_bridge.h"
#include "editor/edp.h"
#include "editor/source_edit.h"
#include "kit/virtual_kit.h"
#include "tests/common/menu_items.h"
#include "tests/common/window_world.h"

namespace ktx::editor::testing {

namespace c = app::captions;
using platform::TestPlatform;

// The buttons of the save prompt, left to right.
enum SavePrompt { kSim = 0, kNao = 1, kCancelar = 2 };

// A test platform whose print jobs also note, at every printed line and at
// the end of the document, what `probe` says (the status bar's text).
class EditorPlatform : public platform::TestPlatform {
public:
    std::function<QString()> probe;
    QStringList probed;

    std::unique_ptr<platform::TextPrinter> beginPrint(const QFont& font,
                                                 const QString& document) override {
        std::unique_ptr<platform::TextPrinter> job = TestPlatform::beginPrint(font, document);
        if (!job) return job;
        return std::make_unique<Probe>(std::move(job), *this);
    }

private:
    class Probe : public platform::TextPrinter {
    public:
        Probe(std::unique_ptr<platform::TextPrinter> job, EditorPlatform& p)
            : job_(std::move(job)), p_(p) {}
        bool printLine(const QString& line) override {
            note();
            return job_->printLine(line);
        }
        bool finish() override {
            note();
            return job_->finish();
        }

    private:
        void note() {
            if (p_.probe) p_.probed.append(p_.probe());
        }
        std::unique_ptr<platform::TextPrinter> job_;
        EditorPlatform& p_;
    };
};

class EditorTest : public ::testing::Test {
protected:
    EditorTest() {
        ktx::testing::qtApplication();
        window = std::make_unique<app::TTela_Inicial>(
            app::ShellDeps{platform,
                           [this](const std::string&) -> std::unique_ptr<link::SerialPort> {
                               return std::make_unique<kit::VirtualKitPort>(kit);
                           },
                           link::kVirtualKitPort});
        window->editor().setAssembler(
            {QStringLiteral(KTX_ASM51_PATH), QStringLiteral(KTX_MOD51_PATH)});
    }
    ~EditorTest() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- The main window and the editor ----
    app::EditorCommands& commands() { return window->editor(); }
    // The editor window; fails the test when there is none.
    TEdP& edp() {
        TEdP* e = commands().EdP();
        if (!e) ADD_FAILURE() << "no editor window";
        return *e;
    }
    bool editorOpen() { return commands().EdP() != nullptr; }
    // The item of the current menu with this caption.
    QAction* menuItem(QStringView caption) { return ktx::testing::menuItem(*window, caption); }
    // Chooses the item of the current menu with this caption.
    void choose(QStringView caption) {
        QAction* item = menuItem(caption);
        ASSERT_NE(item, nullptr) << "no menu item " << caption.toString().toStdString();
        item->trigger();
    }
    // "&Novo" from the disconnected menu's "&Editor".
    void openNewEditor() {
        choose(c::kNovo);
        ASSERT_TRUE(editorOpen());
        platform.clearRecord();
    }
    // Types `text` into the editor key by key ('\n' is Return, '\t' Tab).
    void type(const QString& text) {
        QWidget* target = edp().mm;
        for (QChar ch : text) {
            int key = ch.unicode();
            QString keyText(ch);
            if (ch == u'\n') {
                key = Qt::Key_Return;
                keyText = QStringLiteral("\r");
            } else if (ch == u'\t') {
                key = Qt::Key_Tab;
            } else if (ch.isLetter()) {
                key = ch.toUpper().unicode();
            }
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, keyText);
            QCoreApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, keyText);
            QCoreApplication::sendEvent(target, &release);
        }
    }
    // Closes the editor by its close box.
    void closeBox() { edp().close(); }
    // Flushes deferred deletions (a destroyed editor goes at the next loop).
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // ---- Dialog answers ----
    // The next save dialog chooses `path` with filter entry `filter`.
    void answerSave(const QString& path, int filter = 1) {
        platform.answerSaveFile(platform::SaveChoice{path, filter});
    }
    // The next connect: the kit's RESET is pressed while the waiting window
    // is open, and the window's ticks run until it closes.
    void answerConnect() {
        platform.answerModal([this](QDialog& d) {
            d.show();
            kit.pressReset();
            for (int i = 0; i < 20 && d.isVisible(); ++i) window->Timer1Timer();
            return d.result();
        });
    }

    // ---- Files ----
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    // "&Abrir..." of a fresh file: an editor holding the file `name` with `bytes`, as read.
    QString openFile(const QString& name, const QByteArray& bytes) {
        const QString file = writeFile(name, bytes);
        platform.answerOpenFile(file);
        choose(c::kAbrir);
        EXPECT_TRUE(editorOpen());
        platform.clearRecord();
        return file;
    }
    static QByteArray readFile(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The message texts shown so far.
    QStringList messages() const { return platform.messages(); }

    EditorPlatform platform;
    kit::VirtualKit kit{kit::KitClock::Fast};
    QTemporaryDir dir;
    std::unique_ptr<app::TTela_Inicial> window;
};

}  // namespace ktx::editor::testing
