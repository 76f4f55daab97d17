// "Carre&gar..." and "Sal&var..." through the real main window: every
// exchange byte for byte against a scripted kit, the messages, the files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <functional>

#include "app/transfer_commands.h"
#include "controls/vcl_edit.h"
#include "tests/common/bad_hex_cases.h"
#include "tests/common/test_names.h"
#include "tests/transfer/transfer_script.h"
#include "tests/transfer/transfer_window.h"
#include "transfer/ui/save_prog.h"
#include "views/register_panel.h"

namespace ktx::testing {
namespace {

namespace s = script;
namespace ts = transfer_script;
using link::ScriptedPeer;

const QString kFormat = QString::fromUtf8("Formato fora dos Padrões!\n\rComando Abortado");
const QString kPutInLoadMode = QString::fromUtf8("Coloque o módulo no modo de carregamento");
const QString kPressSerial = QString::fromUtf8("Aperte a tecla Serial - opção Salvar no KTX-5170");

// ---- Loading ----

struct LoadCase {
    std::string name;
    std::string file;
    bool keyboard;
    std::function<void(ScriptedPeer&)> kit;  // the kit's part, byte for byte
    QStringList messages;
    QString status;
    QString pc = {};  // E_PC afterwards, when the load sets it
    std::vector<int> answers = {};  // the user's answers to the load's questions
};

const QString kLoadAnyway =
    QString::fromUtf8("\n\nO arquivo pode estar corrompido. Carregar assim mesmo?");

const LoadCase kLoadCases[] = {
    {"ExampleSetsThePcAndVerifies",
     ":030030000200309B\r\n:00000001FF",
     false,
     [](ScriptedPeer& p) {
         ts::loadCommand(p);
         ts::oneRecordWithPcEnd(p, {0x0D, 0x03, 0x00, 0x30, 0x02, 0x00, 0x30},
                                0x0030, {0x02, 0x00, 0x30});
     },
     {},
     "Carregado e verificado: p.hex (3 bytes)",
     "0030"},
    {"WrongChecksumIsAcceptedWhenTheUserSaysSo",
     ":030030000200309C\r\n:00000001FF\r\n",
     false,
     [](ScriptedPeer& p) {
         ts::loadCommand(p);
         ts::oneRecordWithPcEnd(p, {0x0D, 0x03, 0x00, 0x30, 0x02, 0x00, 0x30},
                                0x0030, {0x02, 0x00, 0x30});
     },
     {QString::fromUtf8("Linha 1: soma de verificação errada: 9C, esperada 9B") + kLoadAnyway},
     "Carregado e verificado: p.hex (3 bytes)",
     "0030",
     {0}},
    {"EveryWrongChecksumIsCountedInOneQuestion",
     ":01004000E4DB\r\n:01004100F5C8\r\n:01004200F5C7\r\n",
     true,
     [](ScriptedPeer& p) {
         p.expect({0x0D, 0x01, 0x00, 0x40, 0xE4});
         p.expect({0x0D, 0x01, 0x00, 0x41, 0xF5});
         p.expect({0x0D, 0x01, 0x00, 0x42, 0xF5});
         p.expect({0x0D, 0x00});
     },
     {QString::fromUtf8("Linha 2: soma de verificação errada: C8, esperada C9\n"
                        "(e mais 1 linha(s) com a soma errada)") +
          kLoadAnyway,
      kPutInLoadMode},
     QString::fromUtf8("Carregado: p.hex (3 bytes); o arquivo não tinha registro final"),
     {},
     {0}},
    {"BlankFirstLineOnlyCloses",
     "\r\n:030030000200309B\r\n:00000001FF",
     false,
     [](ScriptedPeer& p) {
         ts::loadCommand(p);
         s::close(p);
     },
     {kFormat},
     "Carga interrompida na linha 1"},
    {"TypeOneWithACountIsData",
     ":010040019925\r\n:00000001FF",
     false,
     [](ScriptedPeer& p) {
         ts::loadCommand(p);
         ts::oneRecordWithPcEnd(p, {0x0D, 0x01, 0x00, 0x40, 0x99}, 0x0040, {0x99});
     },
     {},
     "Carregado e verificado: p.hex (1 bytes)",
     "0040"},
    {"NoEndRecordTheLoadEndsItself",
     ":01004000E4DB\r\n",
     false,
     [](ScriptedPeer& p) {
         ts::loadCommand(p);
         ts::oneRecordWithPcEnd(p, {0x0D, 0x01, 0x00, 0x40, 0xE4}, 0x0040, {0xE4});
     },
     {},
     QString::fromUtf8(
         "Carregado e verificado: p.hex (1 bytes); o arquivo não tinha registro final"),
     "0040"},
    {"OnlyAnEndRecordGoesNowhere",
     ":00000001FF\r\n",
     false,
     [](ScriptedPeer& p) {
         ts::loadCommand(p);
         p.expect({0x0D, 0x00});
         ts::extRefresh(p);
     },
     {},
     "Carregado: p.hex (0 bytes)"},
    {"ShortLineNamesItsLine",
     ":01004000E4DB\r\n:03005000F5\r\n:00000001FF",
     false,
     [](ScriptedPeer& p) {
         ts::loadCommand(p);
         p.expect({0x0D, 0x01, 0x00, 0x40, 0xE4});
         s::close(p);
     },
     {QString::fromUtf8("Linha 2: registro mais curto que o número de bytes indicado")},
     "Carga interrompida na linha 2"},
    {"NonHexDigitNamesItsLineAndColumn",
     ":01004000E4DB\r\n:01005000G5BA\r\n",
     false,
     [](ScriptedPeer& p) {
         ts::loadCommand(p);
         p.expect({0x0D, 0x01, 0x00, 0x40, 0xE4});
         s::close(p);
     },
     {QString::fromUtf8("Linha 2: caractere não hexadecimal na coluna 10")},
     "Carga interrompida na linha 2"},
    {"VerifyListsWhatDiffers",
     ":030030000200309B\r\n:00000001FF",
     false,
     [](ScriptedPeer& p) {
         ts::loadCommand(p);
         ts::oneRecordWithPcEnd(p, {0x0D, 0x03, 0x00, 0x30, 0x02, 0x00, 0x30},
                                0x0030, {0x02, 0xFF, 0x30});
     },
     {QString::fromUtf8("A verificação encontrou 1 byte(s) diferente(s) do arquivo no "
                        "KTX-5170:\n\n0031: carregado 00, lido FF")},
     QString::fromUtf8("Verificação: 1 byte(s) diferente(s), o primeiro em 0031"),
     "0030"},
    {"KeyboardModeGoesOnAfterTheEndRecord",
     ":01004000E4DB\r\n:00000001FF\r\n:01005000F5BA\r\n",
     true,
     [](ScriptedPeer& p) {
         p.expect({0x0D, 0x01, 0x00, 0x40, 0xE4});
         p.expect({0x0D, 0x00});
         p.expect({0x0D, 0x01, 0x00, 0x50, 0xF5});
         p.expect({0x0D, 0x00});
     },
     {kPutInLoadMode},
     QString::fromUtf8("Carregado: p.hex (2 bytes); o arquivo não tinha registro final")},
    {"KeyboardModeBlankFirstLine",
     "\r\n:01004000E4DB\r\n",
     true,
     [](ScriptedPeer& p) { s::close(p); },
     {kPutInLoadMode, kFormat},
     "Carga interrompida na linha 1"},
};

class LoadThroughTheWindow : public TransferWindowTest,
                             public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadThroughTheWindow, SendsReportsAndShows) {
    const LoadCase& c = GetParam();
    if (c.keyboard) keyboardMode();
    c.kit(peer());
    for (int answer : c.answers) platform().answerMessage(answer);
    platform().answerOpenFile(writeFile("p.hex", c.file));
    clickLoad();
    EXPECT_EQ(platform().requests().front().kind, platform::TestPlatform::Kind::OpenFile);
    EXPECT_EQ(platform().requests().front().text, QStringLiteral("Arquivo HEX Intel(*.hex)|*.HEX"));
    EXPECT_EQ(platform().messages(), c.messages);
    expectScriptPlayed();
    EXPECT_TRUE(window().ComPort1.isOpen());
    EXPECT_FALSE(window().state().Kit_Busy);
    EXPECT_FALSE(window().state().User_Typed);
    EXPECT_EQ(status(), c.status);
    if (!c.pc.isEmpty()) {
        EXPECT_EQ(window().registerPanel().E_PC->text(), c.pc);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadThroughTheWindow, ::testing::ValuesIn(kLoadCases),
                         NameBy<LoadCase>{[](const LoadCase& c) { return c.name; }});

// The files the window refuses or asks about, from the table the strict
// reader's tests share: not a byte goes to the kit, in PC mode (not even the
// load command) nor in keyboard mode, where the user is not even sent to the
// kit's loading mode. The message, or the question, names the line.
std::vector<BadHexCase> refusedOrAsked() {
    std::vector<BadHexCase> out;
    for (const BadHexCase& c : badHexCases())
        if (c.window != WindowLoad::Loads) out.push_back(c);
    return out;
}

class BadFileSendsNothing : public TransferWindowTest,
                            public ::testing::WithParamInterface<BadHexCase> {};

TEST_P(BadFileSendsNothing, InPcModeAndInKeyboardMode) {
    const BadHexCase& c = GetParam();
    const QString path = writeFile("p.hex", c.text);
    const QString named = QString::fromStdString(c.windowMessage);
    const QString expectedStatus =
        c.window == WindowLoad::Refuses
            ? QStringLiteral("Carga recusada na linha %1; nada foi enviado").arg(c.windowLine)
            : QStringLiteral("Carga cancelada; nada foi enviado");
    for (bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard ? "keyboard mode" : "PC mode");
        if (keyboard) keyboardMode();
        platform().clearRecord();
        platform().answerOpenFile(path);
        clickLoad();
        ASSERT_EQ(platform().messages().size(), 1);
        if (c.window == WindowLoad::Refuses) {
            EXPECT_EQ(platform().messages()[0], named);
        } else {
            EXPECT_EQ(platform().messages()[0], named + kLoadAnyway);
        }
        EXPECT_TRUE(peer().hostBytes().empty());
        EXPECT_EQ(status(), expectedStatus);
        EXPECT_FALSE(window().state().Kit_Busy);
        EXPECT_TRUE(window().ComPort1.isOpen());
    }
    // Asked straight, as the editor's load does after its connect: the same.
    platform().clearRecord();
    EXPECT_FALSE(window().transfer().Load_Prog(path));
    EXPECT_EQ(platform().messages().size(), 1);
    EXPECT_TRUE(peer().hostBytes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFileSendsNothing, ::testing::ValuesIn(refusedOrAsked()),
                         NameBy<BadHexCase>{[](const BadHexCase& c) { return c.name; }});

TEST_F(TransferWindowTest, LoadCancelledOrUnreadableSendsNothing) {
    platform().answerOpenFile(std::nullopt);
    clickLoad();
    platform().answerOpenFile(dir.filePath("missing.hex"));
    clickLoad();
    EXPECT_TRUE(peer().hostBytes().empty());
    ASSERT_EQ(platform().messages().size(), 1);
    EXPECT_TRUE(platform().messages()[0].startsWith(
        QString::fromUtf8("Não foi possível abrir o arquivo \"%1\"")
            .arg(dir.filePath("missing.hex"))));
}

TEST_F(TransferWindowTest, LoadDoesNotStartWhileAnExchangeRuns) {
    window().state().Kit_Busy = true;
    platform().answerOpenFile(writeFile("p.hex", ":00000001FF"));
    clickLoad();
    clickSave();
    EXPECT_TRUE(platform().requests().empty());
    EXPECT_TRUE(peer().hostBytes().empty());
}

TEST_F(TransferWindowTest, KeyboardModeLoadsWhateverALostLinkLeftInKitBusy) {
    keyboardMode();
    window().state().Kit_Busy = true;  // left by a link lost in PC mode
    peer().expect({0x0D, 0x00});
    platform().answerOpenFile(writeFile("p.hex", ":00000001FF"));
    clickLoad();
    expectScriptPlayed();
    EXPECT_FALSE(window().state().Kit_Busy);
}

TEST_F(TransferWindowTest, KeyboardModeLoadSyncsTheLinesFirst) {
    keyboardMode();
    // DSR on: the sync makes DSR_Level 0 and drives DTR on, so that the
    // next request turns it off and the next byte waits for DSR to change.
    peer().setDsr(true);
    window().link().DTR_Level = 1;
    window().link().DSR_Level = 1;
    window().ComPort1.setDtr(false);
    platform().answerOpenFile(std::nullopt);
    clickLoad();
    EXPECT_TRUE(peer().dtr());
    EXPECT_EQ(window().link().DTR_Level, 0);
    EXPECT_EQ(window().link().DSR_Level, 0);
}

TEST_F(TransferWindowTest, WithoutARegisterWriteThePcFieldKeepsTheKitsPc) {
    window().registerPanel().writer = nullptr;
    window().registerPanel().E_PC->setText("0123");
    ts::loadCommand(peer());
    peer().expect({0x0D, 0x01, 0x00, 0x40, 0xE4});
    peer().expect({0x0D, 0x00});
    ts::extRefresh(peer());
    ts::readRange(peer(), 0x0040, 0x0040, {0xE4});
    platform().answerOpenFile(writeFile("p.hex", ":01004000E4DB\r\n:00000001FF"));
    clickLoad();
    expectScriptPlayed();
    EXPECT_EQ(window().registerPanel().E_PC->text(), QStringLiteral("0123"));
    EXPECT_FALSE(window().state().User_Typed);
}

// The window keeps processing events while the bytes go, and the status bar
// says how many of how many have gone.
TEST_F(TransferWindowTest, ProgressShowsWhileTheBytesGo) {
    keyboardMode();
    peer().expect({0x0D, 0x02, 0x00, 0x40, 0xE4, 0xF5});
    peer().expect({0x0D, 0x01, 0x00, 0x50, 0x22});
    peer().expect({0x0D, 0x00});
    QStringList seen;  // the status whenever events were processed
    QObject watcher;   // its timers go with it
    std::function<void()> watch = [&] {
        seen << status();
        if (seen.size() < 10) QTimer::singleShot(0, &watcher, watch);
    };
    QTimer::singleShot(0, &watcher, watch);
    platform().answerOpenFile(
        writeFile("p.hex", ":02004000E4F5E5\r\n:01005000228D\r\n:00000001FF\r\n"));
    clickLoad();
    expectScriptPlayed();
    EXPECT_EQ(seen.mid(0, 2), (QStringList{"Carregando p.hex", "Carregando p.hex: 3 de 3 bytes"}));
    EXPECT_EQ(status(), QStringLiteral("Carregado: p.hex (3 bytes)"));
}

TEST_F(TransferWindowTest, EditorLoadSkipsTheLoadCommand) {
    ts::oneRecordWithPcEnd(peer(), {0x0D, 0x01, 0x00, 0x40, 0xE4}, 0x0040, {0xE4});
    EXPECT_TRUE(window().transfer().Load_Prog(writeFile("p.hex", ":01004000E4DB\r\n:00000001FF")));
    expectScriptPlayed();
    EXPECT_TRUE(platform().messages().isEmpty());
}

// ---- Saving ----

struct SaveCase {
    std::string name;
    QString first, last;
    QString chosen;   // the name typed in the save dialog
    int filterIndex;  // the filter chosen
    QString written;  // the file written
    std::function<void(ScriptedPeer&)> kit;
    std::string text;  // what the file holds
};

void hexRead0030(ScriptedPeer& p) {
    ts::readRange(p, 0x0030, 0x0030, {0xE4});
}

void sourceWindow0100(ScriptedPeer& p) {
    p.expect(0x07).reply('y');
    s::progWindow(p, 0x0100);  // eleven NOPs from 0100
    s::close(p);
}

const std::string kNops0100to0102 =
    "$NOMOD51\r\n"
    "ORG   0100H                     ; [0100]\r\n"
    "NOP                             ; [0100]\r\n"
    "NOP                             ; [0101]\r\n"
    "NOP                             ; [0102]\r\n"
    "END\r\n";

const SaveCase kSaveCases[] = {
    {"HexFilterNoExtensionGetsHEX", "0030", "0030", "prog", 1, "prog.HEX", hexRead0030,
     ":01003000E4EB\r\n:00000001FF"},
    {"HexFilterKeepsItsExtension", "0030", "0030", "prog.hex", 1, "prog.hex", hexRead0030,
     ":01003000E4EB\r\n:00000001FF"},
    {"AsmExtensionWithHexFilterIsSource", "0100", "0102", "prog.asm", 1, "prog.asm",
     sourceWindow0100, kNops0100to0102},
    {"MixedCaseAsmWithHexFilterStaysHex", "0030", "0030", "prog.Asm", 1, "prog.Asm", hexRead0030,
     ":01003000E4EB\r\n:00000001FF"},
    {"SourceFilterNoExtensionGetsASM", "0100", "0102", "prog", 2, "prog.ASM", sourceWindow0100,
     kNops0100to0102},
    {"SourceFilterKeepsAnyExtension", "0100", "0102", "prog.txt", 2, "prog.txt", sourceWindow0100,
     kNops0100to0102},
};

class SaveThroughTheWindow : public TransferWindowTest,
                             public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveThroughTheWindow, ChoosesTheFormatAndTheName) {
    const SaveCase& c = GetParam();
    c.kit(peer());
    platform().answerModal(rangeAnswer(c.first, c.last));
    platform().answerSaveFile(platform::SaveChoice{dir.filePath(c.chosen), c.filterIndex});
    clickSave();
    expectScriptPlayed();
    EXPECT_TRUE(platform().messages().isEmpty()) << platform().messages().join("|").toStdString();
    EXPECT_EQ(readFile(dir.filePath(c.written)), c.text);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{c.written});
    EXPECT_EQ(status(), QStringLiteral("Salvo! %1").arg(dir.filePath(c.written)));
    EXPECT_FALSE(window().state().Kit_Busy);
    const auto& save = platform().requests()[1];
    EXPECT_EQ(save.kind, platform::TestPlatform::Kind::SaveFile);
    EXPECT_EQ(save.text,
              QString::fromUtf8("Arquivo HEX Intel (*.hex)|*.HEX|Arquivo de Código (*.asm)|*.ASM"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveThroughTheWindow, ::testing::ValuesIn(kSaveCases),
                         NameBy<SaveCase>{[](const SaveCase& c) { return c.name; }});

TEST_F(TransferWindowTest, CancelOrCloseBoxOfTheRangeDialogSendsNothing) {
    platform().answerModal(rangeAnswer("0000", "00FF", false));
    clickSave();
    // The close box: the dialog is closed without a button.
    platform().answerModal([](QDialog& d) {
        d.close();
        return d.result();
    });
    clickSave();
    EXPECT_TRUE(peer().hostBytes().empty());
    EXPECT_EQ(platform().count(platform::TestPlatform::Kind::SaveFile), 0);
}

TEST_F(TransferWindowTest, StartAboveEndKeepsTheDialogOpen) {
    platform().answerModal([](QDialog& d) {
        auto& dialog = dynamic_cast<transfer::TSaveProg&>(d);
        dialog.Ender_INI->setText("0200");
        dialog.Ender_FIM->setText("0100");
        dialog.Button1->click();
        EXPECT_EQ(dialog.result(), 0) << "closed with the start above the end";
        EXPECT_TRUE(dialog.isVisible() || dialog.result() == 0);
        dialog.Button2->click();
        return dialog.result();
    });
    clickSave();
    EXPECT_EQ(platform().messages(),
              QStringList{QString::fromUtf8("Erro com a entrada dos endereços!")});
    EXPECT_TRUE(peer().hostBytes().empty());
}

TEST_F(TransferWindowTest, SourceOfFewerThanThreeBytesIsRefusedBeforeTheKit) {
    platform().answerModal(rangeAnswer("0100", "0101"));
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("p.asm"), 2});
    clickSave();
    EXPECT_EQ(platform().messages(), QStringList{QString::fromUtf8(
                                         "Erro de entrada de parâmetros!\r\nO endereço final quem "
                                         "que ser no mínimo o endereço inicial mais dois")});
    EXPECT_TRUE(peer().hostBytes().empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(TransferWindowTest, KeyboardModeAsksForTheKitsSaveKeyFirst) {
    keyboardMode();
    window().state().Kit_Busy = true;  // whatever a lost link left
    hexRead0030(peer());
    platform().answerModal(rangeAnswer("0030", "0030"));
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("k.hex"), 1});
    clickSave();
    expectScriptPlayed();
    EXPECT_EQ(platform().messages(), QStringList{kPressSerial});
    // The message comes before the file is asked for.
    EXPECT_EQ(platform().requests()[1].kind, platform::TestPlatform::Kind::Message);
    EXPECT_EQ(platform().requests()[2].kind, platform::TestPlatform::Kind::SaveFile);
    EXPECT_EQ(readFile(dir.filePath("k.hex")), ":01003000E4EB\r\n:00000001FF");
}

