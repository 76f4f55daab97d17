// The maker's controls and the designer helpers of controls/.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>

#include "controls/edit_byte_vn.h"
#include "controls/label_vn.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_radio_group.h"
#include "controls/vcl_style.h"
#include "tests/app/shell_fixture.h"

using namespace ktx::controls;
using ktx::app::testing::application;

namespace {

void pressKey(QWidget& w, int key, const QString& text,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&w, &e);
}

void click(QWidget& w, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF at(1, 1);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QApplication::sendEvent(&w, &release);
}

}  // namespace

// Design fonts map to the Liberation faces; negative heights are pixel sizes.
TEST(VclStyle, FontsMapToInstalledFaces) {
    application();
    struct Case {
        const char* design;
        const char* installed;
    };
    const Case cases[] = {{"Courier New", "Liberation Mono"},
                          {"MS Sans Serif", "Liberation Sans"},
                          {"Arial", "Liberation Sans"},
                          {"Times New Roman", "Liberation Serif"},
                          {"MS Serif", "Liberation Serif"}};
    for (const Case& c : cases) {
        const QFont f = vclFont(c.design, -13, true);
        EXPECT_EQ(f.family(), QString::fromLatin1(c.installed)) << c.design;
        EXPECT_EQ(f.pixelSize(), 13) << c.design;
        EXPECT_TRUE(f.bold()) << c.design;
    }
    EXPECT_EQ(vclFont("Courier New", -9).pixelSize(), 9);
    EXPECT_FALSE(vclFont("Arial", -9).bold());
}

// The symbol font's triangles and the Windows line break of captions.
TEST(VclStyle, GlyphsAndLineBreaks) {
    EXPECT_EQ(webdingsGlyph(QLatin1Char('6')), QStringLiteral("\u25BC"));
    EXPECT_EQ(webdingsGlyph(QLatin1Char('3')), QStringLiteral("\u25C0"));
    EXPECT_EQ(webdingsGlyph(QLatin1Char('4')), QStringLiteral("\u25B6"));
    EXPECT_EQ(webdingsGlyph(QLatin1Char('x')), QStringLiteral("x"));
    EXPECT_EQ(vclLineBreaks(QStringLiteral("a\r\nb")), QStringLiteral("a\nb"));
}

// Key-down sees every key first and may consume it; key-press sees the
// character and may drop or replace it; upper-case input capitalises.
TEST(VclEdit, KeyEventsRunInTheDesignersOrder) {
    application();
    TEditByteVN e;
    e.setUpperCase(true);
    std::vector<std::string> seen;
    e.onKeyDown = [&](int& key, Qt::KeyboardModifiers) {
        seen.push_back("down " + std::to_string(key));
        if (key == Qt::Key_Up) key = 0;
    };
    e.onKeyPress = [&](QChar& ch) {
        seen.push_back(std::string("press ") + char(ch.unicode()));
        if (ch == QLatin1Char('z')) ch = QChar();
        if (ch == QLatin1Char('1')) ch = QLatin1Char('7');
    };

    pressKey(e, Qt::Key_A, QStringLiteral("a"));
    pressKey(e, Qt::Key_Z, QStringLiteral("z"));  // dropped by key-press
    pressKey(e, Qt::Key_1, QStringLiteral("1"));  // replaced by key-press
    pressKey(e, Qt::Key_Up, QString());           // consumed by key-down
    EXPECT_EQ(e.text(), QStringLiteral("A7"));
    const std::vector<std::string> expected = {"down " + std::to_string(Qt::Key_A), "press a",
                                               "down " + std::to_string(Qt::Key_Z), "press z",
                                               "down " + std::to_string(Qt::Key_1), "press 1",
                                               "down " + std::to_string(Qt::Key_Up)};
    EXPECT_EQ(seen, expected);
}

