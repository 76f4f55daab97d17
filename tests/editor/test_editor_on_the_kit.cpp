// The whole road with the real assembler and the virtual kit: a program is
// typed into the editor and saved, assembled with one error, the error line
// leads back to the source, the line is fixed, and "&Assemblar/Carregar"
// connects and loads the program, which then runs on the kit and turns
// P1's LEDs with its timer interrupt.
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBlock>

#include "platform/qt_platform.h"
#include "asm51/asm51.h"
#include "controls/edit_byte_vn.h"
#include "controls/vcl_label.h"
#include "editor/asm_files.h"
#include "editor/tela_erros.h"
#include "link/kit_commands.h"
#include "tests/editor/editor_fixture.h"
#include "views/program_view.h"
#include "views/register_panel.h"
#include "views/state_reader.h"

namespace ktx::editor::testing {
namespace {

// A timer-interrupt program with one error: TMDO for TMOD on line 12.
const QString kProgram = QStringLiteral(
    "$MOD51\n"
    "; Gira o LED aceso de P1 a cada 4 estouros do timer 0\n"
    "CONTA\tEQU\t30H\n"
    "\tORG\t0\n"
    "\tLJMP\tINICIO\n"
    "\tORG\t000BH\n"
    "\tLJMP\tINT_T0\n"
    "\tORG\t0100H\n"
    "INICIO:\tMOV\tSP,#60H\n"
    "\tMOV\tP1,#0FEH\n"
    "\tMOV\tCONTA,#4\n"
    "\tMOV\tTMDO,#01H\t; timer 0 em modo 1\n"
    "\tMOV\tTH0,#3CH\n"
    "\tMOV\tTL0,#0B0H\n"
    "\tSETB\tET0\n"
    "\tSETB\tEA\n"
    "\tSETB\tTR0\n"
    "\tSJMP\t$\n"
    "INT_T0:\tMOV\tTH0,#3CH\n"
    "\tMOV\tTL0,#0B0H\n"
    "\tDJNZ\tCONTA,FIM\n"
    "\tMOV\tCONTA,#4\n"
    "\tMOV\tA,P1\n"
    "\tRL\tA\n"
    "\tMOV\tP1,A\n"
    "FIM:\tRETI\n"
    "\tEND\n");

class OnTheKit : public EditorTest {
protected:
    // The next assembly runs the real assembler.
    void realAssembler() {
        platform.answerProcessWith(
            [](const platform::ProcessRequest& r) { return platform::startLocalProcess(r); });
    }
    QString resultText() {
        TTela_Erros* w = commands().assembler().Tela_Erros();
        return w ? w->Erros_Show->toPlainText() : QString();
    }
    // Double-clicks the result window's line that holds `text`.
    void doubleClickLineWith(const QString& text) {
        ErrorList* list = commands().assembler().Tela_Erros()->Erros_Show;
        for (QTextBlock b = list->document()->firstBlock(); b.isValid(); b = b.next()) {
            if (!b.text().contains(text)) continue;
            const QPoint at = list->cursorRect(QTextCursor(b)).center() + QPoint(10, 0);
            QMouseEvent click(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &click);
            return;
        }
        ADD_FAILURE() << "no line with " << text.toStdString();
    }
};

TEST_F(OnTheKit, TypeAssembleFixLoadAndRun) {
    // Written and saved into a folder and a file whose names have blanks,
    // quotes and accents.
    openNewEditor();
    type(kProgram);
    const QString source = path(QStringLiteral("Meus \"Programas\"/pisca ação 'v2'.asm"));
    QDir().mkpath(QFileInfo(source).absolutePath());
    answerSave(source, 1);
    choose(c::kSalvarEditor);
    ASSERT_EQ(edp().Source_File, source);

    // The first assembly finds the error.
    realAssembler();
    choose(c::kAssemblar);
    const QString errors = resultText();
    EXPECT_TRUE(
        errors.startsWith(QStringLiteral("VERSION 1.2h ASSEMBLY COMPLETE, 1 ERRORS FOUND\n")))
        << errors.toStdString();
    EXPECT_TRUE(errors.endsWith(QStringLiteral("\n\nPrograma com ERRO!"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("TMDO")));
    EXPECT_FALSE(errors.contains(QStringLiteral("RAM, ROM")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Meus \"Programas\"/pisca ação 'v2'.lst"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Meus \"Programas\"/pisca ação 'v2'.hex"))));

