// The serial port by the machine cycle, as the MCS-51 user's manual times
// it: when TI comes after a write to SBUF in each mode and rate, what the
// outside hears, what the receiver makes of frames sent at its rate and at
// another, when RI comes and when a frame is lost; and that a program
// using the port ends the same run in one go, step by step or in pieces.
//
// Most cases run timer 1 in mode 2 with TH1 = TL1 = FDh from cycle 0: it
// overflows every 3 cycles, the first time in cycle 2. The 16x clock of
// modes 1 and 3 ticks at every second overflow (tick k in cycle 6k-1, 9600
// baud at 11.0592 MHz: 96 cycles a bit) or, with SMOD, at every one (tick k
// in cycle 3k-1, 19200 baud). Mode 2's clock ticks at every state with SMOD
// (tick k in state k-1), at every second one without (state 2k-2).
#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kit/cpu8051.h"
#include "tests/common/test_names.h"
#include "tests/cpu8051/cpu_state.h"

namespace ktx::kit {

// How a failing case shows a frame.
void PrintTo(const SerialFrame& f, std::ostream* out) {
    *out << "data " << std::hex << int(f.data) << std::dec;
    if (f.hasNinth) *out << " ninth " << int(f.ninth);
    *out << " stop " << int(f.stop) << " start " << f.startCycle << " bit " << f.bitClocks
         << " mode " << int(f.mode);
}

namespace {

using testing::applyState;
using testing::expectState;

constexpr const char* kTimer1Fd = "d:89=20 d:8D=FD d:8B=FD d:88=40";
constexpr uint32_t k9600 = 1152, k4800 = 2304, k19200 = 576;  // bit times in oscillator periods

// Keeps what the 8051 sends.
class Terminal : public PinListener {
public:
    void portWritten(int, uint8_t, uint64_t) override {}
    void frameSent(const SerialFrame& frame) override { frames.push_back(frame); }
    std::vector<SerialFrame> frames;
};

class SerialFixture {
protected:
    void put(uint16_t at, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) (*memory_)[at++] = b;
    }
    // Steps until the PC reaches `pc`; the cycle it got there, or 0 if it
    // did not within `limit` cycles.
    uint64_t stepTo(uint16_t pc, uint64_t limit) {
        while (cpu_.pc() != pc) {
            if (cpu_.cycles() >= limit) return 0;
            cpu_.step();
        }
        return cpu_.cycles();
    }

