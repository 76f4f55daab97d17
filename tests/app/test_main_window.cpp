// The main window as it stands after start-up: frame, panels, scroll bars,
// run-time control arrays, shared state.
#include <QMdiArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include "app/execution.h"
#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "controls/label_vn.h"
#include "controls/vcl_label.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "tests/app/shell_fixture.h"
#include "views/program_memo.h"
#include "views/program_view.h"
#include "views/ram_views.h"
#include "views/register_panel.h"

using namespace ktx::app;
using namespace ktx::platform;
using namespace ktx::app::testing;
using ktx::controls::TLabelVN;
using ktx::controls::VclPanel;
namespace vcl = ktx::controls::vcl;

using MainWindow = ShellTest;

namespace {

QColor textColor(const QWidget& w) {
    return w.palette().color(QPalette::WindowText);
}

// Geometry of a widget relative to an ancestor.
QRect geometryIn(const QWidget* w, const QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

}  // namespace

// Start: the disconnected caption, client 801 x 459, a status bar with one
// empty panel of 50, timer off, disconnected and not busy.
TEST_F(MainWindow, StartsDisconnected) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Veltrona - KTX 5170 - Desconectado"));
    window->show();
    EXPECT_EQ(window->clientSize(), QSize(801, 459));
    EXPECT_EQ(window->StatusBar1->geometry().height(), 19);
    EXPECT_EQ(window->StatusBar1->width(), 801);
    EXPECT_EQ(window->centralWidget()->size(), QSize(801, 440));
    ASSERT_EQ(window->statusPanelCount(), 1);
    EXPECT_EQ(window->statusText(0), QString());
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(window->state().Link_State, ktx::link::kLinkDisconnected);
    EXPECT_FALSE(window->state().Kit_Busy);
    EXPECT_FALSE(window->execution().Timed_Run);
    EXPECT_EQ(window->execution().Timed_Interval, 250);
    EXPECT_FALSE(window->ComPort1.isOpen());
    EXPECT_EQ(window->ComPort1.portName(), "COM1");
    EXPECT_EQ(window->menus().layout(), Menus::Layout::Main);
    // Fixed size: no maximise box.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

// The seven panels: place, size, title strip; all hidden at start and shown
// or hidden together.
TEST_F(MainWindow, ViewPanelsAreHiddenAndPlaced) {
    struct Case {
        VclPanel* panel;
        QRect geometry;
        const char16_t* title;  // null: no title strip
    };
    const Case cases[] = {
        {window->P_MP, {0, 0, 336, 233}, u"Memória de Programa"},
        {window->P_RM, {336, 0, 249, 218}, u"Registro do Microcontrolador"},
        {window->P_TC, {585, 0, 217, 187}, u"Temporizadores/Contadores"},
        {window->P_I, {585, 187, 217, 90}, u"Interrupções"},
        {window->P_MRI, {585, 277, 217, 140}, u"Memória RAM Interna"},
        {window->P_MRE, {336, 219, 249, 198}, u"Memória RAM Externa"},
        {window->P_VV, {0, 233, 336, 184}, nullptr},
    };
    window->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel->objectName().toStdString());
        EXPECT_EQ(c.panel->geometry(), c.geometry);
        EXPECT_FALSE(c.panel->isVisible());
        const auto strips = c.panel->findChildren<VclPanel*>(QString(), Qt::FindDirectChildrenOnly);
        const VclPanel* strip = nullptr;
        for (const VclPanel* s : strips) {
            if (s->objectName().endsWith(QStringLiteral("_Titulo"))) strip = s;
        }
        if (!c.title) {
            EXPECT_EQ(strip, nullptr);
            continue;
        }
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->caption(), QString::fromUtf16(c.title));
        EXPECT_EQ(strip->height(), 24);
        EXPECT_EQ(strip->y(), c.panel->clientRect().top());
        EXPECT_EQ(strip->width(), c.panel->clientRect().width());
        EXPECT_EQ(textColor(*strip), QColor::fromRgb(vcl::clMaroon));
        EXPECT_TRUE(strip->font().bold());
        EXPECT_EQ(strip->font().pixelSize(), 13);
    }
    // Only the menu bar and the status bar are visible: the editor's frame
    // covers the client area under the hidden panels.
    EXPECT_EQ(window->mdiArea()->geometry(), QRect(0, 0, 801, 440));

    window->showPanels(true);
    for (const Case& c : cases) EXPECT_TRUE(c.panel->isVisible());
    window->showPanels(false);
    for (const Case& c : cases) EXPECT_FALSE(c.panel->isVisible());
}

