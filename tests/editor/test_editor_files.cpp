// The assembler's files as the editor finds and reads them, source files'
// encodings and line ends, and the colours of ASM51 source, without windows.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "editor/asm_files.h"
#include "editor/asm_highlighter.h"
#include "editor/source_text.h"
#include "tests/common/test_names.h"

namespace ktx::editor {
namespace {

using ktx::testing::identifier;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// ---- Names ----

struct ExtensionCase {
    const char* name;
    const char* path;
    const char* extension;
    const char* expected;
};

class WithExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(WithExtension, ReplacesOrAppends) {
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(withExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.extension)),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, WithExtension,
    ::testing::Values(ExtensionCase{"Replaced", "/a/prog.asm", ".LST", "/a/prog.LST"},
                      ExtensionCase{"BackupSuffix", "/a/prog.asm", "_LST.BAK", "/a/prog_LST.BAK"},
                      ExtensionCase{"Appended", "/a/prog", ".hex", "/a/prog.hex"},
                      ExtensionCase{"DotInFolderOnly", "/a.b/prog", ".lst", "/a.b/prog.lst"},
                      ExtensionCase{"LastDotOnly", "/a/prog.v2.asm", ".lst", "/a/prog.v2.lst"},
                      ExtensionCase{"BlanksAndAccents", "/Meus Programas/ação 1.asm", ".HEX",
                                    "/Meus Programas/ação 1.HEX"}),
    [](const auto& info) { return std::string(info.param.name); });

class AssemblerFiles : public ::testing::Test {
protected:
    QString p(const char* name) const { return QDir(dir.path()).filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(AssemblerFiles, AreFoundWhateverTheCaseOfTheirNames) {
    write(p("prog.HEX"), ":00000001FF\n");
    EXPECT_EQ(findCaseless(p("prog.hex")), p("prog.HEX"));
    EXPECT_EQ(findCaseless(p("PROG.Hex")), p("prog.HEX"));
    EXPECT_TRUE(findCaseless(p("prog.lst")).isEmpty());
    write(p("prog.hex"), "x");
    EXPECT_EQ(findCaseless(p("prog.hex")), p("prog.hex")) << "the exact name comes first";
    removeCaseless(p("PROG.HEX"), QString());
    EXPECT_TRUE(caselessMatches(p("prog.hex")).isEmpty());
}

// Three assemblies of one source: the first listing becomes the backup, and
// the backup is never replaced afterwards.
TEST_F(AssemblerFiles, AnExistingBackupIsNeverReplaced) {
    const QString source = p("prog.asm");
    write(source, "\tEND\r\n");
    const QString lst = withExtension(source, QStringLiteral(".LST"));
    const QString bak = withExtension(source, QStringLiteral("_LST.BAK"));

    write(p("prog.lst"), "first");  // as the assembler names it
    backUpAndRemove(lst, bak, source);
    EXPECT_EQ(readAll(bak), "first");
    EXPECT_TRUE(findCaseless(lst).isEmpty());

    write(p("prog.lst"), "second");
    backUpAndRemove(lst, bak, source);
    EXPECT_EQ(readAll(bak), "first");
    EXPECT_TRUE(findCaseless(lst).isEmpty()) << "the second listing is simply removed";

    backUpAndRemove(lst, bak, source);  // nothing to keep: nothing changes
    EXPECT_EQ(readAll(bak), "first");
    EXPECT_EQ(readAll(source), "\tEND\r\n");
}

// A source saved under an output's name ("prog.hex") is not an output.
TEST_F(AssemblerFiles, TheSourceIsNeverTakenForAnOutput) {
    const QString source = p("prog.hex");
    write(source, "\tEND\r\n");
    backUpAndRemove(withExtension(source, QStringLiteral(".HEX")),
                    withExtension(source, QStringLiteral("_HEX.BAK")), source);
    removeCaseless(withExtension(source, QStringLiteral(".hex")), source);
    EXPECT_EQ(readAll(source), "\tEND\r\n");
    EXPECT_FALSE(QFile::exists(p("prog_HEX.BAK")));
}

// ---- The listing ----

const char* const kListing =
    "KTX-5170 ASM51    8051 CROSS ASSEMBLER    VERSION 1.2h\n"
    "SOURCE FILE: t.asm\n"
    "\n"
    "0000 E4            1   \tCLR A\n"
    "*** ERROR: undefined symbol X\n"
    "\n"
    "VERSION 1.2h ASSEMBLY COMPLETE, 1 ERRORS FOUND\n"
    "*** ERROR line 2: undefined symbol X\n"
    "\n"
    "\fRAM, ROM, BIT AND NUMBER SYMBOLS\n"
    "X . . .   UNDEF\n";

struct ExtractCase {
    const char* name;
    const char* listing;
    QStringList extract;
    bool clean;
};

class ListingExtract : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ListingExtract, FromTheBannerToTheSymbolTable) {
    const ExtractCase& c = GetParam();
    const QStringList got = listingExtract(nonEmptyLines(QString::fromUtf8(c.listing)));
    EXPECT_EQ(got, c.extract);
    EXPECT_EQ(isCleanAssembly(got), c.clean);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ListingExtract,
    ::testing::Values(ExtractCase{"ErrorsUpToFormFeedRam",
                                  kListing,
                                  {"VERSION 1.2h ASSEMBLY COMPLETE, 1 ERRORS FOUND",
                                   "*** ERROR line 2: undefined symbol X"},
                                  false},
                      ExtractCase{"CleanWithWarning",
                                  "x\r\nVERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND\r\n"
                                  "*** AVISO linha 3: controle ignorado\r\n\r\n\fRAM, ROM\r\n",
                                  {"VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND",
                                   "*** AVISO linha 3: controle ignorado"},
                                  true},
                      ExtractCase{"FormFeedLineLeftOutAccEnds",
                                  "VERSION 1.2h ASSEMBLY COMPLETE, 2 ERRORS FOUND\n"
                                  "*** ERRO linha 1: a\n\fpage 2\n*** ERRO linha 5: b\n"
                                  "ACC. . . . DATA 00E0H\nafter\n",
                                  {"VERSION 1.2h ASSEMBLY COMPLETE, 2 ERRORS FOUND",
                                   "*** ERRO linha 1: a", "*** ERRO linha 5: b"},
                                  false},
                      ExtractCase{
                          "NoBannerNoExtract", "LOC OBJ LINE\n*** ERROR line 1: x\n", {}, false},
                      ExtractCase{"TenErrorsAreNotClean",
                                  "VERSION 1.2h ASSEMBLY COMPLETE, 10 ERRORS FOUND\n",
                                  {"VERSION 1.2h ASSEMBLY COMPLETE, 10 ERRORS FOUND"},
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    QByteArray listing;
    QString text;
};

class ListingBytes : public ::testing::TestWithParam<DecodeCase> {};

// UTF-8 as UTF-8, however the rest is written; the source lines of an older
// listing, and the pieces of them its messages quote, as Windows-1252.
TEST_P(ListingBytes, AreReadLineByLine) {
    EXPECT_EQ(decodeListing(GetParam().listing), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ListingBytes,
    ::testing::Values(
        DecodeCase{"AllUtf8", "                  1   ; não é\n*** ERRO linha 3: símbolo\n",
                   QStringLiteral("                  1   ; não é\n*** ERRO linha 3: símbolo\n")},
        DecodeCase{"OlderListingWithWindowsLines",
                   "                  1   ; n\xE3o \xE9\r\n*** ERRO: s\xC3\xADmbolo n\xC3\xA3o "
                   "definido: X\r\n0000 00  2  NOP ; a\xE7\xE3o\r\n"
                   "*** ERRO linha 3: n\xE3o inesperado na express\xC3\xA3o\r\n",
                   QStringLiteral("                  1   ; não é\r\n*** ERRO: símbolo não "
                                  "definido: X\r\n0000 00  2  NOP ; ação\r\n"
                                  "*** ERRO linha 3: não inesperado na expressão\r\n")},
        DecodeCase{"Windows1252Marks", "; \x93x\x94 \x96 \x80 5\n; \x81",
                   QStringLiteral("; “x” – € 5\n; \uFFFD")},
        DecodeCase{"NoLineEndAtTheEnd", "VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND",
                   QStringLiteral("VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND")},
        DecodeCase{"Empty", "", QString()}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorLineCase {
    const char* line;
    int sourceLine;  // 0: none
};

class ErrorLines : public ::testing::TestWithParam<ErrorLineCase> {};

TEST_P(ErrorLines, LeadBackToTheSourceLine) {
    const std::optional<int> got = sourceLineOf(QString::fromUtf8(GetParam().line));
    EXPECT_EQ(got.value_or(0), GetParam().sourceLine);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ErrorLines,
    ::testing::Values(ErrorLineCase{"*** ERRO linha 12: símbolo indefinido TMDO", 12},
                      ErrorLineCase{"*** AVISO linha 3: controle ignorado", 3},
                      ErrorLineCase{"*** ERROR line 7: undefined symbol TMOD", 7},
                      ErrorLineCase{"*** WARNING line 40: ignored", 40},
                      ErrorLineCase{"*** ERROR line 2 of lcd.inc: undefined symbol", 0},
                      ErrorLineCase{"*** ERRO linha 2 de lcd.inc: símbolo", 0},
                      ErrorLineCase{"*** ERROR: undefined symbol X", 0},
                      ErrorLineCase{"VERSION 1.2h ASSEMBLY COMPLETE, 1 ERRORS FOUND", 0},
                      ErrorLineCase{"0030 750001       7   MOV TMOD,#01H", 0}),
    [](const auto& info) { return identifier(info.param.line); });

struct HexCase {
    const char* name;
    const char* firstLine;
    int start;  // -1: not an address
};

class HexStart : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexStart, IsCharactersFourToSeven) {
    const std::optional<uint16_t> got = hexStartAddress(QString::fromUtf8(GetParam().firstLine));
    EXPECT_EQ(got ? int(*got) : -1, GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(Hex, HexStart,
                         ::testing::Values(HexCase{"At0100", ":10010000758160759000", 0x0100},
                                           HexCase{"EndRecordOnly", ":00000001FF", 0},
                                           HexCase{"LowerCaseDigits", ":02abcd00E4F5", 0xABCD},
                                           HexCase{"TooShort", ":0201", -1},
                                           HexCase{"NotHex", ":02X10000E4", -1},
                                           HexCase{"Empty", "", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Source files ----

TEST(SourceText, BytesThatAreNotUtf8ComeBackUnchanged) {
    const QByteArray latin1("; liga\xE7\xE3o\r\n\tMOV A,#0\xA0\r\n", 24);
    const DecodedText d = decodeText(latin1);
    EXPECT_EQ(d.encoding, TextEncoding::Latin1);
    EXPECT_TRUE(d.text.startsWith(QStringLiteral("; ligação")));
    EXPECT_EQ(encodeText(d.text, d.encoding), latin1);

    const QByteArray utf8 = QStringLiteral("; ligação\r\n").toUtf8();
    EXPECT_EQ(decodeText(utf8).encoding, TextEncoding::Utf8);
    EXPECT_EQ(encodeText(decodeText(utf8).text, TextEncoding::Utf8), utf8);

    // A character Latin-1 cannot hold is not lost: the file becomes UTF-8.
    const QString wide = QStringLiteral("; ação → LED");
    EXPECT_EQ(decodeText(encodeText(wide, TextEncoding::Latin1)).text, wide);
}

TEST(SourceText, LineEnds) {
    EXPECT_EQ(toEditorLines(QStringLiteral("a\r\nb\nc\rd\r\n")), QStringLiteral("a\nb\nc\nd\n"));
    EXPECT_EQ(toFileLines(QStringLiteral("a\nb")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(toFileLines(QStringLiteral("a\n")), QStringLiteral("a\r\n"));
    EXPECT_EQ(toFileLines(QString()), QString());
}

// A write that fails half way (a full disk, here a file size limit) leaves
// the old file whole.
TEST(SourceText, AFailedWriteLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("prog.asm"));
    write(file, "old text\r\n");

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = writeWholeFile(file, QByteArray(4096, 'x'), &error);
    setrlimit(RLIMIT_FSIZE, &before);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(file), "old text\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("prog.asm")})
        << "no temporary file is left behind";

    EXPECT_FALSE(
        writeWholeFile(QDir(dir.path()).filePath(QStringLiteral("gone/prog.asm")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- Colours ----

struct ColourCase {
    const char* line;
    const char* word;  // the first occurrence of this text in the line
    AsmHighlighter::Kind kind;
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, OfEachKindOfWord) {
    AsmHighlighter highlighter(nullptr);
    highlighter.setRegisterNames({QStringLiteral("P1"), QStringLiteral("TMOD")});
    const QString line = QString::fromUtf8(GetParam().line);
    const QString word = QString::fromUtf8(GetParam().word);
    const qsizetype at = line.indexOf(word);
    ASSERT_GE(at, 0);
    const QList<AsmHighlighter::Kind> kinds = highlighter.classify(line);
    for (qsizetype i = at; i < at + word.size(); ++i)
        EXPECT_EQ(kinds[i], GetParam().kind) << "character " << i;
}

using K = AsmHighlighter::Kind;
INSTANTIATE_TEST_SUITE_P(
    Asm51, Colours,
    ::testing::Values(ColourCase{"INICIO:\tMOV\tP1,#0FEH\t; liga", "INICIO:", K::Label},
                      ColourCase{"INICIO:\tMOV\tP1,#0FEH\t; liga", "MOV", K::Mnemonic},
                      ColourCase{"INICIO:\tMOV\tP1,#0FEH\t; liga", "P1", K::Register},
                      ColourCase{"INICIO:\tMOV\tP1,#0FEH\t; liga", "#0FEH", K::Number},
                      ColourCase{"INICIO:\tMOV\tP1,#0FEH\t; liga", "; liga", K::Comment},
                      ColourCase{"\tmovx\ta,@dptr", "movx", K::Mnemonic},
                      ColourCase{"\tmovx\ta,@dptr", "@dptr", K::Register},
                      ColourCase{"\tmov\ta,@r1", "@r1", K::Register},
                      ColourCase{"TEMPO\tEQU\t10", "TEMPO", K::Label},
                      ColourCase{"TEMPO\tEQU\t10", "EQU", K::Directive},
                      ColourCase{"$MOD51", "$MOD51", K::Directive},
                      ColourCase{"\tDB\t'a;b''c', 0", "'a;b''c'", K::String},
                      ColourCase{"\tDB\t'a;b''c', 0", ", ", K::Plain},
                      ColourCase{"\tMOV\tTMOD,#01H", "TMOD", K::Register},
                      ColourCase{"\tLJMP\tTIMER0", "TIMER0", K::Plain},
                      ColourCase{"\tMOV\tA,#HIGH(1234H)", "HIGH", K::Directive}),
    [](const auto& info) {
        return identifier(info.param.line, 30) + "_" + identifier(info.param.word, 20);
    });

}  // namespace
}  // namespace ktx::editor
