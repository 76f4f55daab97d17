// The board file: what a valid file builds, the message (line and column)
// of each fault, the presets, and reading a file from the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_file.h"
#include "tests/common/test_names.h"

namespace ktx::board {
namespace {

std::vector<std::string> names(const std::vector<Pin>& pins) {
    std::vector<std::string> out;
    for (Pin p : pins) out.push_back(pinName(p));
    return out;
}

BoardLayout parsed(std::string_view text) {
    BoardFileResult r = parseBoardText(text);
    EXPECT_TRUE(r.board) << r.error;
    EXPECT_EQ(r.error, "");
    return r.board ? *r.board : BoardLayout{};
}

TEST(BoardFile, ALabBoard) {
    const BoardLayout b = parsed(R"(# placa da aula
leds      P1
leds      P2
display7  segmentos=P0 digitos=P2.0-P2.3 anodo_comum
lcd       rs=P3.5 rw=P3.6 e=P3.7 dados=P1.4-P1.7   # 4 bits
teclado   linhas=P1.0-P1.3 colunas=P1.4-P1.7
botao     INT0=P3.2
pulsos    T0=P3.4
serial    9600
)");
    ASSERT_EQ(b.leds.size(), 2u);
    EXPECT_EQ(b.leds[0].name, "P1");
    EXPECT_EQ(names(b.leds[1].pins), (std::vector<std::string>{"P2.0", "P2.1", "P2.2", "P2.3",
                                                               "P2.4", "P2.5", "P2.6", "P2.7"}));
    EXPECT_TRUE(b.leds[0].litHigh);
    ASSERT_EQ(b.displays.size(), 1u);
    EXPECT_EQ(b.displays[0].segments.size(), 8u);
    EXPECT_EQ(names(b.displays[0].digits),
              (std::vector<std::string>{"P2.0", "P2.1", "P2.2", "P2.3"}));
    EXPECT_FALSE(b.displays[0].segmentsHigh);
    EXPECT_FALSE(b.displays[0].digitsHigh);
    ASSERT_TRUE(b.lcd);
    EXPECT_EQ(pinName(b.lcd->rs), "P3.5");
    ASSERT_TRUE(b.lcd->rw);
    EXPECT_EQ(pinName(*b.lcd->rw), "P3.6");
    EXPECT_EQ(pinName(b.lcd->e), "P3.7");
    EXPECT_EQ(names(b.lcd->data), (std::vector<std::string>{"P1.4", "P1.5", "P1.6", "P1.7"}));
    ASSERT_TRUE(b.keypad);
    EXPECT_EQ(pinName(b.keypad->rows[3]), "P1.3");
    EXPECT_EQ(pinName(b.keypad->columns[0]), "P1.4");
    EXPECT_EQ(b.keypad->labels, "123A456B789C*0#D");
    ASSERT_EQ(b.buttons.size(), 1u);
    EXPECT_EQ(b.buttons[0].name, "INT0");
    EXPECT_EQ(pinName(b.buttons[0].pin), "P3.2");
    ASSERT_EQ(b.pulses.size(), 1u);
    EXPECT_EQ(b.pulses[0].name, "T0");
    EXPECT_EQ(b.pulses[0].frequency, 0);
    ASSERT_TRUE(b.serial);
    EXPECT_EQ(b.serial->baud, 9600u);
}

TEST(BoardFile, SpellingsATeacherMayUse) {
    const BoardLayout b = parsed(
        "\xEF\xBB\xBF; arquivo do Windows\r\n"
        "LEDS p1.7-p1.4 ACESO=0\r\n"
        "Botões INT1 Liga=p0.0\r\n"
        "chave P2.0,P2.2,T1\r\n"
        "Display7 Segmentos=P0.7-0 CÁTODO_COMUM Dígito_Ativo=1 digitos=P2.4\r\n"
        "teclado linhas=P1.0-P1.3 colunas=P1.4-P1.7 teclas=*0#D789C456B123A  # de baixo\r\n"
        "pulso T0 frequência=0,5Hz quantidade=10\r\n"
        "terminal taxa=19200\r\n");
    ASSERT_EQ(b.leds.size(), 1u);
    EXPECT_EQ(b.leds[0].name, "P1.7-P1.4");
    EXPECT_EQ(names(b.leds[0].pins), (std::vector<std::string>{"P1.7", "P1.6", "P1.5", "P1.4"}));
    EXPECT_FALSE(b.leds[0].litHigh);
    ASSERT_EQ(b.buttons.size(), 2u);
    EXPECT_EQ(b.buttons[0].name, "INT1");
    EXPECT_EQ(b.buttons[1].name, "Liga");
    EXPECT_EQ(pinName(b.buttons[1].pin), "P0.0");
    ASSERT_EQ(b.switches.size(), 3u);
    EXPECT_EQ(b.switches[2].name, "T1");
    EXPECT_EQ(pinName(b.switches[2].pin), "P3.5");
    ASSERT_EQ(b.displays.size(), 1u);
    EXPECT_EQ(pinName(b.displays[0].segments[0]), "P0.7");
    EXPECT_TRUE(b.displays[0].segmentsHigh);
    EXPECT_TRUE(b.displays[0].digitsHigh);
    EXPECT_EQ(b.keypad->labels, "*0#D789C456B123A");
    ASSERT_EQ(b.pulses.size(), 1u);
    EXPECT_EQ(b.pulses[0].frequency, 0.5);
    EXPECT_EQ(b.pulses[0].count, 10u);
    EXPECT_EQ(b.serial->baud, 19200u);
}

TEST(BoardFile, EmptyFileIsABareBoard) {
    const BoardLayout b = parsed("\n# nada\n   \n");
    EXPECT_TRUE(b.leds.empty());
    EXPECT_FALSE(b.lcd);
    EXPECT_FALSE(b.serial);
}

TEST(BoardFile, KeypadAndLcdDataMayShareLines) {
    const BoardLayout b = parsed(
        "lcd rs=P3.4 e=P3.5 dados=P1\n"
        "teclado linhas=P1.0-P1.3 colunas=P1.4-P1.7\n"
        "leds P1\ndisplay7 segmentos=P1 anodo_comum\n");
    EXPECT_TRUE(b.lcd && b.keypad);
}

struct FaultCase {
    const char* name;
    const char* text;
    const char* error;
};

class Fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fault, IsNamedWithItsLine) {
    const BoardFileResult r = parseBoardText(GetParam().text);
    EXPECT_FALSE(r.board);
    EXPECT_EQ(r.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    BoardFile, Fault,
    ::testing::Values(
        FaultCase{"UnknownPeripheral", "leds P1\ndispaly7 segmentos=P0 anodo_comum\n",
                  "linha 2, coluna 1: periférico desconhecido \"dispaly7\": use leds, botao, "
                  "chaves, pulsos, display7, lcd, teclado ou serial"},
        FaultCase{"NoPortFour", "leds P4",
                  "linha 1, coluna 6: pino inválido \"P4\": escreva como P1.3, P1, P1.0-P1.3, "
                  "P1.0,P1.2 ou INT0"},
        FaultCase{"NoBitEight", "botao X=P1.8",
                  "linha 1, coluna 9: pino inválido \"P1.8\": escreva como P1.3, P1, P1.0-P1.3, "
                  "P1.0,P1.2 ou INT0"},
        FaultCase{"SecondItemOfAList", "leds P1.0,P1.9",
                  "linha 1, coluna 11: pino inválido \"P1.9\": escreva como P1.3, P1, "
                  "P1.0-P1.3, P1.0,P1.2 ou INT0"},
        FaultCase{"RangeAcrossPorts", "leds P1.0-P2.3",
                  "linha 1, coluna 6: o intervalo \"P1.0-P2.3\" passa de uma porta a outra: um "
                  "intervalo fica numa porta só"},
        FaultCase{"ColumnsCountCharacters", "# ação\nbotão X=P9",
                  "linha 2, coluna 9: pino inválido \"P9\": escreva como P1.3, P1, P1.0-P1.3, "
                  "P1.0,P1.2 ou INT0"},
        FaultCase{"TwoButtonsOnOnePin", "botao INT0\nchaves P3.2",
                  "linha 2, coluna 8: o pino P3.2 já está ligado a botao INT0 (linha 1)"},
        FaultCase{"ButtonOnAKeypadLine",
                  "teclado linhas=P1.0-P1.3 colunas=P1.4-P1.7\n\nbotao B=P1.5",
                  "linha 3, coluna 9: o pino P1.5 já está ligado a teclado (linha 1)"},
        FaultCase{"PulsesOnTheLcdBus", "lcd rs=P3.4 e=P3.5 dados=P1\npulsos P1.3",
                  "linha 2, coluna 8: o pino P1.3 já está ligado a lcd (dados) (linha 1)"},
        FaultCase{"ButtonOnRxd", "serial\nbotao RXD",
                  "linha 2, coluna 7: o pino P3.0 já está ligado a serial (RXD) (linha 1)"},
        FaultCase{"SerialAfterASwitchOnRxd", "chaves P3.0\nserial 4800",
                  "linha 2: o pino P3.0 já está ligado a chave P3.0 (linha 1)"},
        FaultCase{"PinTwiceInTheLcd", "lcd rs=P3.4 e=P3.4 dados=P1",
                  "linha 1, coluna 15: o pino P3.4 aparece duas vezes em lcd"},
        FaultCase{"RowsAndColumnsOverlap", "teclado linhas=P1.0-P1.3 colunas=P1.3-P1.6",
                  "linha 1, coluna 34: o pino P1.3 aparece duas vezes em teclado"},
        FaultCase{"LcdWithoutE", "lcd rs=P3.4 dados=P1", "linha 1: falta e= em lcd (o pino E)"},
        FaultCase{"LcdWithSixDataPins", "lcd rs=P3.4 e=P3.5 dados=P1.0-P1.5",
                  "linha 1, coluna 26: dados= em lcd pede 8 pinos (D0-D7) ou 4 (D4-D7), e "
                  "\"P1.0-P1.5\" dá 6"},
        FaultCase{"RsOfTwoPins", "lcd rs=P3.4,P3.5 e=P3.6 dados=P1",
                  "linha 1, coluna 8: rs= pede um pino só, e \"P3.4,P3.5\" dá 2"},
        FaultCase{"SecondLcd", "lcd rs=P3.4 e=P3.5 dados=P1\nlcd rs=P2.0 e=P2.1 dados=P0",
                  "linha 2: só pode haver um lcd na placa (o outro está na linha 1)"},
        FaultCase{"DisplayWithoutPolarity", "display7 segmentos=P0",
                  "linha 1: falta anodo_comum ou catodo_comum em display7"},
        FaultCase{"DisplayWithBothPolarities", "display7 segmentos=P0 anodo_comum catodo_comum",
                  "linha 1, coluna 35: display7 tem anodo_comum ou catodo_comum, não os dois"},
        FaultCase{"DisplayOfSixSegments", "display7 segmentos=P0.0-P0.5 anodo_comum",
                  "linha 1, coluna 20: segmentos= em display7 pede 7 ou 8 pinos (a-g e o "
                  "ponto), e \"P0.0-P0.5\" dá 6"},
        FaultCase{"DigitActiveTwo", "display7 segmentos=P0 anodo_comum digito_ativo=2",
                  "linha 1, coluna 48: valor inválido \"2\" para digito_ativo=: use 0 ou 1"},
        FaultCase{"UnknownParameter", "lcd rs=P3.4 e=P3.5 dados=P1 cor=azul",
                  "linha 1, coluna 29: parâmetro desconhecido \"cor\" em lcd"},
        FaultCase{"StrayWord", "display7 segmentos=P0 anodo_comum verde",
                  "linha 1, coluna 35: palavra inesperada \"verde\" em display7"},
        FaultCase{"RepeatedParameter",
                  "teclado linhas=P1.0-P1.3 linhas=P2.0-P2.3 colunas=P1.4-P1.7",
                  "linha 1, coluna 26: parâmetro repetido \"linhas\" em teclado"},
        FaultCase{"KeypadWithoutColumns", "teclado linhas=P1.0-P1.3",
                  "linha 1: falta colunas= em teclado (4 pinos)"},
        FaultCase{"ShortLabels", "teclado linhas=P1.0-P1.3 colunas=P1.4-P1.7 teclas=123",
                  "linha 1, coluna 51: teclas= pede 16 letras, algarismos ou sinais, um por "
                  "tecla, linha a linha"},
        FaultCase{"BadFrequency", "pulsos T0 frequencia=rapido",
                  "linha 1, coluna 22: frequência inválida \"rapido\": use hertz, como 1000 ou "
                  "0,5"},
        FaultCase{"FrequencyTooHigh", "pulsos T0 frequencia=500kHz",
                  "linha 1, coluna 22: frequência \"500kHz\" acima do máximo de 460800 Hz (um "
                  "ciclo de máquina em cada nível)"},
        FaultCase{"CountWithoutFrequency", "pulsos T0 quantidade=5",
                  "linha 1, coluna 11: quantidade= em pulsos pede também frequencia="},
        FaultCase{"BadRate", "serial 96OO",
                  "linha 1, coluna 8: taxa inválida \"96OO\": use bits por segundo, como 9600 "
                  "(até 460800)"},
        FaultCase{"RateTwice", "serial 9600 4800",
                  "linha 1, coluna 13: a taxa do serial está dada duas vezes"},
        FaultCase{"NameUsedTwice", "botao A=P1.0\nchaves a=P1.1",
                  "linha 2, coluna 8: o nome \"a\" já é usado na linha 1"},
        FaultCase{"SameLedsTwice", "leds P1\nleds p1",
                  "linha 2, coluna 6: o nome \"P1\" já é usado na linha 1"},
        FaultCase{"LedsWithoutPins", "leds aceso=0",
                  "linha 1: faltam os pinos dos leds, como em \"leds P1\""},
        FaultCase{"ButtonWithoutPins", "botao",
                  "linha 1: faltam os pinos em botao, como em \"botao INT0\""},
        FaultCase{"FaultAfterCommentsAndBlankLines", "# placa\n\nleds P1 ; LEDs\n  lcd\n",
                  "linha 4: falta rs= em lcd (o pino RS)"}),
    ktx::testing::NameBy<FaultCase>{[](const FaultCase& c) { return std::string(c.name); }});

TEST(BoardFile, MessageStartsWithTheFilesName) {
    const BoardFileResult r = parseBoardText("leds P9", "placa.txt");
    EXPECT_EQ(r.error.substr(0, 28), "placa.txt, linha 1, coluna 6");
}

// ---- Presets ----

TEST(Presets, AllReadAndHaveDistinctNames) {
    std::vector<std::string_view> seen;
    for (const BoardPreset& p : boardPresets()) {
        const BoardFileResult r = parseBoardText(p.text, p.name);
        EXPECT_TRUE(r.board) << r.error;
        EXPECT_FALSE(p.description.empty());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), p.name), 0) << p.name;
        seen.push_back(p.name);
        EXPECT_EQ(findBoardPreset(p.name), &p);
    }
    EXPECT_GE(seen.size(), 4u);
    EXPECT_EQ(boardPresets()[0].name, "padrao");
    EXPECT_EQ(findBoardPreset("Padrão"), &boardPresets()[0]);
    EXPECT_EQ(findBoardPreset("nenhuma"), nullptr);
}

