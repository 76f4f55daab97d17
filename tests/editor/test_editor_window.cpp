// The editor window and its file commands through the main window, with
// every dialog and message answered by the test platform: opening the
// editor, the status panels, saving and its filter, the questions before
// the text goes, printing, the font, the clipboard, and the menu's items.
#include <sys/resource.h>

#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include "app/shell_commands.h"
#include "controls/vcl_style.h"
#include "editor/editor_texts.h"
#include "fileio/safe_file.h"
#include "tests/common/test_names.h"
#include "tests/editor/editor_fixture.h"

namespace ktx::editor::testing {
namespace {

namespace t = texts;
using platform::TestPlatform;
using Kind = TestPlatform::Kind;

// Limits the size of files this process may write while it lives: writes
// beyond it fail as on a full disk.
class FileSizeLimit {
public:
    // Lowers the process's limit on file size to `bytes`. It holds for every file the process
    // writes, so the object should live just around the command under test.
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write
        // fails with EFBIG instead, the reason NothingIsLost looks for in the message. The signal
        // stays ignored after the object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit small = before_;
        // The soft limit alone is lowered. The hard limit keeps its value, so the destructor can
        // raise the soft one again without privileges.
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }

private:
    // The limits found at construction, put back by the destructor.
    rlimit before_{};
};

// Adds two views to the fixture: the status bar's labels as the user sees them, and the platform's
// log of requests split by kind.
class EditorWindow : public EditorTest {
protected:
    // The status bar's panels, left to right.
    QList<QLabel*> panels() {
        // Direct children only, so a label nested inside another widget of the bar is not counted
        // as a panel.
        QList<QLabel*> out = window->StatusBar1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        // The label named TransferStatus sits in the same bar but is not one of the panels, so it
        // would upset the counts and texts compared below.
        out.removeIf([](QLabel* l) { return l->objectName() == QStringLiteral("TransferStatus"); });
        return out;
    }
    // With no editor open this gives a list holding one empty string, not an empty list: the main
    // window keeps a single blank panel.
    QStringList panelTexts() {
        QStringList out;
        for (QLabel* l : panels()) out << l->text();
        return out;
    }
    // The requests of one kind, in order.
    std::vector<TestPlatform::Request> requests(Kind kind) const {
        // A filtered copy, so index 0 is the first request of that kind even when requests of
        // other kinds came before it.
        std::vector<TestPlatform::Request> out;
        for (const auto& r : platform.requests())
            if (r.kind == kind) out.push_back(r);
        return out;
    }
};

// ---- Opening the editor ----

TEST_F(EditorWindow, NovoOpensAnEmptyEditorWithItsMenuAndStatusPanels) {
    // The window is shown and its events run before the width is read, so that the width compared
    // at the end is one already laid out.
    window->show();
    QCoreApplication::processEvents();
    const int width = window->width();
    // Set by hand beforehand, so that finding it false after the command proves that opening the
    // editor cleared it.
    commands().Load_Request = true;
    ASSERT_EQ(window->menus().Menu_Item[0][0]->text(), c::kNovo) << "offered by \"&Arquivo\"";
    ASSERT_EQ(window->menus().Menu_Item[0][1]->text(), c::kAbrir);
    choose(c::kNovo);

    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(edp().windowTitle(), QStringLiteral("Editor de Programas - Novo.asm"));
    EXPECT_EQ(window->caption(), QStringLiteral("Editor de Programas - Novo.asm"));
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::EdPrg);
    EXPECT_FALSE(commands().Load_Request) << "showing the editor clears the load request";
    EXPECT_TRUE(edp().text().isEmpty());
    EXPECT_TRUE(edp().Source_File.isEmpty());
    EXPECT_FALSE(edp().isModified());

    // Line and column count from 1, so an empty text already stands at 1 and 1.
    EXPECT_EQ(panelTexts(), (QStringList{QStringLiteral("Arquivo - Código Fonte"),
                                         QStringLiteral("LIN = 1"), QStringLiteral("COL = 1")}));
    // Fatal on a wrong count, since the checks below index panels 1 and 2.
    ASSERT_EQ(panels().size(), 3);
    EXPECT_EQ(panels()[1]->width(), 80);
    EXPECT_EQ(panels()[2]->width(), 80);
    // The first panel takes what the two fixed ones leave. They use 2 x 80 = 160 pixels, so the
    // bounds of 165 and 185 allow 5 to 25 pixels for gaps and borders.
    EXPECT_LE(panels()[0]->width(), app::TTela_Inicial::kClientSize.width() - 165);
    EXPECT_GE(panels()[0]->width(), app::TTela_Inicial::kClientSize.width() - 185);
    // Lets a pending layout take effect first; a window widened by its panels would otherwise show
    // its new width too late for the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->width(), width) << "the panels fit: the window keeps its width";