    std::unique_ptr<Cpu8051::Memory> memory_ = std::make_unique<Cpu8051::Memory>();
    Cpu8051 cpu_{*memory_};
    Terminal terminal_;
};

// The first cycle at which a JNB polling loop that starts in `first` (2
// cycles a turn, the flag read in the turn's first cycle) sees a flag set
// in `flag` and leaves.
uint64_t loopLeaves(uint64_t first, uint64_t flag) {
    const uint64_t turns = flag <= first ? 0 : (flag - first + 1) / 2;
    return first + 2 * turns + 2;
}

// ---- Transmission ----

struct TransmitCase {
    const char* name;
    const char* setup;  // at cycle 0, before the program
    unsigned nops;      // NOPs before MOV SBUF,A, which writes in cycle W = nops
    uint64_t tiCycle;   // the cycle in which the hardware sets TI
    SerialFrame frame;  // what the outside hears (data A5h)
};

void PrintTo(const TransmitCase& c, std::ostream* out) {
    *out << c.name;
}

class SerialTransmit : public SerialFixture, public ::testing::TestWithParam<TransmitCase> {};

TEST_P(SerialTransmit, TiComesWhenTheManualSays) {
    const TransmitCase& c = GetParam();
    std::vector<uint8_t> program(c.nops, 0x00);
    program.insert(program.end(), {
                                      0xF5, 0x99,        // MOV SBUF,A
                                      0x30, 0x99, 0xFD,  // JNB TI,$
                                      0x80, 0xFE,        // SJMP $
                                  });
    put(0x0100, program);
    applyState(cpu_, std::string("PC=0100 A=A5 ") + c.setup);
    cpu_.setPinListener(&terminal_);
    const uint64_t left = stepTo(uint16_t(0x0100 + c.nops + 5), 4000);
    EXPECT_EQ(left, loopLeaves(c.nops + 1, c.tiCycle)) << "the loop reads SCON in its first cycle";
    ASSERT_EQ(terminal_.frames.size(), 1u);
    EXPECT_EQ(terminal_.frames[0], c.frame);
    EXPECT_EQ(cpu_.readDirect(sfr::SCON) & 0x03, 0x02);
}

SerialFrame sent(uint64_t startCycle, uint32_t bitClocks, uint8_t mode, bool ninth = false) {
    SerialFrame f;
    f.data = 0xA5;
    f.hasNinth = mode >= 2;
    f.ninth = ninth;
    f.startCycle = startCycle;
    f.bitClocks = bitClocks;
    f.mode = mode;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cpu8051, SerialTransmit,
    ::testing::Values(
        // Mode 0: TI at S1P1 of the 10th cycle after the write; bit 0 goes
        // out with the shift clock of cycle W+2, one bit a cycle.
        TransmitCase{"mode 0", "d:98=00", 0, 10, sent(2, 12, 0)},
        TransmitCase{"mode 0 written in cycle 7", "d:98=00", 7, 17, sent(9, 12, 0)},
        // Mode 1: the start bit after the first rollover (tick 16, cycle 95),
        // TI with the stop bit after the 10th (tick 160, cycle 959).
        TransmitCase{"mode 1 9600 baud", "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=40", 0, 960,
                     sent(96, k9600, 1)},
        // The bit times follow the divide-by-16 counter, not the write: a
        // write in cycle 100 (16 ticks past) waits for tick 32 (cycle 191).
        TransmitCase{"mode 1 9600 baud written later", "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=40",
                     100, 1056, sent(192, k9600, 1)},
        // With SMOD every overflow ticks: tick 16 in cycle 47, tick 160 in 479.
        TransmitCase{"mode 1 19200 baud with SMOD",
                     "d:89=20 d:8D=FD d:8B=FD d:88=40 d:87=80 d:98=40", 0, 480,
                     sent(48, k19200, 1)},
        // Modes 2 and 3 send TB8 before the stop bit: TI after the 11th
        // rollover (tick 176).
        TransmitCase{"mode 3 9600 baud with TB8", "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=C8", 0,
                     1056, sent(96, k9600, 3, true)},
        TransmitCase{"mode 3 19200 baud with SMOD",
                     "d:89=20 d:8D=FD d:8B=FD d:88=40 d:87=80 d:98=C0", 0, 528,
                     sent(48, k19200, 3)},
        // Mode 2 at fosc/64: tick 16 in state 30 (cycle 5), tick 176 in state
        // 350 (cycle 58).
        TransmitCase{"mode 2 fosc over 64", "d:98=80", 0, 59, sent(6, 64, 2)},
        // With SMOD fosc/32: tick 16 in state 15 (cycle 2), tick 176 in 175.
        TransmitCase{"mode 2 fosc over 32 with SMOD", "d:87=80 d:98=88", 0, 30,
                     sent(3, 32, 2, true)}),
    ktx::testing::NameBy<TransmitCase>{[](const TransmitCase& c) { return std::string(c.name); }});

// ---- Reception ----

struct ReceiveCase {
    const char* name;
    const char* setup;                // at cycle 0 (SCON last: the receiver starts there)
    std::vector<SerialFrame> frames;  // sent to RXD
    uint64_t riCycle;                 // the cycle RI is set in; 0: never
    const char* after;                // SBUF and SCON after 3000 cycles
};

void PrintTo(const ReceiveCase& c, std::ostream* out) {
    *out << c.name;
}

class SerialReceive : public SerialFixture, public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(SerialReceive, ReceiverSamplesAtItsOwnRate) {
    const ReceiveCase& c = GetParam();
    put(0x0100, {0x30, 0x98, 0xFD, 0x80, 0xFE});  // JNB RI,$; SJMP $
    applyState(cpu_, std::string("PC=0100 ") + c.setup);
    for (const SerialFrame& f : c.frames) ASSERT_TRUE(cpu_.sendFrame(f));
    const uint64_t left = stepTo(0x0103, 3000);
    EXPECT_EQ(left, c.riCycle ? loopLeaves(0, c.riCycle) : 0);
    cpu_.run(3000 - cpu_.cycles());
    expectState(cpu_, c.after, 0);
}

SerialFrame frame(uint8_t data, uint32_t bitClocks, uint64_t startCycle = 200) {
    SerialFrame f;
    f.data = data;
    f.bitClocks = bitClocks;
    f.startCycle = startCycle;
    return f;
}

SerialFrame withNinth(SerialFrame f, bool ninth) {
    f.hasNinth = true;
    f.ninth = ninth;
    return f;
}

SerialFrame withStop(SerialFrame f, bool stop) {
    f.stop = stop;
    return f;
}

// A frame from cycle 200 at 9600 baud: the first tick whose sample (S5P2,
// period 12c+9) falls in the start bit is tick 34 (cycle 203); the stop bit
// is sampled at ticks 34+16*9+7..9, RI with the last, tick 187, cycle 1121.
// At 4800 baud the receiver samples the sender's bits 0,0,1,1,2,2,3,3,4,4
// (start, D0, D0, D1, D1, D2, D2, D3, D3 as the stop bit): F5h (D0-D3 =
// 1,0,1,0) comes in as 0,1,1,0,0,1,1,0 = 66h with a stop bit of 0, and the
// rest of the sender's frame (D4-D7 and the stop bit, all 1) starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Cpu8051, SerialReceive,
    ::testing::Values(
        ReceiveCase{"mode 1 at its own rate", "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=50",
                    {frame(0x3C, k9600)}, 1121, "d:99=3C d:98=55"},
        // With SMOD: ticks in cycles 3k-1, the first in the start bit is tick
        // 67 (cycle 200), RI at tick 220, cycle 659.
        ReceiveCase{"mode 1 19200 baud with SMOD",
                    "d:89=20 d:8D=FD d:8B=FD d:88=40 d:87=80 d:98=50", {frame(0xC3, k19200)}, 659,
                    "d:99=C3 d:98=55"},
        ReceiveCase{"a stop bit of 0 still sets RI with SM2 clear",
                    "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=50",
                    {withStop(frame(0x81, k9600), false)}, 1121, "d:99=81 d:98=51"},
        ReceiveCase{"a stop bit of 0 with SM2 loses the frame",
                    "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=70",
                    {withStop(frame(0x81, k9600), false)}, 0, "d:99=00 d:98=70"},
        ReceiveCase{"sent at 4800 baud, received at 9600: garbage",
                    "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=50", {frame(0xF5, k4800)}, 1121,
                    "d:99=66 d:98=51"},
        ReceiveCase{"sent at 4800 baud with SM2: lost", "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=70",
                    {frame(0xF5, k4800)}, 0, "d:99=00 d:98=70"},
        ReceiveCase{"REN clear: nothing received", "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=40",
                    {frame(0x3C, k9600)}, 0, "d:99=00 d:98=40"},
        // The first frame sets RI; the second finds RI still set and is lost.
        ReceiveCase{"RI not cleared: the next frame is lost",
                    "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=50",
                    {frame(0x3C, k9600), frame(0x55, k9600, 1300)}, 1121, "d:99=3C d:98=55"},
        // Modes 2 and 3: the ninth bit goes into RB8 with the last shift, in
        // the middle of the ninth bit, which comes where mode 1's stop bit is.
        ReceiveCase{"mode 3 ninth bit into RB8", "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=D0",
                    {withNinth(frame(0x5A, k9600), true)}, 1121, "d:99=5A d:98=D5"},
        ReceiveCase{"mode 3 with SM2: a data frame is lost",
                    "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=F0",
                    {withNinth(frame(0x5A, k9600), false)}, 0, "d:99=00 d:98=F0"},
        ReceiveCase{"mode 3 with SM2: an address frame comes in",
                    "d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=F0",
                    {withNinth(frame(0x5A, k9600), true)}, 1121, "d:99=5A d:98=F5"},
        // Mode 2 with SMOD at fosc/32: the start bit from period 2400 is first
        // sampled at state 1200 (tick 1201); RI at tick 1354, state 1353,
        // cycle 225.
        ReceiveCase{"mode 2 fosc over 32", "d:87=80 d:98=90", {withNinth(frame(0xE7, 32), false)},
                    225, "d:99=E7 d:98=91"}),
    ktx::testing::NameBy<ReceiveCase>{[](const ReceiveCase& c) { return std::string(c.name); }});