// The four scroll bars fix how far each view moves.
TEST_F(MainWindow, ScrollBarRanges) {
    struct Case {
        const char* name;
        QScrollBar* bar;
        VclPanel* panel;
        Qt::Orientation orientation;
        int max;
    };
    const Case cases[] = {
        {"SB_MP", window->programView().SB_MP, window->P_MP, Qt::Vertical, 65525},
        {"SB_SP", window->registerPanel().SB_SP, window->P_RM, Qt::Horizontal, 123},
        {"SB_MRI", window->ramViews().SB_MRI, window->P_MRI, Qt::Vertical, 10},
        {"SB_MRE", window->ramViews().SB_MRE, window->P_MRE, Qt::Vertical, 8183},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.bar, nullptr);
        EXPECT_TRUE(c.panel->isAncestorOf(c.bar));
        EXPECT_EQ(c.bar->orientation(), c.orientation);
        EXPECT_EQ(c.bar->minimum(), 0);
        EXPECT_EQ(c.bar->maximum(), c.max);
        EXPECT_EQ(c.bar->value(), 0);
        EXPECT_EQ(c.bar->singleStep(), 1);
        EXPECT_EQ(c.bar->pageStep(), 1);
    }
}

// The label arrays: sizes, parents, places, texts, colours, fonts.
TEST_F(MainWindow, LabelArrays) {
    auto& regs = window->registerPanel();
    auto& prog = window->programView();
    auto& ram = window->ramViews();
    ASSERT_EQ(regs.Lbl_Stack.size(), 5u);
    ASSERT_EQ(prog.Lbl_AddrMP.size(), 11u);
    ASSERT_EQ(ram.Lbl_AddrMRE.size(), 9u);
    ASSERT_EQ(ram.Lbl_AddrMRI.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        const auto* l = regs.Lbl_Stack[size_t(i)];
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->parentWidget(), regs.Panel8);
        EXPECT_EQ(l->pos(), QPoint(17 + 27 * i, 36));
        EXPECT_EQ(l->height(), 16);
        EXPECT_EQ(l->text(), QStringLiteral("00"));
        EXPECT_EQ(textColor(*l), QColor::fromRgb(vcl::clGray));
    }
    for (int i = 0; i < 11; ++i) {
        const auto* l = prog.Lbl_AddrMP[size_t(i)];
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->parentWidget(), prog.Panel3);
        // One line apart, each on the line it names (tested on screen below).
        EXPECT_EQ(l->x(), 2);
        EXPECT_EQ(l->y() - prog.Lbl_AddrMP[0]->y(), 16 * i);
        EXPECT_EQ(l->text(), QStringLiteral("0000"));
        EXPECT_TRUE(l->hasClickHandler());
    }
    for (int i = 0; i < 9; ++i) {
        const auto* l = ram.Lbl_AddrMRE[size_t(i)];
        EXPECT_EQ(l->parentWidget(), ram.Panel10);
        EXPECT_EQ(l->pos(), QPoint(6, 20 + 16 * i));
        EXPECT_EQ(l->text(), QStringLiteral("00"));
    }
    for (int i = 0; i < 6; ++i) {
        const auto* l = ram.Lbl_AddrMRI[size_t(i)];
        EXPECT_EQ(l->parentWidget(), ram.Panel21);
        EXPECT_EQ(l->geometry(), QRect(9, 18 + 15 * i, 17, 13));
        EXPECT_EQ(l->text(), QStringLiteral("00"));
    }
    // One font for every element, not the parent's.
    const QFont f = ram.Lbl_AddrMRI[0]->font();
    EXPECT_EQ(f.family(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(f.pixelSize(), 13);
    EXPECT_TRUE(f.bold());
    // The address columns sit where the views' designs put them.
    EXPECT_EQ(prog.Panel3->geometry(), QRect(1, 26, 41, 205));
    EXPECT_EQ(ram.Panel10->geometry(), QRect(2, 26, 52, 170));
    EXPECT_EQ(ram.Panel21->geometry(), QRect(1, 26, 41, 112));
    EXPECT_EQ(regs.Panel8->geometry(), QRect(89, 81, 159, 81));
}

// On screen, every address label's digits stand on the same pixel rows as
// the instruction line beside it.
TEST_F(MainWindow, ProgramAddressLabelsStandOnTheirLines) {
    auto& prog = window->programView();
    window->showPanels(true);
    window->show();
    window->state().Kit_Busy = true;
    for (int line = 0; line < ktx::views::ProgramView::kLines; ++line) {
        ktx::decoder::InstructionRecord r;
        r.address = uint16_t(0x0100 + line);
        r.length = 1;
        r.bytes = {0x00, 0, 0};
        prog.showLine(line, r);
    }
    window->state().Kit_Busy = false;
    const QImage shot = prog.P_MP.grab().toImage();
    // The rows, within the band of line `line`, that hold dark pixels between x0 and x1.
    auto inkRows = [&shot](int x0, int x1, int top, int bottom) {
        std::vector<int> rows;
        for (int y = top; y < bottom; ++y) {
            bool ink = false;
            for (int x = x0; x < x1 && !ink; ++x) ink = qGray(shot.pixel(x, y)) < 100;
            if (ink) rows.push_back(y);
        }
        return rows;
    };
    const int labelX = prog.Panel3->x() + prog.Lbl_AddrMP[0]->x();
    const int memoX = prog.Mm_MP->x() + prog.Mm_MP->frameWidth();
    for (int line : {1, 5, 10}) {
        SCOPED_TRACE(line);
        const auto* l = prog.Lbl_AddrMP[size_t(line)];
        const int top = prog.Panel3->y() + l->y() - 4;
        const auto label = inkRows(labelX, labelX + l->width(), top, top + 22);
        const auto memo = inkRows(memoX, memoX + 16, top, top + 22);
        ASSERT_FALSE(label.empty());
        EXPECT_EQ(label, memo);
    }
}

// The RAM cells: index field row x 8 + col, the hint of that index, tab order.
TEST_F(MainWindow, RamCellsCarryTheirIndex) {
    auto& ram = window->ramViews();
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 8; ++col) {
            const auto* e = ram.Edt_MRE[size_t(row)][size_t(col)];
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->EndWord, row * 8 + col);
            EXPECT_EQ(e->parentWidget(), &ram.P_MRE);
            EXPECT_EQ(e->pos(), QPoint(60 + 21 * col, 48 + 16 * row));
            EXPECT_EQ(e->width(), 20);
            EXPECT_EQ(e->maxLength(), 2);
            EXPECT_EQ(e->text(), QStringLiteral("00"));
            EXPECT_FALSE(e->hasFrame());
            EXPECT_TRUE(e->upperCase());
        }
    }
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 8; ++col) {
            const auto* e = ram.Edt_MRI[size_t(row)][size_t(col)];
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->EndByte, row * 8 + col);
            EXPECT_EQ(e->parentWidget(), &ram.P_MRI);
            EXPECT_EQ(e->geometry(), QRect(44 + 19 * col, 46 + 15 * row, 19, 13));
        }
    }
    EXPECT_EQ(ram.Edt_MRE[8][7]->EndWord, 71);
    EXPECT_EQ(ram.Edt_MRE[8][7]->toolTip(), QStringLiteral("End = 0047"));
    EXPECT_EQ(ram.Edt_MRE[1][2]->toolTip(), QStringLiteral("End = 000A"));
    EXPECT_EQ(ram.Edt_MRI[5][7]->EndByte, 47);
    EXPECT_EQ(ram.Edt_MRI[5][7]->toolTip(), QStringLiteral("End = 2F"));
    EXPECT_EQ(ram.Edt_MRI[0][0]->toolTip(), QStringLiteral("End = 00"));
    // Tab goes row by row, column by column.
    EXPECT_EQ(ram.Edt_MRE[0][7]->nextInFocusChain(), ram.Edt_MRE[1][0]);
    EXPECT_EQ(ram.Edt_MRI[2][3]->nextInFocusChain(), ram.Edt_MRI[2][4]);
}

