// "&Assemblar", "Carre&gar" and "&Assemblar/Carregar" with a scripted
// assembler: what is started and how, the wait and its label, the backups,
// the extract and its verdict, the way back from an error line to the
// source, and the load request left for the main window's timer.
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTimer>
#include <chrono>

#include "editor/editor_texts.h"
#include "editor/tela_erros.h"
#include "tests/editor/editor_fixture.h"
#include "views/state_reader.h"

namespace ktx::editor::testing {
namespace {

using platform::TestPlatform;
using Kind = TestPlatform::Kind;

constexpr const char* kCleanListing =
    "KTX-5170 ASM51    8051 CROSS ASSEMBLER    VERSION 1.2h\n"
    "0100 E4            1   \tCLR\tA\n"
    "\n"
    "VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND\n"
    "\n"
    "\fRAM, ROM, BIT AND NUMBER SYMBOLS\n";

constexpr const char* kErrorListing =
    "KTX-5170 ASM51    8051 CROSS ASSEMBLER    VERSION 1.2h\n"
    "                  3   \tMOV\tTMDO,#01H\n"
    "*** ERROR: undefined symbol TMDO\n"
    "\n"
    "VERSION 1.2h ASSEMBLY COMPLETE, 1 ERRORS FOUND\n"
    "*** ERROR line 3: undefined symbol TMDO\n"
    "\n"
    "\fRAM, ROM, BIT AND NUMBER SYMBOLS\n"
    "TMDO . . .   UNDEF\n";

constexpr const char* kHex = ":0301000075906097\r\n:00000001FF\r\n";

// An assembler that ends after a number of polls and then leaves its files.
class ScriptedAssembler : public platform::RunningProcess {
public:
    struct Script {
        int polls = 0;                   // polls that find it still running
        std::function<void()> atEnd;     // writes its files
        std::function<void()> eachPoll;  // looks at the window while it waits
        bool crashes = false;
        int exitCode = 0;
        QString errors;
    };
    explicit ScriptedAssembler(Script s) : s_(std::move(s)) {}
    bool waitForEnd(int) override {
        if (ended_) return true;
        if (s_.eachPoll) s_.eachPoll();
        if (polls_++ < s_.polls) return false;
        ended_ = true;
        if (s_.atEnd) s_.atEnd();
        return true;
    }
    bool exitedNormally() const override { return !s_.crashes; }
    int exitCode() const override { return s_.exitCode; }
    QString errorOutput() override { return s_.errors; }

private:
    Script s_;
    int polls_ = 0;
    bool ended_ = false;
};

class Assembling : public EditorTest {
protected:
    // An editor on the saved source `name`.
    QString openSource(const QString& name, const QByteArray& text = "\tCLR\tA\r\n\tEND\r\n") {
        const QString file = writeFile(name, text);
        platform.answerOpenFile(file);
        choose(c::kAbrir);
        EXPECT_TRUE(editorOpen());
        platform.clearRecord();
        return file;
    }
    // The next assembly: the assembler writes `listing` (as "<base>.lst")
    // and, when given, `hex` (as "<base>.HEX") beside the source it was given.
    void answerAssembler(QByteArray listing, QByteArray hex = {},
                         ScriptedAssembler::Script script = {}) {
        platform.answerProcessWith([listing, hex, script](const platform::ProcessRequest& r) mutable {
            const QString source = r.arguments.last();
            const QString base = source.left(source.lastIndexOf(u'.'));
            script.atEnd = [base, listing, hex, then = script.atEnd] {
                if (then) then();
                if (!listing.isNull()) writeBytes(base + ".lst", listing);
                if (!hex.isNull()) writeBytes(base + ".HEX", hex);
            };
            return std::unique_ptr<platform::RunningProcess>(new ScriptedAssembler(script));
        });
    }
    static void writeBytes(const QString& p, const QByteArray& bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TTela_Erros* result() { return commands().assembler().Tela_Erros(); }
    QString resultText() { return result() ? result()->Erros_Show->toPlainText() : QString(); }
    void assemble() { choose(c::kAssemblar); }
};

// ---- Before the assembler starts ----

TEST_F(Assembling, ANewTextWithoutAFileIsNotAssembled) {
    openNewEditor();
    type(QStringLiteral("\tNOP"));
    assemble();
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Não existe o arquivo \"\" para ele ser Assemblado")});
    EXPECT_EQ(platform.count(Kind::Process), 0);
    EXPECT_EQ(result(), nullptr);
}

