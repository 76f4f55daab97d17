// The range dialog of "Sal&var...": its look and its address fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/test_platform.h"
#include "controls/vcl_edit.h"
#include "controls/vcl_panel.h"
#include "tests/common/test_names.h"
#include "tests/common/window_world.h"
#include "transfer/ui/save_prog.h"

namespace ktx::transfer {
namespace {

using controls::VclEdit;

// Types one key into a field.
void type(VclEdit& field, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&field, &press);
}

class SaveProgTest : public ::testing::Test {
protected:
    QApplication& app = ktx::testing::qtApplication();  // before any widget
    platform::TestPlatform platform;
    TSaveProg dialog{platform};
};

TEST_F(SaveProgTest, LooksAsDesigned) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Salvar Programa do KTX-5170"));
    EXPECT_EQ(dialog.size(), QSize(274, 153));
    EXPECT_EQ(dialog.Panel1->caption(), QStringLiteral("Salvar Programa do KTX-5170"));
    EXPECT_TRUE(dialog.Panel1->font().bold());
    EXPECT_EQ(dialog.Label2->text(), QString::fromUtf8("A partir do endereço"));
    EXPECT_EQ(dialog.Label3->text(), QString::fromUtf8("até"));
    for (VclEdit* f : {dialog.Ender_INI, dialog.Ender_FIM}) {
        EXPECT_EQ(f->text(), QStringLiteral("0000"));
        EXPECT_EQ(f->maxLength(), 4);
        EXPECT_TRUE(f->upperCase());
        EXPECT_TRUE(f->font().bold());
    }
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(dialog.Button1->isDefault());
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("&Cancela"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(SaveProgTest, OkGivesTheRangeAndCancelOrEscapeMarkS) {
    dialog.Ender_INI->setText("0100");
    dialog.Ender_FIM->setText("01FF");
    dialog.Button1->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.range(), (std::pair<uint16_t, uint16_t>{0x0100, 0x01FF}));

    TSaveProg escaped(platform);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(escaped.Ender_FIM, &escape);
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
    EXPECT_EQ(escaped.Ender_INI->text(), QStringLiteral("S"));
    EXPECT_EQ(escaped.range(), std::nullopt);
    EXPECT_TRUE(platform.messages().isEmpty());
}

TEST_F(SaveProgTest, EnterCompletesTheFieldAndPressesOk) {
    dialog.Ender_FIM->setText("FFFF");
    dialog.Ender_INI->setText("12");
    type(*dialog.Ender_INI, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(dialog.Ender_INI->text(), QStringLiteral("0012"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SaveProgTest, EnterOnAFieldThatIsNoNumberSaysSoOnce) {
    dialog.Ender_INI->setText("1G");
    type(*dialog.Ender_INI, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(platform.messages(),
              QStringList{QString::fromUtf8("'1G' não é um valor hexadecimal válido")});
    EXPECT_EQ(dialog.Ender_INI->text(), QStringLiteral("1G"));
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(SaveProgTest, LeavingAFieldCompletesItOrBringsItsTextBack) {
    dialog.EnderEnter(dialog.Ender_INI);  // "0000" remembered
    dialog.Ender_INI->setText("5");
    dialog.EnderExit(dialog.Ender_INI);
    EXPECT_EQ(dialog.Ender_INI->text(), QStringLiteral("0005"));
    dialog.Ender_FIM->setText("1234");
    dialog.EnderEnter(dialog.Ender_FIM);
    dialog.Ender_FIM->clear();
    dialog.EnderExit(dialog.Ender_FIM);
    EXPECT_EQ(dialog.Ender_FIM->text(), QStringLiteral("1234"));
    // Pasted text that is no number: said so, and kept for the user to mend.
    dialog.Ender_FIM->setText("12G4");
    dialog.EnderExit(dialog.Ender_FIM);
    EXPECT_EQ(dialog.Ender_FIM->text(), QStringLiteral("12G4"));
    EXPECT_EQ(platform.messages(),
              QStringList{QString::fromUtf8("'12G4' não é um valor hexadecimal válido")});
    dialog.Button1->click();
    EXPECT_EQ(dialog.result(), 0) << "a field that is no number closed the dialog";
}

struct KeyCase {
    std::string name;
    QString text;
    int caret;
    bool selectAll;
    int key;
    QString typed;
    QString textAfter;
    int caretAfter;
};

const KeyCase kKeyCases[] = {
    {"DigitOverwritesAtTheCaret", "1234", 1, false, Qt::Key_9, "9", "1934", 2},
    {"DigitAtTheEndOverwritesTheLast", "1234", 4, false, Qt::Key_9, "9", "1239", 4},
    {"LetterIsUpperCase", "1234", 0, false, Qt::Key_A, "a", "A234", 1},
    {"ShortTextTakesTheDigit", "12", 2, false, Qt::Key_5, "5", "125", 3},
    {"DigitReplacesTheSelection", "1234", 4, true, Qt::Key_7, "7", "7", 1},
    {"BackspaceDeletes", "1234", 4, false, Qt::Key_Backspace, "\b", "123", 3},
    {"NotHexIsDropped", "1234", 2, false, Qt::Key_G, "g", "1234", 2},
    {"BlankIsDropped", "1234", 2, false, Qt::Key_Space, " ", "1234", 2},
    {"PunctuationIsDropped", "1234", 2, false, Qt::Key_Period, ".", "1234", 2},
};

class SaveProgKeys : public SaveProgTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SaveProgKeys, FourDigitDialogField) {
    const KeyCase& c = GetParam();
    VclEdit& field = *dialog.Ender_INI;
    field.setText(c.text);
    field.setCursorPosition(c.caret);
    if (c.selectAll) field.selectAll();
    type(field, c.key, c.typed);
    EXPECT_EQ(field.text(), c.textAfter);
    EXPECT_EQ(field.cursorPosition(), c.caretAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveProgKeys, ::testing::ValuesIn(kKeyCases),
                         ktx::testing::NameBy<KeyCase>{[](const KeyCase& c) { return c.name; }});

}  // namespace
}  // namespace ktx::transfer