// The bit labels: under their register's box, each under its bit name; the
// bits the 8051 leaves out are grey and have no click handler.
TEST_F(MainWindow, BitLabelsFollowTheRegisterTable) {
    auto& regs = window->registerPanel();
    struct Row {
        const char* name;
        uint8_t address;
        VclPanel* box;
        QRect boxGeometry;
        VclPanel* panel;
        int top;
        uint8_t greyMask;
        std::array<int, 8> leftOfBits7to0;
    };
    const Row rows[] = {
        {"PSW",
         0xD0,
         regs.Panel14,
         {89, 25, 159, 55},
         window->P_RM,
         36,
         0x00,
         {9, 27, 46, 68, 92, 113, 131, 146}},
        {"TMOD",
         0x89,
         regs.Panel40,
         {2, 76, 214, 54},
         window->P_TC,
         36,
         0x00,
         {16, 44, 68, 90, 120, 147, 170, 191}},
        {"TCON",
         0x88,
         regs.Panel46,
         {2, 131, 214, 55},
         window->P_TC,
         36,
         0x00,
         {11, 40, 68, 94, 119, 143, 169, 193}},
        {"PCON",
         0x87,
         regs.Panel12,
         {1, 162, 128, 55},
         window->P_RM,
         36,
         0x70,
         {13, 27, 35, 43, 56, 76, 94, 111}},
        {"P1",
         0x90,
         regs.Panel15,
         {130, 162, 118, 55},
         window->P_RM,
         36,
         0x00,
         {6, 21, 35, 49, 63, 76, 91, 104}},
        {"IE",
         0xA8,
         regs.Panel49,
         {2, 26, 214, 31},
         window->P_I,
         14,
         0x60,
         {52, 67, 75, 90, 113, 138, 164, 190}},
        {"IP",
         0xB8,
         regs.Panel52,
         {2, 57, 214, 31},  // under the IE box, not over its bits
         window->P_I,
         14,
         0xE0,
         {47, 54, 61, 79, 105, 134, 163, 191}},
    };
    ASSERT_EQ(regs.Lbl_Bin.size(), 7u);
    int enabled = 0;
    for (size_t r = 0; r < 7; ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.box->parentWidget(), row.panel);
        EXPECT_EQ(row.box->geometry(), row.boxGeometry);
        for (int bit = 0; bit < 8; ++bit) {
            const TLabelVN* l = regs.Lbl_Bin[r][size_t(bit)];
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->parentWidget(), row.box);
            EXPECT_EQ(l->EndByte, row.address);
            EXPECT_EQ(l->EndBit, bit);
            EXPECT_EQ(l->pos(), QPoint(row.leftOfBits7to0[size_t(7 - bit)], row.top)) << bit;
            EXPECT_EQ(l->text(), QStringLiteral("0"));
            const bool grey = (row.greyMask >> bit) & 1;
            EXPECT_EQ(l->BitEnb, !grey) << bit;
            EXPECT_EQ(l->hasClickHandler(), !grey) << bit;
            EXPECT_EQ(textColor(*l), QColor::fromRgb(grey ? vcl::clGray : vcl::clWindowText))
                << bit;
            enabled += grey ? 0 : 1;
        }
    }
    EXPECT_EQ(enabled, 56 - 3 - 2 - 3);
}

