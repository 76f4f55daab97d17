// kit51, the command-line runner, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/hex.h"

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A folder of this test process: ctest runs the cases of this program in
// parallel processes, each of which writes its own files.
const std::string& scratch() {
    static const std::string dir = [] {
        const std::string d = ::testing::TempDir() + "kit51-test-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = scratch() + name;
    std::ofstream(path) << text;
    return path;
}

Result runKit51(const std::string& args) {
    const std::string out = scratch() + "kit51.out";
    const std::string err = scratch() + "kit51.err";
    const std::string cmd =
        std::string("'") + KIT51_PATH + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// One data record, with its checksum, and a line break.
std::string hexRecord(uint16_t address, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> rec = {static_cast<uint8_t>(data.size()),
                                static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                                0x00};
    rec.insert(rec.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : rec) sum += b;
    rec.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
    std::string line = ":";
    char buf[4];
    for (uint8_t b : rec) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
    }
    return line + "\n";
}

const std::string kState0 = "R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 R7=00";

TEST(Kit51, TracesEachInstructionAndEndsOnTheReturn) {
    // 0100: MOV P1,#0FFh / MOV A,#12h / MOV R0,#11h / MOV PSW,#08h / MOV R0,#34h / RET
    const std::string path =
        writeFile("trace.hex", hexRecord(0x0100, {0x75, 0x90, 0xFF, 0x74, 0x12, 0x78, 0x11, 0x75,
                                                  0xD0, 0x08, 0x78, 0x34, 0x22}) +
                                   ":00000001FF\n");
    const Result r = runKit51("--start 0100 --trace '" + path + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected =
        "0100 75 90 FF  A=00 B=00 PSW=00 SP=07 DPTR=0000 " + kState0 + "\n" +
        "0103 74 12  A=12 B=00 PSW=00 SP=07 DPTR=0000 " + kState0 + "\n" +
        "0105 78 11  A=12 B=00 PSW=00 SP=07 DPTR=0000 R0=11 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 "
        "R7=00\n" +
        "0107 75 D0 08  A=12 B=00 PSW=08 SP=07 DPTR=0000 " + kState0 + "\n" +
        "010A 78 34  A=12 B=00 PSW=08 SP=07 DPTR=0000 R0=34 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 "
        "R7=00\n" +
        "PC=010C A=12 B=00 PSW=08 SP=07 DPTR=0000 R0=34 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 "
        "R7=00\n"
        "Ciclos de máquina: 7 (7,595 µs a 11,0592 MHz)\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    const Result quiet = runKit51("--start=0100 '" + path + "'");
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out,
              "PC=010C A=12 B=00 PSW=08 SP=07 DPTR=0000 R0=34 R1=00 R2=00 R3=00 R4=00 R5=00 "
              "R6=00 R7=00\n"
              "Ciclos de máquina: 7 (7,595 µs a 11,0592 MHz)\n");
}

TEST(Kit51, MaxLimitsTheInstructionsOfAProgramThatNeverReturns) {
    // 0000: INC A / SJMP 0000h
    const std::string ok = writeFile("loop.hex", ":030000000480FD7C\n:00000001FF\n");
    const Result r = runKit51("--max 5 --trace '" + ok + "'");
    // Cut by --max, not ended: a status of its own, and a word on stderr.
    ASSERT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "kit51: o programa não voltou ao monitor em 5 instruções (--max)\n");
    const std::string expected = "0000 04  A=01 B=00 PSW=01 SP=07 DPTR=0000 " + kState0 + "\n" +
                                 "0001 80 FD  A=01 B=00 PSW=01 SP=07 DPTR=0000 " + kState0 + "\n" +
                                 "0000 04  A=02 B=00 PSW=01 SP=07 DPTR=0000 " + kState0 + "\n" +
                                 "0001 80 FD  A=02 B=00 PSW=01 SP=07 DPTR=0000 " + kState0 + "\n" +
                                 "0000 04  A=03 B=00 PSW=00 SP=07 DPTR=0000 " + kState0 + "\n" +
                                 "PC=0001 A=03 B=00 PSW=00 SP=07 DPTR=0000 " + kState0 + "\n" +
                                 "Ciclos de máquina: 7 (7,595 µs a 11,0592 MHz)\n";
    EXPECT_EQ(r.out, expected);
}

