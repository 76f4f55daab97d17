// Debugging at the source through the real main window, with the real
// assembler: the source window beside the kit's views marks the PC's line
// after every step and stop, takes breakpoints on its lines, steps over a
// call and runs to the caret's line, and assembles and loads an edited
// program while the kit stays connected, its breakpoints following their
// lines. On the virtual kit, and against a scripted kit.
#include <QMenuBar>
#include <QMouseEvent>
#include <QTextBlock>

#include "app/execution.h"
#include "platform/qt_platform.h"
#include "app/source_debug.h"
#include "asm51/asm51.h"
#include "controls/edit_byte_vn.h"
#include "debuginfo/listing.h"
#include "editor/source_window.h"
#include "link/scripted_peer.h"
#include "tests/common/kit_script.h"
#include "tests/common/test_names.h"
#include "tests/editor/editor_fixture.h"
#include "tests/execution/execution_script.h"
#include "tests/views/views_fixture.h"
#include "views/program_view.h"
#include "views/register_panel.h"
#include "views/view_common.h"

namespace ktx::editor::testing {
namespace {

// Lines: 6 INICIO, 7 VOLTA, 8 CPL, 9 ACALL, 10 SJMP, 13 ATRASO, 14 AT1,
// 15 AT2 (the inner loop), 16 DJNZ R6, 17 RET.
const QString kPisca = QStringLiteral(
    "; pisca.asm - pisca os LEDs de P1 com um atraso\n"
    "$NOMOD51\n"
    "P1\tDATA\t90H\n"
    "\n"
    "\tORG\t0000H\n"
    "INICIO:\tMOV\tA,#0FFH\n"
    "VOLTA:\tMOV\tP1,A\t\t; mostra nos LEDs\n"
    "\tCPL\tA\n"
    "\tACALL\tATRASO\t\t; espera um pouco\n"
    "\tSJMP\tVOLTA\n"
    "\n"
    "; ATRASO: 4 voltas de 256\n"
    "ATRASO:\tMOV\tR6,#4\n"
    "AT1:\tMOV\tR7,#0\n"
    "AT2:\tDJNZ\tR7,AT2\n"
    "\tDJNZ\tR6,AT1\n"
    "\tRET\n"
    "\tEND\n");

// The source window's menu item with this caption.
QAction* windowItem(SourceWindow& w, QStringView caption) {
    for (QAction* top : w.menuBar()->actions())
        for (QAction* a : top->menu()->actions())
            if (a->text() == caption) return a;
    ADD_FAILURE() << "no item " << caption.toString().toStdString();
    return nullptr;
}

// The line (from 1) the source window marks as the PC's; 0 when none.
int markedLine(SourceWindow& w) {
    const QTextBlock b = w.text().pcBlock();
    return b.isValid() ? b.blockNumber() + 1 : 0;
}

class SourceDebugKit : public EditorTest {
protected:
    void SetUp() override {
        source = writeFile(QStringLiteral("pisca.asm"), kPisca.toUtf8());
        answerConnect();
        choose(c::kConectar);
        ASSERT_EQ(window->caption(), c::kTelaModoPC.toString());
        // No program with a listing yet: the window asks for a source.
        platform.answerOpenFile(source);
        choose(c::kCodigoFonte);
        ASSERT_NE(sourceWindow(), nullptr);
        ASSERT_EQ(win().editor().Source_File, source);
        assembleAndLoad();
    }

    app::SourceDebug& debug() { return window->source(); }
    SourceWindow* sourceWindow() { return debug().sourceWindow(); }
    SourceWindow& win() { return *sourceWindow(); }
    SourceEdit& text() { return win().text(); }
    const link::BreakPoints& table() { return window->execution().breakPoints; }
    uint16_t pc() { return kit.cpu().pc(); }
    // The address of source line `line` in the program loaded last.
    uint16_t addressOf(int line) {
        const app::ProgramLines* p = debug().program();
        if (!p || !p->lineAddress.count(line)) {
            ADD_FAILURE() << "line " << line << " has no code";
            return 0;
        }
        return p->lineAddress.at(line);
    }
    // The line of the source that holds `address`, as asm51 lists it.
    int lineOf(uint16_t address) {
        asm51::Options options;
        options.mod51Path = KTX_MOD51_PATH;
        const asm51::Result r = asm51::assemble(source.toStdString(), options);
        const debuginfo::ListingRead read = debuginfo::readListing(r.listing);
        if (!read.info) return -1;
        return read.info->lineForAddress(address).value_or(-1);
    }

