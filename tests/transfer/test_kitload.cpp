// kitload: run as a program on its virtual kit, and in-process over a
// scripted kit, byte for byte.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/safe_file.h"
#include "kitload/kitload.h"
#include "link/com_port.h"
#include "link/scripted_peer.h"
#include "tests/common/bad_hex_cases.h"
#include "tests/common/kit_script.h"
#include "tests/common/port_failures.h"
#include "tests/common/small_disk.h"
#include "tests/common/test_names.h"
#include "tests/transfer/transfer_script.h"
#include "transfer/hex.h"

namespace ktx::kitload {
namespace {

namespace fs = std::filesystem;
namespace s = ktx::testing::script;
namespace ts = ktx::testing::transfer_script;
using ktx::testing::NameBy;
using ktx::testing::SmallDisk;

struct Result {
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KitloadTest : public ::testing::Test {
protected:
    KitloadTest() : dir(fs::temp_directory_path() / ("kitload_" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
    }
    ~KitloadTest() override { fs::remove_all(dir); }

    fs::path file(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    // Runs the program with `args` (already quoted where needed).
    Result kitload(const std::string& args) {
        const fs::path out = dir / "stdout", err = dir / "stderr";
        // The user's remembered port stays out of the test: its settings
        // folder is the test's own.
        const std::string command = std::string("cd '") + dir.string() + "' && XDG_CONFIG_HOME='" +
                                    dir.string() + "' '" + KITLOAD_PATH +
                                    "' " + args + " >'" + out.string() + "' 2>'" + err.string() +
                                    "' </dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }
    // Runs the program with `args` and its stderr on a pseudo-terminal in
    // raw mode: `err` holds the bytes as kitload wrote them.
    Result kitloadOnATerminal(const std::vector<std::string>& args) {
        struct termios raw {};
        ::cfmakeraw(&raw);
        int master = -1, slave = -1;
        if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return {};
        }
        // All the child needs is made here: after fork it only redirects
        // and runs the program.
        const fs::path outPath = dir / "stdout";
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.string()};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.emplace_back(*e);
        std::vector<char*> argv = {const_cast<char*>(KITLOAD_PATH)}, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
                ::dup2(slave, 2) < 0)
                ::_exit(127);
            ::execve(KITLOAD_PATH, argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(slave);
        ::close(in);
        ::close(out);
        // Until the program ends: then the terminal reads end (EIO).
        std::string err;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                err.append(buf, size_t(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
        ::close(master);
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(outPath), err};
    }

    // Runs the program with `args` as an ordinary user: a test that runs as
    // root gives the child the user nobody's ids for good before it starts.
    Result kitloadAsOrdinaryUser(const std::vector<std::string>& args) {
        const fs::path outPath = dir / "stdout", errPath = dir / "stderr";
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.string()};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) env.emplace_back(*e);
        std::vector<char*> argv = {const_cast<char*>(KITLOAD_PATH)}, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const bool root = ::geteuid() == 0;
        const pid_t pid = ::fork();
        if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
        if (pid == 0) {
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(ktx::testing::kNobodyGid) != 0 ||
                         ::setuid(ktx::testing::kNobodyUid) != 0))
                ::_exit(126);
            if (::chdir(dir.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
                ::dup2(err, 2) < 0)
                ::_exit(127);
            ::execve(KITLOAD_PATH, argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in);
        ::close(out);
        ::close(err);
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(outPath), slurp(errPath)};
    }

