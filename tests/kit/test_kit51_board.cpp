// kit51 with a lab board: the lab programs of examples/ assembled and run on
// the board they are written for, with the user's actions scripted, and what
// the board showed checked line by line; the faults of a board, a script or
// an action reported before anything runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm51/asm51.h"
#include "kit51/kit51_runner.h"
#include "tests/common/test_names.h"

namespace ktx::kit {
namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// A folder of this test process (ctest runs the cases in parallel processes).
const std::string& scratch() {
    static const std::string dir = [] {
        const std::string d =
            ::testing::TempDir() + "kit51-board-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = scratch() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// examples/NAME.asm assembled with the asm51 library, its HEX file written.
std::string exampleHex(const std::string& name) {
    const asm51::Result assembled =
        asm51::assemble(std::string(KTX_EXAMPLES_DIR) + "/" + name + ".asm");
    EXPECT_EQ(assembled.errorCount, 0) << name;
    EXPECT_EQ(assembled.warningCount, 0) << name;
    return writeFile(name + ".hex", assembled.hex);
}

Outcome kit51(std::vector<std::string> args) {
    std::ostringstream out, err;
    Outcome r;
    r.status = kit51Main(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The board's lines for `key` ("display1", "P1", "serial"...).
std::vector<std::string> linesOf(const std::string& out, const std::string& key) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (line.rfind("t=", 0) == 0 && space != std::string::npos &&
            line.compare(space + 1, key.size() + 1, key + "=") == 0)
            lines.push_back(line);
    }
    return lines;
}

// The count of "Ciclos de máquina: N (...)"; 0 when there is none.
uint64_t cyclesOf(const std::string& out) {
    const std::string label = "Ciclos de máquina: ";
    const auto at = out.find(label);
    return at == std::string::npos ? 0 : std::stoull(out.substr(at + label.size()));
}

// ---- The lab programs on their boards ----

struct LabCase {
    std::string name;                // the case
    std::string example;             // examples/EXAMPLE.asm
    std::string board;               // a built-in board
    std::string time;                // --time
    std::vector<std::string> at;     // --at arguments, in pairs
    std::string script;              // a script file's text, if any
    std::string key;                 // the board's lines compared
    std::vector<std::string> lines;  // what they must be
};

std::string caseName(const LabCase& c) {
    return c.name;
}

class LabProgram : public ::testing::TestWithParam<LabCase> {};

TEST_P(LabProgram, ShowsOnItsBoardWhatItPromises) {
    const LabCase& c = GetParam();
    std::vector<std::string> args = {"--board", c.board, "--time", c.time};
    for (const std::string& a : c.at) args.push_back(a);
    if (!c.script.empty()) {
        args.push_back("--script");
        args.push_back(writeFile(c.name + ".roteiro", c.script));
    }
    args.push_back(exampleHex(c.example));
    const Outcome r = kit51(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(linesOf(r.out, c.key), c.lines) << r.out;
    EXPECT_EQ(linesOf(r.out, "nota"), std::vector<std::string>{}) << r.out;
    // The final state and cycles still close the output, the time run out.
    EXPECT_NE(r.out.find("\nPC="), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Ciclos de máquina: "), std::string::npos) << r.out;
}

const std::string kHello9600 = "t=0.113ms serial=\"Eco a 9600 bit/s\\r\\n\"";

INSTANTIATE_TEST_SUITE_P(
    Kit51Board, LabProgram,
    ::testing::Values(
        // One step every 200 ms, from 0000, each step seen from its window.
        LabCase{"CounterDigitsAdvance",
                "contador_mux",
                "display_mux",
                "1s",
                {},
                "",
                "display1",
                {"t=0.000ms display1=\"0000\"", "t=200.000ms display1=\"0001\"",
                 "t=400.000ms display1=\"0002\"", "t=600.000ms display1=\"0003\"",
                 "t=800.000ms display1=\"0004\""}},
        // The heart is CGRAM character 0, written as code 8 on both ends.
        LabCase{"LcdTopLineInFourBits",
                "lcd_4bits",
                "lcd_4bits",
                "300ms",
                {},
                "",
                "lcd1",
                {"t=50.000ms lcd1=\"LCD em 4 bits   \""}},
        LabCase{"LcdBottomLineWithTheCustomCharacter",
                "lcd_4bits",
                "lcd_4bits",
                "300ms",
                {},
                "",
                "lcd2",
                {"t=50.000ms lcd2=\"⓪ Ola, 8051! ⓪  \""}},
        // Keys from a script: "#" is a key after tecla, a comment elsewhere.
        LabCase{"KeysShownOnTheRightDigit",
                "teclado_display",
                "display_mux",
                "1s",
                {},
                "# teclas apertadas uma a uma\n"
                "100ms tecla 5\n"
                "300ms tecla #   # o # mostra F\n"
                "\n"
                "500ms tecla A 100ms\n"
                "700ms tecla *\n"
                "850ms tecla 0\n",
                "display1",
                {"t=0.000ms display1=\"   -\"", "t=100.000ms display1=\"   5\"",
                 "t=300.000ms display1=\"   F\"", "t=500.000ms display1=\"   A\"",
                 "t=700.000ms display1=\"   E\"", "t=850.000ms display1=\"   0\""}},
        LabCase{"EchoAt9600WithSmod0",
                "eco_serial",
                "padrao",
                "100ms",
                {"--at", "30ms", "digita \"Oi, kit!\\r\\n\""},
                "",
                "serial",
                {kHello9600, "t=31.051ms serial=\"Oi, kit!\\r\\n\""}},
        LabCase{"EchoAt9600WithSmod1",
                "eco_serial_smod",
                "padrao",
                "100ms",
                {"--at", "30ms", "digita \"Oi, kit!\\r\\n\""},
                "",
                "serial",
                {"t=0.113ms serial=\"Eco a 9600 bit/s, SMOD = 1\\r\\n\"",
                 "t=31.051ms serial=\"Oi, kit!\\r\\n\""}},
        LabCase{"ThreePushesOnInt0CountThree",
                "conta_int0",
                "padrao",
                "600ms",
                {"--at", "100ms aperta INT0", "--at", "200ms", "aperta INT0 60ms", "--at", "400ms",
                 "aperta P3.2"},
                "",
                "P1",
                {"t=0.000ms P1=00000000", "t=100.000ms P1=00000001", "t=200.000ms P1=00000010",
                 "t=400.000ms P1=00000011"}},
        // Falling edges only: a button held for 400 ms is one push.
        LabCase{"HeldButtonCountsOnce",
                "conta_int0",
                "padrao",
                "1s",
                {},
                "100ms fecha INT0\n500ms abre INT0\n700ms fecha INT0\n",
                "P1",
                {"t=0.000ms P1=00000000", "t=100.000ms P1=00000001", "t=700.000ms P1=00000010"}},
        LabCase{"FivePulsesOnT0CountFive",
                "conta_t0",
                "padrao",
                "300ms",
                {"--at", "100ms", "pulsos T0 1000 5"},
                "",
                "P1",
                {"t=0.000ms P1=00000000", "t=100.000ms P1=00000101"}},
        // 300 pulses carry into TH0 (P2). While they come the LEDs change in
        // every window and nothing is seen; from the stop on the count stands.
        LabCase{"ThreeHundredPulsesCarryIntoTheHighByte",
                "conta_t0",
                "padrao",
                "600ms",
                {},
                "100ms pulsos T0 2kHz\n250ms para T0\n",
                "P2",
                {"t=0.000ms P2=00000000", "t=250.000ms P2=00000001"}}),
    ktx::testing::NameBy<LabCase>{caseName});

// The terminal at 4800 bit/s and the program at 9600: the student is told,
// and neither the greeting nor the echo comes out as written.
TEST(Kit51Board, EchoToATerminalAtAnotherRateShowsGarbageAndTheNote) {
    const std::string board = writeFile("placa4800.txt", "serial 4800\n");
    for (const std::string example : {"eco_serial", "eco_serial_smod"}) {
        const Outcome r = kit51({"--board", board, "--time", "100ms", "--at", "30ms",
                                 "digita \"Oi, kit!\\r\\n\"", exampleHex(example)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(linesOf(r.out, "nota"),
                  std::vector<std::string>{"t=0.113ms nota=\"serial: o kit transmite a 9600 "
                                           "bit/s e o terminal recebe a 4800 bit/s\""})
            << r.out;
        const auto serial = linesOf(r.out, "serial");
        ASSERT_FALSE(serial.empty()) << r.out;
        for (const std::string& line : serial) {
            EXPECT_EQ(line.find("Eco a 9600"), std::string::npos) << line;
            EXPECT_EQ(line.find("Oi, kit!"), std::string::npos) << line;
        }
    }
}

// --time in machine cycles ends the run there (the last instruction may
// pass it by up to three cycles); a --max given still cuts first.
TEST(Kit51Board, TimeEndsTheRunNormallyAndAGivenMaxStillCuts) {
    const std::string hex = exampleHex("conta_t0");
    const Outcome timed = kit51({"--board", "padrao", "--time", "120000c", hex});
    ASSERT_EQ(timed.status, 0) << timed.err;
    EXPECT_GE(cyclesOf(timed.out), 120000u) << timed.out;
    EXPECT_LE(cyclesOf(timed.out), 120003u) << timed.out;

    // Past the default of a million instructions (the loop does three in six
    // cycles): --time alone is not cut.
    const Outcome longRun = kit51({"--time", "3s", hex});
    EXPECT_EQ(longRun.status, 0) << longRun.err;
    EXPECT_GE(cyclesOf(longRun.out), 3 * 921600u) << longRun.out;
    EXPECT_LE(cyclesOf(longRun.out), 3 * 921600u + 3) << longRun.out;

    const Outcome cut = kit51({"--board", "padrao", "--time", "1s", "--max", "1000", hex});
    EXPECT_EQ(cut.status, kExitCut);
    EXPECT_NE(cut.err.find("1000 instruções (--max)"), std::string::npos) << cut.err;
}

// Traced, the program runs one instruction at a time on the board all the
// same: a push at cycle 40 enters conta_int0's routine (INC TOQUES at 003E)
// once; without the push, never.
TEST(Kit51Board, TracedRunSeesTheBoardsActions) {
    const std::string hex = exampleHex("conta_int0");
    auto routineEntries = [](const std::string& out) {
        size_t n = 0;
        for (size_t at = out.find("\n003E 05 30  "); at != std::string::npos;
             at = out.find("\n003E 05 30  ", at + 1))
            ++n;
        return n;
    };
    const Outcome pushed = kit51(
        {"--board", "padrao", "--trace", "--max", "60", "--at", "40c", "aperta INT0 20c", hex});
    EXPECT_EQ(pushed.status, kExitCut) << pushed.err;
    EXPECT_EQ(routineEntries(pushed.out), 1u) << pushed.out;
    const Outcome idle = kit51({"--board", "padrao", "--trace", "--max", "60", hex});
    EXPECT_EQ(idle.status, kExitCut) << idle.err;
    EXPECT_EQ(routineEntries(idle.out), 0u) << idle.out;
    EXPECT_NE(idle.out.find("\n003C 80 FE  "), std::string::npos) << idle.out;
}

// ---- Faults: a clear message, exit 2, nothing run ----

struct FaultCase {
    std::string name;
    std::vector<std::string> args;  // before the HEX file
    std::string file, fileText;     // a file to write first, if any
    std::string message;            // a part of the message on stderr
};

std::string faultName(const FaultCase& c) {
    return c.name;
}

class Kit51BoardFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Kit51BoardFault, IsReportedBeforeRunning) {
    const FaultCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "FILE" ? writeFile(c.file, c.fileText) : a);
    args.push_back(exampleHex("conta_int0"));
    const Outcome r = kit51(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Kit51Board, Kit51BoardFault,
    ::testing::Values(
        FaultCase{"UnknownAction",
                  {"--board", "padrao", "--at", "100ms", "aprta INT0"},
                  "",
                  "",
                  "--at 100ms aprta INT0: ação desconhecida \"aprta\" (ações: tecla, aperta"},
        FaultCase{"UnknownButton",
                  {"--board", "padrao", "--at", "100ms", "aperta INT5"},
                  "",
                  "",
                  "--at 100ms aperta INT5: a placa não tem botão nem chave \"INT5\""},
        FaultCase{"UnknownPulseSource",
                  {"--board", "padrao", "--at", "100ms", "pulsos INT0 1000"},
                  "",
                  "",
                  "a placa não tem fonte de pulsos \"INT0\""},
        FaultCase{"KeyOnABoardWithoutKeypad",
                  {"--board", "lcd_8bits", "--at", "100ms", "tecla 5"},
                  "",
                  "",
                  "a placa não tem teclado"},
        FaultCase{"KeyTheKeypadDoesNotHave",
                  {"--board", "padrao", "--at", "100ms", "tecla X"},
                  "",
                  "",
                  "o teclado não tem a tecla \"X\""},
        FaultCase{"BadTime",
                  {"--board", "padrao", "--time", "5xs"},
                  "",
                  "",
                  "duração inválida para --time: '5xs'"},
        FaultCase{"BadActionTime",
                  {"--board", "padrao", "--at", "1,5", "fecha INT0"},
                  "",
                  "",
                  "tempo inválido \"1,5\""},
        FaultCase{"FaultyBoardFileNamesLineAndColumn",
                  {"--board", "FILE"},
                  "placa_errada.txt",
                  "leds P1\ndispaly7 segmentos=P0\n",
                  "placa_errada.txt, linha 2, coluna 1: "},
        FaultCase{"ScriptFaultNamesFileAndLine",
                  {"--board", "padrao", "--script", "FILE"},
                  "roteiro_errado.txt",
                  "# três toques\n100ms aperta INT0\n200ms apertar INT0\n",
                  "roteiro_errado.txt, linha 3: ação desconhecida \"apertar\""},
        FaultCase{"ScriptNameFaultNamesFileAndLine",
                  {"--board", "padrao", "--script", "FILE"},
                  "roteiro_nome.txt",
                  "100ms aperta INT0\n200ms fecha BOTAO9\n",
                  "roteiro_nome.txt, linha 2: a placa não tem botão nem chave \"BOTAO9\""},
        FaultCase{"NoSuchBoard",
                  {"--board", "placa_que_nao_existe"},
                  "",
                  "",
                  "não há arquivo nem placa pronta \"placa_que_nao_existe\" (placas prontas: "
                  "padrao, "},
        FaultCase{
            "ActionsWithoutBoard", {"--at", "100ms", "aperta INT0"}, "", "", "falta --board"}),
    ktx::testing::NameBy<FaultCase>{faultName});

// Without a script, the board file's name may be a built-in board only when
// no file of that name exists: a file called "padrao" is read as a file.
TEST(Kit51Board, AFileTakesPrecedenceOverTheBuiltInBoardOfItsName) {
    const std::string dir = scratch() + "precedence/";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "padrao";
    std::ofstream(file) << "leds P3\n";
    const Outcome r = kit51({"--board", file, "--time", "100ms", exampleHex("conta_int0")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linesOf(r.out, "P1"), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(linesOf(r.out, "P3"), std::vector<std::string>{"t=0.000ms P3=11111111"}) << r.out;
}

TEST(Kit51Board, HelpNamesTheBuiltInBoardsAndTheActions) {
    const Outcome r = kit51({"--help"});
    ASSERT_EQ(r.status, 0);
    for (const char* part :
         {"--board PLACA", "padrao, display_direto, lcd_8bits, display_mux", "--time DURAÇÃO",
          "--at TEMPO AÇÃO", "--script ARQUIVO", "tecla T [DURAÇÃO]", "aperta NOME", "fecha NOME",
          "abre NOME", "pulsos NOME HZ [N]", "para NOME", "digita \"TEXTO\""})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace ktx::kit