// Mode 0: a write to SCON that leaves REN = 1 and RI = 0 starts a reception;
// RXD is sampled at S5P2 of the 2nd to 9th cycles after the write and RI
// is set at S1P1 of the 10th.
TEST(SerialMode0, ReceivesEightBitsFromRxdOneACycle) {
    auto memory = std::make_unique<Cpu8051::Memory>();
    Cpu8051 cpu(*memory);
    const std::vector<uint8_t> program = {
        0x75, 0x98, 0x10,  // MOV SCON,#10h   written in cycle 0
        0x30, 0x98, 0xFD,  // JNB RI,$        from cycle 2
        0x85, 0x99, 0x30,  // MOV 30h,SBUF
        0x80, 0xFE,        // SJMP $
    };
    std::copy(program.begin(), program.end(), memory->begin());
    const uint8_t value = 0x9C;
    for (int bit = 0; bit < 8; ++bit)  // the shift register on RXD, LSB first
        cpu.setPortInput(3, (value >> bit) & 1 ? 0xFF : 0xFE, uint64_t(2 + bit));
    cpu.setPortInput(3, 0xFE, 10);  // changes after the last sample count for nothing
    while (cpu.pc() != 0x0006 && cpu.cycles() < 100) cpu.step();
    EXPECT_EQ(cpu.cycles(), loopLeaves(2, 10));
    cpu.run(20);
    EXPECT_EQ(cpu.readDirect(0x30), value);
    EXPECT_EQ(cpu.readDirect(sfr::SCON), 0x11);
}