TEST_F(TransferWindowTest, AFailedReadLeavesTheOldFileWhole) {
    const QString path = writeFile("old.hex", "old contents");
    peer().expect(0x0E).reply('y');
    s::word(peer(), 0x0030);
    s::word(peer(), 0x0031);
    peer().reply(0xE4);  // then the kit falls silent
    platform().answerModal(rangeAnswer("0030", "0031"));
    platform().answerSaveFile(platform::SaveChoice{path, 1});
    clickSave();
    EXPECT_EQ(platform().messages(), QStringList{QString::fromUtf8("Erro de Comunicação!")});
    EXPECT_EQ(readFile(path), "old contents");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.hex"});
}

TEST_F(TransferWindowTest, ACloseNotAnsweredByNSaysSoAndWritesNothing) {
    peer().expect(0x07).reply('y');
    s::progWindow(peer(), 0x0100);
    s::close(peer(), 'y');
    platform().answerModal(rangeAnswer("0100", "0102"));
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("p.asm"), 2});
    clickSave();
    expectScriptPlayed();
    ASSERT_EQ(platform().messages().size(), 1);
    EXPECT_TRUE(platform().messages()[0].contains(QString::fromUtf8("Nenhum arquivo foi gravado")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(window().ComPort1.isOpen());
    EXPECT_FALSE(window().state().Kit_Busy);
}

TEST_F(TransferWindowTest, AFolderThatIsGoneIsFoundBeforeTheKitIsAsked) {
    platform().answerModal(rangeAnswer("0030", "0030"));
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("gone/p.hex"), 1});
    clickSave();
    ASSERT_EQ(platform().messages().size(), 1);
    EXPECT_TRUE(platform().messages()[0].startsWith(
        QString::fromUtf8("Não foi possível gravar o arquivo \"%1\"")
            .arg(dir.filePath("gone/p.hex"))));
    EXPECT_TRUE(peer().hostBytes().empty());
}