    // Nothing to load yet.
    choose(c::kCarregarEditor);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().front().startsWith(QStringLiteral("Não há programa assemblado")));

    // The error line leads to line 12, which is fixed there.
    edp().mm->moveCursor(QTextCursor::End);
    doubleClickLineWith(QStringLiteral("TMDO"));
    ASSERT_EQ(edp().mm->caretLine(), 12);
    QTextCursor line = edp().mm->textCursor();
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    edp().mm->setTextCursor(line);
    type(QStringLiteral("\tMOV\tTMOD,#01H\t; timer 0 em modo 1"));
    choose(c::kSalvarEditor);
    EXPECT_FALSE(edp().isModified());

    // Assembled and loaded in one command: the tick connects and loads.
    platform.clearRecord();
    realAssembler();
    answerConnect();
    choose(c::kAssemblarCarregar);
    EXPECT_EQ(resultText().toStdString(),
              "VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND\n\n"
              "Programa Assemblado!");
    flush();
    ASSERT_FALSE(editorOpen());
    ASSERT_TRUE(commands().Load_Request);
    EXPECT_TRUE(QFileInfo(commands().Load_Hex_File).fileName().endsWith(QStringLiteral(".hex"), Qt::CaseInsensitive));
    window->Timer1Timer();
    EXPECT_FALSE(commands().Load_Request);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    // The result window, on top of everything, no longer hides the kit.
    const editor::TTela_Erros* result = commands().assembler().Tela_Erros();
    EXPECT_TRUE(result == nullptr || !result->isVisible());
    EXPECT_EQ(window->caption(), c::kTelaModoPC.toString());

    // The kit holds every byte the assembler made.
    asm51::Options options;
    options.mod51Path = KTX_MOD51_PATH;
    const asm51::Result expected = asm51::assemble(source.toStdString(), options);
    ASSERT_EQ(expected.errorCount, 0);
    ASSERT_FALSE(expected.code.empty());
    for (const asm51::CodeBlock& block : expected.code) {
        for (size_t i = 0; i < block.bytes.size(); ++i) {
            ASSERT_EQ(kit.memory()[uint16_t(block.address + i)], block.bytes[i])
                << "at " << std::hex << block.address + i;
        }
    }
    EXPECT_EQ(window->registerPanel().E_PC->text(), QStringLiteral("0000"));
    EXPECT_FALSE(window->state().Kit_Busy);

    // Run on the kit: the timer interrupt turns the lit LED of P1.
    kit.setFastSlice(1000);
    ASSERT_EQ(window->kit().startRun(), link::Outcome::Ok);
    std::vector<uint8_t> seen;
    for (int i = 0; i < 20000 && seen.size() < 4; ++i) {
        kit.advance();
        const uint8_t p1 = kit.port1();
        if (p1 != 0xFF && (seen.empty() || seen.back() != p1)) seen.push_back(p1);
    }
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xFE, 0xFD, 0xFB, 0xF7}));
}

// The main window's "&Abrir..." with a file of another system (Latin-1,
// CR LF), assembled as it is.
TEST_F(OnTheKit, AFileFromAnotherSystemAssemblesAsItIs) {
    const QString source = writeFile(QStringLiteral("LIGA.ASM"),
                                     "; liga\xE7\xE3o\r\n\tORG\t0100H\r\n\tMOV\tA,#1\r\n\tEND\r\n");
    platform.answerOpenFile(source);
    choose(c::kAbrir);
    realAssembler();
    choose(c::kAssemblar);
    EXPECT_TRUE(resultText().endsWith(QStringLiteral("Programa Assemblado!")))
        << resultText().toStdString();
    platform.clearRecord();
    choose(c::kCarregarEditor);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(window->stateReader().Load_Start_Addr, 0x0100);
    EXPECT_EQ(QFileInfo(commands().Load_Hex_File).fileName(), QStringLiteral("LIGA.HEX"));

    // The tick connects, and the program view fetched then starts there.
    answerConnect();
    window->Timer1Timer();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(window->programView().Lbl_AddrMP[0]->text(), QStringLiteral("0100"));
    EXPECT_EQ(kit.memory()[0x0100], 0x74);  // MOV A,#1
    EXPECT_EQ(kit.memory()[0x0101], 0x01);
}