    EXPECT_EQ(edp().mm->font().family(), controls::vclFontFamily("Courier New"));
    EXPECT_EQ(edp().mm->font().pixelSize(), 12);
    EXPECT_TRUE(platform.requests().empty());
}

TEST_F(EditorWindow, TheCaretPanelsFollowTyping) {
    openNewEditor();
    type(QStringLiteral("\tMOV\tA,#1\nLOOP:"));
    // The caret stands after the five characters of "LOOP:" on the second line, hence column 6.
    // mid(1) skips the panel with the file's kind.
    EXPECT_EQ(panelTexts().mid(1),
              (QStringList{QStringLiteral("LIN = 2"), QStringLiteral("COL = 6")}));
    edp().mm->moveCursor(QTextCursor::Start);
    // Moving the caret without changing the text must update the panels too.
    EXPECT_EQ(panelTexts().mid(1),
              (QStringList{QStringLiteral("LIN = 1"), QStringLiteral("COL = 1")}));
    EXPECT_TRUE(edp().isModified());
}

TEST_F(EditorWindow, AbrirLoadsTheChosenFile) {
    const QString file =
        writeFile(QStringLiteral("Meus Programas/pisca 1.asm"), "\tORG 0\r\n\tEND\r\n");
    // Answers are queued before the command, because the dialog is asked and answered while
    // choose() runs.
    platform.answerOpenFile(file);
    choose(c::kAbrir);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(requests(Kind::OpenFile).at(0).text,
              QStringLiteral("Arquivo Fonte (*.asm)|*.asm|Fonte ASM51 (*.a51)|*.a51|"
                             "Arquivo de Inclusão (*.inc)|*.inc|Todos os Arquivos (*)|*"));
    // The file's CR LF pairs become single line feeds in the editor; saving turns them back.
    EXPECT_EQ(edp().text(), QStringLiteral("\tORG 0\n\tEND\n"));
    EXPECT_EQ(edp().Source_File, file);
    EXPECT_EQ(edp().windowTitle(), QStringLiteral("Editor de Programas - ") + file);
    EXPECT_FALSE(edp().isModified());
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::EdPrg);
}

TEST_F(EditorWindow, AbrirCancelledLeavesNoEditor) {
    // With no answer queued the test platform cancels the dialog. Other tests here rely on the
    // same rule.
    choose(c::kAbrir);  // the open dialog is cancelled
    flush();
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 0);
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::Main);
    // The caret panels are gone as well: one blank panel is left, as before the command.
    EXPECT_EQ(panelTexts(), QStringList{QString()});
    EXPECT_EQ(window->caption(), c::kTelaDesconectado.toString());
}

// Opening and closing the editor in keyboard mode keeps the mode, which only
// the caption records, and its menu.
TEST_F(EditorWindow, KeyboardModeSurvivesTheEditor) {
    // Caption and menu state are set separately here, as the mode is not stored anywhere else. The
    // editor replaces both while it is open, so closing it has to bring back each of them.
    window->setCaption(c::kTelaModoTeclado.toString());
    window->menus().enableLoadAndSave();
    openNewEditor();
    choose(c::kFechar);
    EXPECT_TRUE(window->isKeyboardMode());
    ASSERT_NE(menuItem(c::kCarregar), nullptr);
    EXPECT_TRUE(menuItem(c::kCarregar)->isEnabled());
    EXPECT_TRUE(menuItem(c::kSalvar)->isEnabled());
}

// ---- "&Novo" and "&Abrir..." of the editor menu ----

