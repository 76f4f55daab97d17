// Byte-exact sequences of every kit command, played against a scripted kit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "link/kit_commands.h"
#include "link/scripted_peer.h"
#include "tests/common/kit_script.h"
#include "tests/link/link_test_host.h"

using namespace ktx::link;

namespace {

// Records what the blocks delivered.
struct RecordingSink : BlockSink {
    void registers(const RegImage& r) override { images.push_back(r); }
    void intRow(int, uint8_t a) override { intRows.push_back(a); }
    void intCell(int, int, uint8_t v) override { intCells.push_back(v); }
    void extRow(int, uint16_t a) override { extRows.push_back(a); }
    void extCell(int, int, uint8_t v) override { extCells.push_back(v); }
    void progLine(int, const ktx::decoder::InstructionRecord& r) override { lines.push_back(r); }
    void progDone(uint16_t a) override { progAt.push_back(a); }

    std::vector<RegImage> images;
    std::vector<uint8_t> intRows, intCells;
    std::vector<uint16_t> extRows;
    std::vector<uint8_t> extCells;
    std::vector<ktx::decoder::InstructionRecord> lines;
    std::vector<uint16_t> progAt;
};

using namespace ktx::testing::script;

struct Case {
    std::string name;
    std::function<void(ScriptedPeer&)> script;
    std::function<Outcome(KitCommands&, RecordingSink&)> run;
    Outcome expected = Outcome::Ok;
};

class KitCommandsTest : public ::testing::TestWithParam<Case> {};

TEST_P(KitCommandsTest, SendsExactlyItsSequence) {
    const Case& c = GetParam();
    ScriptedPeer peer;
    SharedState state;
    test_support::RecordingHost host(&peer, &state);
    Link link(peer, state, host);
    peer.open();
    peer.setDtr(true);  // as after a connect
    link.DTR_Level = 0;
    c.script(peer);
    KitCommands kit(link);
    RecordingSink sink;
    EXPECT_EQ(c.run(kit, sink), c.expected);
    EXPECT_TRUE(peer.errors().empty()) << peer.errors().front();
    EXPECT_TRUE(peer.done()) << "the command stopped before its sequence ended";
    EXPECT_EQ(host.calls.empty(), c.expected != Outcome::LinkLost);
}

const uint8_t y = 'y';

INSTANTIATE_TEST_SUITE_P(
    AllCommands, KitCommandsTest,
    ::testing::Values(
        Case{"GetData",
             [](ScriptedPeer& p) {
                 p.expect('*').reply('*');
                 progWindow(p, 0x0100);
                 extWindow(p, 0);
                 intWindow(p, 0);
                 image(p);
             },
             [](KitCommands& k, RecordingSink& s) { return k.getData(0x0100, s); }},
        Case{"GetDataWrongEcho", [](ScriptedPeer& p) { p.expect('*').reply('y'); },
             [](KitCommands& k, RecordingSink& s) { return k.getData(0, s); }, Outcome::BadReply},
        Case{"ReadRamIntRow10",
             [](ScriptedPeer& p) {
                 p.expect(0x01).reply(y);
                 intWindow(p, 10);  // rows 50h .. 78h
                 close(p);
             },
             [](KitCommands& k, RecordingSink& s) { return k.readRamInt(10, s); }},
        Case{"ReadRamIntWithCellWrite",
             [](ScriptedPeer& p) {
                 p.expect(0x01).reply(y);
                 intWindow(p, 0);
                 p.expect('E').reply(y).expect(0x30).expect('w').reply(y).expect(0xA2).reply(0xA2);
                 close(p);
             },
             [](KitCommands& k, RecordingSink& s) {
                 CellWrite w{0x30, Mark_High, 0xA2};
                 uint8_t stored = 0;
                 Outcome o = k.readRamInt(0, s, &w, &stored);
                 EXPECT_EQ(stored, 0xA2);
                 return o;
             }},
        Case{"ReadStackSixTimesTheSameRow",
             [](ScriptedPeer& p) {
                 p.expect(0x01).reply(y);
                 for (int i = 0; i < 6; ++i) {
                     p.expect(0x05);
                     p.replyEach({1, 2, 3, 4, 5, 6, 7, 8});
                 }
                 close(p);
             },
             [](KitCommands& k, RecordingSink&) {
                 std::array<uint8_t, 5> b{};
                 Outcome o = k.readStack(0x05, b);
                 EXPECT_EQ(b, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
                 return o;
             }},
        Case{"ReadRamExtRow8183",
             [](ScriptedPeer& p) {
                 p.expect(0x02).reply(y);
                 extWindow(p, 8183);  // FFB8h .. FFF8h
                 close(p);
             },
             [](KitCommands& k, RecordingSink& s) { return k.readRamExt(8183, s); }},
        Case{"ExtWriteInsideTheProgramWindowFetchesIt",
             [](ScriptedPeer& p) {
                 p.expect(0x02).reply(y);
                 extWindow(p, 0x20);
                 p.expect('E').reply(y);
                 word(p, 0x011F);
                 p.expect('W').reply(y).expect(0x05).reply(0x05);
                 p.expect(0x00);
                 progWindow(p, 0x0100);
                 close(p);
             },
             [](KitCommands& k, RecordingSink& s) {
                 CellWrite w{0x011F, Mark_Low, 0x05};
                 return k.readRamExt(0x20, s, &w, nullptr, uint16_t{0x0100});
             }},
        Case{"ExtWriteOutsideSendsG",
             [](ScriptedPeer& p) {
                 p.expect(0x02).reply(y);
                 extWindow(p, 0x24);
                 p.expect('E').reply(y);
                 word(p, 0x0120);
                 p.expect('w').reply(y).expect(0x50).reply(0x50).expect('g');
                 close(p);
             },
             [](KitCommands& k, RecordingSink& s) {
                 CellWrite w{0x0120, Mark_High, 0x50};
                 return k.readRamExt(0x24, s, &w);
             }},
        Case{"WriteAcc",
             [](ScriptedPeer& p) {
                 p.expect(0x03).reply(y);
                 image(p);
                 p.expect({0xE0, 0xE0, 0x3A}).reply(0x3A);
                 close(p);
             },
             [](KitCommands& k, RecordingSink& s) {
                 uint8_t v = 0;
                 return k.writeRegEsp(0xE0, 0x3A, s, &v);
             }},
        Case{"WritePcLowFetchesTheProgramWindow",
             [](ScriptedPeer& p) {
                 p.expect(0x03).reply(y);
                 image(p);
                 p.expect({0x10, 0x10, 0x34}).reply(0x34).expect('P');
                 progWindow(p, 0x1234);
                 close(p);
             },
             [](KitCommands& k, RecordingSink& s) {
                 uint8_t v = 0;
                 return k.writeRegEsp(kCodePcLow, 0x34, s, &v, 0x1234);
             }},
        Case{"WritePswTakesFiveMoreBytes",
             [](ScriptedPeer& p) {
                 p.expect(0x03).reply(y);
                 image(p);
                 p.expect({0xD0, 0xD0, 0x80}).reply(0x80);
                 p.replyEach({1, 2, 3, 4, 5});
                 close(p);
             },
             [](KitCommands& k, RecordingSink& s) {
                 uint8_t v = 0;
                 return k.writeRegEsp(kCodePsw, 0x80, s, &v);
             }},
        Case{"ChangeBitRead",
             [](ScriptedPeer& p) {
                 p.expect(0x04).reply(y).expect(0x20).reply(0x01).expect('F');
                 intWindow(p, 0);
                 image(p);
             },
             [](KitCommands& k, RecordingSink& s) {
                 uint8_t b = 9;
                 Outcome o = k.changeBit(0x20, std::nullopt, 0, s, &b);
                 EXPECT_EQ(b, 1);
                 return o;
             }},
        Case{"ChangeBitWrite",
             [](ScriptedPeer& p) {
                 p.expect(0x04).reply(y).expect(0xD7).reply(0x00).expect({'B', 0x01});
                 intWindow(p, 2);
                 image(p);
             },
             [](KitCommands& k, RecordingSink& s) {
                 uint8_t b = 9;
                 return k.changeBit(0xD7, true, 2, s, &b);
             }},
        // A reply above 1 is no bit value: nothing more goes to the kit
        // (neither 'F' nor 'B') and the link is torn down.
        Case{"ChangeBitReadReplyOf2TearsTheLinkDown",
             [](ScriptedPeer& p) { p.expect(0x04).reply(y).expect(0x20).reply(0x02); },
             [](KitCommands& k, RecordingSink& s) {
                 uint8_t b = 0;
                 Outcome o = k.changeBit(0x20, std::nullopt, 0, s, &b);
                 EXPECT_EQ(b, 2);
                 EXPECT_FALSE(k.link().port().isOpen());
                 EXPECT_TRUE(s.intRows.empty() && s.images.empty());
                 return o;
             },
             Outcome::LinkLost},
        Case{"ChangeBitWriteReplyFFTearsTheLinkDown",
             [](ScriptedPeer& p) { p.expect(0x04).reply(y).expect(0xD7).reply(0xFF); },
             [](KitCommands& k, RecordingSink& s) {
                 uint8_t b = 0;
                 Outcome o = k.changeBit(0xD7, true, 0, s, &b);
                 EXPECT_EQ(b, 0xFF);
                 EXPECT_FALSE(k.link().port().isOpen());
                 return o;
             },
             Outcome::LinkLost},
        Case{"FillInternal",
             [](ScriptedPeer& p) {
                 p.expect(0x05).reply(y);
                 word(p, 0x0090);
                 word(p, 0x0010);
                 p.expect(0xAA).reply(y);
                 intWindow(p, 3);
             },
             [](KitCommands& k, RecordingSink& s) { return k.fill(false, 0x90, 0x10, 0xAA, 3, s); }},
        Case{"FillExternal",
             [](ScriptedPeer& p) {
                 p.expect(0x06).reply(y);
                 word(p, 0x5000);
                 word(p, 0xDFFF);
                 p.expect(0x00).reply(y);
                 extWindow(p, 0x0A00);
             },
             [](KitCommands& k, RecordingSink& s) {
                 return k.fill(true, 0x5000, 0xDFFF, 0x00, 0x0A00, s);
             }},
        Case{"ReadProg",
             [](ScriptedPeer& p) {
                 p.expect(0x07).reply(y);
                 progWindow(p, 0x0200);
                 close(p);
             },
             [](KitCommands& k, RecordingSink& s) { return k.readProg(0x0200, s); }},
        Case{"ReadProgCloseNotAnsweredByN",
             [](ScriptedPeer& p) {
                 p.expect(0x07).reply(y);
                 progWindow(p, 0x0200);
                 close(p, 'y');
             },
             [](KitCommands& k, RecordingSink& s) { return k.readProg(0x0200, s); },
             Outcome::BadReply},
        Case{"RunToBreakPoint",
             [](ScriptedPeer& p) {
                 p.expect(0x0C).reply(y);
                 word(p, 0x0123);
                 p.unsolicited({'y'});
                 progWindow(p, 0x0123);
                 extWindow(p, 1);
                 intWindow(p, 2);
                 image(p);
             },
             [](KitCommands& k, RecordingSink& s) {
                 if (k.startRunToBreakPoint(0x0123) != Outcome::Ok) return Outcome::LinkLost;
                 EXPECT_TRUE(k.link().Espera_rx_data_stm());
                 EXPECT_EQ(k.link().Rx_Data, 'y');
                 return k.finishRunToBreakPoint(0x0123, 1, 2, s);
             }},
        Case{"LoadMenuStartThenRecords",
             [](ScriptedPeer& p) {
                 p.expect(0x0D).reply(y);
                 p.expect({0x0D, 0x03, 0x00, 0x30, 0x02, 0x00, 0x30});
                 p.expect({0x0D, 0x00});
             },
             [](KitCommands& k, RecordingSink&) {
                 if (k.loadCommand() != Outcome::Ok) return Outcome::LinkLost;
                 if (k.loadRecord(0x0030, {0x02, 0x00, 0x30}) != Outcome::Ok)
                     return Outcome::LinkLost;
                 return k.loadRecord(0, {});
             }},
        Case{"ReadRange",
             [](ScriptedPeer& p) {
                 p.expect(0x0E).reply(y);
                 word(p, 0x0030);
                 word(p, 0x0032);
                 p.replyEach({0xE4, 0x80, 0xFE}).reply(y);
             },
             [](KitCommands& k, RecordingSink&) {
                 std::vector<uint8_t> b;
                 Outcome o = k.readRange(0x30, 0x32, b);
                 EXPECT_EQ(b, (std::vector<uint8_t>{0xE4, 0x80, 0xFE}));
                 return o;
             }},
        Case{"Run",
             [](ScriptedPeer& p) {
                 p.expect(0x13).reply(y).reply(0xEE);  // the extra request
                 intWindow(p, 0);
                 extWindow(p, 0);
                 image(p);
                 progWindow(p, 0x0100);
             },
             [](KitCommands& k, RecordingSink& s) {
                 if (k.startRun() != Outcome::Ok) return Outcome::LinkLost;
                 EXPECT_TRUE(k.link().Espera_rx_data_stm());  // the kit's completion byte
                 return k.finishRun(0, 0, 0x0100, s);
             }},
        Case{"StepWithoutProgramWindow",
             [](ScriptedPeer& p) {
                 p.expect(0x14).reply(y);
                 image(p);
                 p.expect(0x00);
                 extWindow(p, 2);
                 intWindow(p, 1);
                 p.expect('F').reply('n');
             },
             [](KitCommands& k, RecordingSink& s) {
                 RegImage img;
                 if (k.stepBegin(img, s) != Outcome::Ok) return Outcome::LinkLost;
                 EXPECT_EQ(img.pc(), 0x0100);
                 if (k.stepProgram(std::nullopt, s) != Outcome::Ok) return Outcome::LinkLost;
                 return k.stepEnd(2, 1, s);
             }},
        Case{"StepWithProgramWindowAndAWrongCheckByte",
             [](ScriptedPeer& p) {
                 p.expect(0x14).reply(y);
                 image(p);
                 p.expect('E');
                 progWindow(p, 0x0100);
                 extWindow(p, 0);
                 intWindow(p, 0);
                 p.expect('F').reply('y');
             },
             [](KitCommands& k, RecordingSink& s) {
                 RegImage img;
                 k.stepBegin(img, s);
                 k.stepProgram(img.pc(), s);
                 return k.stepEnd(0, 0, s);
             },
             Outcome::BadReply},
        Case{"MultiStopChainOfTwoSteps",
             [](ScriptedPeer& p) {
                 for (int i = 0; i < 2; ++i) {
                     p.expect(0x14).reply(y);
                     image(p);
                     p.expect('E');
                     progWindow(p, 0x0100);
                     for (int r = 0; r < 9; ++r) {
                         word(p, 0);
                         p.replyEach(std::vector<uint8_t>(8, 0));
                     }
                     for (int r = 0; r < 6; ++r) {
                         p.expect(0x00);
                         p.replyEach(std::vector<uint8_t>(8, 0));
                     }
                 }
             },
             [](KitCommands& k, RecordingSink& s) {
                 RegImage img;
                 uint8_t len = 0;
                 for (int i = 0; i < 2; ++i)
                     if (k.chainStep(img, len) != Outcome::Ok) return Outcome::LinkLost;
                 EXPECT_EQ(len, 1);
                 EXPECT_TRUE(s.images.empty());  // nothing is shown
                 return Outcome::Ok;
             }},
        Case{"SilentKitLosesTheLink", [](ScriptedPeer& p) { p.expect(0x07); },
             [](KitCommands& k, RecordingSink& s) { return k.readProg(0, s); },
             Outcome::LinkLost}),
    [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// The blocks land where the views expect them.
TEST(KitCommandBlocks, WindowsReportTheirRowAddresses) {
    ScriptedPeer peer;
    SharedState state;
    test_support::RecordingHost host;
    Link link(peer, state, host);
    peer.open();
    peer.setDtr(true);
    intWindow(peer, 10);
    extWindow(peer, 8183);
    KitCommands kit(link);
    RecordingSink sink;
    ASSERT_TRUE(kit.intWindow(10, sink));
    ASSERT_TRUE(kit.extWindow(8183, sink));
    EXPECT_EQ(sink.intRows, (std::vector<uint8_t>{0x50, 0x58, 0x60, 0x68, 0x70, 0x78}));
    EXPECT_EQ(sink.extRows.front(), 0xFFB8);
    EXPECT_EQ(sink.extRows.back(), 0xFFF8);
    EXPECT_EQ(sink.extCells.size(), 72u);
}

}  // namespace