TEST(Presets, TheDefaultBoard) {
    const BoardLayout b = defaultBoard();
    ASSERT_EQ(b.leds.size(), 2u);
    EXPECT_EQ(b.leds[0].name, "P1");
    EXPECT_EQ(b.leds[1].name, "P2");
    ASSERT_TRUE(b.keypad);
    EXPECT_EQ(pinName(b.keypad->rows[0]), "P1.0");
    EXPECT_EQ(pinName(b.keypad->columns[0]), "P1.4");
    EXPECT_EQ(b.switches.size(), 8u);
    ASSERT_EQ(b.buttons.size(), 2u);
    EXPECT_EQ(pinName(b.buttons[0].pin), "P3.2");
    EXPECT_EQ(pinName(b.buttons[1].pin), "P3.3");
    ASSERT_EQ(b.pulses.size(), 2u);
    EXPECT_EQ(pinName(b.pulses[1].pin), "P3.5");
    ASSERT_TRUE(b.serial);
    EXPECT_EQ(b.serial->baud, 9600u);
    EXPECT_FALSE(b.lcd);
    EXPECT_TRUE(b.displays.empty());
    // Nothing drives a pin until the user acts.
    Board board(b);
    for (int port = 0; port < 4; ++port) EXPECT_EQ(board.portInput(port), 0xFF);
    EXPECT_FALSE(board.nextInputChange());
}

