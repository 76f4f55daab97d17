// The main window for the program transfer's tests: a scripted kit
// connected in PC mode (or switched to keyboard mode), the typed program
// counter write wired in, a folder for the files, and the two commands.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <string>

#include "app/captions.h"
#include "app/menus.h"
#include "app/router.h"
#include "app/tela_inicial.h"
#include "platform/test_platform.h"
#include "controls/edit_byte_vn.h"
#include "controls/vcl_edit.h"
#include "tests/common/window_world.h"
#include "transfer/ui/save_prog.h"

namespace ktx::testing {

// Answers the range dialog of "Sal&var...": sets the fields, presses a button.
inline platform::TestPlatform::ModalAnswer rangeAnswer(QString first, QString last,
                                                       bool ok = true) {
    return [first, last, ok](QDialog& d) {
        auto& dialog = dynamic_cast<transfer::TSaveProg&>(d);
        dialog.Ender_INI->setText(first);
        dialog.Ender_FIM->setText(last);
        if (ok)
            dialog.Button1->click();
        else
            dialog.Button2->click();
        return dialog.result();
    };
}

class TransferWindowTest : public ::testing::Test {
protected:
    TransferWindowTest() : world(true, {}) {}

    app::TTela_Inicial& window() { return world.window(); }
    link::ScriptedPeer& peer() { return world.peer(); }
    platform::TestPlatform& platform() { return world.platform; }

    // As after a connect that the kit answered with 'T'.
    void keyboardMode() {
        window().showPanels(false);
        window().menus().Main_MainMenu();
        window().menus().enableLoadAndSave();
        window().setCaption(app::captions::kTelaModoTeclado.toString());
        window().state().Link_State = link::kLinkKeyboard;
    }
    // A file of the test's folder with `text` in it.
    QString writeFile(const QString& name, const std::string& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
        return path;
    }
    // The whole content of a file ("" when it is not there).
    static std::string readFile(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }
    // "Carre&gar..." and "Sal&var..." as chosen from the menu.
    void clickLoad() { window().router().route(app::captions::kCarregar.toString(), nullptr); }
    void clickSave() { window().router().route(app::captions::kSalvar.toString(), nullptr); }
    // The status bar's text.
    QString status() {
        auto* label = window().StatusBar1->findChild<QLabel*>(QStringLiteral("TransferStatus"));
        return label ? label->text() : QString();
    }
    // The kit played its whole script and saw nothing it did not expect.
    void expectScriptPlayed() {
        EXPECT_TRUE(peer().errors().empty()) << peer().errors().front();
        EXPECT_TRUE(peer().done()) << "the exchange stopped before the kit's script ended";
    }

    QTemporaryDir dir;
    WindowWorld world;
};

}  // namespace ktx::testing
