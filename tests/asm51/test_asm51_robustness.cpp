// Whatever the input, the assembler finishes, counts its errors, and writes
// a listing whose banner and extract agree with that count.
#include <gtest/gtest.h>

#include "tests/asm51/helpers.h"

namespace ktx::asm51::testing {
namespace {

class Random {
public:
    explicit Random(uint32_t seed) : s_(seed) {}
    uint32_t operator()(uint32_t n) {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_ % n;
    }

private:
    uint32_t s_;
};

// The promises every assembly keeps.
void checkConsistent(const Result& r, const std::string& what) {
    ASSERT_TRUE(r.sourceRead) << what;
    int errors = 0, warnings = 0;
    for (const Diagnostic& d : r.diagnostics) (d.error ? errors : warnings)++;
    EXPECT_EQ(errors, r.errorCount) << what;
    EXPECT_EQ(warnings, r.warningCount) << what;
    EXPECT_NE(r.listing.find("\n" + closingBanner(r.errorCount) + "\n"), std::string::npos) << what;
    std::vector<std::string> ex = editorExtract(r.listing);
    ASSERT_FALSE(ex.empty()) << what;
    EXPECT_EQ(ex[0], closingBanner(r.errorCount)) << what;
    EXPECT_EQ(ex.size(), 1 + r.diagnostics.size()) << what;
    if (r.errorCount == 0) {
        HexImage img = readIntelHex(r.hex);
        EXPECT_TRUE(img.error.empty()) << what << img.error;
        EXPECT_EQ(img.bytes, codeMap(r)) << what;
    } else {
        EXPECT_TRUE(r.hex.empty()) << what;
    }
}

TEST(Robustness, RandomBytes) {
    Random rnd(1);
    for (int i = 0; i < 200; ++i) {
        std::string src(rnd(1500) + 1, '\0');
        for (char& c : src) c = static_cast<char>(rnd(256));
        Result r = assembleText(src);
        checkConsistent(r, "random bytes #" + std::to_string(i));
        EXPECT_GE(r.errorCount, 1);
    }
}

TEST(Robustness, RandomTokenSoup) {
    const char* words[] = {"MOV",
                           "A",
                           "R0",
                           "@R1",
                           "#",
                           ",",
                           ",",
                           "(",
                           ")",
                           "+",
                           "-",
                           "*",
                           "/",
                           "MOD",
                           "NOT",
                           "HIGH",
                           "LOW",
                           "SHL",
                           ".",
                           "$",
                           "'x'",
                           "'ab'",
                           "\"str\"",
                           "0FFH",
                           "12",
                           "101B",
                           "7Q",
                           "L1",
                           "L2:",
                           "L1:",
                           "EQU",
                           "SET",
                           "DB",
                           "DW",
                           "DS",
                           "ORG",
                           "BIT",
                           "DATA",
                           "DBIT",
                           "USING",
                           "CSEG",
                           "BSEG",
                           "AT",
                           "JMP",
                           "CALL",
                           "SJMP",
                           "AJMP",
                           "CJNE",
                           "DJNZ",
                           "@A+DPTR",
                           "DPTR",
                           "C",
                           "/",
                           "20H.3",
                           "ACC.7",
                           ";",
                           "END",
                           "$MOD51",
                           "$INCLUDE(prog.asm)",
                           "$NOLIST",
                           "$LIST",
                           "$IF X",
                           "$ELSEIF X",
                           "$ELSE",
                           "$ENDIF",
                           "$SET(X)",
                           "$RESET(X)",
                           "$NOCOND",
                           "99999",
                           "'",
                           "X",
                           "SETB",
                           "AB",
                           "@",
                           "=",
                           "<>",
                           "PC"};
    Random rnd(2);
    for (int i = 0; i < 300; ++i) {
        std::string src;
        int nlines = static_cast<int>(rnd(30)) + 1;
        for (int l = 0; l < nlines; ++l) {
            int n = static_cast<int>(rnd(8));
            for (int w = 0; w < n; ++w) {
                src += words[rnd(std::size(words))];
                src += rnd(3) ? " " : "";
            }
            src += "\n";
        }
        Result r = assembleText(src);
        checkConsistent(r, "token soup:\n" + src);
    }
}

TEST(Robustness, TruncatedPrograms) {
    std::string full = readTreeFile(std::string(ASM51_GOLDEN_DIR) + "/clean_mod51.asm");
    ASSERT_GT(full.size(), 500u);
    Result whole = assembleText(full);
    ASSERT_EQ(whole.errorCount, 0) << whole.listing;
    size_t endAt = full.rfind("END");
    for (size_t cut = 0; cut < full.size(); cut += 7) {
        Result r = assembleText(full.substr(0, cut));
        checkConsistent(r, "cut at " + std::to_string(cut));
        if (cut <= endAt) {
            // END is gone: a warning at the last line says so.
            bool warned = false;
            for (const Diagnostic& d : r.diagnostics)
                warned = warned || (!d.error && d.message.find("falta END") != std::string::npos);
            EXPECT_TRUE(warned) << "cut at " << cut;
        }
    }
}

TEST(Robustness, ExtremeInputsStayBounded) {
    std::string deep = " MOV A,#" + std::string(20000, '(') + "1" + std::string(20000, ')');
    std::string minus = " MOV A,#" + std::string(100000, '-') + "1";
    std::string nots;
    for (int i = 0; i < 20000; ++i) nots += "NOT ";
    std::string chain = " MOV A,#1";
    for (int i = 0; i < 10000; ++i) chain += "+1-1";
    std::string manyBytes = " DB 1";
    for (int i = 0; i < 70000; ++i) manyBytes += ",1";
    std::string forwardChain;
    for (int i = 0; i < 60; ++i)
        forwardChain += "X" + std::to_string(i) + " EQU X" + std::to_string(i + 1) + "+1\n";
    forwardChain += "X60 EQU 0\n";
    struct Case {
        std::string source;
        const char* message;  // expected in some error; empty: no error expected
    };
    const Case cases[] = {
        {deep, "aninhada demais"},
        {minus, "aninhada demais"},
        {" MOV A,#" + nots + "0", "aninhada demais"},
        {chain, ""},
        {" MOV A,#" + std::string(5000, '9'), "não cabe em 32 bits"},
        {" MOV A,#" + std::string(5000, '0') + "1H", ""},
        {"; " + std::string(1000000, 'x'), ""},
        {" NOP ;" + std::string(200000, '\xFF'), ""},
        {std::string(" DB '") + std::string(100000, 'a') + "'", "passa do fim"},
        {manyBytes, "valores demais numa linha de DB"},
        {" DS 0FFFFH\n DS 0FFFFH\n DS 0FFFFH\n NOP", "passa do fim"},
        {std::string(20000, '\n'), ""},
        {std::string(70000, '\n') + "; the end\n", ""},
        {forwardChain + " MOV A,#X0", "não se estabilizaram"},
    };
    for (const Case& c : cases) {
        std::string what = c.source.substr(0, 60);
        Result r = assembleText(c.source + "\n END\n");
        checkConsistent(r, what);
        if (*c.message == 0) {
            EXPECT_EQ(r.errorCount, 0) << what << "\n" << r.listing.substr(0, 2000);
            continue;
        }
        bool found = false;
        for (const Diagnostic& d : r.diagnostics)
            found = found || d.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << what << " should report: " << c.message;
    }
}

}  // namespace
}  // namespace ktx::asm51::testing