TEST_F(EditorWindow, NovoAsksEvenWhenNothingChanged) {
    const QString file = openFile(QStringLiteral("a.asm"), "\tEND\r\n");
    // The answer is the button's index, here in a question with two buttons, "Sim" and "Não". The
    // save prompt is a different question, with three.
    platform.answerMessage(1);  // No
    choose(c::kNovo);
    EXPECT_EQ(platform.messages(), QStringList{t::kFecharArquivo.toString()});
    EXPECT_EQ(requests(Kind::Message).at(0).detail, (QStringList{"Sim", "Não"}));
    EXPECT_EQ(edp().Source_File, file);
    EXPECT_EQ(edp().text(), QStringLiteral("\tEND\n"));

    platform.answerMessage(0);  // Yes
    choose(c::kNovo);
    // In an editor already open, the new text's title is the bare name, without the "Editor de
    // Programas - " that the first opening puts before it.
    EXPECT_EQ(edp().windowTitle(), QStringLiteral("Novo.asm"));
    EXPECT_TRUE(edp().text().isEmpty());
    EXPECT_TRUE(edp().Source_File.isEmpty());

    // The next save of a modified text asks for a file.
    type(QStringLiteral("x"));
    // Source_File is empty, so there is nowhere to write without asking. The dialog is cancelled;
    // what counts is that it was asked for once.
    choose(c::kSalvarEditor);
    EXPECT_EQ(platform.count(Kind::SaveFile), 1);
}

// One command that would replace the text, with the button pressed at the save prompt and whether
// the text may go.
struct ReplaceCase {
    const char* name;
    QStringView command;  // "&Novo" or "&Abrir..."
    int answer;           // button of the save prompt
    bool replaced;        // the text went
};

class ReplacingAModifiedText : public EditorWindow,
                               public ::testing::WithParamInterface<ReplaceCase> {};