TEST_F(Assembling, ASourceThatIsGoneIsNotAssembled) {
    const QString file = openSource(QStringLiteral("a.asm"));
    QFile::remove(file);
    assemble();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Não existe o arquivo \"%1\" para ele ser "
                                                     "Assemblado")
                                          .arg(file)});
    EXPECT_EQ(platform.count(Kind::Process), 0);
}

TEST_F(Assembling, AMissingAssemblerIsNamedAfterTheBackupsAreMade) {
    const QString file = openSource(QStringLiteral("a.asm"));
    writeFile(QStringLiteral("a.lst"), "old listing");
    commands().setAssembler({path(QStringLiteral("tools/asm51")), QStringLiteral(KTX_MOD51_PATH)});
    assemble();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Faltando arquivo \"asm51\" no diretório %1/")
                                          .arg(path(QStringLiteral("tools")))});
    EXPECT_EQ(readFile(path(QStringLiteral("a_LST.BAK"))), "old listing");
    EXPECT_EQ(platform.count(Kind::Process), 0);

    platform.clearRecord();
    commands().setAssembler({QStringLiteral(KTX_ASM51_PATH), path(QStringLiteral("tools/mod51"))});
    assemble();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Faltando arquivo \"mod51\" no diretório %1/")
                                          .arg(path(QStringLiteral("tools")))});
    EXPECT_EQ(readFile(file), "\tCLR\tA\r\n\tEND\r\n");
}

// The path goes to the assembler as one argument, whatever it holds.
TEST_F(Assembling, TheAssemblerGetsItsArgumentsAsAList) {
    const QString file = openSource(QStringLiteral("Meus Programas/ação \"1\" 'x'; $(ls).asm"));
    answerAssembler(kCleanListing);
    assemble();
    ASSERT_EQ(platform.count(Kind::Process), 1);
    const TestPlatform::Request& r = platform.requests().back();
    EXPECT_EQ(r.text, QStringLiteral(KTX_ASM51_PATH));
    EXPECT_EQ(r.detail,
              (QStringList{QStringLiteral("--mod51"), QStringLiteral(KTX_MOD51_PATH), file}));
    EXPECT_EQ(r.caption, QFileInfo(file).absolutePath()) << "run in the source's folder";
}

TEST_F(Assembling, AnAssemblerThatCannotStartSaysSo) {
    openSource(QStringLiteral("a.asm"));
    platform.answerProcess(false);
    assemble();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().front().startsWith(
        QStringLiteral("Não foi possível iniciar o montador \"%1\"").arg(KTX_ASM51_PATH)));
    EXPECT_EQ(result(), nullptr);
}

// ---- The wait and the reading ----