// ---- Choices where the manual is silent ----

class SerialChoices : public SerialFixture, public ::testing::Test {};

// A write to SBUF during a transmission drops the frame in progress; the
// new one starts as from an idle transmitter. A change of mode drops it too.
TEST_F(SerialChoices, AWriteOrAModeChangeDropsTheFrameInProgress) {
    put(0x0100, {
                    0x75, 0x99, 0x11,  // MOV SBUF,#11h   cycle 0
                    0x75, 0x99, 0x22,  // MOV SBUF,#22h   cycle 2: drops 11h
                    0x30, 0x99, 0xFD,  // JNB TI,$
                    0xC2, 0x99,        // CLR TI
                    0x75, 0x99, 0x33,  // MOV SBUF,#33h
                    0x75, 0x98, 0x80,  // MOV SCON,#80h   mode 2: drops 33h
                    0x80, 0xFE,        // SJMP $
                });
    applyState(cpu_, std::string("PC=0100 d:98=40 ") + kTimer1Fd);
    cpu_.setPinListener(&terminal_);
    cpu_.run(5000);
    ASSERT_EQ(terminal_.frames.size(), 1u);
    // Written in cycle 2 (no tick yet): the start bit after tick 16 as if
    // nothing had been sent before.
    SerialFrame expected = sent(96, k9600, 1);
    expected.data = 0x22;
    EXPECT_EQ(terminal_.frames[0], expected);
}

// ---- Interrupts, slices and steps ----

