// Reading asm51 listings: lines and addresses, the symbol table, the check
// against a program's bytes, and texts that are no usable listing. The
// listings come from the real assembler, run in this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "debuginfo/listing.h"
#include "tests/asm51/helpers.h"
#include "tests/common/test_names.h"

namespace ktx::debuginfo {
namespace {

using asm51::testing::assembleText;

// The listing of `source`, read; fails the test when it cannot be read.
std::shared_ptr<const ListingInfo> listingOf(const asm51::Result& r) {
    const ListingRead got = readListing(r.listing);
    EXPECT_TRUE(got.info) << got.error << "\n" << r.listing;
    EXPECT_TRUE(got.error.empty());
    return got.info;
}

// The code the assembler made, as a byte reader.
ByteReader imageOf(const asm51::Result& r) {
    auto image = std::make_shared<std::map<uint16_t, uint8_t>>();
    for (const asm51::CodeBlock& b : r.code)
        for (size_t i = 0; i < b.bytes.size(); ++i) (*image)[uint16_t(b.address + i)] = b.bytes[i];
    return [image](uint16_t a) -> std::optional<uint8_t> {
        const auto it = image->find(a);
        if (it == image->end()) return std::nullopt;
        return it->second;
    };
}

// ---- Lines and addresses ----

struct CodeLine {
    int line;
    uint16_t address;
    size_t size;
};

struct Probe {
    uint16_t address;
    std::optional<int> line;  // the main file's line there
};

struct LinesCase {
    std::string name;
    std::string source;
    std::map<std::string, std::string> includes;
    std::vector<CodeLine> code;                               // every main line with code
    std::vector<Probe> probes;                                // lineForAddress
    std::vector<std::pair<int, std::optional<int>>> nearest;  // nearestCodeLine
    int errors = 0;
};

const LinesCase kLinesCases[] = {
    {"DbDwAndInstructions",
     "        ORG 0\n"
     "START:  MOV A,#1\n"
     "        LJMP FIM\n"
     "TAB:    DB 1,2,3,4,5,6\n"
     "        DW 1234H,START\n"
     "FIM:    SJMP FIM\n"
     "        END\n",
     {},
     {{2, 0x0000, 2}, {3, 0x0002, 3}, {4, 0x0005, 6}, {5, 0x000B, 4}, {6, 0x000F, 2}},
     {{0x0001, 2}, {0x0004, 3}, {0x0009, 4}, {0x000A, 4}, {0x000E, 5}, {0x0010, 6}, {0x0011, {}}},
     // DB and DW are data: a breakpoint asked there goes to the next instruction.
     {{1, 2}, {4, 6}, {5, 6}, {7, {}}}},
    {"OrgGaps",
     "        ORG 0\n"
     "        LJMP MAIN\n"
     "        ORG 0BH\n"
     "        RETI\n"
     "        ORG 100H\n"
     "MAIN:   NOP\n"
     "        END\n",
     {},
     {{2, 0x0000, 3}, {4, 0x000B, 1}, {6, 0x0100, 1}},
     {{0x0003, {}}, {0x000A, {}}, {0x000B, 4}, {0x000C, {}}, {0x00FF, {}}, {0x0100, 6}},
     {{3, 4}, {5, 6}}},
    {"IncludedLinesStayApart",
     "        ORG 0\n"
     "        ACALL SUB\n"
     "        SJMP $\n"
     "$INCLUDE(sub.inc)\n"
     "        NOP\n"
     "        END\n",
     {{"sub.inc", "SUB:    INC A\n        RET\n"}},
     {{2, 0x0000, 2}, {3, 0x0002, 2}, {5, 0x0006, 1}},
     {{0x0004, {}}, {0x0005, {}}, {0x0006, 5}},
     {{4, 5}}},
    {"LabelOnItsOwnLine",
     "        ORG 20H\n"
     "; a comment\n"
     "ROT:\n"
     "\n"
     "        CLR C\n"
     "        RET\n"
     "        END\n",
     {},
     {{5, 0x0020, 1}, {6, 0x0021, 1}},
     {{0x001F, {}}, {0x0020, 5}, {0x0021, 6}},
     {{2, 5}, {3, 5}, {4, 5}, {6, 6}}},
    {"LineWithAnErrorGivesNoCode",
     "        ORG 0\n"
     "        MOV A,#5\n"
     "        MOV A,#ZZZ\n"
     "        NOP\n"
     "        END\n",
     {},
     {{2, 0x0000, 2}, {4, 0x0004, 1}},
     {{0x0002, {}}, {0x0003, {}}, {0x0004, 4}},
     {{3, 4}},
     1},
    {"OverlappingCodeKeepsTheFirstLine",
     "        ORG 0\n"
     "        NOP\n"
     "        NOP\n"
     "        ORG 0\n"
     "        MOV A,#1\n"
     "        END\n",
     {},
     {{2, 0x0000, 1}, {3, 0x0001, 1}},
     {{0x0000, 2}, {0x0001, 3}},
     {},
     1},
    {"TabsAndLabelsWithoutColon",
     "\tORG\t10H\n"
     "TAB\tDB\t1,2\n"
     "\tINC\tA\n"
     "\tEND\n",
     {},
     {{2, 0x0010, 2}, {3, 0x0012, 1}},
     {{0x0011, 2}, {0x0012, 3}},
     {{2, 3}}},
};

class ListingLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ListingLines, MapLinesAndAddressesBothWays) {
    const LinesCase& c = GetParam();
    const asm51::Result r = assembleText(c.source, c.includes);
    ASSERT_EQ(r.errorCount, c.errors) << r.listing;
    const auto info = listingOf(r);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->errorCount(), c.errors);
    EXPECT_EQ(info->sourceFile(), "prog.asm");