// The shared state lives in the window: two windows never share it.
TEST_F(MainWindow, EachWindowHasItsOwnState) {
    TestPlatform otherPlatform;
    std::vector<std::string> otherLog;
    TTela_Inicial other(ShellDeps{otherPlatform, [&](const std::string& n) {
                                      return std::make_unique<FakePort>(n, otherLog, true);
                                  }});
    window->state().Kit_Busy = true;
    window->state().Link_State = ktx::link::kLinkAnswered;
    window->execution().breakPoints.BreakPoint_Active = true;
    EXPECT_FALSE(other.state().Kit_Busy);
    EXPECT_EQ(other.state().Link_State, ktx::link::kLinkDisconnected);
    EXPECT_FALSE(other.execution().breakPoints.BreakPoint_Active);
}

// The main window with its panels shown, saved for a look by eye; and no
// panel strays outside the client area above the status bar.
TEST_F(MainWindow, PanelsFitAboveTheStatusBar) {
    window->show();
    window->showPanels(true);
    for (VclPanel* p : window->viewPanels()) {
        EXPECT_TRUE(QRect(0, 0, 802, 440).contains(p->geometry())) << p->objectName().toStdString();
    }
    for (const QWidget* w : window->centralWidget()->findChildren<QWidget*>()) {
        if (!w->isVisible() || w == window->mdiArea() || window->mdiArea()->isAncestorOf(w))
            continue;
        const QRect g = geometryIn(w, window->centralWidget());
        EXPECT_LE(g.bottom(), 439) << w->metaObject()->className();
    }
    window->grab().save(QStringLiteral(KTX_TEST_OUTPUT_DIR "/main_window_panels.png"));
}