// An echo over the serial port under interrupts, with timer 0 interrupting
// too: every byte received comes back plus one, and TI is cleared by the
// routine. run() in one go, step() one by one and run() in random pieces
// with breakpoints must end in the same state, having sent the same frames
// at the same cycles.
TEST(SerialRun, EchoEndsTheSameInOneGoStepByStepAndInPieces) {
    auto memory = std::make_unique<Cpu8051::Memory>();
    auto put = [&](uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) (*memory)[at++] = b;
    };
    put(0x0000, {0x02, 0x01, 0x00});  // LJMP 0100h
    put(0x000B, {0x05, 0x31, 0x32});  // timer 0: INC 31h; RETI
    put(0x0023, {
                    0x30, 0x98, 0x0A,  // JNB RI,tx
                    0xC2, 0x98,        // CLR RI
                    0xE5, 0x99,        // MOV A,SBUF
                    0x04,              // INC A
                    0xF5, 0x99,        // MOV SBUF,A
                    0x05, 0x30,        // INC 30h
                    0x32,              // RETI
                    0x10, 0x99, 0xFC,  // tx: JBC TI,$-1 (to the RETI)
                    0x32,              // RETI
                });
    put(0x0100, {
                    0x75, 0x89, 0x22,  // MOV TMOD,#22h   timers 1 and 0 in mode 2
                    0x75, 0x8D, 0xFD,  // MOV TH1,#0FDh
                    0x75, 0x8B, 0xFD,  // MOV TL1,#0FDh
                    0x75, 0x98, 0x50,  // MOV SCON,#50h
                    0x75, 0xB8, 0x10,  // MOV IP,#10h     the serial port high
                    0x75, 0xA8, 0x92,  // MOV IE,#92h
                    0x75, 0x88, 0x50,  // MOV TCON,#50h
                    0xE9,              // loop: MOV A,R1
                    0x24, 0x03,        // ADD A,#3
                    0xF9,              // MOV R1,A
                    0xA4,              // MUL AB
                    0xDF, 0xFE,        // DJNZ R7,$
                    0x80, 0xF7,        // SJMP loop
                });
    constexpr uint64_t kCycles = 40000;
    const auto feed = [](Cpu8051& cpu) {
        uint64_t start = 300;
        for (uint8_t b : {0x10, 0x7F, 0x80, 0xFE, 0x41, 0x42, 0x43}) {
            SerialFrame f;
            f.data = b;
            f.bitClocks = k9600;
            f.startCycle = start;
            cpu.sendFrame(f);
            start += 1500 + 97 * b % 700;
        }
    };

    struct Snapshot {
        std::vector<uint8_t> data;
        uint16_t pc;
        uint64_t cycles;
        std::vector<SerialFrame> frames;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [](Cpu8051& cpu, const Terminal& t) {
        Snapshot s{{}, cpu.pc(), cpu.cycles(), t.frames};
        for (int a = 0; a < 256; ++a) s.data.push_back(cpu.readDirect(uint8_t(a)));
        return s;
    };

    Cpu8051 whole(*memory);
    Terminal wholeTerminal;
    whole.setPinListener(&wholeTerminal);
    feed(whole);
    whole.run(kCycles);
    const Snapshot expected = snapshot(whole, wholeTerminal);
    EXPECT_EQ(expected.data[0x30], 7);  // every byte echoed
    EXPECT_GT(expected.data[0x31], 0);  // and timer 0 interrupted all along
    ASSERT_EQ(wholeTerminal.frames.size(), 7u);
    EXPECT_EQ(wholeTerminal.frames[0].data, 0x11);
    EXPECT_EQ(wholeTerminal.frames[6].data, 0x44);

    Cpu8051 stepped(*memory);
    Terminal steppedTerminal;
    stepped.setPinListener(&steppedTerminal);
    feed(stepped);
    while (stepped.cycles() < kCycles) stepped.step();
    EXPECT_TRUE(snapshot(stepped, steppedTerminal) == expected);

    Cpu8051 pieces(*memory);
    Terminal piecesTerminal;
    pieces.setPinListener(&piecesTerminal);
    feed(pieces);
    std::bitset<65536> breakpoints;
    breakpoints[0x0023] = breakpoints[0x0118] = true;
    std::mt19937 random(5);
    while (pieces.cycles() < kCycles) {
        const uint64_t left = kCycles - pieces.cycles();
        pieces.run(std::min<uint64_t>(left, random() % 900), {&breakpoints, false});
    }
    EXPECT_TRUE(snapshot(pieces, piecesTerminal) == expected);
}

}  // namespace
}  // namespace ktx::kit