    std::vector<std::tuple<int, uint16_t, size_t>> got, want;
    for (const SourceLine& s : info->lines())
        if (s.hasCode()) got.emplace_back(s.number, s.address, s.bytes.size());
    for (const CodeLine& l : c.code) want.emplace_back(l.line, l.address, l.size);
    EXPECT_EQ(got, want);
    for (const CodeLine& l : c.code) {
        EXPECT_EQ(info->addressForLine(l.line), l.address) << "line " << l.line;
        for (size_t k = 0; k < l.size; ++k)
            EXPECT_EQ(info->lineForAddress(uint16_t(l.address + k)), l.line) << "line " << l.line;
    }
    for (const Probe& p : c.probes)
        EXPECT_EQ(info->lineForAddress(p.address), p.line) << "address " << p.address;
    for (const auto& [line, expected] : c.nearest)
        EXPECT_EQ(info->nearestCodeLine(line), expected) << "line " << line;
    // The listed bytes are the assembler's code wherever a line places them.
    const ByteReader image = imageOf(r);
    for (uint32_t a = 0; a <= 0xFFFF; ++a) {
        const std::optional<uint8_t> b = info->byteAt(uint16_t(a));
        if (b) {
            EXPECT_EQ(image(uint16_t(a)), b) << a;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListingLines, ::testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return info.param.name; });

TEST(ListingIncludes, IncludedLinesKnowTheirDepthAndTheMainLineThatIncludedThem) {
    const asm51::Result r = assembleText(
        "        ORG 0\n"
        "$INCLUDE(a.inc)\n"
        "        NOP\n"
        "        END\n",
        {{"a.inc", "        INC A\n$INCLUDE(b.inc)\n"}, {"b.inc", "        DEC A\n"}});
    const auto info = listingOf(r);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->includedLines().size(), 3u);
    const SourceLine* inc = info->includedLineForAddress(0x0000);
    ASSERT_NE(inc, nullptr);
    EXPECT_EQ(inc->number, 1);
    EXPECT_EQ(inc->depth, 1);
    EXPECT_EQ(inc->includedFrom, 2);
    const SourceLine* deeper = info->includedLineForAddress(0x0001);
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->depth, 2);
    EXPECT_EQ(deeper->includedFrom, 2);
    EXPECT_EQ(info->includedLineForAddress(0x0002), nullptr);
    EXPECT_EQ(info->lineForAddress(0x0002), 3);
    EXPECT_EQ(info->lineForAddress(0x0000), std::nullopt);
}

