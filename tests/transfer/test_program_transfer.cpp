// Loading, verifying and saving through the link, byte for byte against a
// scripted kit, and whole round trips through the virtual kit.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "asm51/asm51.h"
#include "debuginfo/listing.h"
#include "isa51/decoder/decoder.h"
#include "kit/virtual_kit.h"
#include "link/kit_commands.h"
#include "link/scripted_peer.h"
#include "tests/common/kit_script.h"
#include "tests/common/test_names.h"
#include "tests/link/link_test_host.h"
#include "transfer/hex.h"
#include "transfer/program_load.h"
#include "transfer/program_save.h"

namespace ktx::transfer {
namespace {

using link::Outcome;
using link::ScriptedPeer;
namespace s = ktx::testing::script;

// A link over a scripted kit, as after a connect.
struct PeerLink {
    PeerLink() {
        peer.open();
        peer.setDtr(true);
        link.DTR_Level = 0;
    }
    ScriptedPeer peer;
    link::SharedState state;
    link::test_support::RecordingHost host{&peer, &state};
    link::Link link{peer, state, host};
    link::KitCommands kit{link};

    void expectScriptPlayed() {
        EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
        EXPECT_TRUE(peer.done()) << "the exchange stopped before the kit's script ended";
    }
};

// ---- Loading: the records on the wire ----

struct LoadCase {
    std::string name;
    std::string file;
    bool keyboard;
    std::vector<uint8_t> wire;  // what the kit receives
    LoadEnd end;
    std::string startText;
    bool endRecordAdded;
};

const LoadCase kLoadCases[] = {
    {"ExampleOfTheKit",
     ":030030000200309B\r\n:00000001FF",
     false,
     {0x0D, 0x03, 0x00, 0x30, 0x02, 0x00, 0x30, 0x0D, 0x00},
     LoadEnd::Completed,
     "0030",
     false},
    {"WrongChecksumIsAccepted",
     ":030030000200309C\r\n:00000001FF\r\n",
     false,
     {0x0D, 0x03, 0x00, 0x30, 0x02, 0x00, 0x30, 0x0D, 0x00},
     LoadEnd::Completed,
     "0030",
     false},
    {"BlankFirstLineSendsNothing",
     "\r\n:030030000200309B\r\n:00000001FF",
     false,
     {},
     LoadEnd::BadLine,
     "",
     false},
    {"TypeOneWithCountIsData",
     ":0100400199A5\r\n:00000001FF",
     false,
     {0x0D, 0x01, 0x00, 0x40, 0x99, 0x0D, 0x00},
     LoadEnd::Completed,
     "0040",
     false},
    {"EndRecordOfAnyType",
     ":01004000E4DB\r\n:00123400BA",
     false,
     {0x0D, 0x01, 0x00, 0x40, 0xE4, 0x0D, 0x00},
     LoadEnd::Completed,
     "0040",
     false},
    {"PcModeStopsAtTheEndRecord",
     ":00000001FF\r\n:01004000E4DB\r\nnot read",
     false,
     {0x0D, 0x00},
     LoadEnd::Completed,
     "",
     false},
    {"NoEndRecordGetsOne",
     ":01004000E4DB\r\n",
     false,
     {0x0D, 0x01, 0x00, 0x40, 0xE4, 0x0D, 0x00},
     LoadEnd::Completed,
     "0040",
     true},
    {"KeyboardGoesOnAfterTheEndRecord",
     ":01004000E4DB\r\n:00000001FF\r\n:01005000F5BA\r\n",
     true,
     {0x0D, 0x01, 0x00, 0x40, 0xE4, 0x0D, 0x00, 0x0D, 0x01, 0x00, 0x50, 0xF5, 0x0D, 0x00},
     LoadEnd::Completed,
     "0040",
     true},
    {"KeyboardEndsWithTheFilesEndRecord",
     ":01004000E4DB\r\n:00000001FF\r\n",
     true,
     {0x0D, 0x01, 0x00, 0x40, 0xE4, 0x0D, 0x00},
     LoadEnd::Completed,
     "0040",
     false},
    {"TrailingBlankLinesAreNoRecords",
     ":01004000E4DB\r\n:00000001FF\r\n\r\n  \r\n",
     true,
     {0x0D, 0x01, 0x00, 0x40, 0xE4, 0x0D, 0x00},
     LoadEnd::Completed,
     "0040",
     false},
    {"BlankLineInsideStops",
     ":01004000E4DB\r\n\r\n:01005000F5BA\r\n",
     false,
     {0x0D, 0x01, 0x00, 0x40, 0xE4},
     LoadEnd::BadLine,
     "0040",
     false},
    {"ShortLineStopsBeforeAnyOfIt",
     ":01004000E4DB\r\n:03005000F5\r\n",
     false,
     {0x0D, 0x01, 0x00, 0x40, 0xE4},
     LoadEnd::BadLine,
     "0040",
     false},
    {"NonHexStopsBeforeAnyOfIt",
     ":01004000E4DB\r\n:02005000F5ZZ00\r\n",
     false,
     {0x0D, 0x01, 0x00, 0x40, 0xE4},
     LoadEnd::BadLine,
     "0040",
     false},
    {"LowerCaseDigits",
     ":02a0bc00e4f5ff\n:00000001ff\n",
     false,
     {0x0D, 0x02, 0xA0, 0xBC, 0xE4, 0xF5, 0x0D, 0x00},
     LoadEnd::Completed,
     "a0bc",
     false},
    {"EmptyFileEndsTheLoad", "", false, {0x0D, 0x00}, LoadEnd::Completed, "", true},
};

class LoadWire : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadWire, SendsTheRecordsAsRead) {
    const LoadCase& c = GetParam();
    PeerLink w;
    for (uint8_t b : c.wire) w.peer.expect(b);
    const LoadResult r = sendRecords(w.kit, c.file, {c.keyboard, {}});
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(w.peer.hostBytes(), c.wire);
    w.expectScriptPlayed();
    EXPECT_EQ(r.startText, c.startText);
    EXPECT_EQ(r.endRecordAdded, c.endRecordAdded);
    EXPECT_TRUE(w.host.calls.empty()) << "the link was torn down";
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadWire, ::testing::ValuesIn(kLoadCases),
                         ktx::testing::NameBy<LoadCase>{[](const LoadCase& c) { return c.name; }});

TEST(Load, RefusedLineNamesItsNumberAndWhatIsWrong) {
    PeerLink w;
    w.peer.expect({0x0D, 0x01, 0x00, 0x40, 0xE4});
    const LoadResult r = sendRecords(w.kit, ":01004000E4DB\n:03005000F5\n", {});
    ASSERT_EQ(r.end, LoadEnd::BadLine);
    EXPECT_EQ(hex::formatError(r.error),
              "Linha 2: registro mais curto que o número de bytes indicado");
    // What went before stays loaded, and is what a verify reads back.
    EXPECT_TRUE(r.sent.loaded[0x40]);
    EXPECT_EQ(r.records, 1u);
}

TEST(Load, ProgressCountsTheDataBytesOfTheWholeFile) {
    PeerLink w;
    w.peer.expect({0x0D, 0x02, 0x00, 0x40, 0xE4, 0xF5});
    w.peer.expect({0x0D, 0x01, 0x00, 0x50, 0x22});
    w.peer.expect({0x0D, 0x00});
    std::vector<std::pair<size_t, size_t>> seen;
    const LoadResult r = sendRecords(w.kit, ":02004000E4F5E5\n:01005000228D\n:00000001FF\n",
                                     {false, [&](size_t d, size_t t) {
                                          seen.push_back({d, t});
                                      }});
    EXPECT_EQ(r.end, LoadEnd::Completed);
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, size_t>>{{2, 3}, {3, 3}}));
}