// ---- Files ----

class BoardFiles : public ::testing::Test {
protected:
    BoardFiles()
        : dir(std::filesystem::temp_directory_path() /
              ("board_file_test_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~BoardFiles() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::filesystem::path dir;
};

TEST_F(BoardFiles, ReadsAFile) {
    const BoardFileResult r = loadBoardFile(write("placa.txt", "leds P2\nserial 4800\n"));
    ASSERT_TRUE(r.board) << r.error;
    EXPECT_EQ(r.board->leds[0].name, "P2");
    EXPECT_EQ(r.board->serial->baud, 4800u);
}

TEST_F(BoardFiles, FaultNamesTheFile) {
    const std::string path = write("placa.txt", "leds P1\nbotao INT0\nchaves S=P3.2\n");
    const BoardFileResult r = loadBoardFile(path);
    EXPECT_FALSE(r.board);
    EXPECT_EQ(r.error,
              path + ", linha 3, coluna 10: o pino P3.2 já está ligado a botao INT0 (linha 2)");
}

TEST_F(BoardFiles, UnreadableGivesTheSystemsReason) {
    const std::string missing = (dir / "nao_existe.txt").string();
    BoardFileResult r = loadBoardFile(missing);
    EXPECT_FALSE(r.board);
    EXPECT_EQ(r.error, "não foi possível ler \"" + missing + "\": " + std::strerror(ENOENT));
    r = loadBoardFile(dir.string());
    EXPECT_FALSE(r.board);
    EXPECT_EQ(r.error, "não foi possível ler \"" + dir.string() + "\": " + std::strerror(EISDIR));
}

}  // namespace
}  // namespace ktx::board