TEST_F(Assembling, TheWaitCyclesTheLabelThenShowsTheExtractAndVerdict) {
    window->move(300, 200);
    window->show();
    QCoreApplication::processEvents();
    openSource(QStringLiteral("a.asm"));
    QStringList captions;
    QStringList shown;
    ScriptedAssembler::Script script;
    script.polls = 14;
    script.eachPoll = [&] {
        captions << result()->Label1->text();
        shown << result()->Erros_Show->toPlainText();
    };
    answerAssembler(kCleanListing, kHex, script);
    assemble();
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(result()->windowTitle(), QStringLiteral("Assemblando"));
    EXPECT_TRUE(result()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(result()->geometry().size(), QSize(493, 236));
    const QRect main = window->frameGeometry();
    EXPECT_TRUE(result()->pos() == QPoint(main.left() + 161, main.bottom() + 1) ||
                result()->pos() == window->pos() + QPoint(161, 98))
        << "under the main window, or over it where the screen has no room";
    EXPECT_EQ(shown.front(), QStringLiteral("Aguardando resultados"));
    EXPECT_EQ(captions,
              (QStringList{"Assemblando", "Assemblando.", "Assemblando..", "Assemblando...",
                           "Assemblando....", "Assemblando.....", "Assemblando ", "Assemblando .",
                           "Assemblando ..", "Assemblando ...", "Assemblando ....", "Assemblando ",
                           "Assemblando .", "Assemblando ..", "Assemblando ..."}));
    EXPECT_EQ(resultText(), QStringLiteral("VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND\n\n"
                                           "Programa Assemblado!"));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(Assembling, ErrorsGiveTheirVerdictAndLeadBackToTheSource) {
    openSource(QStringLiteral("a.asm"),
               "$MOD51\r\n\tORG\t0\r\n\tMOV\tTMDO,#01H\r\n\tSJMP\t$\r\n\tEND\r\n");
    edp().mm->moveCursor(QTextCursor::End);
    answerAssembler(kErrorListing);
    assemble();
    EXPECT_EQ(resultText(), QStringLiteral("VERSION 1.2h ASSEMBLY COMPLETE, 1 ERRORS FOUND\n"
                                           "*** ERROR line 3: undefined symbol TMDO\n\n"
                                           "Programa com ERRO!"));

    // A double click on the error line puts the caret at the start of line 3.
    ErrorList* list = result()->Erros_Show;
    result()->resize(493, 236);
    const QTextBlock errorLine = list->document()->findBlockByNumber(1);
    const QPoint at = list->cursorRect(QTextCursor(errorLine)).center() + QPoint(20, 0);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &click);
    EXPECT_EQ(edp().mm->caretLine(), 3);
    EXPECT_EQ(edp().mm->caretColumn(), 1);
    EXPECT_EQ(window->statusText(1), QStringLiteral("LIN = 3"));

    // A line that names no source line moves nothing.
    edp().mm->moveCursor(QTextCursor::End);
    const QPoint banner = list->cursorRect(QTextCursor(list->document()->firstBlock())).center();
    QMouseEvent other(QEvent::MouseButtonDblClick, banner, list->viewport()->mapToGlobal(banner),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &other);
    EXPECT_EQ(edp().mm->caretLine(), 6);
}

// A listing of an older assembler: its messages in UTF-8, the source lines
// and the pieces of them its messages quote as written on Windows. The
// result window shows both right.
TEST_F(Assembling, AnOlderListingWithWindowsLinesShowsItsAccentsRight) {
    openSource(QStringLiteral("a.asm"));
    answerAssembler(
        "                  1   ; n\xE3o \xE9\n"
        "                  3           DB 1 \x93n\xE3o\x94\n"
        "*** ERRO: \x93n\xE3o\x94 inesperado na express\xC3\xA3o\n"
        "\n"
        "VERSION 1.2h ASSEMBLY COMPLETE, 2 ERRORS FOUND\n"
        "*** ERRO linha 3: \x93n\xE3o\x94 inesperado na express\xC3\xA3o\n"
        "*** ERRO linha 4: s\xC3\xADmbolo n\xC3\xA3o definido: X\n"
        "\n"
        "\fRAM, ROM, BIT AND NUMBER SYMBOLS\n");
    assemble();
    EXPECT_EQ(resultText(), QStringLiteral("VERSION 1.2h ASSEMBLY COMPLETE, 2 ERRORS FOUND\n"
                                           "*** ERRO linha 3: “não” inesperado na expressão\n"
                                           "*** ERRO linha 4: símbolo não definido: X\n\n"
                                           "Programa com ERRO!"))
        << resultText().toStdString();
}

TEST_F(Assembling, AListingWithoutTheBannerIsAnError) {
    openSource(QStringLiteral("a.asm"));
    answerAssembler("garbage\n");
    assemble();
    EXPECT_EQ(resultText(), QStringLiteral("\nPrograma com ERRO!"));
}

TEST_F(Assembling, AnAssemblerThatLeavesNoListingSaysWhy) {
    openSource(QStringLiteral("a.asm"));
    ScriptedAssembler::Script failing;
    failing.exitCode = 2;
    failing.errors = QStringLiteral("asm51: cannot read the source file a.asm\n");
    answerAssembler(QByteArray(), QByteArray(), failing);
    assemble();
    EXPECT_TRUE(resultText().contains(QStringLiteral("terminou (código 2) sem gravar a listagem")))
        << resultText().toStdString();
    EXPECT_TRUE(resultText().contains(QStringLiteral("asm51: cannot read the source file a.asm")));
    EXPECT_FALSE(resultText().contains(QStringLiteral("Programa")));

    ScriptedAssembler::Script crashing;
    crashing.crashes = true;
    answerAssembler(QByteArray(), QByteArray(), crashing);
    assemble();
    EXPECT_TRUE(resultText().contains(QStringLiteral("parou de forma anormal")));
    EXPECT_FALSE(resultText().contains(QStringLiteral("Programa")));
}

TEST_F(Assembling, AnAssemblerThatNeverEndsLeavesTheWaitWithoutAVerdict) {
    openSource(QStringLiteral("a.asm"));
    int polls = 0;
    ScriptedAssembler::Script hung;
    hung.polls = 1 << 30;
    hung.eachPoll = [&] { ++polls; };
    answerAssembler(kCleanListing, QByteArray(), hung);
    assemble();
    EXPECT_EQ(polls, TTela_Erros::kPolls);
    EXPECT_TRUE(resultText().startsWith(QStringLiteral("Aguardando resultados\n")));
    EXPECT_FALSE(resultText().contains(QStringLiteral("Programa")));
}

// Three assemblies: each destroys the window of the one before; the first
// outputs become the backups and stay so.
TEST_F(Assembling, ThreeAssembliesKeepTheFirstOutputsAsBackups) {
    openSource(QStringLiteral("a.asm"));
    const QByteArray listings[] = {QByteArray(kCleanListing) + "first",
                                   QByteArray(kCleanListing) + "second",
                                   QByteArray(kCleanListing) + "third"};
    const QByteArray hexes[] = {":00000001FF\n1", ":00000001FF\n2", ":00000001FF\n3"};
    QPointer<TTela_Erros> first;
    for (int i = 0; i < 3; ++i) {
        answerAssembler(listings[i], hexes[i]);
        assemble();
        if (i == 0) first = result();
        if (i == 1) {
            EXPECT_TRUE(first.isNull()) << "at most one result window";
        }
    }
    EXPECT_EQ(readFile(path(QStringLiteral("a_LST.BAK"))), listings[0]);
    EXPECT_EQ(readFile(path(QStringLiteral("a_HEX.BAK"))), hexes[0]);
    EXPECT_EQ(readFile(path(QStringLiteral("a.lst"))), listings[2]);
    EXPECT_EQ(readFile(path(QStringLiteral("a.HEX"))), hexes[2]);
    EXPECT_TRUE(readFile(path(QStringLiteral("a.asm"))).startsWith("\tCLR"));
}

TEST_F(Assembling, UnsavedChangesAreNamedInTheResult) {
    const QString file = openSource(QStringLiteral("a.asm"));
    edp().mm->moveCursor(QTextCursor::End);
    type(QStringLiteral("\tNOP"));
    answerAssembler(kCleanListing);
    assemble();
    EXPECT_TRUE(resultText().endsWith(
        QStringLiteral("Programa Assemblado!\n\nAtenção: o texto do editor tem alterações que não "
                       "foram salvas.\nFoi assemblado o arquivo como estava salvo: salve e "
                       "assemble de novo.")))
        << resultText().toStdString();
    EXPECT_EQ(readFile(file), "\tCLR\tA\r\n\tEND\r\n") << "assembling saves nothing";
    EXPECT_TRUE(edp().isModified());
}

// ---- Loading ----

TEST_F(Assembling, CarregarLeavesTheLoadRequestAndClosesTheEditor) {
    openSource(QStringLiteral("a.asm"));
    answerAssembler(kCleanListing, kHex);
    assemble();
    platform.clearRecord();
    choose(c::kCarregarEditor);
    flush();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(commands().Load_Request);
    EXPECT_EQ(commands().Load_Hex_File, path(QStringLiteral("a.HEX")));
    EXPECT_EQ(window->stateReader().Load_Start_Addr, 0x0100);
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::Main);
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1->interval(), 1);
}