// Enter, leave, and the change event for typed and programmatic changes.
TEST(VclEdit, FocusAndChangeEvents) {
    application();
    QWidget top;
    auto* a = new TEditByteVN(&top);
    auto* b = new TEditByteVN(&top);
    int enters = 0, exits = 0, changes = 0;
    a->onEnter = [&] { ++enters; };
    a->onExit = [&] { ++exits; };
    QObject::connect(a, &QLineEdit::textChanged, [&] { ++changes; });
    top.show();
    QApplication::setActiveWindow(&top);
    a->setFocus();
    b->setFocus();
    a->setText(QStringLiteral("12"));
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(changes, 1);
}

// As in the designer's edit, a text set by the program leaves the caret at
// the start (the change handler sees it there), the same text again changes
// nothing, and only typing moves the caret on. A paste is no typing.
TEST(VclEdit, ProgrammaticTextPutsTheCaretAtTheStart) {
    application();
    TEditByteVN e;
    std::vector<int> caretSeen;
    std::vector<bool> typingSeen;
    QObject::connect(&e, &QLineEdit::textChanged, [&] {
        caretSeen.push_back(e.cursorPosition());
        typingSeen.push_back(e.editingFromKeyboard());
    });
    e.setText(QStringLiteral("12"));
    e.setCursorPosition(1);
    e.setText(QStringLiteral("12"));  // the same text: nothing at all
    EXPECT_EQ(e.cursorPosition(), 1);
    pressKey(e, Qt::Key_3, QStringLiteral("3"));
    e.setCursorPosition(0);
    pressKey(e, Qt::Key_Delete, QStringLiteral("\x7f"));  // an editing key, no character
    e.selectAll();
    e.insert(QStringLiteral("9"));  // as a paste inserts
    EXPECT_EQ(caretSeen, (std::vector<int>{0, 2, 0, 1}));
    EXPECT_EQ(typingSeen, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(e.text(), QStringLiteral("9"));
}

// A bit label reports left clicks only; its handler is known to be set.
TEST(TLabelVN, ReportsLeftClicks) {
    application();
    TLabelVN l;
    l.resize(8, 15);
    EXPECT_TRUE(l.BitEnb);
    EXPECT_FALSE(l.hasClickHandler());
    int clicks = 0;
    QObject::connect(&l, &TLabelVN::clicked, [&] { ++clicks; });
    EXPECT_TRUE(l.hasClickHandler());
    click(l);
    click(l, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
}

// Items fill the columns one after the other, like the designer's radio group.
TEST(VclRadioGroup, FillsColumnByColumn) {
    application();
    VclRadioGroup g(QStringLiteral("Serial"),
                    {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                     QStringLiteral("D"), QStringLiteral("E")},
                    2);
    g.resize(201, 65);
    EXPECT_EQ(g.itemIndex(), -1);
    // Three rows in the first column, two in the second.
    EXPECT_EQ(g.button(0)->x(), g.button(2)->x());
    EXPECT_LT(g.button(2)->x(), g.button(3)->x());
    EXPECT_EQ(g.button(3)->y(), g.button(0)->y());
    EXPECT_LT(g.button(1)->y(), g.button(2)->y());
    g.setItemIndex(3);
    EXPECT_EQ(g.itemIndex(), 3);
    g.setItemIndex(-1);
    EXPECT_EQ(g.itemIndex(), -1);
}

// Children aligned in a panel go inside its border and bevels.
TEST(VclPanel, ClientRectIsInsideBordersAndBevels) {
    application();
    VclPanel p;
    p.resize(200, 41);
    EXPECT_EQ(p.clientRect(), QRect(1, 1, 198, 39));  // outer raised bevel of 1
    p.setSingleBorder(true);
    p.setBevelWidth(2);
    p.setBorderWidth(2);
    p.setBevelInner(VclPanel::Bevel::Raised);
    EXPECT_EQ(p.clientRect(), QRect(7, 7, 186, 27));
}
