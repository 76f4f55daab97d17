// The command-line program as the editor starts it: files beside the
// source, exit status, mod51 found beside the program, HEX read by srec_cat.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fileio/text_encoding.h"
#include "tests/asm51/helpers.h"
#include "tests/common/test_names.h"

namespace ktx::asm51::testing {
namespace {

namespace fs = std::filesystem;

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("asm51-cli-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Runs asm51 with `args` from the scratch folder; returns its exit status.
    int run(const std::string& args) {
        std::string cmd =
            "cd '" + dir_.string() + "' && '" ASM51_PROGRAM "' " + args + " >out.txt 2>&1";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    bool exists(const std::string& name) const { return fs::exists(dir_ / name); }
    std::string read(const std::string& name) const { return readTreeFile((dir_ / name).string()); }

    fs::path dir_;
};

const char* kClean = "$MOD51\n ORG 0\n LJMP MAIN\n ORG 100H\nMAIN: SETB P1.0\n SJMP MAIN\n END\n";

TEST_F(Cli, CleanSourceWritesListingAndHexBesideIt) {
    fs::create_directories(dir_ / "sub");
    write("sub/prog.asm", kClean);
    EXPECT_EQ(run("sub/prog.asm"), 0) << read("out.txt");
    ASSERT_TRUE(exists("sub/prog.lst"));
    ASSERT_TRUE(exists("sub/prog.hex"));
    EXPECT_NE(read("sub/prog.lst").find(closingBanner(0)), std::string::npos);
    EXPECT_EQ(read("out.txt"),
              "asm51: sub/prog.asm: 0 erros; listagem sub/prog.lst, HEX sub/prog.hex\n");
    // The same files as the library makes, mod51 found beside the program.
    Result r = assembleText(kClean);
    EXPECT_EQ(read("sub/prog.hex"), r.hex);
    EXPECT_EQ(read("sub/prog.hex").substr(0, 9), ":03000000");  // first record: address 0000
}

TEST_F(Cli, ErrorsGiveStatusOneAndRemoveAnOlderHex) {
    write("prog.asm", " MOV A,#300\n END\n");
    write("prog.hex", ":00000001FF\n");
    EXPECT_EQ(run("prog.asm"), 1);
    EXPECT_TRUE(exists("prog.lst"));
    EXPECT_FALSE(exists("prog.hex"));
    EXPECT_NE(read("prog.lst").find(closingBanner(1)), std::string::npos);
}

TEST_F(Cli, UnclosedIfIsRefusedWithOrWithoutEnd) {
    // The file running out and an END inside the block alike.
    for (const char* src : {"$IF 1\n NOP\n", "$IF 1\n NOP\n END\n"}) {
        write("prog.asm", src);
        EXPECT_EQ(run("prog.asm"), 1) << src;
        EXPECT_FALSE(exists("prog.hex")) << src;
        EXPECT_NE(read("prog.lst").find("falta o $ENDIF deste $IF"), std::string::npos) << src;
    }
}

TEST_F(Cli, UnreadableSourceGivesStatusTwo) {
    EXPECT_EQ(run("missing.asm"), 2);
    EXPECT_FALSE(exists("missing.lst"));
    EXPECT_EQ(run(""), 2);
    write("x.lst", " END\n");
    EXPECT_EQ(run("x.lst"), 2);  // would overwrite its own source
    EXPECT_EQ(read("x.lst"), " END\n");
}

// The system's reason for `code` as asm51 gives it: in the user's language.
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

// An output that may not be replaced: status 2 with the system's reason,
// and both older outputs as they were (the listing made meanwhile is
// dropped).
struct ReadOnlyOutput {
    const char* name;
    const char* file;
};

class CliReadOnly : public Cli, public ::testing::WithParamInterface<ReadOnlyOutput> {};

TEST_P(CliReadOnly, IsRefusedWithTheReason) {
    write("prog.asm", kClean);
    write("prog.lst", "old listing");
    write("prog.hex", "old hex");
    fs::permissions(dir_ / GetParam().file, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(run("prog.asm"), 2);
    EXPECT_EQ(read("out.txt"), std::string("asm51: não foi possível gravar ") + GetParam().file +
                                   ": " + userReason(EACCES) + "\n");
    EXPECT_EQ(read("prog.lst"), "old listing");
    EXPECT_EQ(read("prog.hex"), "old hex");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.path().filename() != "out.txt";
    EXPECT_EQ(files, 3u) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, CliReadOnly,
                         ::testing::Values(ReadOnlyOutput{"Listing", "prog.lst"},
                                           ReadOnlyOutput{"Hex", "prog.hex"}),
                         ktx::testing::NameBy<ReadOnlyOutput>{
                             [](const ReadOnlyOutput& c) { return std::string(c.name); }});

// Outputs that are links (a listing kept in another folder) are written
// through; the links stay links.
TEST_F(Cli, LinkedOutputsAreWrittenThrough) {
    fs::create_directories(dir_ / "out");
    write("prog.asm", kClean);
    write("out/prog.lst", "old listing");
    fs::create_symlink("out/prog.lst", dir_ / "prog.lst");
    fs::create_symlink("out/prog.hex", dir_ / "prog.hex");  // to nothing yet
    EXPECT_EQ(run("prog.asm"), 0) << read("out.txt");
    EXPECT_TRUE(fs::is_symlink(dir_ / "prog.lst"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "prog.hex"));
    EXPECT_NE(read("out/prog.lst").find(closingBanner(0)), std::string::npos);
    EXPECT_EQ(read("out/prog.hex"), assembleText(kClean).hex);
}

TEST_F(Cli, NamesFollowTheSourceName) {
    write("noext", " NOP\n END\n");
    write("two.dots.a51", " NOP\n END\n");
    EXPECT_EQ(run("noext"), 0);
    EXPECT_EQ(run("two.dots.a51"), 0);
    EXPECT_TRUE(exists("noext.lst") && exists("noext.hex"));
    EXPECT_TRUE(exists("two.dots.lst") && exists("two.dots.hex"));
}

// Output names take the case of the source's name, so that make's
// "%.hex: %.asm" finds what asm51 writes; -o names the HEX file.
TEST_F(Cli, OutputNamesTakeTheCaseOfTheSource) {
    write("PROG.ASM", " NOP\n END\n");
    write("Mixed.Asm", " NOP\n END\n");
    EXPECT_EQ(run("PROG.ASM"), 0) << read("out.txt");
    EXPECT_TRUE(exists("PROG.LST") && exists("PROG.HEX"));
    EXPECT_EQ(run("Mixed.Asm"), 0) << read("out.txt");
    EXPECT_TRUE(exists("Mixed.lst") && exists("Mixed.hex"));
    write("prog.asm", " NOP\n END\n");
    fs::create_directories(dir_ / "out");
    EXPECT_EQ(run("-o out/programa.hex prog.asm"), 0) << read("out.txt");
    EXPECT_EQ(read("out/programa.hex"), ":0100000000FF\n:00000001FF\n");
    EXPECT_TRUE(exists("prog.lst"));
    EXPECT_FALSE(exists("prog.hex"));
}

// Errors and warnings reach the terminal as editors and make read them:
// FILE:LINE: erro: text, in the listing's own words, the summary after.
TEST_F(Cli, MessagesGoToStderrAsFileLineText) {
    const std::string bad = "$NOMOD51\n NOP\n MOV A,#300\n FOO\n END\n";
    write("bad.asm", bad);
    EXPECT_EQ(run("bad.asm"), 1);
    const Result r = assembleText(bad);
    ASSERT_EQ(r.errorCount, 2);
    std::string expected;
    for (const Diagnostic& d : r.diagnostics)
        expected += "bad.asm:" + std::to_string(d.line) + (d.error ? ": erro: " : ": aviso: ") +
                    d.message + "\n";
    EXPECT_NE(expected.find("bad.asm:3: erro: "), std::string::npos) << expected;
    EXPECT_NE(expected.find("bad.asm:4: erro: "), std::string::npos) << expected;
    EXPECT_EQ(read("out.txt"), expected + "asm51: bad.asm: 2 erros; listagem bad.lst\n");
    // Warnings too, in their own words.
    write("warn.asm", " NOP\n");  // no END
    EXPECT_EQ(run("warn.asm"), 0);
    EXPECT_EQ(read("out.txt").rfind("warn.asm:", 0), 0u) << read("out.txt");
    EXPECT_NE(read("out.txt").find(": aviso: "), std::string::npos) << read("out.txt");
    // --help on stdout, nothing on stderr.
    const std::string cmd = "cd '" + dir_.string() + "' && '" ASM51_PROGRAM
                            "' --help >help.txt 2>err.txt";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(read("help.txt").find("uso: asm51"), std::string::npos);
    EXPECT_EQ(read("err.txt"), "");
}

// A source written on Windows (Windows-1252, CR LF): its listing and its
// messages on stderr are UTF-8, the accents and the curly quotes right and
// the columns where the author saw them; the bytes assembled from its
// strings stay its own.
TEST_F(Cli, ASourceWrittenOnWindowsIsListedAndQuotedInUtf8) {
    write("prog.asm",
          "; n\xE3o \xE9 um \x93teste\x94\t\x80 5\r\n"
          "\tORG\t0\r\n"
          "\tDB\t1 'n\xE3o'\t; coment\xE1rio\r\n"
          "\tEND\r\n");
    EXPECT_EQ(run("prog.asm"), 1);
    const std::string listing = read("prog.lst");
    EXPECT_TRUE(fileio::isValidUtf8(listing)) << listing;
    const std::vector<std::string> rows = lines(listing);
    auto row = [&](const std::string& start) {
        for (const std::string& l : rows)
            if (l.size() > 22 && l.compare(22, start.size(), start) == 0) return l.substr(22);
        return std::string("(not listed)");
    };
    EXPECT_EQ(row(";"), "; não é um “teste”      € 5");
    EXPECT_EQ(row("        DB"), "        DB      1 'não' ; comentário");
    EXPECT_NE(listing.find("*** ERRO linha 3: não inesperado na expressão\n"), std::string::npos)
        << listing;
    const std::string err = read("out.txt");
    EXPECT_TRUE(fileio::isValidUtf8(err)) << err;
    EXPECT_NE(err.find("\nprog.asm:3: erro: não inesperado na expressão\n"), std::string::npos)
        << err;

    const Result r = assembleText("\tDB\t'n\xE3o', '\x93'\r\n\tEND\r\n");
    ASSERT_EQ(r.errorCount, 0) << r.listing;
    EXPECT_EQ(codeText(r), "6E E3 6F 93");
    EXPECT_NE(r.listing.find("DB      'não', '“'"), std::string::npos) << r.listing;
}

TEST_F(Cli, Mod51OptionPointsElsewhere) {
    write("my51", "FOO DATA 33H\n");
    write("prog.asm", "$MOD51\n MOV FOO,#1\n END\n");
    EXPECT_EQ(run("--mod51 my51 prog.asm"), 0) << read("prog.lst");
    EXPECT_EQ(read("prog.hex").substr(0, 15), ":03000000753301");
    EXPECT_EQ(run("--mod51 nothere prog.asm"), 1);
}

TEST_F(Cli, IncludeFoundWhateverTheCaseOfItsFoldersAndName) {
    fs::create_directories(dir_ / "src" / "inc" / "Lcd");
    write("src/inc/Lcd/defs.inc", "K EQU 7\n$INCLUDE(..\\MORE.INC)\n");
    write("src/inc/more.inc", "J EQU 8\n");
    // DOS spelling: upper case, "\" between the parts.
    write("src/prog.asm", "$INCLUDE(INC\\LCD\\DEFS.INC)\n MOV A,#K+J\n END\n");
    EXPECT_EQ(run("src/prog.asm"), 0) << read("src/prog.lst");
    EXPECT_EQ(read("src/prog.hex").substr(0, 13), ":02000000740F");
    write("src/bad.asm", "$INCLUDE(INC\\NONE\\DEFS.INC)\n END\n");
    EXPECT_EQ(run("src/bad.asm"), 1);
    EXPECT_NE(read("src/bad.lst").find("não foi possível ler o arquivo incluído"),
              std::string::npos);
}

TEST_F(Cli, RunsOfOneSourceUseTemporaryFilesOfTheirOwn) {
    write("prog.asm", kClean);
    // A leftover of a fixed temporary name stops nothing.
    fs::create_directories(dir_ / "prog.lst.tmp");
    fs::create_directories(dir_ / "prog.hex.tmp");
    EXPECT_EQ(run("prog.asm"), 0) << read("out.txt");
    // Two assemblies of the same source at once both succeed, each with a
    // whole listing and HEX file at the end.
    std::string cmd = "cd '" + dir_.string() +
                      "' && for i in 1 2 3 4 5 6; do '" ASM51_PROGRAM
                      "' prog.asm >a.txt 2>&1 & '" ASM51_PROGRAM
                      "' prog.asm >b.txt 2>&1; s=$?; wait $!; t=$?; "
                      "[ $s -eq 0 ] && [ $t -eq 0 ] || exit 1; done";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << read("a.txt") << read("b.txt");
    EXPECT_EQ(read("prog.hex"), assembleText(kClean).hex);
    EXPECT_NE(read("prog.lst").find(closingBanner(0)), std::string::npos);
    size_t leftovers = 0;
    for (const auto& e : fs::directory_iterator(dir_))
        leftovers += e.path().extension() == ".tmp" && !e.is_directory();
    EXPECT_EQ(leftovers, 0u);
}

TEST_F(Cli, SrecCatReadsTheHexFile) {
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "srec_cat is not installed (Debian package srecord); skipped";
    std::string src = " ORG 0\n LJMP 100H\n ORG 100H\n";
    for (int i = 0; i < 50; ++i) src += " DB " + std::to_string(i * 5) + "\n";
    write("prog.asm", src + " END\n");
    ASSERT_EQ(run("prog.asm"), 0);
    std::string cmd =
        "cd '" + dir_.string() + "' && srec_cat prog.hex -Intel -o prog.bin -Binary >srec.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read("srec.txt");
    std::string bin = read("prog.bin");
    ASSERT_EQ(bin.size(), 0x100u + 50u);
    EXPECT_EQ(bin.substr(0, 3), std::string("\x02\x01\x00", 3));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(uint8_t(bin[0x100 + i]), i * 5);
}

}  // namespace
}  // namespace ktx::asm51::testing