// A full disk: the write fails, the older file keeps its contents, the user
// may choose another place, and giving up leaves nothing behind.
TEST_F(TransferWindowTest, AFullDiskLeavesTheOldFileWhole) {
    const QString path = writeFile("p.hex", "old contents");
    hexRead0030(peer());
    platform().answerModal(rangeAnswer("0030", "0030"));
    platform().answerSaveFile(platform::SaveChoice{path, 1});
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("q"), 1});  // full as well
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit full = old;
    full.rlim_cur = 4;  // no file may grow past 4 bytes
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &full);
    clickSave();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    expectScriptPlayed();
    EXPECT_EQ(readFile(path), "old contents");
    const QStringList messages = platform().messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(
        QString::fromUtf8("Não foi possível gravar o arquivo \"%1\"").arg(path)));
    EXPECT_TRUE(messages[1].startsWith(
        QString::fromUtf8("Não foi possível gravar o arquivo \"%1\"").arg(dir.filePath("q.HEX"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"p.hex"});
    EXPECT_EQ(status(), QStringLiteral("Nada foi gravado"));
    // The second dialog offered the name that failed, with the format's filter.
    EXPECT_EQ(platform().requests()[3].detail, QStringList{path});
}

TEST_F(TransferWindowTest, AFolderRemovedDuringTheReadAsksForAnotherPlace) {
    QDir(dir.path()).mkdir("sub");
    sourceWindow0100(peer());
    platform().answerModal(rangeAnswer("0100", "0102"));
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("sub/p.asm"), 1});
    platform().answerSaveFile(platform::SaveChoice{dir.filePath("p2"), 1});
    // Runs at the first repaint of the progress, once the place was checked.
    QObject remover;  // its timer goes with it
    QTimer::singleShot(0, &remover, [&] { QDir(dir.filePath("sub")).removeRecursively(); });
    clickSave();
    expectScriptPlayed();
    ASSERT_EQ(platform().messages().size(), 1);
    EXPECT_TRUE(platform().messages()[0].contains(QString::fromUtf8("não se perdeu")));
    // Saved as source (the format chosen first), the extension of the format added.
    EXPECT_EQ(readFile(dir.filePath("p2.ASM")), kNops0100to0102);
    EXPECT_EQ(platform().requests()[3].kind, platform::TestPlatform::Kind::SaveFile);
}

}  // namespace
}  // namespace ktx::testing
