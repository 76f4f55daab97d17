// Every defined opcode, written from the shared instruction table in both
// syntaxes, must come out byte for byte as Debian's as31 assembles it.
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
}  // namespace ktx::asm51::testing
