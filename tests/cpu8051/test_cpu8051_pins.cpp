// The ports seen from both sides: an outside level that pulls a pin low
// while its latch holds 1 tells which instructions read the latch (the
// read-modify-write ones, as the MCS-51 user's manual lists them) and which
// read the pins; when an outside level is seen; what a listener hears of
// the port writes and how it answers inside a run; T0 counting pulses
// from outside.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "kit/cpu8051.h"
#include "tests/common/test_names.h"
#include "tests/cpu8051/cpu_state.h"

namespace ktx::kit {
namespace {

using testing::applyState;
using testing::expectState;

class PortFixture {
protected:
    void put(uint16_t at, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) (*memory_)[at++] = b;
    }

    std::unique_ptr<Cpu8051::Memory> memory_ = std::make_unique<Cpu8051::Memory>();
    Cpu8051 cpu_{*memory_};
};

// ---- Latch or pins ----

struct PortCase {
    const char* name;
    const char* setup;             // at cycle 0, PC=0100
    std::vector<uint8_t> program;  // one instruction at 0100h
    int port;                      // the outside drives this port
    uint8_t outside;               // with these levels from cycle 0
    const char* after;             // after the instruction
};

void PrintTo(const PortCase& c, std::ostream* out) {
    *out << c.name;
}

class PortSemantics : public PortFixture, public ::testing::TestWithParam<PortCase> {};

TEST_P(PortSemantics, ReadModifyWriteReadsTheLatchEverythingElseThePins) {
    const PortCase& c = GetParam();
    put(0x0100, c.program);
    applyState(cpu_, std::string("PC=0100 ") + c.setup);
    ASSERT_TRUE(cpu_.setPortInput(c.port, c.outside, 0));
    cpu_.step();
    expectState(cpu_, c.after, 0);
}

// Unless a case says otherwise P1's latch is FFh and the outside pulls P1.1
// low (FDh): a read of the latch sees FFh, a read of the pins FDh.
INSTANTIATE_TEST_SUITE_P(
    Cpu8051, PortSemantics,
    ::testing::Values(
        // Read-modify-write, destination a port or a port bit: the latch.
        PortCase{"ANL P1,#data", "", {0x53, 0x90, 0xFF}, 1, 0xFD, "d:90=FF pins:1=FD"},
        PortCase{"ANL P1,A", "A=FF", {0x52, 0x90}, 1, 0xFD, "d:90=FF"},
        PortCase{"ORL P1,#data", "", {0x43, 0x90, 0x00}, 1, 0xFD, "d:90=FF"},
        PortCase{"ORL P1,A", "A=00", {0x42, 0x90}, 1, 0xFD, "d:90=FF"},
        PortCase{"XRL P1,#data", "", {0x63, 0x90, 0x00}, 1, 0xFD, "d:90=FF"},
        PortCase{"XRL P1,A", "A=00", {0x62, 0x90}, 1, 0xFD, "d:90=FF"},
        PortCase{"INC P1", "d:90=FE", {0x05, 0x90}, 1, 0xFD, "d:90=FF"},
        PortCase{"DEC P1", "", {0x15, 0x90}, 1, 0xFD, "d:90=FE"},
        // Latch 02h, pins 00h: from the latch 01h and a jump, from the pins FFh.
        PortCase{"DJNZ P1,rel", "d:90=02", {0xD5, 0x90, 0x10}, 1, 0xFD, "d:90=01 PC=0113"},
        PortCase{"JBC P1.1,rel", "", {0x10, 0x91, 0x10}, 1, 0xFD, "d:90=FD PC=0113"},
        PortCase{"CPL P1.1", "", {0xB2, 0x91}, 1, 0xFD, "d:90=FD"},
        // The bit instructions rewrite all eight bits from the latch.
        PortCase{"CPL P1.0 keeps P1.1", "", {0xB2, 0x90}, 1, 0xFD, "d:90=FE pins:1=FC"},
        PortCase{"CLR P1.0 keeps P1.1", "", {0xC2, 0x90}, 1, 0xFD, "d:90=FE"},
        PortCase{"SETB P1.0 keeps P1.1", "d:90=FE", {0xD2, 0x90}, 1, 0xFD, "d:90=FF"},
        PortCase{"MOV P1.0,C keeps P1.1", "d:90=FE CY=1", {0x92, 0x90}, 1, 0xFD, "d:90=FF"},
        // Every other read: the pins.
        PortCase{"MOV A,P1", "", {0xE5, 0x90}, 1, 0xFD, "A=FD d:90=FF"},
        PortCase{"MOV R0,P1", "", {0xA8, 0x90}, 1, 0xFD, "R0=FD"},
        PortCase{"MOV @R0,P1", "R0=30", {0xA6, 0x90}, 1, 0xFD, "i:30=FD"},
        PortCase{"MOV 30h,P1", "", {0x85, 0x90, 0x30}, 1, 0xFD, "d:30=FD"},
        PortCase{"MOV P1,P1 puts the pins in the latch", "", {0x85, 0x90, 0x90}, 1, 0xFD,
                 "d:90=FD"},
        PortCase{"MOV C,P1.1", "CY=1", {0xA2, 0x91}, 1, 0xFD, "CY=0"},
        PortCase{"ANL C,P1.1", "CY=1", {0x82, 0x91}, 1, 0xFD, "CY=0"},
        PortCase{"ORL C,P1.1", "CY=0", {0x72, 0x91}, 1, 0xFD, "CY=0"},
        PortCase{"ANL C,/P1.1", "CY=1", {0xB0, 0x91}, 1, 0xFD, "CY=1"},
        PortCase{"ORL C,/P1.1", "CY=0", {0xA0, 0x91}, 1, 0xFD, "CY=1"},
        PortCase{"JB P1.1,rel", "", {0x20, 0x91, 0x10}, 1, 0xFD, "PC=0103"},
        PortCase{"JNB P1.1,rel", "", {0x30, 0x91, 0x10}, 1, 0xFD, "PC=0113"},
        PortCase{"ADD A,P1", "A=01", {0x25, 0x90}, 1, 0xFD, "A=FE"},
        PortCase{"ADDC A,P1", "A=01 CY=1", {0x35, 0x90}, 1, 0xFD, "A=FF"},
        PortCase{"SUBB A,P1", "A=FF CY=0", {0x95, 0x90}, 1, 0xFD, "A=02"},
        PortCase{"ANL A,P1", "A=FF", {0x55, 0x90}, 1, 0xFD, "A=FD"},
        PortCase{"ORL A,P1", "A=00", {0x45, 0x90}, 1, 0xFD, "A=FD"},
        PortCase{"XRL A,P1", "A=00", {0x65, 0x90}, 1, 0xFD, "A=FD"},
        PortCase{"CJNE A,P1,rel", "A=FD", {0xB5, 0x90, 0x10}, 1, 0xFD, "PC=0103 CY=0"},
        PortCase{"PUSH P1", "", {0xC0, 0x90}, 1, 0xFD, "SP=08 i:08=FD"},
        PortCase{"XCH A,P1 is not in the list", "A=00", {0xC5, 0x90}, 1, 0xFD,
                 "A=FD d:90=00"},
        // The other ports behave alike.
        PortCase{"MOV A,P0", "", {0xE5, 0x80}, 0, 0x0F, "A=0F"},
        PortCase{"ORL P0,#data", "", {0x43, 0x80, 0x00}, 0, 0x0F, "d:80=FF"},
        PortCase{"MOV A,P2", "", {0xE5, 0xA0}, 2, 0x7E, "A=7E"},
        PortCase{"INC P2", "d:A0=FE", {0x05, 0xA0}, 2, 0x7E, "d:A0=FF"},
        PortCase{"MOV C,P3.4", "CY=1", {0xA2, 0xB4}, 3, 0xEF, "CY=0"},
        PortCase{"CPL P3.0 keeps P3.4", "", {0xB2, 0xB0}, 3, 0xEF, "d:B0=FE pins:3=EE"},
        // A latch at 0 holds the pin low whatever the outside drives.
        PortCase{"pins are latch AND outside", "d:90=F0", {0xE5, 0x90}, 1, 0x3C, "A=30"}),
    ktx::testing::NameBy<PortCase>{[](const PortCase& c) { return std::string(c.name); }});

// ---- When an outside level is seen ----

class OutsideLevels : public PortFixture, public ::testing::Test {};

// A port is read in the instruction's first cycle: a level given for cycle
// C is seen by an instruction that starts in C or later, not by a two-cycle
// one that started before it.
TEST_F(OutsideLevels, AreSeenFromTheirCycleOn) {
    put(0x0100, {
                    0xE5, 0x90,  // MOV A,P1     cycle 0
                    0xA8, 0x90,  // MOV R0,P1    cycles 1-2, reads in 1
                    0xA9, 0x90,  // MOV R1,P1    cycles 3-4, reads in 3
                    0xAA, 0x90,  // MOV R2,P1    cycles 5-6, reads in 5
                });
    struct Case {
        uint64_t at;
        const char* after;
    };
    for (const Case& c : {Case{0, "A=0F R0=0F R1=0F R2=0F"}, Case{1, "A=FF R0=0F R1=0F"},
                          Case{2, "A=FF R0=FF R1=0F"}, Case{3, "R0=FF R1=0F R2=0F"},
                          Case{5, "R1=FF R2=0F"}, Case{6, "R2=FF pins:1=0F"}}) {
        SCOPED_TRACE(c.at);
        cpu_.reset();
        cpu_.setPortInput(1, 0xFF, 0);
        cpu_.setPc(0x0100);
        cpu_.setPortInput(1, 0x0F, cpu_.cycles() + c.at);
        for (int i = 0; i < 4; ++i) cpu_.step();
        expectState(cpu_, c.after, 0);
    }
}

// Levels given for a cycle already passed take effect now; the last of two
// given for one cycle stands; RESET leaves the outside's levels alone.
TEST_F(OutsideLevels, PastCyclesSameCycleAndReset) {
    put(0x0000, {0x00, 0x00, 0x00, 0x00});
    cpu_.run(4);
    EXPECT_FALSE(cpu_.setPortInput(4, 0x00, 0));
    EXPECT_FALSE(cpu_.setPortInput(-1, 0x00, 0));
    ASSERT_TRUE(cpu_.setPortInput(2, 0x3F, 1));  // passed: from cycle 4
    EXPECT_EQ(cpu_.portPins(2), 0x3F);
    cpu_.setPortInput(2, 0x0F, 6);
    cpu_.setPortInput(2, 0xF0, 6);
    EXPECT_EQ(cpu_.portInput(2), 0xF0);
    EXPECT_EQ(cpu_.portPins(2), 0x3F) << "cycle 6 has not come yet";
    cpu_.run(2);
    EXPECT_EQ(cpu_.portPins(2), 0xF0);
    EXPECT_EQ(cpu_.portLatch(2), 0xFF);
    cpu_.writeDirect(sfr::P2, 0x55);
    cpu_.reset();
    EXPECT_EQ(cpu_.portLatch(2), 0xFF);
    EXPECT_EQ(cpu_.portPins(2), 0xF0);
}

// ---- What a listener hears ----

struct PortWrite {
    int port;
    uint8_t latch;
    uint64_t cycle;
    bool operator==(const PortWrite&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PortWrite& w) {
    return out << "P" << w.port << "=" << std::hex << int(w.latch) << std::dec << " at "
               << w.cycle;
}

class Recorder : public PinListener {
public:
    void portWritten(int port, uint8_t latch, uint64_t cycle) override {
        writes.push_back({port, latch, cycle});
    }
    void frameSent(const SerialFrame&) override {}
    std::vector<PortWrite> writes;
};

class PortListener : public PortFixture, public ::testing::Test {};

// Every write of a port latch, by the program or from outside the program,
// is heard with the cycle from which the pins show it (the end of the
// writing instruction); writes elsewhere are not.
TEST_F(PortListener, HearsEveryPortWriteWhenThePinsShowIt) {
    Recorder recorder;
    cpu_.setPinListener(&recorder);
    put(0x0100, {
                    0x75, 0x90, 0x55,  // MOV P1,#55h    cycles 0-1
                    0xC2, 0x90,        // CLR P1.0       2
                    0x53, 0xA0, 0x0F,  // ANL P2,#0Fh    3-4
                    0xF5, 0x30,        // MOV 30h,A      5 (RAM: not heard)
                    0xF5, 0xB0,        // MOV P3,A       6
                    0xF5, 0x80,        // MOV P0,A       7, the same value twice
                    0xF5, 0x80,        // MOV P0,A       8
                    0xD2, 0x97,        // SETB P1.7      9
                });
    applyState(cpu_, "PC=0100 A=3C");
    for (int i = 0; i < 8; ++i) cpu_.step();
    cpu_.writeDirect(sfr::P2, 0x81);
    const std::vector<PortWrite> expected = {
        {1, 0x55, 2}, {1, 0x54, 3}, {2, 0x0F, 5}, {3, 0x3C, 7},
        {0, 0x3C, 8}, {0, 0x3C, 9}, {1, 0xD4, 10}, {2, 0x81, 10},
    };
    EXPECT_EQ(recorder.writes, expected);
    cpu_.setPinListener(nullptr);
    cpu_.writeDirect(sfr::P2, 0x00);
    EXPECT_EQ(recorder.writes.size(), expected.size());
}

// A keypad: while the program drives a row low, the pressed key pulls its
// column low. The board answers the row write from the listener, and the
// program's next read sees the column in the same run.
class Keypad : public PinListener {
public:
    Keypad(Cpu8051& cpu, int row, int column) : cpu_(cpu), row_(row), column_(column) {}
    void portWritten(int port, uint8_t latch, uint64_t cycle) override {
        if (port != 1) return;
        const bool rowLow = !((latch >> row_) & 1);
        cpu_.setPortInput(1, rowLow ? uint8_t(~(0x10 << column_)) : uint8_t{0xFF}, cycle);
    }
    void frameSent(const SerialFrame&) override {}

private:
    Cpu8051& cpu_;
    int row_, column_;
};

TEST_F(PortListener, AnswersAKeypadScanInsideTheRun) {
    put(0x0000, {
                    0x75, 0x90, 0xFB,  // MOV P1,#0FBh   row 2 low
                    0xE5, 0x90,        // MOV A,P1       the columns
                    0xF8,              // MOV R0,A
                    0x75, 0x90, 0xFE,  // MOV P1,#0FEh   row 0 low
                    0xE5, 0x90,        // MOV A,P1
                    0xF9,              // MOV R1,A
                    0x80, 0xFE,        // SJMP $
                });
    Keypad keypad(cpu_, 2, 1);  // the key at row 2, column 1 (P1.5) is down
    cpu_.setPinListener(&keypad);
    cpu_.run(100);
    expectState(cpu_, "R0=DB R1=FE d:90=FE pins:1=FE", 0);
}

// ---- Port 3's second functions from outside ----

struct PulseCase {
    const char* name;
    std::vector<std::pair<uint64_t, uint8_t>> levels;  // (cycle, P3.4) given from outside
    uint64_t cycles;                                     // NOPs run
    unsigned counts;
};

void PrintTo(const PulseCase& c, std::ostream* out) {
    *out << c.name;
}

class CounterPulses : public PortFixture, public ::testing::TestWithParam<PulseCase> {};

// Timer 0 as a counter of T0 = P3.4 driven from outside: one count for each
// fall that one sample sees high and the next low; the pins are sampled
// once a cycle, so at most one count in two cycles, and a pulse that
// begins and ends within one cycle is not seen.
TEST_P(CounterPulses, CountFallingEdgesTheSamplesSee) {
    const PulseCase& c = GetParam();
    applyState(cpu_, "d:89=05 d:8A=00 d:8C=00 d:88=10");  // counter, mode 1, TR0
    for (const auto& [cycle, level] : c.levels)
        cpu_.setPortInput(3, level ? uint8_t{0xFF} : uint8_t{0xEF}, cycle);
    cpu_.run(c.cycles);
    EXPECT_EQ(cpu_.readDirect(sfr::TL0), c.counts);
}

std::vector<std::pair<uint64_t, uint8_t>> squareWave(uint64_t from, uint64_t half, int periods) {
    std::vector<std::pair<uint64_t, uint8_t>> v;
    for (int i = 0; i < periods; ++i) {
        v.push_back({from + 2 * half * uint64_t(i), 0});
        v.push_back({from + 2 * half * uint64_t(i) + half, 1});
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cpu8051, CounterPulses,
    ::testing::Values(
        PulseCase{"one fall", {{5, 0}}, 20, 1},
        PulseCase{"a fall is counted in the cycle after the one that saw it", {{5, 0}}, 6, 0},
        PulseCase{"counted by cycle 7", {{5, 0}}, 7, 1},
        PulseCase{"held low counts once", {{3, 0}, {4, 0}, {9, 0}}, 30, 1},
        PulseCase{"a pulse within one cycle is missed", {{5, 0}, {5, 1}}, 20, 0},
        PulseCase{"a one-cycle pulse is counted", {{5, 0}, {6, 1}}, 20, 1},
        PulseCase{"the fastest wave: one count every 2 cycles", squareWave(2, 1, 20), 60, 20},
        PulseCase{"a slower wave", squareWave(10, 7, 9), 200, 9}),
    ktx::testing::NameBy<PulseCase>{[](const PulseCase& c) { return std::string(c.name); }});

class OutsidePins : public PortFixture, public ::testing::Test {};

// GATE: timer 0 runs while INT0 = P3.2 is high, here as the outside drives
// it (a pulse-width measurement).
TEST_F(OutsidePins, GateFollowsIntFromOutside) {
    applyState(cpu_, "d:89=09 d:8A=00 d:88=10");  // mode 1, GATE, TR0
    cpu_.setPortInput(3, 0xFB, 0);                // INT0 low: stopped
    cpu_.setPortInput(3, 0xFF, 10);               // high for 25 cycles
    cpu_.setPortInput(3, 0xFB, 35);
    cpu_.run(100);
    EXPECT_EQ(cpu_.readDirect(sfr::TL0), 25);
}

// A level request from an INT1 pin held low by the outside comes back after
// the routine clears IE1, and stops when the outside lets go.
TEST_F(OutsidePins, LevelRequestFromOutsideLastsWhileThePinIsLow) {
    put(0x0013, {0x05, 0x30, 0xC2, 0x8B, 0x32});  // INC 30h; CLR IE1; RETI
    put(0x0100, {0x80, 0xFE});                    // SJMP $
    applyState(cpu_, "PC=0100 d:A8=84 d:88=00");   // EX1, level-triggered
    cpu_.setPortInput(3, 0xF7, 10);
    cpu_.setPortInput(3, 0xFF, 60);
    cpu_.run(200);
    // Seen low in cycle 10, polled in 11: the call at 12-13, INC 14, CLR IE1
    // 15 (the pin is still low: IE1 again in 16), RETI 16-17, one more SJMP
    // 18-19, the next call at 20: every 8 cycles, the last at 60, polled in
    // 59 before the pin rose. Its CLR IE1 finds the pin high.
    EXPECT_EQ(cpu_.readDirect(0x30), 7);
    EXPECT_EQ(cpu_.readDirect(sfr::TCON) & 0x08, 0);
    cpu_.run(200);
    EXPECT_EQ(cpu_.readDirect(0x30), 7) << "no request once the pin is high";
}

// A pin held low by the outside through RESET: INT0 is level-triggered
// after RESET, so IE0 is set by the first sample.
TEST_F(OutsidePins, IntHeldLowThroughResetRequests) {
    cpu_.setPortInput(3, 0xFB, 0);
    cpu_.reset();
    put(0x0000, {0x00, 0x00});
    cpu_.run(2);
    EXPECT_EQ(cpu_.readDirect(sfr::TCON) & 0x02, 0x02);
}

}  // namespace
}  // namespace ktx::kit