TEST(ListingLinesText, KeepTheSourceTextAndTheMessagesOfEachLine) {
    const asm51::Result r = assembleText(
        "        ORG 0\n"
        "INICIO: MOV A,#ZZZ   ; comentário\n"
        "        END\n");
    const auto info = listingOf(r);
    ASSERT_TRUE(info);
    const SourceLine* l = info->line(2);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text, "INICIO: MOV A,#ZZZ   ; comentário");
    ASSERT_EQ(l->errors.size(), 1u);
    EXPECT_NE(l->errors[0].find("ZZZ"), std::string::npos);
    EXPECT_EQ(info->line(4), nullptr);
}

// Every example program: a clean listing that matches its own code, every
// code byte on a line, every line with code found again at its address.
TEST(ListingExamples, EveryCodeByteHasItsLine) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KTX_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".asm") continue;
        ++seen;
        SCOPED_TRACE(entry.path().filename().string());
        const asm51::Result r = assembleText(asm51::testing::readTreeFile(entry.path().string()));
        ASSERT_EQ(r.errorCount, 0);
        const auto info = listingOf(r);
        ASSERT_TRUE(info);
        const MatchResult m = checkAgainst(*info, imageOf(r));
        EXPECT_TRUE(m.matches) << m.message;
        size_t total = 0;
        for (const asm51::CodeBlock& b : r.code) {
            total += b.bytes.size();
            for (size_t i = 0; i < b.bytes.size(); ++i) {
                const uint16_t a = uint16_t(b.address + i);
                EXPECT_TRUE(info->lineForAddress(a) || info->includedLineForAddress(a)) << a;
            }
        }
        EXPECT_EQ(m.compared, total);
        EXPECT_EQ(info->codeBytes(), total);
        for (const SourceLine& s : info->lines()) {
            if (!s.hasCode()) continue;
            EXPECT_EQ(info->lineForAddress(s.address), s.number);
        }
    }
    EXPECT_GE(seen, 5);
}

// ---- The symbol table ----

TEST(ListingSymbols, EveryTypeAndWhereItWasDefined) {
    const asm51::Result r = assembleText(
        "$MOD51\n"
        "VAR     DATA    30H\n"
        "FLAG    BIT     20H.1\n"
        "BUF     IDATA   90H\n"
        "XV      XDATA   1234H\n"
        "BIG     EQU     123456H\n"
        "CONTA   EQU     R7\n"
        "K       SET     1\n"
        "K       SET     2\n"
        "        ORG     0\n"
        "INICIO: MOV     TMOD,#K\n"
        "        MOV     A,CONTA\n"
        "        MOV     DPTR,#BIG AND 0FFFFH\n"
        "$INCLUDE(sub.inc)\n"
        "        END\n",
        {{"sub.inc", "SUB:    RET\n"}});
    ASSERT_EQ(r.errorCount, 0) << r.listing;
    const auto info = listingOf(r);
    ASSERT_TRUE(info);
    struct Want {
        const char* name;
        SymbolType type;
        uint32_t value;
        int line;
        const char* file;
        bool mod51;
        bool set;
    };
    const Want wants[] = {
        {"VAR", SymbolType::Data, 0x30, 2, "", false, false},
        {"FLAG", SymbolType::Bit, 0x01, 3, "", false, false},
        {"BUF", SymbolType::IData, 0x90, 4, "", false, false},
        {"XV", SymbolType::XData, 0x1234, 5, "", false, false},
        {"BIG", SymbolType::Number, 0x123456, 6, "", false, false},
        {"K", SymbolType::Number, 2, 9, "", false, true},
        {"INICIO", SymbolType::Code, 0, 11, "", false, false},
        {"TMOD", SymbolType::Data, 0x89, 0, "", true, false},
        {"SUB", SymbolType::Code, 0x0007, 1, "sub.inc", false, false},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        const Symbol* y = info->symbol(w.name);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->type, w.type);
        EXPECT_EQ(y->value, w.value);
        EXPECT_EQ(y->definedLine, w.line);
        EXPECT_EQ(y->definedFile, w.file);
        EXPECT_EQ(y->fromMod51, w.mod51);
        EXPECT_EQ(y->isSet, w.set);
        EXPECT_TRUE(y->defined);
    }
    const Symbol* reg = info->symbol("CONTA");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->type, SymbolType::Register);
    EXPECT_EQ(reg->registerText, "R7");

    // Labels: the program's own names only; SET and mod51 names are none.
    ASSERT_NE(info->labelAt(0x0000, SymbolType::Code), nullptr);
    EXPECT_EQ(info->labelAt(0x0000, SymbolType::Code)->name, "INICIO");
    EXPECT_EQ(info->labelAt(0x89, SymbolType::Data), nullptr);
    EXPECT_EQ(info->labelAt(2, SymbolType::Number), nullptr);
    EXPECT_EQ(info->labelAt(0x30, SymbolType::Code), nullptr);
    EXPECT_EQ(info->labelAt(0x30, SymbolType::Data)->name, "VAR");
}