// Without --trace the program runs at full speed, and stops exactly where
// the traced run stops: after --max instructions (interrupt entries are no
// instructions; the routines' instructions are), or on the final RET.
TEST(Kit51, FullSpeedEndsWhereTheTraceEnds) {
    // 0000: LJMP 0100h
    // 000B: INC 30h / RETI                       timer 0 every 8 cycles
    // 0100: MOV TMOD,#02h / MOV TH0,#0F8h / MOV IE,#82h / SETB TR0
    // 010B: loop: MOV A,R1 / ADD A,#7 / MOV R1,A / DJNZ R2,loop / RET
    const std::string path = writeFile(
        "timer.hex",
        hexRecord(0x0000, {0x02, 0x01, 0x00}) + hexRecord(0x000B, {0x05, 0x30, 0x32}) +
            hexRecord(0x0100, {0x75, 0x89, 0x02, 0x75, 0x8C, 0xF8, 0x75, 0xA8, 0x82, 0xD2, 0x8C,
                               0xE9, 0x24, 0x07, 0xF9, 0xDA, 0xFA, 0x22}) +
            ":00000001FF\n");
    for (const char* max : {"0", "1", "5", "6", "13", "100", "2000"}) {
        const Result traced = runKit51(std::string("--max ") + max + " --trace '" + path + "'");
        const Result quiet = runKit51(std::string("--max ") + max + " '" + path + "'");
        const std::string last = traced.out.substr(traced.out.rfind("PC="));
        EXPECT_EQ(quiet.out, last) << "--max " << max;
        // Cut by --max (3) unless the program reached its RET at 0111h (0).
        const int status = last.rfind("PC=0111 ", 0) == 0 ? 0 : 3;
        EXPECT_EQ(traced.status, status) << "--max " << max << ": " << traced.err;
        EXPECT_EQ(quiet.status, status) << "--max " << max << ": " << quiet.err;
    }
    // Run to its end: on the RET at 0111h, after 256 rounds of the loop.
    const Result whole = runKit51("'" + path + "'");
    ASSERT_EQ(whole.status, 0);
    EXPECT_EQ(whole.out.substr(0, 8), "PC=0111 ");
}

// The machine cycles and their time: a delay loop whose length its own
// arithmetic gives. MOV R7,#250 / L1: MOV R6,#200 / L2: DJNZ R6,L2 /
// DJNZ R7,L1 / RET takes 1 + 250 x (1 + 200 x 2 + 2) = 100,751 cycles, at
// 12 MHz 100,751 ms; at 11.0592 MHz 109,322 ms (1,0850694 µs a cycle).
TEST(Kit51, PrintsTheMachineCyclesAndTheirTime) {
    const std::string path = writeFile(
        "delay.hex", hexRecord(0x0100, {0x7F, 0xFA, 0x7E, 0xC8, 0xDE, 0xFE, 0xDF, 0xFA, 0x22}) +
                         ":00000001FF\n");
    const Result kitClock = runKit51("--start 0100 '" + path + "'");
    ASSERT_EQ(kitClock.status, 0) << kitClock.err;
    const std::string state = "PC=0108 A=00 B=00 PSW=00 SP=07 DPTR=0000 R0=00 R1=00 R2=00 "
                              "R3=00 R4=00 R5=00 R6=00 R7=00\n";
    EXPECT_EQ(kitClock.out, state + "Ciclos de máquina: 100751 (109,322 ms a 11,0592 MHz)\n");
    const Result twelve = runKit51("--start 0100 --clock 12 '" + path + "'");
    EXPECT_EQ(twelve.out, state + "Ciclos de máquina: 100751 (100,751 ms a 12 MHz)\n");

    // Per traced line: the instruction's cycles, the running total, its time.
    const Result traced = runKit51("--start 0100 --max 4 --trace --cycles --clock=12.0 '" + path + "'");
    ASSERT_EQ(traced.status, 3) << traced.err;
    std::vector<std::string> tails;
    std::istringstream lines(traced.out);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("  ciclos=");
        tails.push_back(at == std::string::npos ? line.substr(0, 18) : line.substr(at + 2));
    }
    const std::vector<std::string> expected = {
        "ciclos=1 total=1 tempo=1,000 µs", "ciclos=1 total=2 tempo=2,000 µs",
        "ciclos=2 total=4 tempo=4,000 µs", "ciclos=2 total=6 tempo=6,000 µs",
        "PC=0104 A=00 B=00 ", "Ciclos de máquina"};
    EXPECT_EQ(tails, expected);
    EXPECT_NE(traced.out.find("Ciclos de máquina: 6 (6,000 µs a 12 MHz)\n"), std::string::npos);
}