// A source written on Windows (Windows-1252, CR LF) with accented comments
// and an error that quotes it: the result window, the listing and the
// assembler's messages all show the accents right.
TEST_F(OnTheKit, AWindowsSourceWithAnErrorShowsItsAccentsRight) {
    const QString source = writeFile(QStringLiteral("acentos.asm"),
                                     "; n\xE3o \xE9 um \x93teste\x94 \x80\r\n"
                                     "\tORG\t0100H\r\n"
                                     "\tDB\t1 'n\xE3o'\t; coment\xE1rio\r\n"
                                     "\tEND\r\n");
    platform.answerOpenFile(source);
    choose(c::kAbrir);
    ASSERT_TRUE(edp().mm->toPlainText().startsWith(QStringLiteral("; não é")));
    QString errors;
    platform.answerProcessWith([&errors](const platform::ProcessRequest& r) {
        std::unique_ptr<platform::RunningProcess> p = platform::startLocalProcess(r);
        struct Keeping : platform::RunningProcess {
            std::unique_ptr<platform::RunningProcess> inner;
            QString* kept;
            bool waitForEnd(int ms) override {
                const bool ended = inner->waitForEnd(ms);
                if (ended) *kept = inner->errorOutput();
                return ended;
            }
            bool exitedNormally() const override { return inner->exitedNormally(); }
            int exitCode() const override { return inner->exitCode(); }
            QString errorOutput() override { return inner->errorOutput(); }
        };
        auto keeping = std::make_unique<Keeping>();
        keeping->inner = std::move(p);
        keeping->kept = &errors;
        return std::unique_ptr<platform::RunningProcess>(std::move(keeping));
    });
    choose(c::kAssemblar);
    EXPECT_EQ(resultText(), QStringLiteral("VERSION 1.2h ASSEMBLY COMPLETE, 1 ERRORS FOUND\n"
                                           "*** ERRO linha 3: não inesperado na expressão\n"
                                           "*** AVISO linha 2: o programa não escreve $MOD51 "
                                           "nem $NOMOD51: valem os nomes predefinidos do 8051 "
                                           "(P1, TMOD, TR0, ...); um nome que o programa define "
                                           "prevalece sobre eles\n\n"
                                           "Programa com ERRO!"))
        << resultText().toStdString();
    QFile listing(findCaseless(withExtension(source, QStringLiteral(".LST"))));
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    const QByteArray bytes = listing.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    EXPECT_FALSE(utf8.hasError()) << "the listing is UTF-8";
    EXPECT_TRUE(text.contains(QStringLiteral("; não é um “teste” €\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DB      1 'não' ; comentário\n")))
        << text.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("acentos.asm:3: erro: não inesperado na expressão")))
        << errors.toStdString();
}

// Real programs that are no assembler: one that cannot be started, one
// that crashes, and one that ends without a listing.
TEST_F(OnTheKit, AnAssemblerThatFailsSaysHow) {
    const QString source = writeFile(QStringLiteral("a.asm"), "\tEND\r\n");
    platform.answerOpenFile(source);
    choose(c::kAbrir);
    const QString mod51 = QStringLiteral(KTX_MOD51_PATH);

    commands().setAssembler({mod51, mod51});  // a file, but no program
    realAssembler();
    choose(c::kAssemblar);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(
        messages().front().startsWith(QStringLiteral("Não foi possível iniciar o montador")));

    const QString crashing = writeFile(QStringLiteral("bin/asm51"), "#!/bin/sh\nkill -SEGV $$\n");
    QFile::setPermissions(crashing, QFile::permissions(crashing) | QFileDevice::ExeOwner);
    commands().setAssembler({crashing, mod51});
    realAssembler();
    choose(c::kAssemblar);
    EXPECT_TRUE(resultText().contains(QStringLiteral("parou de forma anormal")))
        << resultText().toStdString();

    const QString silent =
        writeFile(QStringLiteral("bin/quiet"), "#!/bin/sh\necho 'sem listagem' >&2\nexit 3\n");
    QFile::setPermissions(silent, QFile::permissions(silent) | QFileDevice::ExeOwner);
    commands().setAssembler({silent, mod51});
    realAssembler();
    choose(c::kAssemblar);
    EXPECT_TRUE(resultText().contains(QStringLiteral("terminou (código 3)")))
        << resultText().toStdString();
    EXPECT_TRUE(resultText().contains(QStringLiteral("sem listagem")));
}

}  // namespace
}  // namespace ktx::editor::testing