    fs::path dir;
};

// A program of 300 bytes at 0800h and one of 7 bytes at 0020h, in records of
// 16 bytes.
std::string programP() {
    std::vector<uint8_t> a(300), b = {0x74, 0x55, 0x04, 0xF5, 0x90, 0x80, 0xFE};
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7 + 3);
    std::string text;
    hex::appendDataRecords(text, 0x0020, b, 16, "\r\n");
    hex::appendDataRecords(text, 0x0800, a, 16, "\r\n");
    return text + ":00000001FF\r\n";
}

TEST_F(KitloadTest, WriteThenReadRoundTripsOnTheVirtualKit) {
    const std::string p = programP();
    file("P.hex", p);
    const Result r = kitload("--port virtual write P.hex read 0000 0FFF Q.hex");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("P.hex: 307 bytes gravados e verificados"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // srec_cat, a reader of our own, reads Q.hex; its bytes are P's.
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "no srec_cat";
    const std::string command = "srec_cat '" + (dir / "Q.hex").string() + "' -Intel -o '" +
                                (dir / "Q.bin").string() + "' -Binary";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string q = slurp(dir / "Q.bin");
    ASSERT_EQ(q.size(), 0x1000u);
    const hex::ImageResult want = hex::readImage(p, hex::Rules::Strict);
    for (size_t a = 0; a < 0x1000; ++a)
        ASSERT_EQ(uint8_t(q[a]), want.image.memory[a]) << "at " << a;
}

TEST_F(KitloadTest, MalformedFileExitsOneNamingTheLineAndSendsNothing) {
    file("P.hex", ":01002000746B\r\n:03002100550490\r\n:00000001FF\r\n");
    const Result r = kitload("--port virtual write P.hex");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "kitload: P.hex: linha 2: a contagem de bytes (03) não confere com o tamanho da "
              "linha\n");
    // Over a scripted kit: the port is not even opened.
    Parsed parsed = parse({"write", (dir / "P.hex").string()});
    ASSERT_TRUE(parsed.error.empty());
    link::ScriptedPeer peer;
    std::ostringstream out, err;
    EXPECT_EQ(run(parsed.options, peer, Io{out, err, false, {}, {}, {}}), kFailed);
    EXPECT_TRUE(peer.events().empty());
}

// A file past the limit the window has too is refused by its size, before
// a byte of it is read (a sparse file: it costs nothing).
TEST_F(KitloadTest, AFileLargerThanTheLimitIsRefusedAtOnce) {
    const fs::path p = file("big.hex", ":01004000E4DB\r\n:00000001FF\r\n");
    fs::resize_file(p, hex::kMaxFileSize + 1);
    const Result r = kitload("--port virtual write big.hex");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "kitload: big.hex: o arquivo é grande demais para um programa Intel HEX (mais de "
              "16 MB)\n");
    // The same file, cut back to the limit, loads.
    fs::resize_file(p, hex::kMaxFileSize);
    const Result fits = kitload("--port virtual write big.hex");
    EXPECT_EQ(fits.status, 0) << fits.err;
}

TEST_F(KitloadTest, RegsPrintTheStateAsKit51Does) {
    // MOV A,#55h / INC A / INC A / MOV P1,A / RET at 0100h.
    const fs::path prog = file("R.hex", ":0701000074550404F5902280\r\n:00000001FF\r\n");
    const Result r = kitload("--port virtual write R.hex run regs");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string kit51 = std::string("'") + KIT51_PATH + "' --start 0100 '" + prog.string() +
                              "' >'" + (dir / "kit51.out").string() + "'";
    ASSERT_EQ(std::system(kit51.c_str()), 0);
    // kit51's state line; the line of machine cycles after it is kit51's own.
    const std::string kit51Out = slurp(dir / "kit51.out");
    EXPECT_EQ(r.out, kit51Out.substr(0, kit51Out.find('\n') + 1));
    EXPECT_EQ(kit51Out.substr(kit51Out.find('\n') + 1),
              "Ciclos de máquina: 4 (4,340 µs a 11,0592 MHz)\n");
    EXPECT_EQ(r.out,
              "PC=0106 A=57 B=00 PSW=01 SP=07 DPTR=0000 R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 "
              "R6=00 R7=00\n");
}

TEST_F(KitloadTest, ReadAsmWritesTheSource) {
    file("R.hex", ":0701000074550404F5902280\r\n:00000001FF\r\n");
    const Result r = kitload("--port=virtual write R.hex read 0100 0105 r.asm");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir / "r.asm"),
              "$NOMOD51\r\n"
              "ORG   0100H                     ; [0100]\r\n"
              "MOV   A,#55H                    ; [0100]\r\n"
              "INC   A                         ; [0102]\r\n"
              "INC   A                         ; [0103]\r\n"
              "MOV   90H,A                     ; [0104]\r\n"
              "END\r\n");
}

TEST_F(KitloadTest, ARunThatNeverEndsIsAFailure) {
    file("L.hex", ":0201000080FE7F\r\n:00000001FF\r\n");  // SJMP $
    const Result r = kitload("--port virtual --timeout 1 write L.hex run");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("não voltou ao monitor em 1 s"), std::string::npos) << r.err;
}

// A port without modem lines (a pseudo-terminal) is refused at once, with a
// message that says why, and kitload exits 1.
TEST_F(KitloadTest, APortWithoutModemLinesIsRefusedAtOnce) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const auto start = std::chrono::steady_clock::now();
    const Result r = kitload(std::string("--port COM2 --map COM2=") + name + " regs");
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(master);
    ::close(slave);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("COM2 (") + name + ") não tem as linhas de modem"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("RESET"), std::string::npos) << "it waited for the kit: " << r.err;
    // Waiting for RESET would take a minute; a busy machine is nowhere near.
    EXPECT_LT(took, std::chrono::seconds(30));
}