TEST(ListingSymbols, TwoNamesOnOneValueAreNoLabel) {
    const asm51::Result r = assembleText(
        "        ORG 0\n"
        "A1:\n"
        "A2:     NOP\n"
        "UNDEF:  LJMP NADA\n"
        "        END\n");
    const auto info = listingOf(r);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->labelsAt(0, SymbolType::Code).size(), 2u);
    EXPECT_EQ(info->labelAt(0, SymbolType::Code), nullptr);
    const Symbol* nada = info->symbol("NADA");
    ASSERT_NE(nada, nullptr);
    EXPECT_FALSE(nada->defined);
    EXPECT_EQ(nada->type, SymbolType::Undefined);
}

TEST(ListingSymbols, AProgramWithoutNamesHasAnEmptyTable) {
    const asm51::Result r = assembleText("$NOMOD51\n        NOP\n        END\n");
    const auto info = listingOf(r);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->symbols().empty());
    EXPECT_EQ(info->lineForAddress(0), 2);
}

// ---- Matching a program ----

const char* const kSmallProgram =
    "        ORG 100H\n"
    "INICIO: MOV A,#12H\n"
    "        SJMP INICIO\n"
    "        END\n";

TEST(ListingMatch, TheListingOfTheBytesMatches) {
    const asm51::Result r = assembleText(kSmallProgram);
    const auto info = listingOf(r);
    ASSERT_TRUE(info);
    const MatchResult m = checkAgainst(*info, imageOf(r));
    EXPECT_TRUE(m.matches);
    EXPECT_TRUE(m.message.empty());
    EXPECT_EQ(m.compared, 4u);
    EXPECT_TRUE(matches(*info, imageOf(r)));
}

TEST(ListingMatch, ABytePutElsewhereOrMissingIsFoundAndSaid) {
    const asm51::Result r = assembleText(kSmallProgram);
    const auto info = listingOf(r);
    ASSERT_TRUE(info);
    const ByteReader image = imageOf(r);
    const ByteReader changed = [&](uint16_t a) -> std::optional<uint8_t> {
        return a == 0x0102 ? std::optional<uint8_t>(0x81) : image(a);
    };
    MatchResult m = checkAgainst(*info, changed);
    EXPECT_FALSE(m.matches);
    EXPECT_EQ(m.firstDifference, 0x0102);
    EXPECT_EQ(m.message,
              "A listagem não é deste programa: em 0102H ela diz 80H e o programa tem 81H.");

    const ByteReader shorter = [&](uint16_t a) -> std::optional<uint8_t> {
        return a >= 0x0103 ? std::nullopt : image(a);
    };
    m = checkAgainst(*info, shorter);
    EXPECT_FALSE(m.matches);
    EXPECT_EQ(m.firstMissing, 0x0103);
    EXPECT_NE(m.message.find("0103H"), std::string::npos);

    // Bytes past the listing's code are not the listing's business.
    const ByteReader longer = [&](uint16_t a) -> std::optional<uint8_t> {
        return a == 0x0200 ? std::optional<uint8_t>(0xFF) : image(a);
    };
    EXPECT_TRUE(matches(*info, longer));
}

TEST(ListingMatch, AListingWithErrorsOrWithoutCodeMatchesNothing) {
    const ByteReader zeros = [](uint16_t) -> std::optional<uint8_t> { return 0; };
    const asm51::Result bad =
        assembleText("        ORG 0\n        NOP\n        MOV A,#ZZZ\n        END\n");
    const auto withErrors = listingOf(bad);
    ASSERT_TRUE(withErrors);
    MatchResult m = checkAgainst(*withErrors, zeros);
    EXPECT_FALSE(m.matches);
    EXPECT_NE(m.message.find("erros"), std::string::npos);

    const asm51::Result empty = assembleText("X EQU 1\n        END\n");
    const auto noCode = listingOf(empty);
    ASSERT_TRUE(noCode);
    m = checkAgainst(*noCode, zeros);
    EXPECT_FALSE(m.matches);
    EXPECT_EQ(m.message, "A listagem não tem código.");
}

