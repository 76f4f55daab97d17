// Golden listings: each golden/NAME.asm must give exactly golden/NAME.lst,
// and the editor's extract of that listing exactly golden/NAME.ext.
// Set ASM51_UPDATE_GOLDEN=1 to rewrite the expected files after a deliberate
// change of the listing format (and read the diff before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/asm51/helpers.h"

namespace ktx::asm51::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> goldenCases() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ASM51_GOLDEN_DIR))
        if (e.path().extension() == ".asm") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& ls) {
    std::string out;
    for (const std::string& l : ls) out += l + "\n";
    return out;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ListingAndExtractMatch) {
    fs::path dir(ASM51_GOLDEN_DIR);
    Options o;
    o.mod51Path = ASM51_MOD51;
    Result r = assemble((dir / (GetParam() + ".asm")).string(), o);
    ASSERT_TRUE(r.sourceRead);
    std::string extract = joined(editorExtract(r.listing));
    fs::path lst = dir / (GetParam() + ".lst"), ext = dir / (GetParam() + ".ext");
    if (std::getenv("ASM51_UPDATE_GOLDEN")) {
        std::ofstream(lst, std::ios::binary) << r.listing;
        std::ofstream(ext, std::ios::binary) << extract;
    }
    EXPECT_EQ(r.listing, readTreeFile(lst.string()));
    // Mapping the files instead of reading them changes nothing.
    Options mapped = o;
    mapped.mapFiles = true;
    EXPECT_EQ(assemble((dir / (GetParam() + ".asm")).string(), mapped).listing, r.listing);
    EXPECT_EQ(extract, readTreeFile(ext.string()));
    // Whatever the case, the extract is the banner and one line per message.
    std::vector<std::string> ex = editorExtract(r.listing);
    ASSERT_FALSE(ex.empty());
    EXPECT_EQ(ex[0], closingBanner(r.errorCount));
    EXPECT_EQ(ex.size(), 1 + r.diagnostics.size());
}

INSTANTIATE_TEST_SUITE_P(Files, Golden, ::testing::ValuesIn(goldenCases()),
                         [](const auto& info) { return info.param; });

// The extract stops before the symbol table whatever symbol comes first,
// with and without $MOD51, and error lines never end it early.
TEST(Extract, EndsBeforeTheSymbolTableAndKeepsEveryError) {
    struct Case {
        const char* source;
        int errors;
    };
    const Case cases[] = {
        {"$MOD51\n MOV A,ACC\n END\n", 0},
        {"$MOD51\nAAA: MOV A,ACC\n END\n", 0},
        {" NOP\n END\n", 0},
        {"ZED EQU 1\n END\n", 0},
        {"$MOD51\n$INCLUDE(ACC.INC)\n MOV A,#ACC.7\n END\n", 2},
        {" MOV A,#X\n", 1},
        {"\f\n NOP\n\f END\n", 0},
        // A comment quoting a clean banner must not pass for it.
        {"; VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND\n MOV A,#300\n END\n", 1},
    };
    for (const Case& c : cases) {
        Result r = assembleText(c.source);
        EXPECT_EQ(r.errorCount, c.errors) << c.source << r.listing;
        std::vector<std::string> ex = editorExtract(r.listing);
        ASSERT_EQ(ex.size(), 1 + r.diagnostics.size()) << c.source << r.listing;
        EXPECT_EQ(ex[0], closingBanner(c.errors));
        for (size_t i = 1; i < ex.size(); ++i)
            EXPECT_EQ(ex[i].rfind(int(i) <= c.errors ? "*** ERRO linha " : "*** AVISO linha ", 0),
                      0u)
                << ex[i];
        // The symbol page starts on a new page.
        EXPECT_NE(r.listing.find("\n\fRAM"), std::string::npos);
    }
}

}  // namespace
}  // namespace ktx::asm51::testing