// A device that does not open, given as the port (--port /dev/...): kitload
// says why in the system's words, after the port, and exits 1 before it
// asks for RESET.
class KitloadFailingDevice : public KitloadTest,
                             public ::testing::WithParamInterface<ktx::testing::PortFailureCase> {};

TEST_P(KitloadFailingDevice, SaysWhyAndExitsOne) {
    const ktx::testing::PortFailureCase& c = GetParam();
    ktx::testing::FailingDevice device(c.kind);
    ASSERT_EQ(device.why(), "");
    if (const std::string why = ktx::testing::whyNotFailing(device.path(), c.kind); !why.empty())
        GTEST_SKIP() << why;
    const Result r = kitloadAsOrdinaryUser({"--port", device.path(), "regs"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string head = "kitload: não foi possível abrir a porta " + device.path() + ": ";
    EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    EXPECT_EQ(ktx::testing::missingPart(r.err, c.says, head.size()), "") << r.err;
    EXPECT_EQ(r.err.find("RESET"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, KitloadFailingDevice,
                         ::testing::ValuesIn(ktx::testing::realPortFailures()),
                         NameBy<ktx::testing::PortFailureCase>{
                             [](const ktx::testing::PortFailureCase& c) { return c.name; }});

// A COM name mapped to a device that is not there: the port by its name and
// device.
TEST_F(KitloadTest, AComNameMappedToNothingNamesBoth) {
    const Result r = kitload("--port COM2 --map COM2=/dev/ktx-unplugged regs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("kitload: não foi possível abrir a porta COM2 (/dev/ktx-unplugged): o "
                          "dispositivo não existe (",
                          0),
              0u)
        << r.err;
}

TEST_F(KitloadTest, HelpDocumentsTheOperations) {
    const Result r = kitload("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* part :
         {"write ARQUIVO.hex", "verify ARQUIVO.hex", "read PRIMEIRO ÚLTIMO ARQUIVO",
          "run [ENDEREÇO]", "regs", "--port", "--map COMn=DISPOSITIVO", "-q, --quiet",
          "-v, --verbose", "com a porcentagem", "Código de saída"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

// ---- What kitload says: -q, -v, and progress on a terminal ----

// MOV A,#55h / INC A / INC A / MOV P1,A / RET at 0100h, and a patch that
// changes its byte at 0104h (F5h) to AAh.
const char kProgramR[] = ":0701000074550404F5902280\r\n:00000001FF\r\n";
const char kPatchOfR[] = ":01010400AA50\r\n:00000001FF\r\n";
const char kRegsOfR[] =
    "PC=0100 A=00 B=00 PSW=00 SP=07 DPTR=0000 R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 "
    "R7=00\n";

// stderr in a file: no progress at any level, only the level's messages.
struct SayCase {
    std::string name;
    std::string args;  // after --port virtual
    int status;
    std::string out, err;
};

const std::string kAllOperations = "write R.hex verify R.hex read 0100 0106 q.hex regs";

const SayCase kSayCases[] = {
    {"Normal", kAllOperations, kDone, kRegsOfR,
     "R.hex: 7 bytes gravados e verificados\n"
     "R.hex: 7 bytes iguais aos do kit\n"
     "q.hex: 0100-0106 lidos\n"},
    {"Quiet", "-q " + kAllOperations, kDone, kRegsOfR, ""},
    {"QuietLong", "--quiet " + kAllOperations, kDone, kRegsOfR, ""},
    {"Verbose", "-v " + kAllOperations, kDone, kRegsOfR,
     std::string("Abrindo a porta ") + link::kVirtualKitPort +
         "\n"
         "Apertando o RESET do kit virtual\n"
         "KTX-5170 no modo PC\n"
         "Gravando R.hex: 7 bytes em 0100-0106\n"
         "R.hex: 1 registro(s) enviado(s)\n"
         "PC posto em 0100\n"
         "Verificando R.hex: 7 bytes em 0100-0106\n"
         "R.hex: 7 bytes gravados e verificados\n"
         "Verificando R.hex: 7 bytes em 0100-0106\n"
         "R.hex: 7 bytes iguais aos do kit\n"
         "Lendo 0100-0106 (7 bytes) para q.hex\n"
         "q.hex: 0100-0106 lidos\n"
         "Lendo os registradores\n"
         "Registradores lidos\n"},
    {"VerboseRunFromAnAddress", "--verbose write R.hex run 0100", kDone, "",
     std::string("Abrindo a porta ") + link::kVirtualKitPort +
         "\n"
         "Apertando o RESET do kit virtual\n"
         "KTX-5170 no modo PC\n"
         "Gravando R.hex: 7 bytes em 0100-0106\n"
         "R.hex: 1 registro(s) enviado(s)\n"
         "PC posto em 0100\n"
         "Verificando R.hex: 7 bytes em 0100-0106\n"
         "R.hex: 7 bytes gravados e verificados\n"
         "PC posto em 0100\n"
         "Executando...\n"
         "O programa voltou ao monitor\n"},
    // Quiet keeps the errors.
    {"QuietSaysTheMismatch", "-q write R.hex write X.hex verify R.hex", kFailed, "",
     "kitload: R.hex: 1 de 7 bytes do kit diferem do arquivo:\n"
     "  0104: kit AA, arquivo F5\n"},
};

class KitloadSays : public KitloadTest, public ::testing::WithParamInterface<SayCase> {};

TEST_P(KitloadSays, WhatItsLevelSaysAndNoProgressOffATerminal) {
    const SayCase& c = GetParam();
    file("R.hex", kProgramR);
    file("X.hex", kPatchOfR);
    const Result r = kitload("--port virtual " + c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Cases, KitloadSays, ::testing::ValuesIn(kSayCases),
                         NameBy<SayCase>{[](const SayCase& c) { return c.name; }});

// One progress update on the terminal: "Gravando P.hex:  42% (129 de 307 bytes)".
struct Update {
    std::string what;
    unsigned percent;
    size_t done, total;
};

// The progress updates in what the terminal received: each begins with a
// carriage return and ends where the next one or the line's end begins.
std::vector<Update> updates(const std::string& terminal) {
    static const std::regex update(R"(^(\w+ P\.hex): ( {0,2}\d{1,3})% \((\d+) de (\d+) bytes\)$)");
    std::vector<Update> out;
    size_t at = 0;
    while ((at = terminal.find('\r', at)) != std::string::npos) {
        ++at;
        const size_t end = terminal.find_first_of("\r\n", at);
        const std::string piece = terminal.substr(at, end - at);
        std::smatch m;
        if (!std::regex_match(piece, m, update)) {
            ADD_FAILURE() << "not a progress update: " << piece;
            continue;
        }
        out.push_back({m[1], unsigned(std::stoul(m[2])), std::stoul(m[3]), std::stoul(m[4])});
    }
    return out;
}

struct TerminalCase {
    std::string name;
    std::vector<std::string> flags;
    bool progress;  // shown
};

class KitloadOnATerminal : public KitloadTest,
                           public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(KitloadOnATerminal, ShowsProgressWithItsPercentageUnlessQuiet) {
    const TerminalCase& c = GetParam();
    file("P.hex", programP());
    std::vector<std::string> args = {"--port", "virtual"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.insert(args.end(), {"write", "P.hex", "verify", "P.hex"});
    const Result r = kitloadOnATerminal(args);
    ASSERT_EQ(r.status, kDone) << r.err;
    if (!c.progress) {
        EXPECT_EQ(r.err, "");
        return;
    }
    const std::vector<Update> seen = updates(r.err);
    std::set<std::string> finished;
    for (const Update& u : seen) {
        EXPECT_EQ(u.total, 307u) << u.what;
        EXPECT_LE(u.done, u.total) << u.what;
        // The percentage of the bytes done, rounded down: 100% only at the end.
        EXPECT_EQ(u.percent, u.done * 100 / u.total) << u.what << " " << u.done;
        if (u.done == u.total) finished.insert(u.what);
    }
    EXPECT_EQ(finished, (std::set<std::string>{"Gravando P.hex", "Verificando P.hex"})) << r.err;
    // Each transfer's line is ended once it is done: the next message starts
    // on a line of its own.
    EXPECT_NE(r.err.find("Gravando P.hex: 100% (307 de 307 bytes)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Verificando P.hex: 100% (307 de 307 bytes)\nP.hex: 307 bytes iguais"),
              std::string::npos)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, KitloadOnATerminal,
                         ::testing::Values(TerminalCase{"Normal", {}, true},
                                           TerminalCase{"Verbose", {"-v"}, true},
                                           TerminalCase{"Quiet", {"-q"}, false}),
                         NameBy<TerminalCase>{[](const TerminalCase& c) { return c.name; }});

// ---- verify on the virtual kit ----

TEST_F(KitloadTest, VerifyOfWhatTheKitHoldsSucceeds) {
    file("P.hex", programP());
    const Result r = kitload("--port virtual write P.hex verify P.hex");
    EXPECT_EQ(r.status, kDone) << r.err;
    EXPECT_NE(r.err.find("P.hex: 307 bytes iguais aos do kit\n"), std::string::npos) << r.err;
}

// A byte changed in the kit after the write (a one-byte program over it):
// verify names its address, the kit's byte and the file's, and exits 1;
// the operations after it do not run.
TEST_F(KitloadTest, VerifyNamesAByteChangedInTheKit) {
    file("P.hex", programP());
    // P's byte at 0805h is 5 * 7 + 3 = 26h; the patch makes it 5Ah.
    file("X.hex", ":010805005A98\r\n:00000001FF\r\n");
    const Result r = kitload("--port virtual write P.hex write X.hex verify P.hex regs");
    EXPECT_EQ(r.status, kFailed);
    EXPECT_NE(r.err.find("kitload: P.hex: 1 de 307 bytes do kit diferem do arquivo:\n"
                         "  0805: kit 5A, arquivo 26\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << "regs ran after the failed verify";
}

// ---- The command line ----

struct UsageCase {
    std::string name;
    std::vector<std::string> args;
    std::string error;  // part of the message
};

const UsageCase kUsageCases[] = {
    {"NoOperation", {"--port", "virtual"}, "nenhuma operação"},
    {"UnknownOperation", {"frob"}, "operação desconhecida: frob"},
    {"UnknownOption", {"--frob", "regs"}, "opção desconhecida: --frob"},
    {"UnknownPort", {"--port", "COM9", "regs"}, "porta desconhecida: COM9"},
    {"RelativeDevice", {"--port", "ttyUSB0", "regs"}, "o caminho do dispositivo"},
    {"MapWithoutDevice", {"--map", "COM1", "regs"}, "mapeamento inválido"},
    {"MapOfTheVirtualKit", {"--map", "virtual=/dev/x", "regs"}, "mapeamento inválido"},
    {"WriteWithoutFile", {"write"}, "write pede um arquivo"},
    {"ReadWithoutFile", {"read", "0", "FF"}, "read pede"},
    {"ReadBadAddress", {"read", "0", "10000", "q.hex"}, "endereço inválido"},
    {"ReadBackwards", {"read", "0200", "0100", "q.hex"}, "passa do último"},
    {"ReadSourceTooShort", {"read", "0100", "0101", "q.asm"}, "três bytes"},
    {"ZeroTimeout", {"--timeout", "0", "run"}, "--timeout pede"},
    {"VerifyWithoutFile", {"regs", "verify"}, "verify pede um arquivo"},
    {"QuietAndVerbose", {"-q", "--verbose", "regs"}, "-q e -v não podem ser usadas juntas"},
    {"VerboseAndQuiet", {"-v", "--quiet", "regs"}, "-q e -v não podem ser usadas juntas"},
};

class KitloadUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(KitloadUsage, IsRefused) {
    const Parsed p = parse(GetParam().args);
    EXPECT_NE(p.error.find(GetParam().error), std::string::npos) << p.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, KitloadUsage, ::testing::ValuesIn(kUsageCases),
                         ktx::testing::NameBy<UsageCase>{
                             [](const UsageCase& c) { return c.name; }});

TEST(KitloadParse, ReadsPortsMapsAndOperationsInOrder) {
    const Parsed p = parse({"--port", "com2", "--map", "com2=/dev/ttyUSB0", "write", "a.hex", "run",
                            "0x0100", "run", "regs", "read", "10h", "1F", "b.asm"});
    ASSERT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(p.options.port, "COM2");
    EXPECT_EQ(p.options.portMap.deviceFor("COM2"), "/dev/ttyUSB0");
    ASSERT_EQ(p.options.operations.size(), 5u);
    EXPECT_EQ(p.options.operations[0].kind, Operation::Write);
    EXPECT_EQ(p.options.operations[1].address, 0x0100);
    EXPECT_EQ(p.options.operations[2].address, std::nullopt);
    EXPECT_EQ(p.options.operations[3].kind, Operation::Regs);
    EXPECT_EQ(p.options.operations[4].first, 0x10);
    EXPECT_EQ(p.options.operations[4].last, 0x1F);
    EXPECT_EQ(parse({"--virtual-kit", "regs"}).options.port, link::kVirtualKitPort);
    // A device path stands for itself.
    EXPECT_EQ(parse({"--port", "/dev/ttyACM0", "regs"}).options.port, "/dev/ttyACM0");
    EXPECT_EQ(parse({"--port=/dev/ttyUSB1", "regs"}).options.port, "/dev/ttyUSB1");
}

// ---- Over a scripted kit ----

class KitloadPeer : public KitloadTest {
protected:
    // The kit's mode byte comes when kitload presses RESET; the rest of the
    // script follows.
    KitloadPeer() {
        peer.hold();
        peer.unsolicited({'P'});
    }
    int runWith(std::vector<std::string> args, bool progress = false) {
        args.insert(args.begin(), {"--wait", "1"});
        Parsed parsed = parse(args);
        EXPECT_TRUE(parsed.error.empty()) << parsed.error;
        Io io{out, err, progress, [this] { peer.release(); }, {}, {}};
        return run(parsed.options, peer, io);
    }
    link::ScriptedPeer peer;
    std::ostringstream out, err;
};

// The files that would put wrong bytes into the kit (the table the window's
// tests share): kitload refuses each before it opens the port, naming the
// line.
std::vector<ktx::testing::BadHexCase> refusedByTheTools() {
    std::vector<ktx::testing::BadHexCase> out;
    for (const auto& c : ktx::testing::badHexCases())
        if (c.strictLine != 0) out.push_back(c);
    return out;
}

class KitloadBadFile : public KitloadPeer,
                       public ::testing::WithParamInterface<ktx::testing::BadHexCase> {};

TEST_P(KitloadBadFile, IsRefusedNamingTheLineBeforeAByteIsSent) {
    const ktx::testing::BadHexCase& c = GetParam();
    const fs::path p = file("p.hex", c.text);
    // The file to verify is read as whole as the one to write, even after
    // an operation that would come first.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"write", p.string()}, {"regs", "verify", p.string()}}) {
        err.str("");
        EXPECT_EQ(runWith(args), kFailed) << args.front();
        EXPECT_EQ(err.str(), "kitload: " + p.string() + ": linha " + std::to_string(c.strictLine) +
                                 ": " + c.strictMessage + "\n");
        EXPECT_TRUE(peer.events().empty()) << args.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KitloadBadFile, ::testing::ValuesIn(refusedByTheTools()),
                         ktx::testing::NameBy<ktx::testing::BadHexCase>{
                             [](const ktx::testing::BadHexCase& c) { return c.name; }});

TEST_F(KitloadPeer, WriteInPcModeByteForByte) {
    const fs::path p = file("p.hex", ":020030000200CC\r\n:00000001FF\r\n");
    ts::loadCommand(peer);
    peer.expect({0x0D, 0x02, 0x00, 0x30, 0x02, 0x00});
    peer.expect({0x0D, 0x00});
    ts::pcWrite(peer, 0x0030);
    ts::readRange(peer, 0x0030, 0x0031, {0x02, 0x00});
    EXPECT_EQ(runWith({"write", p.string()}, true), kDone) << err.str();
    EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
    EXPECT_TRUE(peer.done());
    EXPECT_FALSE(peer.isOpen());
    // On a terminal, the progress of each transfer on one line, with its
    // percentage.
    EXPECT_NE(err.str().find("\rGravando " + p.string() + ": 100% (2 de 2 bytes)\n"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("\rVerificando " + p.string() + ": 100% (2 de 2 bytes)\n"),
              std::string::npos);
}

TEST_F(KitloadPeer, AVerifyThatDiffersFails) {
    const fs::path p = file("p.hex", ":020030000200CC\r\n:00000001FF\r\n");
    ts::loadCommand(peer);
    peer.expect({0x0D, 0x02, 0x00, 0x30, 0x02, 0x00});
    peer.expect({0x0D, 0x00});
    ts::pcWrite(peer, 0x0030);
    ts::readRange(peer, 0x0030, 0x0031, {0x02, 0x99});
    EXPECT_EQ(runWith({"write", p.string()}), kFailed);
    EXPECT_NE(err.str().find("o primeiro em 0031 (carregado 00, lido 99)"), std::string::npos)
        << err.str();
}

// verify reads the file's runs back and sends nothing else: no load, no PC.
// Past the first eight differences it says how many more there are.
TEST_F(KitloadPeer, VerifyOnlyReadsAndListsTheFirstDifferences) {
    // Ten bytes 00..09 at 0030h and one byte 77h at 0050h.
    const fs::path p =
        file("p.hex", ":0A0030000001020304050607080999\r\n:010050007738\r\n:00000001FF\r\n");
    ts::readRange(peer, 0x0030, 0x0039,
                  {0x00, 0x11, 0x02, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19});
    ts::readRange(peer, 0x0050, 0x0050, {0xA0});
    EXPECT_EQ(runWith({"verify", p.string()}), kFailed);
    EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
    EXPECT_TRUE(peer.done());
    EXPECT_FALSE(peer.isOpen());
    EXPECT_EQ(err.str(), "kitload: " + p.string() +
                             ": 9 de 11 bytes do kit diferem do arquivo:\n"
                             "  0031: kit 11, arquivo 01\n"
                             "  0033: kit 13, arquivo 03\n"
                             "  0034: kit 14, arquivo 04\n"
                             "  0035: kit 15, arquivo 05\n"
                             "  0036: kit 16, arquivo 06\n"
                             "  0037: kit 17, arquivo 07\n"
                             "  0038: kit 18, arquivo 08\n"
                             "  0039: kit 19, arquivo 09\n"
                             "  (e mais 1)\n");
}

TEST_F(KitloadPeer, VerifyOfTheSameBytesSucceedsWithItsProgress) {
    const fs::path p = file("p.hex", ":020030000200CC\r\n:00000001FF\r\n");
    ts::readRange(peer, 0x0030, 0x0031, {0x02, 0x00});
    EXPECT_EQ(runWith({"verify", p.string()}, true), kDone) << err.str();
    EXPECT_TRUE(peer.done());
    // The first update is shown at once, the last always; the percentage
    // keeps its width, so that the line is rewritten over itself.
    EXPECT_EQ(err.str(), "\rVerificando " + p.string() + ":  50% (1 de 2 bytes)" +
                             "\rVerificando " + p.string() + ": 100% (2 de 2 bytes)\n" +
                             p.string() + ": 2 bytes iguais aos do kit\n");
}

TEST_F(KitloadPeer, VerifyAsksForPcMode) {
    const fs::path p = file("p.hex", ":020030000200CC\r\n:00000001FF\r\n");
    peer = link::ScriptedPeer();
    peer.hold();
    peer.unsolicited({'T'});
    EXPECT_EQ(runWith({"verify", p.string()}), kFailed);
    EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
    EXPECT_EQ(err.str(), "KTX-5170 no modo teclado\nkitload: verify pede o KTX-5170 no modo PC\n");
}

TEST_F(KitloadPeer, KeyboardModeWritesWithoutTheLoadCommand) {
    const fs::path p = file("p.hex", ":020030000200CC\r\n:00000001FF\r\n");
    peer = link::ScriptedPeer();
    peer.hold();
    peer.unsolicited({'T'});
    peer.expect({0x0D, 0x02, 0x00, 0x30, 0x02, 0x00});
    peer.expect({0x0D, 0x00});
    EXPECT_EQ(runWith({"write", p.string(), "regs"}), kFailed);
    EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
    EXPECT_TRUE(peer.done());
    EXPECT_NE(err.str().find("regs pede o KTX-5170 no modo PC"), std::string::npos) << err.str();
}

TEST_F(KitloadPeer, ALostLinkFails) {
    peer.expect(0x0E).reply('y');
    s::word(peer, 0x0000);  // then the kit falls silent
    EXPECT_EQ(runWith({"read", "0", "F", (dir / "q.hex").string()}), kFailed);
    EXPECT_NE(err.str().find("Erro de Comunicação!"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(dir / "q.hex"));
}

// ---- The file a read writes ----

// The system's reason for `code` as kitload gives it: in the user's language.
std::string userReason(int code) {
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    std::string text = std::strerror(code);
    std::setlocale(LC_MESSAGES, messages.c_str());
    std::setlocale(LC_CTYPE, ctype.c_str());
    return text;
}

std::string cannotWrite(const std::string& file, int code) {
    return "kitload: " + file + ": não foi possível gravar o arquivo: " + userReason(code) + "\n";
}

std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A place that cannot be written is refused before the kit is asked, with
// the system's reason; the old file stays as it was.
struct RefusedPlace {
    std::string name;
    std::string file;  // as given on the command line, in the test's folder
    int code;
};

class KitloadRefusesThePlace : public KitloadTest,
                               public ::testing::WithParamInterface<RefusedPlace> {};

TEST_P(KitloadRefusesThePlace, BeforeTheKitIsAsked) {
    const RefusedPlace& c = GetParam();
    file("old.hex", "old contents");
    ::chmod((dir / "old.hex").c_str(), 0444);
    fs::create_directory(dir / "folder.hex");
    const std::set<std::string> before = names(dir);
    const Result r = kitload("--port virtual read 0000 000F " + c.file);
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, cannotWrite(c.file, c.code));
    EXPECT_EQ(slurp(dir / "old.hex"), "old contents");
    EXPECT_EQ(modeOf(dir / "old.hex"), 0444u);
    EXPECT_TRUE(fs::is_empty(dir / "folder.hex"));
    std::set<std::string> after = names(dir);
    after.erase("stdout");
    after.erase("stderr");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, KitloadRefusesThePlace,
                         ::testing::Values(RefusedPlace{"ReadOnlyFile", "old.hex", EACCES},
                                           RefusedPlace{"FolderNotThere", "gone/q.hex", ENOENT},
                                           RefusedPlace{"AFolder", "folder.hex", EISDIR}),
                         NameBy<RefusedPlace>{[](const RefusedPlace& c) { return c.name; }});

// A link as the file: the file it names gets the program, the link stays a
// link, and the old file's mode stays.
TEST_F(KitloadTest, ReadWritesThroughALinkAndKeepsTheMode) {
    file("R.hex", ":0701000074550404F5902280\r\n:00000001FF\r\n");
    fs::create_directory(dir / "real");
    file("real/q.hex", "old contents");
    ::chmod((dir / "real" / "q.hex").c_str(), 0640);
    fs::create_symlink("real/q.hex", dir / "q.hex");
    const Result r = kitload("--port virtual write R.hex read 0100 0106 q.hex");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "q.hex"));
    EXPECT_EQ(slurp(dir / "real" / "q.hex"), ":0701000074550404F5902280\r\n:00000001FF");
    EXPECT_EQ(modeOf(dir / "real" / "q.hex"), 0640u);
    EXPECT_EQ(names(dir / "real"), std::set<std::string>{"q.hex"});
}

// A real full disk: 2 KB of program do not fit beside the old file on an
// 8 KB tmpfs.
TEST_F(KitloadTest, AFullDiskSaysSoAndKeepsTheOldFile) {
    SmallDisk disk(8 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const fs::path full = fs::path(disk.path()) / "q.hex";
    std::ofstream(full, std::ios::binary) << "old contents";
    const Result r = kitload("--port virtual read 0000 07FF '" + full.string() + "'");
    EXPECT_EQ(r.status, kFailed);
    EXPECT_EQ(r.err, cannotWrite(full.string(), ENOSPC));
    EXPECT_EQ(slurp(full), "old contents");
    EXPECT_EQ(names(disk.path()), std::set<std::string>{"q.hex"});
}

// Over a scripted kit, with the steps of the write made to fail: the bytes
// are read, the file is not replaced, and the reason is the system's.
struct KitloadFault {
    std::string name;
    fileio::faults::Step step;
    int code;
};

class KitloadWriteFails : public KitloadPeer, public ::testing::WithParamInterface<KitloadFault> {};

TEST_P(KitloadWriteFails, KeepingTheOldFile) {
    const KitloadFault& c = GetParam();
    const fs::path q = file("q.hex", "old contents");
    ts::readRange(peer, 0x0030, 0x0030, {0xE4});
    fileio::faults::ScopedInjector inject(
        [&c](fileio::faults::Step step) { return step == c.step ? c.code : 0; });
    EXPECT_EQ(runWith({"read", "30", "30", q.string()}), kFailed);
    EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
    EXPECT_TRUE(peer.done());
    EXPECT_EQ(err.str(), cannotWrite(q.string(), c.code));
    EXPECT_EQ(slurp(q), "old contents");
    EXPECT_EQ(names(dir), std::set<std::string>{"q.hex"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KitloadWriteFails,
    ::testing::Values(KitloadFault{"DiskFull", fileio::faults::Step::Write, ENOSPC},
                      KitloadFault{"IoErrorAtSync", fileio::faults::Step::Sync, EIO},
                      KitloadFault{"RenameDenied", fileio::faults::Step::Rename, EACCES}),
    NameBy<KitloadFault>{[](const KitloadFault& c) { return c.name; }});

// A link planted at the first temporary name of the check and of the write:
// neither follows it; the old fixed name kitload once used is just a file.
TEST_F(KitloadPeer, ALinkAtTheTemporaryNameIsNeverFollowed) {
    const fs::path q = dir / "q.hex", victim = file("victim", "victim's own");
    fs::create_symlink(victim, dir / "q.hex.planted.tmp");
    fs::create_symlink(victim, dir / "q.hex.kitload-tmp");
    int calls = 0;
    fileio::faults::ScopedNamer namer([&calls] {
        return ++calls % 2 == 1 ? std::string("planted") : "fresh" + std::to_string(calls);
    });
    ts::readRange(peer, 0x0030, 0x0030, {0xE4});
    EXPECT_EQ(runWith({"read", "30", "30", q.string()}), kDone) << err.str();
    EXPECT_EQ(calls, 4) << "the check and the write each met the link once";
    EXPECT_EQ(slurp(q), ":01003000E4EB\r\n:00000001FF");
    EXPECT_EQ(slurp(victim), "victim's own");
    EXPECT_EQ(names(dir),
              (std::set<std::string>{"q.hex", "q.hex.kitload-tmp", "q.hex.planted.tmp", "victim"}));
}

}  // namespace
}  // namespace ktx::kitload
