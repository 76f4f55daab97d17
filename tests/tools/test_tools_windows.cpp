// The memory tools' windows as the user sees and types into them: their
// captions, sizes and keys, the fill window's memory switch, the go-to
// window's memory choice and its "&Fechar", and the entry fields.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "controls/vcl_panel.h"
#include "controls/vcl_radio_group.h"
#include "controls/vcl_style.h"
#include "tests/common/test_names.h"
#include "tests/tools/tools_fixture.h"
#include "views/program_memo.h"

namespace ktx::tools::testing {
namespace {

using ktx::testing::clickWidget;
using ktx::testing::typeKeys;
using views::GoToMemory;

// Everything below talks to no kit: a kit that has nothing to say.
class ToolWindows : public ToolsPeer {};

// ---- Design ----

TEST_F(ToolWindows, EachWindowHasTheCaptionSizeAndButtonsOfItsDesign) {
    struct Expect {
        ToolWindow* window;
        const char* caption;
        const char* header;
        QPushButton* ok;  // the default button, if any
        QPushButton* cancel;
        const char* cancelCaption;
        bool minimize;
    };
    const Expect windows[] = {
        {fill(), "Preencher Memória", "Preencher Memória", fill()->Button1, fill()->Button2,
         "&Cancela", false},
        {goTo(), "Ir Para", "  Ir Para Memória", goTo()->Button1, goTo()->Button2, "&Fechar", true},
        {bit(), "Alterar Bit", "Alterar Bit", nullptr, bit()->Button2, "&Fechar", false},
    };
    for (const Expect& e : windows) {
        SCOPED_TRACE(e.caption);
        EXPECT_FALSE(e.window->isVisible());  // made at start-up, hidden
        EXPECT_EQ(e.window->windowTitle(), QString::fromUtf8(e.caption));
        EXPECT_EQ(e.window->parentWidget(), window.get());  // over the main window
        EXPECT_FALSE(e.window->isModal());
        EXPECT_EQ(e.window->minimumSize(), e.window->maximumSize());  // fixed border
        EXPECT_EQ(e.window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint), e.minimize);
        EXPECT_FALSE(e.window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        auto* header = e.window->findChild<controls::VclPanel*>(QStringLiteral("Panel1"));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->caption(), QString::fromUtf8(e.header));
        if (e.ok) {
            EXPECT_EQ(e.ok->text(), QStringLiteral("&OK"));
            EXPECT_TRUE(e.ok->isDefault());
        }
        EXPECT_EQ(e.cancel->text(), QString::fromUtf8(e.cancelCaption));
        EXPECT_FALSE(e.cancel->isDefault());
    }
    EXPECT_EQ(fill()->RadioGroup1->title(), QStringLiteral("Memória RAM"));
    EXPECT_EQ(fill()->RadioGroup1->item(0), QStringLiteral("Interna"));
    EXPECT_EQ(fill()->RadioGroup1->item(1), QStringLiteral("Externa"));
    EXPECT_EQ(fill()->RadioGroup1->itemIndex(), 0);
    EXPECT_EQ(goTo()->RG_TpMem->item(2), QStringLiteral("Ram Interna"));
    EXPECT_EQ(goTo()->Panel1->height(), 51);
    EXPECT_EQ(bit()->E_NBit->size(), QSize(32, 25));
    EXPECT_FALSE(bit()->L_ValBit->BitEnb);
    for (controls::VclEdit* f : {fill()->Ender_INI, fill()->Ender_FIM, fill()->Val_FILL,
                                 goTo()->Ender_Para, bit()->E_NBit}) {
        EXPECT_EQ(f->font().family(), controls::vclFontFamily("Courier New"));
        EXPECT_TRUE(f->font().bold());
        EXPECT_TRUE(f->upperCase());
    }
}

// Escape works the cancel button, from an entry field as from anywhere
// else in the window.
TEST_F(ToolWindows, EscapeClosesEachWindow) {
    struct Opened {
        std::function<void()> open;
        ToolWindow* window;
        controls::VclEdit* field;
    };
    // The change-bit window reads its bit when shown: the kit answers 0.
    script([](link::ScriptedPeer& p) {
        for (int i = 0; i < 2; ++i) {
            p.expect(0x04).reply('y').expect(0x00).reply(0x00).expect('F');
            intWindowAtFixture(p);
            imageWith(p, 0x00);
        }
    });
    const Opened windows[] = {
        {[this] { menu(1, 0); }, fill(), fill()->Ender_FIM},
        {[this] { goToItem(1); }, goTo(), goTo()->Ender_Para},
        {[this] { menu(1, 1); }, bit(), bit()->E_NBit},
    };
    for (const Opened& o : windows) {
        SCOPED_TRACE(o.window->windowTitle().toStdString());
        o.open();
        ASSERT_TRUE(o.window->isVisible());
        typeInto(o.field, 0, "\x1b");
        EXPECT_FALSE(o.window->isVisible());
        o.open();
        ASSERT_TRUE(o.window->isVisible());
        ktx::testing::pressKey(Qt::Key_Escape, QStringLiteral("\x1b"), Qt::NoModifier, o.window);
        EXPECT_FALSE(o.window->isVisible());
    }
    expectPlayed();
    EXPECT_TRUE(platform.messages().isEmpty());
}

// An opened window takes typing in its first field at once, from its start.
TEST_F(ToolWindows, AnOpenedWindowTakesTypingInItsField) {
    menu(1, 0);
    QApplication::setActiveWindow(fill());
    EXPECT_EQ(QApplication::focusWidget(), fill()->Ender_INI);
    goToItem(1);
    QApplication::setActiveWindow(goTo());
    EXPECT_EQ(QApplication::focusWidget(), goTo()->Ender_Para);
    EXPECT_EQ(goTo()->Ender_Para->cursorPosition(), 0);
    ktx::testing::typeKeys(QStringLiteral("5"));
    EXPECT_EQ(goTo()->Ender_Para->text(), QStringLiteral("5000"));
    EXPECT_TRUE(peer.hostBytes().empty());
}

// ---- Fill ----

TEST_F(ToolWindows, SwitchingMemoryRewritesTheAddressFields) {
    TPreencher_Mem* d = fill();
    menu(1, 0);
    clickItem(*d->RadioGroup1, TPreencher_Mem::kExterna);
    EXPECT_EQ(d->Ender_INI->text(), QStringLiteral("0000"));
    EXPECT_EQ(d->Ender_INI->maxLength(), 4);
    EXPECT_EQ(d->Ender_INI->geometry().left(), 129);
    EXPECT_EQ(d->Ender_FIM->geometry().left(), 214);
    EXPECT_EQ(d->Ender_INI->width(), 46);
    setField(d->Ender_INI, "5A10");
    setField(d->Ender_FIM, "DFFF");

    clickItem(*d->RadioGroup1, TPreencher_Mem::kInterna);
    EXPECT_EQ(d->Ender_INI->text(), QStringLiteral("10"));  // the low byte
    EXPECT_EQ(d->Ender_FIM->text(), QStringLiteral("FF"));
    EXPECT_EQ(d->Ender_INI->maxLength(), 2);
    EXPECT_EQ(d->Ender_INI->width(), 27);
    EXPECT_EQ(d->Ender_INI->geometry().left(), 140);
    EXPECT_EQ(d->Ender_FIM->geometry().left(), 222);

    clickItem(*d->RadioGroup1, TPreencher_Mem::kExterna);
    EXPECT_EQ(d->Ender_INI->text(), QStringLiteral("0010"));
    EXPECT_EQ(d->Ender_FIM->text(), QStringLiteral("00FF"));
    EXPECT_EQ(d->Val_FILL->maxLength(), 2);  // the value is always a byte
}

TEST_F(ToolWindows, FillKeepsItsChoiceAndValuesForTheNextShowing) {
    TPreencher_Mem* d = fill();
    menu(1, 0);
    clickItem(*d->RadioGroup1, TPreencher_Mem::kExterna);
    setField(d->Ender_INI, "6000");
    setField(d->Ender_FIM, "6FFF");
    setField(d->Val_FILL, "3C");
    clickWidget(*d->Button2);
    EXPECT_FALSE(d->isVisible());
    menu(1, 0);
    EXPECT_EQ(d->RadioGroup1->itemIndex(), TPreencher_Mem::kExterna);
    EXPECT_EQ(d->Ender_INI->text(), QStringLiteral("6000"));
    EXPECT_EQ(d->Ender_FIM->text(), QStringLiteral("6FFF"));
    EXPECT_EQ(d->Val_FILL->text(), QStringLiteral("3C"));
    EXPECT_TRUE(peer.hostBytes().empty());
}

// ---- Entry fields ----

struct FieldCase {
    const char* name;
    const char* start;  // the field's text
    int caret;
    const char* keys;
    const char* text;  // the text afterwards
    int caretAfter;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class GoToField : public ToolWindows, public ::testing::WithParamInterface<FieldCase> {};

// The go-to field overwrites as the four-digit fields do and keeps the
// caret on the last digit before a digit acts.
TEST_P(GoToField, Typing) {
    const FieldCase& c = GetParam();
    goToItem(0);
    controls::VclEdit* f = goTo()->Ender_Para;
    setField(f, c.start);
    typeInto(f, c.caret, c.keys);
    EXPECT_EQ(f->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(f->cursorPosition(), c.caretAfter);
    EXPECT_TRUE(peer.hostBytes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    , GoToField,
    ::testing::Values(FieldCase{"DigitOverwritesTheOneAfterTheCaret", "1234", 1, "9", "1934", 2},
                      FieldCase{"DigitAtTheEndTakesTheLastPlace", "1234", 4, "9", "1239", 4},
                      FieldCase{"LowerCaseBecomesUpperCase", "0000", 0, "ab", "AB00", 2},
                      FieldCase{"OtherKeysChangeNothing", "1234", 1, "g .", "1234", 1},
                      FieldCase{"BackspaceDeletes", "1234", 4, "\b\b", "12", 2}),
    ktx::testing::NameBy<FieldCase>{[](const FieldCase& c) { return std::string(c.name); }});

// The fill window's fields remember their text where the main window's
// fields do; the go-to and change-bit fields keep theirs apart. What is
// typed there is never taken for typing in the main window.
TEST_F(ToolWindows, RememberedTexts) {
    menu(1, 0);
    typeInto(fill()->Ender_INI, 0, "");
    EXPECT_EQ(state().Entry_Text, "00");
    setField(fill()->Ender_INI, "3A");
    typeInto(fill()->Val_FILL, 0, "");
    typeInto(fill()->Ender_INI, 0, "");
    EXPECT_EQ(state().Entry_Text, "3A");

    typeInto(fill()->Ender_INI, 0, "4");
    EXPECT_FALSE(state().User_Typed);

    goToItem(0);
    typeInto(goTo()->Ender_Para, 0, "12");
    EXPECT_EQ(state().Entry_Text, "3A");
    EXPECT_FALSE(state().User_Typed);
    // Emptied and left, the go-to field gets back its own remembered text.
    typeInto(goTo()->Ender_Para, 4, "\b\b\b\b");
    typeInto(fill()->Ender_INI, 0, "");
    EXPECT_EQ(goTo()->Ender_Para->text(), QStringLiteral("1200"));
}

// ---- Go to ----

TEST_F(ToolWindows, HeaderClickChoosesTheMemoryOfItsView) {
    goToItem(0);
    typeInto(goTo()->Ender_Para, 0, "0123");
    clickWidget(*goTo()->Button2);

    clickWidget(*rams().Addr_RI);
    ASSERT_TRUE(goTo()->isVisible());
    EXPECT_EQ(goTo()->RG_TpMem->itemIndex(), int(GoToMemory::RamInterna));
    EXPECT_EQ(goTo()->Label2->text(), QStringLiteral("da Memória Ram Interna"));
    EXPECT_EQ(goTo()->Ender_Para->text(), QStringLiteral("00"));
    EXPECT_EQ(goTo()->Ender_Para->maxLength(), 2);
    EXPECT_EQ(goTo()->Ender_Para->width(), 27);

    // The same memory again keeps the last address typed.
    typeInto(goTo()->Ender_Para, 0, "4");
    clickWidget(*rams().Addr_RI);
    EXPECT_EQ(goTo()->Ender_Para->text(), QStringLiteral("40"));

    clickWidget(*programView().Addr_Prg);
    EXPECT_EQ(goTo()->RG_TpMem->itemIndex(), int(GoToMemory::Programa));
    EXPECT_EQ(goTo()->Label2->text(), QStringLiteral("da Memória de Programa"));
    EXPECT_EQ(goTo()->Ender_Para->text(), QStringLiteral("0000"));
    EXPECT_EQ(goTo()->Ender_Para->width(), 46);

    clickWidget(*rams().Addr_RE);
    EXPECT_EQ(goTo()->Label2->text(), QStringLiteral("da Memória Ram Externa"));
    // A click in the window's own radio group changes the memory as well.
    clickItem(*goTo()->RG_TpMem, int(GoToMemory::Programa));
    EXPECT_EQ(goTo()->Label2->text(), QStringLiteral("da Memória de Programa"));
    EXPECT_TRUE(peer.hostBytes().empty());
}

TEST_F(ToolWindows, FecharGivesTheFocusToTheViewOfTheMemory) {
    const std::pair<int, QWidget*> cases[] = {
        {1, rams().Edt_MRE[0][0]},
        {2, rams().Edt_MRI[0][0]},
        {0, programView().Mm_MP},
    };
    for (const auto& [item, view] : cases) {
        goToItem(item);
        typeInto(goTo()->Ender_Para, 0, "");
        clickWidget(*goTo()->Button2);
        EXPECT_FALSE(goTo()->isVisible());
        QApplication::setActiveWindow(window.get());
        EXPECT_EQ(window->focusWidget(), view) << item;
    }
    EXPECT_TRUE(peer.hostBytes().empty());
}

}  // namespace
}  // namespace ktx::tools::testing