struct NoLoadCase {
    const char* name;
    const char* listing;  // nullptr: no assembly before
    const char* hex;      // nullptr: no HEX file
    bool sourceNewer;     // the source was saved after the assembly
    const char* message;  // how the message starts
};

class NothingToLoad : public Assembling, public ::testing::WithParamInterface<NoLoadCase> {};

TEST_P(NothingToLoad, SaysWhyAndKeepsTheEditor) {
    const NoLoadCase& n = GetParam();
    const QString file = openSource(QStringLiteral("a.asm"));
    if (n.listing) {
        answerAssembler(n.listing, n.hex ? QByteArray(n.hex) : QByteArray());
        assemble();
    }
    if (n.sourceNewer) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }
    platform.clearRecord();
    choose(c::kCarregarEditor);
    flush();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().front().startsWith(QString::fromUtf8(n.message)))
        << messages().front().toStdString();
    EXPECT_TRUE(editorOpen());
    EXPECT_FALSE(commands().Load_Request);
    EXPECT_EQ(window->menus().layout(), app::Menus::Layout::EdPrg);
}

INSTANTIATE_TEST_SUITE_P(
    Loading, NothingToLoad,
    ::testing::Values(
        NoLoadCase{"BeforeAnyAssembly", nullptr, nullptr, false, "Não há programa assemblado"},
        NoLoadCase{"AfterErrors", kErrorListing, nullptr, false, "Não há programa assemblado"},
        NoLoadCase{"CleanButNoHex", kCleanListing, nullptr, false, "Não há programa assemblado"},
        NoLoadCase{"HexWithoutAddress", kCleanListing, "garbage\r\n", false, "O arquivo \""},
        NoLoadCase{"SourceSavedAfterwards", kCleanListing, kHex, true, "O arquivo \""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Assembling, CarregarAsksToSaveAModifiedText) {
    const QString file = openSource(QStringLiteral("a.asm"));
    answerAssembler(kCleanListing, kHex);
    assemble();
    edp().mm->moveCursor(QTextCursor::End);
    type(QStringLiteral("; nota"));
    platform.clearRecord();

    platform.answerMessage(kCancelar);
    choose(c::kCarregarEditor);
    EXPECT_EQ(messages(), QStringList{texts::kDesejaSalvar.toString()});
    EXPECT_TRUE(editorOpen());
    EXPECT_FALSE(commands().Load_Request);

    platform.answerMessage(kSim);
    choose(c::kCarregarEditor);
    flush();
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(commands().Load_Request);
    EXPECT_EQ(readFile(file), "\tCLR\tA\r\n\tEND\r\n; nota");
}

TEST_F(Assembling, AssemblarCarregarLoadsOnlyACleanProgram) {
    openSource(QStringLiteral("a.asm"));
    answerAssembler(kErrorListing);
    choose(c::kAssemblarCarregar);
    EXPECT_TRUE(resultText().endsWith(QStringLiteral("Programa com ERRO!")));
    EXPECT_TRUE(messages().isEmpty()) << "the result window has said it";
    EXPECT_TRUE(editorOpen());
    EXPECT_FALSE(commands().Load_Request);

    answerAssembler(kCleanListing, kHex);
    choose(c::kAssemblarCarregar);
    flush();
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(commands().Load_Request);
}

// The tick connects; a connect that fails has said so, and no load follows
// to say it again.
TEST_F(Assembling, AFailedConnectIsReportedOnce) {
    openSource(QStringLiteral("a.asm"));
    answerAssembler(kCleanListing, kHex);
    assemble();
    choose(c::kCarregarEditor);
    platform.clearRecord();
    window->Timer1Timer();  // the waiting window is closed unanswered
    EXPECT_FALSE(commands().Load_Request);
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(platform.count(Kind::Modal), 1);
    EXPECT_EQ(messages(), QStringList{c::kMsgInoperante.toString()});
    EXPECT_FALSE(window->ComPort1.isOpen());
}

// The editor's "&Conectar": the editor goes, the main window connects.
TEST_F(Assembling, ConectarClosesTheEditorAndConnects) {
    openSource(QStringLiteral("a.asm"));
    answerConnect();
    choose(c::kConectar);
    flush();
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(window->caption(), c::kTelaModoPC.toString());
    EXPECT_TRUE(window->menus().hasConnectedMarker());
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
}

}  // namespace
}  // namespace ktx::editor::testing