TEST(Kit51, RejectsBadArgumentsAndFiles) {
    const std::string bad = writeFile("bad.hex", ":0100000000FF\n:0100000000FE\n");
    struct Case {
        std::string args;
        std::string errPart;
    };
    const std::vector<Case> cases = {
        {"'" + bad + "'", "linha 2"},
        {"'" + scratch() + "no-such.hex'", "no-such.hex"},
        {"--start 12345 '" + bad + "'", "--start"},
        {"--max -1 '" + bad + "'", "--max"},
        {"--frobnicate '" + bad + "'", "--frobnicate"},
        {"--clock 0 '" + bad + "'", "--clock"},
        {"--clock 11,05920001 '" + bad + "'", "--clock"},
        {"--clock abc '" + bad + "'", "--clock"},
        {"--cycles '" + bad + "'", "--cycles só vale com --trace"},
        {"", "ARQUIVO.hex"},
        // What is no program must not run as one (64 KB of NOPs).
        {"'" + scratch() + "'", "não é um arquivo comum"},
        {"/dev/null", "não é um arquivo comum"},
        {"'" + writeFile("empty.hex", "") + "'", "vazio"},
        {"'" + writeFile("blank.hex", "\n  \r\n") + "'", "vazio"},
        {"'" + writeFile("cut.hex", ":0100000000FF\n:0100010000FE\n") + "'",
         "termina na linha 2 sem o registro de fim"},
        {"'" + writeFile("nothing.hex", ":00000001FF\n") + "'",
         "linha 1: registro de fim sem nenhum byte de dados"},
        {"'" + writeFile("wraps.hex", hexRecord(0xFFFF, {0x22, 0x01}) + ":00000001FF\n") + "'",
         "linha 1: o registro em FFFFh passa de FFFFh"},
    };
    for (const Case& c : cases) {
        const Result r = runKit51(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

// A file past the size limit is refused by its size, before a byte of it
// is read (a sparse file: it costs nothing).
TEST(Kit51, RefusesAFileLargerThanTheLimit) {
    const std::string path = writeFile("big.hex", hexRecord(0x0000, {0x22}) + ":00000001FF\n");
    std::filesystem::resize_file(path, ktx::hex::kMaxFileSize + 1);
    const Result r = runKit51("'" + path + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "kit51: " + path +
                  ": o arquivo é grande demais para um programa Intel HEX (mais de 16 MB)\n");
    EXPECT_EQ(r.out, "");
}

TEST(Kit51, HelpDocumentsTheOptionsAndTheOutput) {
    const Result r = runKit51("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"--start", "--max", "--trace", "--cycles", "--clock", "PC=",
                             "0100 75 90 FF  A=00", "Ciclos de máquina:"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

}  // namespace