TEST(Load, LostLinkStopsAtOnce) {
    PeerLink w;
    w.peer.expect({0x0D, 0x01});  // then the kit falls silent
    const LoadResult r = sendRecords(w.kit, ":01004000E4DB\n:00000001FF\n", {});
    EXPECT_EQ(r.end, LoadEnd::LinkLost);
    EXPECT_EQ(w.host.calls, (std::vector<std::string>{"tearDown", "Erro de Comunicação!"}));
}

// ---- Verifying ----

TEST(Verify, ReadsBackEveryLoadedRunAndListsTheDifferences) {
    hex::Image loaded;
    const uint8_t a[] = {0x02, 0x00, 0x30};
    const uint8_t b[] = {0xE4, 0x22};
    loaded.put(0x0030, a);
    loaded.put(0xFFFF, b);  // wraps: two runs, FFFF and 0000
    EXPECT_EQ(loadedRanges(loaded), (std::vector<std::pair<uint16_t, uint16_t>>{
                                        {0x0000, 0x0000}, {0x0030, 0x0032}, {0xFFFF, 0xFFFF}}));
    PeerLink w;
    w.peer.expect(0x0E).reply('y');
    s::word(w.peer, 0x0000);
    s::word(w.peer, 0x0000);
    w.peer.replyEach({0x22, 'y'});
    w.peer.expect(0x0E).reply('y');
    s::word(w.peer, 0x0030);
    s::word(w.peer, 0x0032);
    w.peer.replyEach({0x02, 0xFF, 0x31, 'y'});
    w.peer.expect(0x0E).reply('y');
    s::word(w.peer, 0xFFFF);
    s::word(w.peer, 0xFFFF);
    w.peer.replyEach({0xE4, 'y'});
    std::vector<std::pair<size_t, size_t>> seen;
    const VerifyResult v = verify(w.kit, loaded, [&](size_t d, size_t t) {
        seen.push_back({d, t});
    });
    w.expectScriptPlayed();
    EXPECT_EQ(v.outcome, Outcome::Ok);
    EXPECT_EQ(v.compared, 5u);
    EXPECT_EQ(v.differing, 2u);
    ASSERT_EQ(v.first.size(), 2u);
    EXPECT_EQ(v.first[0].address, 0x0031);
    EXPECT_EQ(v.first[0].expected, 0x00);
    EXPECT_EQ(v.first[0].found, 0xFF);
    EXPECT_EQ(v.first[1].address, 0x0032);
    EXPECT_EQ(seen.back(), (std::pair<size_t, size_t>{5, 5}));
}

