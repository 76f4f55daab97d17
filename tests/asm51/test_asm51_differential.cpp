// Every defined opcode, written from the shared instruction table in both
// syntaxes, must come out byte for byte as Debian's as31 assembles it; and
// so must programs in the style students publish (tests/asm51/students),
// each beside its twin written for as31.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "isa51/isa51.h"
#include "tests/asm51/dual_source.h"
#include "tests/asm51/helpers.h"

namespace ktx::asm51::testing {
namespace {

namespace fs = std::filesystem;

std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// Assembles `source` with as31 in a scratch folder and returns its HEX text.
std::string as31Hex(const std::string& as31, const std::string& source, const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "t.asm") << source;
    std::string cmd = "cd '" + dir.string() + "' && '" + as31 + "' -Fhex t.asm >out.txt 2>&1";
    int rc = std::system(cmd.c_str());
    (void)rc;
    return readTreeFile((dir / "t.hex").string());
}

std::string sourceLine(const std::string& text, size_t index) {
    std::vector<std::string> ls = lines(text);
    return index < ls.size() ? ls[index] : "";
}

TEST(Differential, AllOpcodesMatchAs31) {
    std::string as31 = findOnPath("as31");
    if (as31.empty()) GTEST_SKIP() << "as31 is not installed (Debian package as31); skipped";
    fs::path dir = fs::temp_directory_path() / ("asm51-diff-" + std::to_string(getpid()));
    // Three draws of operands and number notations.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DualSource d = allOpcodes(seed);
        ASSERT_EQ(d.opcodes.size(), 255u);
        Result ours = assembleText(d.asm51);
        ASSERT_EQ(ours.errorCount, 0) << ours.listing;
        HexImage theirs = readIntelHex(as31Hex(as31, d.as31, dir));
        ASSERT_TRUE(theirs.error.empty()) << theirs.error;
        std::map<uint32_t, uint8_t> mine = codeMap(ours);
        ASSERT_EQ(mine.size(), d.size);
        ASSERT_EQ(theirs.bytes.size(), d.size) << "as31 did not assemble everything:\n"
                                               << readTreeFile((dir / "out.txt").string());
        for (size_t i = 0; i < d.opcodes.size(); ++i) {
            uint32_t at = d.starts[i];
            int len = isa::instruction(d.opcodes[i]).length;
            EXPECT_EQ(mine[at], d.opcodes[i]) << sourceLine(d.asm51, i + 1);
            for (int k = 0; k < len; ++k) {
                if (mine[at + k] != theirs.bytes[at + k]) {
                    ADD_FAILURE() << "opcode " << std::hex << int(d.opcodes[i]) << " byte " << k
                                  << ": asm51 " << int(mine[at + k]) << ", as31 "
                                  << int(theirs.bytes[at + k])
                                  << "\n  asm51: " << sourceLine(d.asm51, i + 1)
                                  << "\n  as31:  " << sourceLine(d.as31, i + 1);
                    break;
                }
            }
        }
    }
    fs::remove_all(dir);
}

// The long program the benchmark times, in a shorter draw: both
// assemblers must agree on it, or the speed ratio compares different work.
TEST(Differential, RealisticProgramMatchesAs31) {
    std::string as31 = findOnPath("as31");
    if (as31.empty()) GTEST_SKIP() << "as31 is not installed (Debian package as31); skipped";
    fs::path dir = fs::temp_directory_path() / ("asm51-real-" + std::to_string(getpid()));
    DualSource d = realisticProgram(3000, 9);
    Result ours = assembleText(d.asm51);
    ASSERT_EQ(ours.errorCount, 0) << ours.listing.substr(0, 4000);
    HexImage theirs = readIntelHex(as31Hex(as31, d.as31, dir));
    ASSERT_TRUE(theirs.error.empty()) << theirs.error;
    EXPECT_EQ(codeMap(ours).size(), d.size);
    EXPECT_EQ(codeMap(ours), theirs.bytes) << readTreeFile((dir / "out.txt").string());
    fs::remove_all(dir);
}

std::vector<std::string> studentPrograms() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ASM51_STUDENTS_DIR))
        if (e.path().extension() == ".a51") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Students : public ::testing::TestWithParam<std::string> {};

// Written as students write them: no $MOD51 (the 8051's names are known),
// Portuguese comments (UTF-8 or Latin-1), DOS line ends, timers, the serial
// port, an LCD, a 7-segment table, lower-case programs.
TEST_P(Students, AssembleToTheBytesAs31GivesForTheirTwins) {
    const std::string base = std::string(ASM51_STUDENTS_DIR) + "/" + GetParam();
    const std::string ours = readTreeFile(base + ".a51");
    ASSERT_NE(ours.find("\r\n"), std::string::npos) << "written with DOS line ends";
    ASSERT_EQ(ours.find("$MOD51"), std::string::npos);
    Result r = assembleText(ours);
    ASSERT_EQ(r.errorCount, 0) << r.listing;
    ASSERT_EQ(r.warningCount, 1) << r.listing;  // the one about the predefined names
    EXPECT_NE(r.diagnostics[0].message.find("$MOD51 nem $NOMOD51"), std::string::npos);
    std::string as31 = findOnPath("as31");
    if (as31.empty()) GTEST_SKIP() << "as31 is not installed (Debian package as31); skipped";
    fs::path dir = fs::temp_directory_path() / ("asm51-students-" + std::to_string(getpid()));
    HexImage theirs = readIntelHex(as31Hex(as31, readTreeFile(base + ".as31"), dir));
    ASSERT_TRUE(theirs.error.empty()) << theirs.error;
    ASSERT_FALSE(theirs.bytes.empty()) << readTreeFile((dir / "out.txt").string());
    EXPECT_EQ(codeMap(r), theirs.bytes);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Programs, Students, ::testing::ValuesIn(studentPrograms()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace ktx::asm51::testing