// A modified text is not dropped on a "Yes" meant for closing the file: the
// save prompt asks instead.
TEST_P(ReplacingAModifiedText, AsksToSaveFirst) {
    const ReplaceCase& r = GetParam();
    openNewEditor();
    type(QStringLiteral("\tMOV\tA,#1"));
    const QString other = writeFile(QStringLiteral("b.asm"), "\tNOP\r\n");
    // Both answers are queued in every case, even where the command should not get as far as the
    // open dialog. A count of zero for that dialog then shows that "Cancelar" stopped the command,
    // not that an answer was lacking.
    platform.answerMessage(r.answer);
    platform.answerOpenFile(other);
    choose(r.command);
    // Comparing the whole list also proves that the question about closing the file is not asked
    // on top of the save prompt.
    EXPECT_EQ(platform.messages(), QStringList{t::kDesejaSalvar.toString()});
    EXPECT_EQ(requests(Kind::Message).at(0).detail, (QStringList{"Sim", "Não", "Cancelar"}));
    EXPECT_EQ(requests(Kind::Message).at(0).caption, QStringLiteral("Salvar Arquivo"));
    if (r.replaced) {
        // A single check serves both commands: "&Novo" leaves an empty text, "&Abrir..." the
        // contents of b.asm.
        EXPECT_NE(edp().text(), QStringLiteral("\tMOV\tA,#1"));
    } else {
        EXPECT_EQ(edp().text(), QStringLiteral("\tMOV\tA,#1"));
        EXPECT_EQ(platform.count(Kind::OpenFile), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Questions, ReplacingAModifiedText,
                         ::testing::Values(ReplaceCase{"NovoCancelar", c::kNovo, kCancelar, false},
                                           ReplaceCase{"NovoNao", c::kNovo, kNao, true},
                                           ReplaceCase{"AbrirCancelar", c::kAbrir, kCancelar,
                                                       false},
                                           ReplaceCase{"AbrirNao", c::kAbrir, kNao, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorWindow, AnOpenDialogCancelledChangesNothing) {
    const QString file = openFile(QStringLiteral("a.asm"), "\tEND\r\n");
    platform.answerMessage(0);  // Yes, then the dialog is cancelled
    choose(c::kAbrir);
    // "Sim" alone must not clear the editor. The old text goes when another file has been chosen,
    // not before.
    EXPECT_EQ(edp().Source_File, file);
    EXPECT_EQ(edp().text(), QStringLiteral("\tEND\n"));
}

// ---- Saving ----

TEST_F(EditorWindow, SalvarOfAnUnchangedTextWritesNothing) {
    // A new text has no file, yet while it is unmodified "&Salvar" does not open the save dialog
    // either.
    openNewEditor();
    choose(c::kSalvarEditor);
    EXPECT_TRUE(platform.requests().empty());
    const QString file = openFile(QStringLiteral("a.asm"), "old");
    // The contents would look the same after a needless rewrite, so the time of the last write is
    // compared instead.
    const QDateTime written = QFileInfo(file).lastModified();
    choose(c::kSalvarEditor);
    EXPECT_TRUE(platform.requests().empty());
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
}

// `filter` counts the dialog's entries from 1. `typed` and `saved` are UTF-8 and relative to the
// test's folder.
struct SaveAsCase {
    const char* name;
    const char* typed;  // the name typed in the dialog
    int filter;         // the filter entry chosen
    const char* saved;  // the file written
};

class SaveAs : public EditorWindow, public ::testing::WithParamInterface<SaveAsCase> {};

TEST_P(SaveAs, TheFilterGivesTheExtension) {
    const SaveAsCase& s = GetParam();
    openNewEditor();
    type(QStringLiteral("\tORG\t0\n\tEND"));
    // One case saves into this folder, and the dialog's answer does not create it. For the other
    // cases it is harmless.
    QDir().mkpath(path(QStringLiteral("Meus Programas")));
    answerSave(path(QString::fromUtf8(s.typed)), s.filter);
    choose(c::kSalvarEditor);
    const QString saved = path(QString::fromUtf8(s.saved));
    EXPECT_EQ(requests(Kind::SaveFile).at(0).text, t::kSaveFilter.toString());
    // Each line feed is written as CR LF, and the last line, which has none, gets none added.
    EXPECT_EQ(readFile(saved), "\tORG\t0\r\n\tEND");
    EXPECT_EQ(edp().Source_File, saved);
    EXPECT_EQ(edp().windowTitle(), QStringLiteral("Editor de Programas - ") + saved);
    EXPECT_FALSE(edp().isModified());
    // The target does not exist yet, so there is nothing to confirm. The case of an existing file
    // is tested further down.
    EXPECT_TRUE(platform.messages().isEmpty());
}

// The chosen entry wins over what was typed: "prog.a51" with entry 1 loses .a51 and becomes
// prog.asm, and "prog.asm" with entry 7 becomes prog.mxp. A name without extension simply gains
// one.
INSTANTIATE_TEST_SUITE_P(
    Filter, SaveAs,
    ::testing::Values(SaveAsCase{"TypedExtensionReplaced", "prog.a51", 1, "prog.asm"},
                      SaveAsCase{"NoExtensionGetsOne", "prog", 1, "prog.asm"},
                      SaveAsCase{"SecondEntryIsHex", "prog", 2, "prog.hex"},
                      SaveAsCase{"LastEntryIsMxp", "prog.asm", 7, "prog.mxp"},
                      SaveAsCase{"BlanksAccentsQuotes", "Meus Programas/ação 'um'.txt", 1,
                                 "Meus Programas/ação 'um'.asm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorWindow, SalvarWritesToTheFileAgainWithoutAsking) {
    const QString file = openFile(QStringLiteral("a.asm"), "\tNOP\r\n");
    // The loaded text ends with a line break, so the end is the start of an empty line and the
    // typed "\tEND" becomes a line of its own.
    edp().mm->moveCursor(QTextCursor::End);
    type(QStringLiteral("\tEND"));
    choose(c::kSalvarEditor);
    EXPECT_TRUE(platform.requests().empty());
    EXPECT_EQ(readFile(file), "\tNOP\r\n\tEND");
    EXPECT_EQ(edp().windowTitle(), QStringLiteral("Editor de Programas - ") + file);
}

TEST_F(EditorWindow, CtrlSSavesLikeSalvar) {
    const QString file = openFile(QStringLiteral("a.asm"), "\tNOP\r\n");
    edp().mm->moveCursor(QTextCursor::End);
    type(QStringLiteral("\tEND"));
    window->show();
    QApplication::setActiveWindow(window.get());
    // A shortcut reaches the command only through an active window with the focus in the text. If
    // the window never becomes active, the test stops here and does not blame the shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    edp().mm->setFocus();
    QTest::keyClick(edp().mm, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(platform.requests().empty());
    EXPECT_EQ(readFile(file), "\tNOP\r\n\tEND");
    EXPECT_FALSE(edp().isModified());
}

// A file that only the replaced extension names was not confirmed in the
// dialog: it is asked about before it is replaced.
TEST_F(EditorWindow, SaveAsAsksBeforeReplacingAFileTheDialogDidNotName) {
    // The dialog returns "prog", which does not exist. Entry 1 turns it into prog.asm, which does,
    // and the user never saw that name in the dialog.
    const QString other = writeFile(QStringLiteral("prog.asm"), "precious");
    openNewEditor();
    type(QStringLiteral("new"));
    answerSave(path(QStringLiteral("prog")), 1);
    platform.answerMessage(1);  // Não
    choose(c::kSalvarEditor);
    ASSERT_EQ(platform.messages().size(), 1);
    EXPECT_TRUE(platform.messages().front().contains(QStringLiteral("já existe")));
    EXPECT_EQ(readFile(other), "precious");
    // After "Não" the editor is as before the command: no file adopted, and the text still counted
    // as modified, so closing would ask again.
    EXPECT_TRUE(edp().Source_File.isEmpty());
    EXPECT_TRUE(edp().isModified());
}

// A save that cannot be written says why in the system's words; the text
// stays in the editor and the old file as it was, with nothing beside it.
struct SaveFault {
    const char* name;
    bool readOnly;  // the file is read-only (else the step below fails)
    // Where the injected failure strikes. Not used when readOnly is set, as the file's own
    // permissions then cause the error.
    fileio::faults::Step step;
    // The errno value expected; its strerror text must appear in the message.
    int code;
};

class EditorSaveFails : public EditorWindow, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(EditorSaveFails, SaysWhyAndKeepsEverything) {
    const SaveFault& f = GetParam();
    const QString file = openFile(QStringLiteral("a.asm"), "old text\r\n");
    if (f.readOnly) QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
    edp().mm->moveCursor(QTextCursor::End);
    type(QStringLiteral("\tEND"));
    {
        // The injector lives just for the save, so reading the file back below works normally. It
        // is left empty in the read-only case.
        std::optional<fileio::faults::ScopedInjector> inject;
        if (!f.readOnly)
            inject.emplace([&f](fileio::faults::Step s) { return s == f.step ? f.code : 0; });
        choose(c::kSalvarEditor);
    }
    // Both values go into one arg() call, which fills the two places in a single pass. A "%1"
    // inside a file name would not be taken for a place to fill.
    EXPECT_EQ(platform.messages(), QStringList{t::kMsgNaoGrava.toString().arg(
                                       file, QString::fromLocal8Bit(std::strerror(f.code)))});
    EXPECT_EQ(readFile(file), "old text\r\n");
    EXPECT_TRUE(edp().isModified());
    // A temporary file left behind by the failed save would show up as a second entry.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.asm")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorSaveFails,
    ::testing::Values(SaveFault{"ReadOnlyFile", true, fileio::faults::Step::Create, EACCES},
                      SaveFault{"DiskFull", false, fileio::faults::Step::Write, ENOSPC},
                      SaveFault{"IoErrorAtSync", false, fileio::faults::Step::Sync, EIO}),
    ktx::testing::NameBy<SaveFault>{[](const SaveFault& f) { return std::string(f.name); }});

// A file read as Latin-1 is written back as Latin-1: no byte the user did
// not touch changes.
TEST_F(EditorWindow, AFileIsSavedInTheEncodingItWasReadIn) {
    // The bytes E7 E3 cannot be UTF-8: E7 opens a sequence of three bytes and E3 is not a
    // continuation byte. The file therefore has to be read in another encoding.
    const QByteArray bytes("; liga\xE7\xE3o dos LEDs\r\n\tEND\r\n");
    const QString file = openFile(QStringLiteral("a.asm"), bytes);
    edp().mm->moveCursor(QTextCursor::End);
    type(QStringLiteral("; fim"));
    choose(c::kSalvarEditor);
    // The added text is plain ASCII, the same in both encodings, so a difference can come only
    // from the bytes that were already there. Saved as UTF-8, E7 would have become two bytes.
    EXPECT_EQ(readFile(file), bytes + "; fim");
}

// ---- Nothing is lost ----

enum class Way { CloseBox, Fechar, Sair, MainWindowClose };
// The last three all press "Sim" at the save prompt and differ in what follows: the save dialog is
// cancelled, the write fails, or the file is written.
enum class Answer { Cancelar, Nao, SimDialogCancelled, SimWriteFails, Sim };

// One way to close combined with one answer. `name` is not owned; lossCases() keeps the strings
// alive.
struct LossCase {
    const char* name;
    Way way;
    Answer answer;
};

class NothingIsLost : public EditorWindow, public ::testing::WithParamInterface<LossCase> {};

TEST_P(NothingIsLost, WhenTheEditorOrTheProgramCloses) {
    const LossCase& l = GetParam();
    // The save dialog appears only for a text without a file, so that case starts from a new
    // editor. The others start from a file whose old contents can be checked afterwards.
    const bool hasFile = l.answer != Answer::SimDialogCancelled;
    QString file;
    if (hasFile) {
        file = openFile(QStringLiteral("prog.asm"), "old text\r\n");
    } else {
        openNewEditor();
    }
    edp().mm->selectAll();
    // The 200 semicolons make the text far longer than the 64 bytes allowed below: 222 characters,
    // or 224 bytes once its two line breaks are written as CR LF.
    const QString typed = QStringLiteral("\tMOV\tP1,#0FFH\n\tSJMP\t$\n") + QString(200, u';');
    type(typed);
    bool programEnded = false;
    // The signal is how the test learns that the main window really closed, as opposed to the
    // editor alone.
    QObject::connect(window.get(), &app::TTela_Inicial::closed, [&] { programEnded = true; });

    switch (l.answer) {
        case Answer::Cancelar:
            platform.answerMessage(kCancelar);
            break;
        case Answer::Nao:
            platform.answerMessage(kNao);
            break;
        // The three answers that begin with "Sim". For SimDialogCancelled no file is queued, so
        // the save dialog that follows is cancelled.
        default:
            platform.answerMessage(kSim);
            break;
    }
    {
        // The limit covers the closing command and is lifted before the checks, so it cannot
        // disturb anything else the process writes.
        std::optional<FileSizeLimit> full;
        if (l.answer == Answer::SimWriteFails) full.emplace(64);
        switch (l.way) {
            case Way::CloseBox:
                closeBox();
                break;
            case Way::Fechar:
                choose(c::kFechar);
                break;
            case Way::Sair:
                choose(c::kSair);
                break;
            case Way::MainWindowClose:
                window->close();
                break;
        }
    }
    flush();
    // value(0) gives an empty string when nothing was asked, so a missing prompt fails the check
    // and does not index past the list.
    EXPECT_EQ(platform.messages().value(0), t::kDesejaSalvar.toString()) << "asked first";

    // A save that was abandoned or failed counts like "Cancelar": the close is called off, and
    // with it the end of the program.
    const bool keeps = l.answer == Answer::Cancelar || l.answer == Answer::SimDialogCancelled ||
                       l.answer == Answer::SimWriteFails;
    const bool wholeProgram = l.way == Way::Sair || l.way == Way::MainWindowClose;
    if (keeps) {
        ASSERT_TRUE(editorOpen()) << "the editor and its text stay";
        EXPECT_EQ(edp().text(), typed);
        EXPECT_TRUE(edp().isModified());
        EXPECT_FALSE(programEnded);
        EXPECT_EQ(window->menus().layout(), app::Menus::Layout::EdPrg);
    } else if (wholeProgram) {
        EXPECT_TRUE(programEnded);
    } else {
        EXPECT_FALSE(editorOpen());
        EXPECT_EQ(window->menus().layout(), app::Menus::Layout::Main);
    }
    if (hasFile) {
        // "Sim" with a good write is the one answer that changes the file. When the write fails,
        // the ten old bytes must still be there, so a save that cut the file short before writing
        // would be caught.
        const QByteArray expected =
            l.answer == Answer::Sim ? toFileLines(typed).toUtf8() : QByteArray("old text\r\n");
        EXPECT_EQ(readFile(file), expected) << "the old file stays whole unless saved";
    }
    if (l.answer == Answer::SimWriteFails) {
        // The save prompt and then the failure; the second message is indexed next, so the count
        // is fatal.
        ASSERT_EQ(platform.messages().size(), 2);
        EXPECT_TRUE(platform.messages()[1].startsWith(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(file)));
        EXPECT_TRUE(platform.messages()[1].contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << "the system's reason: " << platform.messages()[1].toStdString();
    }
    if (l.answer == Answer::SimDialogCancelled) {
        EXPECT_EQ(platform.count(Kind::SaveFile), 1);
    }
}

// Builds every pairing of way and answer, 4 x 5 = 20 cases, named like "Fechar_Nao".
std::vector<LossCase> lossCases() {
    const std::pair<Way, const char*> ways[] = {{Way::CloseBox, "CloseBox"},
                                                {Way::Fechar, "Fechar"},
                                                {Way::Sair, "Sair"},
                                                {Way::MainWindowClose, "MainWindowClose"}};
    const std::pair<Answer, const char*> answers[] = {
        {Answer::Cancelar, "Cancelar"},
        {Answer::Nao, "Nao"},
        {Answer::SimDialogCancelled, "SimDialogCancelled"},
        {Answer::SimWriteFails, "SimWriteFails"},
        {Answer::Sim, "Sim"}};
    // Static, because the cases hold plain pointers into these strings and the test framework
    // reads them after this function has returned.
    static std::vector<std::string> names;
    std::vector<LossCase> out;
    for (const auto& [w, wn] : ways) {
        for (const auto& [a, an] : answers) {
            names.push_back(std::string(wn) + "_" + an);
            out.push_back({nullptr, w, a});
        }
    }
    // The pointers are taken once the list is complete. While it grows, the vector may move its
    // strings, and a short string keeps its characters inside the object, so an earlier pointer
    // would dangle.
    for (size_t i = 0; i < out.size(); ++i) out[i].name = names[i].c_str();
    return out;
}

INSTANTIATE_TEST_SUITE_P(Questions, NothingIsLost, ::testing::ValuesIn(lossCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorWindow, AnUnchangedTextClosesWithoutAQuestion) {
    // Measured before the editor opens, to be compared once the editor's three panels have come
    // and gone.
    const int panelWidth = window->statusPanelWidth(0);
    openFile(QStringLiteral("a.asm"), "\tEND\r\n");
    closeBox();
    flush();
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(platform.requests().empty());
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::Main);
    EXPECT_EQ(panelTexts(), QStringList{QString()});
    EXPECT_EQ(window->statusPanelWidth(0), panelWidth) << "room at the right for a load's status";
    EXPECT_EQ(window->caption(), c::kTelaDesconectado.toString());
    EXPECT_FALSE(window->Timer1->isActive()) << "no load request, no tick";
}

// ---- Printing, font, clipboard ----

TEST_F(EditorWindow, PrintingAlternatesTheStatusTextAndRestoresIt) {
    openNewEditor();
    type(QStringLiteral("\tORG\t0\n\tNOP\n\tEND"));
    // The platform calls the probe while it prints and collects the results in `probed`, so the
    // test can see a text that is gone by the time the command returns.
    platform.probe = [this] { return window->statusText(1); };
    platform.answerPrint(true);
    choose(c::kImprimir);
    EXPECT_EQ(platform.printedLines(),
              (QStringList{QStringLiteral("\tORG\t0"), QStringLiteral("\tNOP"),
                           QStringLiteral("\tEND")}));
    const QString remembered = QStringLiteral("LIN = 3");
    // The two forms differ in "->" against two blanks, so both have the same length. Each is built
    // from the remembered text and not from the previous form, or the panel would grow at every
    // step.
    EXPECT_EQ(platform.probed,
              (QStringList{remembered + " -> Imprimindo", remembered + "    Imprimindo",
                           remembered + " -> Imprimindo", remembered + "    Imprimindo"}));
    EXPECT_EQ(window->statusText(1), remembered);

    choose(c::kImprimir);  // cancelled
    // Still the three lines of the first print: a cancelled dialog adds none.
    EXPECT_EQ(platform.printedLines().size(), 3);
    EXPECT_EQ(window->statusText(1), remembered);
}

TEST_F(EditorWindow, TheFontDialogStartsFromItsOwnFont) {
    openNewEditor();
    const QFont before = edp().mm->font();
    choose(c::kConfigurarFonte);  // cancelled
    EXPECT_EQ(edp().mm->font(), before);
    // The dialog is offered its own starting font, not the editor's Courier New. Cancelling must
    // not carry that font over to the text.
    EXPECT_EQ(requests(Kind::Font).at(0).text, controls::vclFontFamily("MS Sans Serif"));

    QFont chosen(QStringLiteral("Liberation Serif"));
    chosen.setPixelSize(18);
    platform.answerFont(chosen);
    choose(c::kConfigurarFonte);
    EXPECT_EQ(edp().mm->font().family(), chosen.family());
    EXPECT_EQ(edp().mm->font().pixelSize(), 18);
    choose(c::kConfigurarFonte);
    // The third request, index 2, starts from the font accepted in the second one: the dialog
    // remembers its last choice.
    EXPECT_EQ(requests(Kind::Font).at(2).text, QStringLiteral("Liberation Serif"));
}

TEST_F(EditorWindow, TheClipboardCommands) {
    openNewEditor();
    type(QStringLiteral("\tNOP"));
    edp().mm->selectAll();
    choose(c::kCopiar);
    // Drops the selection as well; otherwise the line break typed next would replace the text just
    // copied.
    edp().mm->moveCursor(QTextCursor::End);
    type(QStringLiteral("\n"));
    choose(c::kColar);
    EXPECT_EQ(edp().text(), QStringLiteral("\tNOP\n\tNOP"));
    edp().mm->selectAll();
    choose(c::kRecortar);
    EXPECT_TRUE(edp().text().isEmpty());
    // Pasting brings back both lines, which shows that "cut" filled the clipboard anew: the
    // earlier copy held a single line.
    choose(c::kColar);
    EXPECT_EQ(edp().text(), QStringLiteral("\tNOP\n\tNOP"));
}

// ---- Every item of the editor menu does something ----

struct ItemCase {
    const char* name;
    QStringView caption;
    Kind request;      // what the item asks of the platform
    // An empty string means the text is not compared. It must not be null, as the test reads its
    // first character.
    const char* what;  // its text (file filter, dialog class), when it has one
};

class EditorMenuItem : public EditorWindow, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(EditorMenuItem, Acts) {
    openNewEditor();
    choose(GetParam().caption);
    // Exactly one request of the kind: an item wired to nothing gives zero, and one that acts
    // twice gives two.
    ASSERT_EQ(platform.count(GetParam().request), 1);
    if (*GetParam().what) {
        EXPECT_EQ(requests(GetParam().request).at(0).text, QString::fromUtf8(GetParam().what));
    }
}

// The last three items run on an empty new text and are expected to answer with a message, whose
// wording is not checked here.
INSTANTIATE_TEST_SUITE_P(
    Items, EditorMenuItem,
    ::testing::Values(
        ItemCase{"SalvarComo", c::kSalvarComo, Kind::SaveFile, ""},
        ItemCase{"ConfigurarImpressora", c::kConfigurarImpressora, Kind::PrinterSetup, ""},
        ItemCase{"ConfigurarSerial", c::kConfigurarSerial, Kind::Modal, "ktx::app::TConfSerial"},
        ItemCase{"TopicosAjuda", c::kTopicosAjuda, Kind::Help, "KTX-5170.HLP"},
        ItemCase{"Sobre", c::kSobre, Kind::Modal, "ktx::app::TSobre"},
        ItemCase{"Imprimir", c::kImprimir, Kind::Print, "Novo.asm"},
        ItemCase{"Assemblar", c::kAssemblar, Kind::Message, ""},
        ItemCase{"Carregar", c::kCarregarEditor, Kind::Message, ""},
        ItemCase{"AssemblarCarregar", c::kAssemblarCarregar, Kind::Message, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The ampersand and the letter case are part of the key, so "Salvar" and "&salvar" are refused,
// and so is a separator's "-".
TEST_F(EditorWindow, TheRouterMatchesCaptionsExactly) {
    openNewEditor();
    EXPECT_FALSE(commands().route(QStringLiteral("Salvar")));
    EXPECT_FALSE(commands().route(QStringLiteral("&salvar")));
    EXPECT_FALSE(commands().route(QStringLiteral("-")));
    EXPECT_TRUE(commands().route(QStringLiteral("&Salvar")));
    // The one caption that matched did run "&Salvar", but on an unmodified text, which saves and
    // asks nothing.
    EXPECT_TRUE(platform.requests().empty());
}

}  // namespace
}  // namespace ktx::editor::testing