// ---- Texts that are no usable listing ----

std::string realListing() {
    return assembleText(
               "$NOMOD51\n"
               "VAR     DATA 30H\n"
               "        ORG 0\n"
               "INICIO: MOV VAR,#1\n"
               "        DB 1,2,3,4,5,6,7\n"
               "        SJMP INICIO\n"
               "        END\n")
        .listing;
}

// The listing's lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The listing with line `index` (from 0) replaced by `text`.
std::string withLine(size_t index, const std::string& text) {
    std::vector<std::string> lines = linesOf(realListing());
    lines.at(index) = text;
    return joined(lines);
}

// The listing with line `index` overwritten from column `column` on.
std::string overwritten(size_t index, size_t column, const std::string& text) {
    std::vector<std::string> lines = linesOf(realListing());
    lines.at(index).replace(column, text.size(), text);
    return joined(lines);
}

struct BadCase {
    std::string name;
    std::string text;
    std::string says;  // a part of the error text
};

std::vector<BadCase> badCases() {
    return {
        {"Empty", "", "vazio"},
        {"IntelHex", ":03000000020030CB\n:00000001FF\n", "não é uma listagem do asm51"},
        {"Source", "        ORG 0\n        NOP\n        END\n", "não é uma listagem do asm51"},
        {"AnotherAssembler",
         "ASEM-51 V1.3                                         Copyright (c) 2002 by W.W. Heinz\n"
         "\n"
         "       MCS-51 Family Macro Assembler   A S E M - 5 1   V 1.3\n"
         "\n"
         "  Line  I  Addr  Code            Source\n"
         "\n"
         "    1:                 ORG 0\n"
         "    2:        0000     74 01      MOV A,#1\n",
         "não é uma listagem do asm51"},
        {"HeaderOnly", "KTX-5170 ASM51    8051 CROSS ASSEMBLER    VERSION 1.2h\n", "incompleta"},
        {"DamagedLocColumn", overwritten(8, 1, "G"), "LOC"},
        {"DamagedObjColumn", overwritten(8, 9, " "), "OBJ"},
        {"DamagedLineNumber", overwritten(8, 18, "x"), "número de linha"},
        {"LinesOutOfOrder", overwritten(8, 18, "1"), "fora de ordem"},
        {"NoIncludeDepth", overwritten(8, 19, "=0"), "LINE"},
        {"StrayContinuation", withLine(7, "0010 0102"), "fora de lugar"},
        {"ContinuationAtAnotherAddress", overwritten(10, 3, "8"), "fora de lugar"},
        {"UnknownMessage", withLine(10, "*** FALHA: algo"), "mensagem"},
        {"NoBanner", withLine(14, "VERSION 1.2h"), "fecho"},
        {"NoSymbolTable", withLine(16, "RAM, ROM, BIT AND NUMBER SYMBOLS"), "tabela de símbolos"},
        {"UnknownSymbolType", overwritten(21, 34, "BYTE"), "tipo"},
        {"DamagedSymbolValue", overwritten(21, 42, "0030 "), "valor"},
        {"DamagedDefinedColumn", overwritten(21, 50, "line "), "DEFINED"},
        {"DamagedSymbolName", overwritten(21, 0, "var"), "nome"},
    };
}

class ListingRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(ListingRefused, GivesAnErrorAndNoInformation) {
    const BadCase& c = GetParam();
    const ListingRead got = readListing(c.text);
    EXPECT_FALSE(got.info);
    EXPECT_NE(got.error.find(c.says), std::string::npos) << got.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, ListingRefused, ::testing::ValuesIn(badCases()),
                         [](const auto& info) { return info.param.name; });