// ---- Saving as Intel HEX ----

struct HexSaveCase {
    std::string name;
    uint16_t first;
    std::vector<uint8_t> bytes;
    std::string text;
};

std::vector<uint8_t> counting(size_t n, uint8_t from = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(from + i);
    return v;
}

const HexSaveCase kHexSaveCases[] = {
    {"SixtyFourBytesFrom0000", 0x0000, counting(64),
     ":20000000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FF0\r\n"
     ":20002000202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3FD0\r\n"
     ":00000001FF"},
    {"FortyBytesFrom0100", 0x0100, counting(40),
     ":20010000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEF\r\n"
     ":080120002021222324252627BB\r\n:00000001FF"},
    {"TwentySevenBytesFrom0000", 0x0000, counting(27),
     ":1B000000000102030405060708090A0B0C0D0E0F101112131415161718191A86\r\n:00000001FF"},
    {"OneByteE4At0030", 0x0030, {0xE4}, ":01003000E4EB\r\n:00000001FF"},
};

class HexSave : public ::testing::TestWithParam<HexSaveCase> {};

TEST_P(HexSave, ReadsTheRangeAndWritesTheRecords) {
    const HexSaveCase& c = GetParam();
    const auto last = uint16_t(c.first + c.bytes.size() - 1);
    PeerLink w;
    w.peer.expect(0x0E).reply('y');
    s::word(w.peer, c.first);
    s::word(w.peer, last);
    w.peer.replyEach(c.bytes);
    w.peer.reply('y');
    std::string text;
    EXPECT_EQ(readHex(w.kit, c.first, last, text), Outcome::Ok);
    w.expectScriptPlayed();
    EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, HexSave, ::testing::ValuesIn(kHexSaveCases),
                         ktx::testing::NameBy<HexSaveCase>{
                             [](const HexSaveCase& c) { return c.name; }});

// ---- Saving as source ----

// One instruction record as the kit sends it.
void record(ScriptedPeer& p, uint16_t a, std::vector<uint8_t> code) {
    std::vector<uint8_t> bytes = {uint8_t(a >> 8), uint8_t(a), uint8_t(code.size())};
    bytes.insert(bytes.end(), code.begin(), code.end());
    p.replyEach(bytes);
}

// A program window at `a` whose instructions are `lengths` long (NOPs and
// LJMP/MOV forms by length), eleven of them.
std::vector<decoder::InstructionRecord> window(ScriptedPeer& p, uint16_t a,
                                               const std::vector<int>& lengths) {
    p.expect(0x07).reply('y');
    s::word(p, a);
    std::vector<decoder::InstructionRecord> out;
    for (int i = 0; i < 11; ++i) {
        const int n = lengths[size_t(i) % lengths.size()];
        std::vector<uint8_t> code = n == 3   ? std::vector<uint8_t>{0x02, 0x12, 0x34}
                                    : n == 2 ? std::vector<uint8_t>{0x74, 0x55}
                                    : n == 1 ? std::vector<uint8_t>{0x00}
                                             : std::vector<uint8_t>{};
        record(p, a, code);
        decoder::InstructionRecord r;
        r.address = a;
        r.length = n;
        for (int k = 0; k < n; ++k) r.bytes[size_t(k)] = code[size_t(k)];
        out.push_back(r);
        a = uint16_t(a + n);
    }
    s::close(p);
    return out;
}