    void trigger(QStringView caption, bool waits = false) {
        if (waits) ktx::testing::answerWait(platform, *window, nullptr, 2000);
        QAction* a = windowItem(win(), caption);
        if (a) a->trigger();
    }
    void assembleAndLoad() {
        platform.answerProcessWith(
            [](const platform::ProcessRequest& r) { return platform::startLocalProcess(r); });
        trigger(c::kAssemblarCarregarKit);
    }
    // Clicks the breakpoint column beside line `line`.
    void clickMargin(int line) {
        const QTextBlock b = text().document()->findBlockByNumber(line - 1);
        text().scrollToBlock(b);
        const int y = text().cursorRect(QTextCursor(b)).center().y();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, y), text().margin()->mapToGlobal(QPointF(4, y)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text().margin(), &press);
    }
    // Puts the caret on line `line`.
    void caretTo(int line) {
        text().setTextCursor(QTextCursor(text().document()->findBlockByNumber(line - 1)));
    }

    QString source;
};

TEST_F(SourceDebugKit, TheLoadedProgramStartsWithItsFirstLineMarked) {
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    ASSERT_NE(debug().program(), nullptr);
    EXPECT_EQ(kit.memory()[0x0000], 0x74);  // MOV A,#0FFH
    EXPECT_EQ(window->registerPanel().E_PC->text(), QStringLiteral("0000"));
    EXPECT_EQ(markedLine(win()), 6);
    EXPECT_TRUE(win().note().startsWith(QStringLiteral("Carregado e pronto em 0000")))
        << win().note().toStdString();
}

TEST_F(SourceDebugKit, EveryStepMarksTheLineOfThePc) {
    // Into the delay routine and round its inner loop.
    for (int i = 0; i < 9; ++i) {
        trigger(c::kPassoAPasso);
        ASSERT_EQ(window->registerPanel().E_PC->text(), views::hex4(pc()));
        EXPECT_EQ(markedLine(win()), lineOf(pc())) << "after step " << i + 1 << " at " << pc();
    }
    EXPECT_EQ(markedLine(win()), 15);  // DJNZ R7,AT2
}

TEST_F(SourceDebugKit, StepOverRunsTheDelayCallInOnePress) {
    for (int i = 0; i < 3; ++i) trigger(c::kPassoAPasso);
    ASSERT_EQ(markedLine(win()), 9);  // ACALL ATRASO
    trigger(c::kPassoPorCima, true);
    EXPECT_EQ(pc(), addressOf(10));
    EXPECT_EQ(markedLine(win()), 10);
    EXPECT_EQ(kit.cpu().reg(6), 0) << "the delay ran to its end";
    EXPECT_EQ(kit.cpu().sp(), 0x07) << "and returned";
    // Anything but a call is one step.
    trigger(c::kPassoPorCima);
    EXPECT_EQ(markedLine(win()), 7);
}

TEST_F(SourceDebugKit, BreakpointsOnSourceLinesRunToThem) {
    clickMargin(16);  // DJNZ R6,AT1
    ASSERT_EQ(table().BreakPoint_Count, 1);
    EXPECT_TRUE(table().isActive(addressOf(16)));
    trigger(c::kExecutarBreakPoint, true);
    EXPECT_EQ(pc(), addressOf(16));
    EXPECT_EQ(markedLine(win()), 16);
    EXPECT_EQ(kit.cpu().reg(7), 0) << "the inner loop ran first";

    // A comment line stands for the next line with an instruction.
    clickMargin(12);
    EXPECT_EQ(table().BreakPoint_Count, 2);
    EXPECT_GE(table().find(addressOf(13)), 0);
    // Clicked again, the active one becomes a plain mark, and then goes.
    clickMargin(16);
    EXPECT_FALSE(table().BreakPoint_Active);
    EXPECT_GE(table().find(addressOf(16)), 0);
    clickMargin(16);
    EXPECT_LT(table().find(addressOf(16)), 0);
}

TEST_F(SourceDebugKit, RunToTheCaretsLine) {
    caretTo(17);  // RET
    trigger(c::kExecutarCursor, true);
    EXPECT_EQ(pc(), addressOf(17));
    EXPECT_EQ(markedLine(win()), 17);
    EXPECT_EQ(table().BreakPoint_Count, 0);
}

TEST_F(SourceDebugKit, MarksStayOnTheirLinesWhileTheTextIsEdited) {
    for (int i = 0; i < 3; ++i) trigger(c::kPassoAPasso);
    clickMargin(16);
    ASSERT_EQ(markedLine(win()), 9);  // ACALL ATRASO
    QTextCursor at(text().document()->findBlockByNumber(6));
    at.insertText(QStringLiteral("\tNOP\n\tNOP\n"));
    win().editor().mm->setTextCursor(at);
    trigger(c::kPassoAPasso);  // into the routine, still the old program
    EXPECT_EQ(markedLine(win()), 15);  // ATRASO, two lines down
    // The new lines are not in the kit: no breakpoint there yet.
    clickMargin(7);
    EXPECT_EQ(table().BreakPoint_Count, 1);
    EXPECT_TRUE(win().note().startsWith(QStringLiteral("Esta linha é nova"))) << win().note().toStdString();
    // A line below the edit still sets the breakpoint of its code.
    clickMargin(17);  // AT2: DJNZ R7,AT2 (listed as line 15)
    EXPECT_GE(table().find(addressOf(15)), 0);
}

TEST_F(SourceDebugKit, AnEditedProgramLoadsWithoutResetAndKeepsItsBreakpointsOnTheirLines) {
    clickMargin(10);  // SJMP VOLTA
    clickMargin(8);   // CPL A: its line goes
    const uint16_t sjmpBefore = addressOf(10);
    kit.cpu().writeDirect(0x30, 0x5A);  // the kit is not reset: its RAM stays
    ASSERT_EQ(table().BreakPoint_Count, 2);

    // Two lines above the jump: a NOP added, the CPL made a comment.
    QTextCursor at(text().document()->findBlockByNumber(7));
    at.insertText(QStringLiteral("\tNOP\n\tNOP\n;"));
    platform.clearRecord();
    assembleAndLoad();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(platform.count(platform::TestPlatform::Kind::Modal), 0) << "no connect wait";
    EXPECT_EQ(window->caption(), c::kTelaModoPC.toString());
    EXPECT_EQ(kit.cpu().readDirect(0x30), 0x5A);

    // SJMP is line 12 now, one byte further on (two NOPs, no CPL).
    EXPECT_EQ(addressOf(12), sjmpBefore + 1);
    ASSERT_EQ(table().BreakPoint_Count, 1);
    EXPECT_TRUE(table().isActive(addressOf(12)));
    EXPECT_TRUE(win().note().contains(
        QStringLiteral("Break point removido da linha \"CPL A\", que mudou ou não tem mais código")))
        << win().note().toStdString();
    EXPECT_EQ(window->registerPanel().E_PC->text(), QStringLiteral("0000"));
    EXPECT_EQ(markedLine(win()), 6);
    trigger(c::kExecutarBreakPoint, true);
    EXPECT_EQ(pc(), addressOf(12));
    EXPECT_EQ(markedLine(win()), 12);
}

TEST_F(SourceDebugKit, NoLineIsMarkedWhileDisconnected) {
    for (int i = 0; i < 4; ++i) trigger(c::kPassoAPasso);
    ASSERT_EQ(markedLine(win()), 13);  // ATRASO
    choose(c::kDesconectar);
    EXPECT_EQ(markedLine(win()), 0);
    // A step asked for in the source window now says what is missing.
    trigger(c::kPassoAPasso);
    EXPECT_EQ(win().note(), QString::fromUtf8(app::SourceDebug::kNoteDesconectado));
    // Connected again (RESET on the kit), the mark comes back where the kit's PC is.
    answerConnect();
    choose(c::kConectar);
    EXPECT_EQ(markedLine(win()), lineOf(pc()));
}

TEST_F(SourceDebugKit, ASourceWithErrorsLoadsNothing) {
    QTextCursor at(text().document()->findBlockByNumber(7));
    at.insertText(QStringLiteral("\tMOVE\tA,B\n"));
    const uint8_t before = kit.memory()[0x0004];
    assembleAndLoad();
    EXPECT_TRUE(win().note().startsWith(QStringLiteral("Há erros"))) << win().note().toStdString();
    EXPECT_EQ(kit.memory()[0x0004], before);
    EXPECT_EQ(markedLine(win()), 6) << "the program in the kit is still the old one";
}

// ---------------------------------------------------------------------------
// Pairing the lines of the listing with the edited text

struct PairCase {
    std::string name;
    std::vector<const char*> before, after;
    std::vector<int> afterOf;  // by line of `before` (from 1): its line in `after`, 0 none
};

class PairLines : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairLines, PairsTheLinesAnEditLeftAsTheyWere) {
    const PairCase& k = GetParam();
    std::vector<QString> before, after;
    for (const char* l : k.before) before.push_back(QString::fromUtf8(l));
    for (const char* l : k.after) after.push_back(QString::fromUtf8(l));
    std::vector<int> afterOf, beforeOf;
    app::pairLines(before, after, afterOf, beforeOf);
    ASSERT_EQ(afterOf.size(), before.size() + 1);
    ASSERT_EQ(beforeOf.size(), after.size() + 1);
    EXPECT_EQ(std::vector<int>(afterOf.begin() + 1, afterOf.end()), k.afterOf);
    for (size_t i = 1; i < afterOf.size(); ++i) {
        if (afterOf[i]) {
            EXPECT_EQ(beforeOf[size_t(afterOf[i])], int(i)) << "pairs both ways";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PairLines,
    ::testing::Values(
        PairCase{"Unchanged", {"a", "b", "c"}, {"a", "b", "c"}, {1, 2, 3}},
        PairCase{"LinesInsertedAbove", {"a", "b", "c"}, {"x", "y", "a", "b", "c"}, {3, 4, 5}},
        PairCase{"ALineDeleted", {"a", "b", "c"}, {"a", "c"}, {1, 0, 2}},
        PairCase{"ALineChanged", {"a", "b", "c"}, {"a", "B", "c"}, {1, 0, 3}},
        PairCase{"BlanksDoNotCount", {"\tMOV\tA,#1", "b"}, {"  MOV  A,#1  ", "b"}, {1, 2}},
        PairCase{"RepeatedLinesKeepTheirOrder", {"r", "x", "r"}, {"r", "y", "x", "r"}, {1, 3, 4}},
        PairCase{"AMovedLinePairsOnce", {"a", "b", "c"}, {"b", "c", "a"}, {0, 1, 2}},
        PairCase{"EverythingNew", {"a", "b"}, {"c"}, {0, 0}},
        PairCase{"EmptyText", {"a"}, {}, {0}}),
    ktx::testing::NameBy<PairCase>{[](const PairCase& c) { return c.name; }});

// ---------------------------------------------------------------------------
// Against a scripted kit: the marks follow the PCs the kit reports.

class SourceDebugPeer : public EditorTest {};

TEST_F(SourceDebugPeer, TheMarkedLineIsTheLineOfEachReportedPc) {
    link::ScriptedPeer peer;
    window = std::make_unique<app::TTela_Inicial>(app::ShellDeps{
        platform,
        [&peer](const std::string&) -> std::unique_ptr<link::SerialPort> {
            return std::make_unique<views::testing::PortOn>(peer);
        },
        "COM1"});
    window->ComPort1.open();
    window->ComPort1.setDtr(true);
    window->link().DTR_Level = 0;
    window->link().DSR_Level = 0;
    window->state().Link_State = link::kLinkAnswered;
    window->menus().Conect_MainMenu();
    window->menus().setConnectedMarker();
    window->setCaption(c::kTelaModoPC.toString());
    window->showPanels(true);

    // The program as the editor's assembly leaves it: source, listing, HEX.
    const QString source = writeFile(QStringLiteral("pisca.asm"), kPisca.toUtf8());
    asm51::Options options;
    options.mod51Path = KTX_MOD51_PATH;
    const asm51::Result r = asm51::assemble(source.toStdString(), options);
    ASSERT_EQ(r.errorCount, 0);
    writeFile(QStringLiteral("pisca.lst"), QByteArray::fromStdString(r.listing));
    const QString hex = writeFile(QStringLiteral("pisca.hex"), QByteArray::fromStdString(r.hex));
    window->source().programLoaded(hex, QByteArray::fromStdString(r.hex));
    ASSERT_NE(window->source().program(), nullptr);
    window->source().showSourceWindow();
    SourceWindow* w = window->source().sourceWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->editor().Source_File, source);

    // The kit's program window holds one-byte records: a PC past its end
    // fetches it again there.
    const struct {
        uint16_t pc;
        std::optional<uint16_t> fetch;
        int line;
    } steps[] = {{0x0002, 0x0002, 7},       {0x0004, std::nullopt, 8}, {0x0005, std::nullopt, 9},
                 {0x0009, std::nullopt, 13}, {0x000B, std::nullopt, 14}, {0x000D, 0x000D, 15}};
    for (const auto& s : steps) {
        ktx::testing::singleStep(peer, s.pc, s.fetch);
        QAction* a = windowItem(*w, c::kPassoAPasso);
        ASSERT_NE(a, nullptr);
        a->trigger();
        EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
        EXPECT_EQ(window->registerPanel().E_PC->text(), views::hex4(s.pc));
        EXPECT_EQ(markedLine(*w), s.line) << "at " << s.pc;
    }
    window.reset();
}

}  // namespace
}  // namespace ktx::editor::testing