// The lines above really are those the cases damage.
TEST(ListingRefused, TheDamagedLinesAreTheOnesMeant) {
    const std::string l = realListing();
    ASSERT_TRUE(readListing(l).info) << l;
    const std::vector<std::string> lines = linesOf(l);
    ASSERT_EQ(lines.size(), 22u) << l;
    EXPECT_EQ(lines[7], "0000              3           ORG 0");
    EXPECT_EQ(lines[8], "0000 753001       4   INICIO: MOV VAR,#1");
    EXPECT_EQ(lines[10], "0007 050607");
    EXPECT_EQ(lines[14], "VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND");
    EXPECT_EQ(lines[16], "\fRAM, ROM, BIT AND NUMBER SYMBOLS");
    EXPECT_EQ(lines[21], "VAR . . . . . . . . . . . . . .   DATA    0030H   linha 2");
}

// A listing cut short anywhere before its symbol table begins is refused.
TEST(ListingRefused, CutShortBeforeTheSymbolTable) {
    const std::string l = realListing();
    const size_t table = l.find("\fRAM");
    ASSERT_NE(table, std::string::npos);
    const size_t header = l.find('\n', l.find("NAME", table));
    for (size_t cut = 0; cut < header; cut = l.find('\n', cut + 1)) {
        const ListingRead got = readListing(std::string_view(l).substr(0, cut));
        EXPECT_FALSE(got.info) << "cut at " << cut;
        EXPECT_FALSE(got.error.empty());
        if (cut == std::string::npos) break;
    }
}

TEST(ListingText, LinesEndedByCrLfReadTheSame) {
    const asm51::Result r = assembleText(kSmallProgram);
    std::string crlf;
    for (char c : r.listing) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const ListingRead got = readListing(crlf);
    ASSERT_TRUE(got.info) << got.error;
    EXPECT_EQ(got.info->lineForAddress(0x0102), 3);
    EXPECT_EQ(got.info->line(2)->text, "INICIO: MOV A,#12H");
    EXPECT_TRUE(matches(*got.info, imageOf(r)));
}

TEST(ListingFile, ReadsAFileAndSaysWhyNotWithItsName) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ktx_listing_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "prog.lst").string();
    const asm51::Result r = assembleText(kSmallProgram);
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(r.listing.data(), 1, r.listing.size(), f);
        std::fclose(f);
    }
    const ListingRead got = readListingFile(path);
    ASSERT_TRUE(got.info) << got.error;
    EXPECT_EQ(got.info->addressForLine(2), 0x0100);

    const std::string missing = (dir / "nada.lst").string();
    const ListingRead none = readListingFile(missing);
    EXPECT_FALSE(none.info);
    EXPECT_NE(none.error.find("\"" + missing + "\""), std::string::npos) << none.error;

    const std::string source = (dir / "prog.asm").string();
    {
        std::FILE* f = std::fopen(source.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(kSmallProgram, f);
        std::fclose(f);
    }
    const ListingRead wrong = readListingFile(source);
    EXPECT_FALSE(wrong.info);
    EXPECT_NE(wrong.error.find("não é uma listagem"), std::string::npos) << wrong.error;
    EXPECT_NE(wrong.error.find(source), std::string::npos) << wrong.error;
    std::filesystem::remove_all(dir);
}

// ---- Names in source text ----

struct MentionCase {
    std::string text;
    std::string name;
    bool mentioned;
};

const MentionCase kMentionCases[] = {
    {"        MOV DPTR,#TABELA", "TABELA", true},
    {"        mov dptr,#tabela", "TABELA", true},
    {"        MOV DPTR,#TABELA+1", "TABELA", true},
    {"        MOV DPTR,#TABELA2", "TABELA", false},
    {"        MOV DPTR,#0 ; TABELA", "TABELA", false},
    {"        MOV DPTR,#'T' ; 'TABELA'", "TABELA", false},
    {"X:      DB 'TABELA',TABELA", "TABELA", true},
    {"        MOV DPTR,#?T_1", "?T_1", true},
};

class MentionsName : public ::testing::TestWithParam<MentionCase> {};

TEST_P(MentionsName, OutsideCommentsAndStrings) {
    EXPECT_EQ(mentionsName(GetParam().text, GetParam().name), GetParam().mentioned);
}

INSTANTIATE_TEST_SUITE_P(Cases, MentionsName, ::testing::ValuesIn(kMentionCases),
                         [](const auto& info) {
                             return ktx::testing::identifier(info.param.text);
                         });

}  // namespace
}  // namespace ktx::debuginfo