TEST(SourceSave, GoesOnWindowByWindowFromTheFirstMissingInstruction) {
    PeerLink w;
    // 0100..0120: eleven instructions of 3 bytes reach 0121; the second
    // window starts there and its instructions beginning after 0120 are
    // left out.
    const auto first = window(w.peer, 0x0100, {3});
    const auto second = window(w.peer, 0x0121, {1, 2});
    std::string text;
    std::vector<std::pair<size_t, size_t>> seen;
    EXPECT_EQ(readSource(w.kit, 0x0100, 0x0121, text,
                         [&](size_t d, size_t t) {
                             seen.push_back({d, t});
                         }),
              Outcome::Ok);
    w.expectScriptPlayed();
    std::string expected = decoder::sourceHeader(0x0100);
    for (const auto& r : first) expected += decoder::sourceLine(r);
    expected += decoder::sourceLine(second[0]);  // 0121, the last address of the range
    EXPECT_EQ(text, expected + decoder::sourceTrailer());
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, size_t>>{{33, 34}, {34, 34}}));
    // The origin, then one line per instruction with its address after "; [".
    EXPECT_EQ(text.substr(0, 94),
              "$NOMOD51\r\n"
              "ORG   0100H                     ; [0100]\r\n"
              "LJMP  1234H                     ; [0100]\r\n");
}

TEST(SourceSave, LastInstructionMayReachPastTheEnd) {
    PeerLink w;
    const auto recs = window(w.peer, 0x0200, {3});
    std::string text;
    EXPECT_EQ(readSource(w.kit, 0x0200, 0x0203, text), Outcome::Ok);
    w.expectScriptPlayed();
    EXPECT_EQ(text, decoder::sourceHeader(0x0200) + decoder::sourceLine(recs[0]) +
                        decoder::sourceLine(recs[1]) + decoder::sourceTrailer());
}

TEST(SourceSave, StopsAtTheTopOfMemory) {
    PeerLink w;
    // From FFFC: a 3-byte instruction at FFFC and 1-byte ones after it; the
    // address passes FFFF, and the kit's records wrap to 0000.
    w.peer.expect(0x07).reply('y');
    s::word(w.peer, 0xFFFC);
    record(w.peer, 0xFFFC, {0x02, 0x12, 0x34});
    record(w.peer, 0xFFFF, {0x00});
    for (uint16_t a = 0; a < 9; ++a) record(w.peer, a, {0x00});
    s::close(w.peer);
    std::string text;
    EXPECT_EQ(readSource(w.kit, 0xFFFC, 0xFFFF, text), Outcome::Ok);
    w.expectScriptPlayed();
    EXPECT_EQ(text,
              "$NOMOD51\r\n"
              "ORG   0FFFCH                    ; [FFFC]\r\n"
              "LJMP  1234H                     ; [FFFC]\r\n"
              "NOP                             ; [FFFF]\r\n"
              "END\r\n");
}

TEST(SourceSave, AKitThatReportsNoLengthsCannotHoldTheProgram) {
    PeerLink w;
    window(w.peer, 0x0300, {0});
    std::string text = "old";
    EXPECT_EQ(readSource(w.kit, 0x0300, 0x0310, text), Outcome::BadReply);
    w.expectScriptPlayed();
    EXPECT_EQ(text, "old");
}

TEST(SourceSave, ACloseNotAnsweredByNLeavesNoText) {
    PeerLink w;
    w.peer.expect(0x07).reply('y');
    s::progWindow(w.peer, 0x0000);
    s::close(w.peer, 'y');
    std::string text;
    EXPECT_EQ(readSource(w.kit, 0x0000, 0x0003, text), Outcome::BadReply);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(w.host.calls.empty());
}

// ---- Round trips through the virtual kit ----

