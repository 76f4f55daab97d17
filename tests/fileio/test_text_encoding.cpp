// Text written on Windows as UTF-8: every Windows-1252 byte against the
// system's own converter, the strict UTF-8 check, and the two ways of
// reading a line and a message that quotes one.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>

#include "fileio/text_encoding.h"
#include "tests/common/test_names.h"

namespace ktx::fileio {
namespace {

using ktx::testing::NameBy;

// The system's converter for one byte of Windows-1252; empty when it
// defines no character for it.
std::string systemWindows1252(unsigned char byte) {
    iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "?no converter";
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t done = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ::iconv_close(cd);
    if (done == static_cast<size_t>(-1)) return {};
    return std::string(out, sizeof out - outLeft);
}

TEST(Windows1252, EveryByteIsTheSystemsCharacterOrTheReplacement) {
    if (systemWindows1252('A') != "A") GTEST_SKIP() << "no WINDOWS-1252 converter here";
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
        std::string expected = systemWindows1252(static_cast<unsigned char>(b));
        if (expected.empty()) {
            expected = "\xEF\xBF\xBD";  // U+FFFD
            ++undefined;
        }
        EXPECT_EQ(windows1252ToUtf8(std::string(1, static_cast<char>(b))), expected) << b;
    }
    EXPECT_EQ(undefined, 5);
}

TEST(Windows1252, ATextOfItsBytes) {
    EXPECT_EQ(windows1252ToUtf8("; n\xE3o \xE9 \x93"
                                "aspas\x94 \x80 5"),
              "; não é “aspas” € 5");
}

struct Utf8Case {
    std::string name;
    std::string text;
    bool valid;
};

const Utf8Case kUtf8Cases[] = {
    {"Empty", "", true},
    {"Ascii", "\tMOV\tA,#1\t; comentário", true},
    {"TwoBytes", "não é", true},
    {"ThreeBytes", "“aspas” €", true},
    {"FourBytes", "\xF0\x9F\x98\x80", true},
    {"LastCharacter", "\xF4\x8F\xBF\xBF", true},
    {"Latin1", "n\xE3o", false},
    {"StrayContinuation", "a\x80", false},
    {"CutShortAtTheEnd", "a\xC3", false},
    {"CutShortInside", "\xE2\x82z", false},
    {"OverlongTwo", "\xC0\x80", false},
    {"OverlongThree", "\xE0\x80\xAF", false},
    {"OverlongFour", "\xF0\x80\x80\xAF", false},
    {"Surrogate", "\xED\xA0\x80", false},
    {"PastTheLast", "\xF4\x90\x80\x80", false},
    {"NoSuchLead", "\xF8\x88\x80\x80\x80", false},
};

class Utf8Check : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, TellsValidFromAnyOtherBytes) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(isValidUtf8(c.text), c.valid);
    // A line is kept as it is exactly when it is valid UTF-8; what comes
    // out is valid UTF-8 either way.
    const std::string line = lineAsUtf8(c.text);
    EXPECT_EQ(line == c.text, c.valid) << line;
    EXPECT_TRUE(isValidUtf8(line)) << line;
    EXPECT_TRUE(isValidUtf8(mixedAsUtf8(c.text)));
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Check, ::testing::ValuesIn(kUtf8Cases),
                         NameBy<Utf8Case>{[](const Utf8Case& c) { return c.name; }});

// A line decides as a whole: one that is not UTF-8 is all Windows-1252, even
// where two of its bytes would pass for a UTF-8 character.
TEST(LineAsUtf8, ALineOfWindowsIsReadWhole) {
    EXPECT_EQ(lineAsUtf8("; \xC3\xA9 n\xE3o"), "; Ã© não");
    EXPECT_EQ(lineAsUtf8("; não"), "; não");
}

// A message: the program's own UTF-8 words stay, the quoted bytes of the
// source are read as Windows-1252.
TEST(MixedAsUtf8, KeepsTheWordsAndReadsTheQuotedSource) {
    EXPECT_EQ(mixedAsUtf8("n\xE3o inesperado na expressão"), "não inesperado na expressão");
    EXPECT_EQ(mixedAsUtf8("não foi possível ler o arquivo incluído a\xE7\xE3o.inc"),
              "não foi possível ler o arquivo incluído ação.inc");
    EXPECT_EQ(mixedAsUtf8("\x93x\x94 \xC3"), "“x” Ã");
}

}  // namespace
}  // namespace ktx::fileio