class VirtualKitLink : public ::testing::Test {
protected:
    VirtualKitLink() {
        port.open();
        port.setDtr(true);
        link.DTR_Level = 0;
        port.purge(true, false);
        kit.pressReset();
        EXPECT_TRUE(link.Espera_rx_data_stm());
        uint32_t status = 0;
        port.modemStatus(status);
        link.DSR_Level = (status & link::kModemDsrOn) ? 0 : 1;
    }
    ktx::kit::VirtualKit kit{ktx::kit::KitClock::Fast};
    ktx::kit::VirtualKitPort port{kit};
    link::SharedState state;
    link::test_support::RecordingHost host{&port, &state};
    link::Link link{port, state, host};
    link::KitCommands commands{link};
};

TEST_F(VirtualKitLink, LoadedProgramReadsBackAsTheSameHexAndVerifies) {
    std::vector<uint8_t> program(300);
    for (size_t i = 0; i < program.size(); ++i) program[i] = uint8_t(i * 7 + 3);
    const std::string file = hex::writeRecords(0x0800, program, 16);
    ASSERT_EQ(commands.loadCommand(), Outcome::Ok);
    const LoadResult loaded = sendRecords(commands, file, {});
    ASSERT_EQ(loaded.end, LoadEnd::Completed);
    EXPECT_EQ(loaded.sent.dataBytes, 300u);
    for (size_t i = 0; i < program.size(); ++i) ASSERT_EQ(kit.memory()[0x0800 + i], program[i]);

    const VerifyResult v = verify(commands, loaded.sent, {});
    EXPECT_EQ(v.outcome, Outcome::Ok);
    EXPECT_EQ(v.compared, 300u);
    EXPECT_EQ(v.differing, 0u);

    std::string saved;
    ASSERT_EQ(readHex(commands, 0x0800, 0x0800 + 299, saved), Outcome::Ok);
    EXPECT_EQ(saved, hex::writeProgram(0x0800, program));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(VirtualKitLink, VerifyFindsWhatTheKitDoesNotHold) {
    ASSERT_EQ(commands.loadCommand(), Outcome::Ok);
    const LoadResult loaded = sendRecords(commands, ":0400400001020304B2\n:00000001FF\n", {});
    kit.memory()[0x42] = 0x99;  // as if the kit's memory had failed there
    const VerifyResult v = verify(commands, loaded.sent, {});
    EXPECT_EQ(v.differing, 1u);
    ASSERT_EQ(v.first.size(), 1u);
    EXPECT_EQ(v.first[0].address, 0x42);
    EXPECT_EQ(v.first[0].expected, 0x03);
    EXPECT_EQ(v.first[0].found, 0x99);
}

TEST_F(VirtualKitLink, ALoadGivenUpByACloseLeavesTheKitTakingCommands) {
    ASSERT_EQ(commands.loadCommand(), Outcome::Ok);
    const LoadResult r = sendRecords(commands, ":01004000E4DB\n\n:01004100F5C9\n", {});
    ASSERT_EQ(r.end, LoadEnd::BadLine);
    EXPECT_TRUE(link.End_Command());  // answered 'n'
    EXPECT_EQ(kit.memory()[0x40], 0xE4);
    EXPECT_EQ(kit.memory()[0x41], 0x00);
    std::vector<uint8_t> back;
    EXPECT_EQ(commands.readRange(0x40, 0x41, back), Outcome::Ok);
    EXPECT_EQ(back, (std::vector<uint8_t>{0xE4, 0x00}));
}

// Assembles `source` (held in memory) with asm51.
asm51::Result assembleText(const std::string& source) {
    asm51::Options options;
    options.readFile = [&source](const std::string& path) -> std::optional<std::string> {
        if (path == "prog.asm") return source;
        return std::nullopt;
    };
    return asm51::assemble("prog.asm", options);
}

// A program saved as source gives back, assembled again, the very bytes the
// kit holds at the same addresses: jumps in every direction, a call, a
// register whose address is also a bit's name (B, F0h) and a table of
// bytes that read as instructions, one of them A5h, which is none.
TEST_F(VirtualKitLink, SavedSourceAssemblesBackToTheKitsBytes) {
    const asm51::Result original = assembleText(
        "        ORG 0100H\n"
        "INICIO: MOV DPTR,#TABELA\n"
        "        MOV R7,#8\n"
        "LACO:   CLR A\n"
        "        MOVC A,@A+DPTR\n"
        "        JZ FIM\n"
        "        INC DPTR\n"
        "        CJNE A,#0A5H,ADIANTE\n"
        "        SJMP LACO\n"
        "ADIANTE: DJNZ R7,LACO\n"
        "        ACALL SUB\n"
        "        LJMP INICIO\n"
        "SUB:    MOV 0F0H,R0\n"
        "        JB 0D5H,INICIO\n"
        "        MOV 20H,30H\n"
        "        RET\n"
        "FIM:    AJMP INICIO\n"
        "TABELA: DB 0A5H,14H,0F0H,88H,0F0H,80H,0FEH,00H\n"
        "        END\n");
    ASSERT_EQ(original.errorCount, 0) << original.listing;
    ASSERT_EQ(original.code.size(), 1u);
    const asm51::CodeBlock& block = original.code[0];
    for (size_t i = 0; i < block.bytes.size(); ++i) kit.memory()[block.address + i] = block.bytes[i];
    const uint16_t last = static_cast<uint16_t>(block.address + block.bytes.size() - 1);

    std::string text;
    ASSERT_EQ(readSource(commands, block.address, last, text), Outcome::Ok);
    const asm51::Result again = assembleText(text);
    ASSERT_EQ(again.errorCount, 0) << again.listing;
    EXPECT_EQ(again.warningCount, 0) << again.listing;
    ASSERT_EQ(again.code.size(), 1u) << text;
    EXPECT_EQ(again.code[0].address, block.address);
    // The last line may reach past the range: compare what the range holds.
    ASSERT_GE(again.code[0].bytes.size(), block.bytes.size()) << text;
    EXPECT_EQ(std::vector<uint8_t>(again.code[0].bytes.begin(),
                                   again.code[0].bytes.begin() + block.bytes.size()),
              block.bytes)
        << text;
    // One line per instruction, with its address.
    EXPECT_NE(text.find("MOV   0F0H,R0                   ; ["), std::string::npos) << text;
    EXPECT_NE(text.find("DB    0A5H                      ; ["), std::string::npos) << text;
}

// Saved with the program's listing, the source keeps its labels and names
// the registers and bits, and still assembles back to the kit's bytes. A
// listing of other bytes (the kit's memory changed since) is not used.
TEST_F(VirtualKitLink, SavedSourceWithTheListingKeepsTheLabels) {
    const std::string program =
        "$NOMOD51\n"
        "TMOD    DATA 89H\n"
        "TR0     BIT  8CH\n"
        "        ORG 0200H\n"
        "INICIO: MOV TMOD,#01H\n"
        "        SETB TR0\n"
        "LACO:   LCALL ATRASO\n"
        "        CPL 90H.0\n"
        "        SJMP LACO\n"
        "ATRASO: DJNZ R7,ATRASO\n"
        "        RET\n"
        "        END\n";
    const asm51::Result original = assembleText(program);
    ASSERT_EQ(original.errorCount, 0) << original.listing;
    const debuginfo::ListingRead listing = debuginfo::readListing(original.listing);
    ASSERT_TRUE(listing.info) << listing.error;
    const asm51::CodeBlock& block = original.code.at(0);
    for (size_t i = 0; i < block.bytes.size(); ++i) kit.memory()[block.address + i] = block.bytes[i];
    const uint16_t last = static_cast<uint16_t>(block.address + block.bytes.size() - 1);

    std::string text;
    ASSERT_EQ(readSource(commands, block.address, last, text, {}, listing.info), Outcome::Ok);
    for (const char* expected : {"TMOD    DATA    89H\r\n", "TR0     BIT     8CH\r\n",
                                 "P1      DATA    90H\r\n", "INICIO:\r\n", "LACO:\r\n",
                                 "ATRASO:\r\n", "LCALL ATRASO ", "SJMP  LACO ", "CPL   P1.0 ",
                                 "DJNZ  R7,ATRASO ", "MOV   TMOD,#01H "})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    const asm51::Result again = assembleText(text);
    ASSERT_EQ(again.errorCount, 0) << again.listing;
    ASSERT_EQ(again.code.size(), 1u) << text;
    EXPECT_EQ(again.code[0].address, block.address);
    EXPECT_EQ(again.code[0].bytes, block.bytes) << text;

    // The kit's program changed under the listing: numbers only.
    kit.memory()[block.address + 1] = 0x11;
    std::string stale, plain;
    ASSERT_EQ(readSource(commands, block.address, last, stale, {}, listing.info), Outcome::Ok);
    ASSERT_EQ(readSource(commands, block.address, last, plain), Outcome::Ok);
    EXPECT_EQ(stale, plain);
    EXPECT_EQ(stale.find("INICIO"), std::string::npos);
}

}  // namespace
}  // namespace ktx::transfer
