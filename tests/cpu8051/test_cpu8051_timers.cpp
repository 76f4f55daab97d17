// Timers, interrupts and the run() stop conditions of the 8051 core.
#include <gtest/gtest.h>

#include <bitset>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "kit/cpu8051.h"
#include "tests/cpu8051/cpu_state.h"

namespace ktx::kit {
namespace {

using testing::applyState;
using testing::expectState;

class Cpu8051Test : public ::testing::Test {
protected:
    void put(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) (*memory_)[at++] = b;
    }

    std::unique_ptr<Cpu8051::Memory> memory_ = std::make_unique<Cpu8051::Memory>();
    Cpu8051 cpu_{*memory_};
};

// ---- Timer modes ----

struct TimerCase {
    const char* name;
    const char* setup;  // timer registers; TCON last, so the timers start together
    uint64_t cycles;    // machine cycles of NOPs to run
    const char* after;
};

TEST_F(Cpu8051Test, TimerModesCountMachineCycles) {
    const TimerCase cases[] = {
        {"mode 1 overflows from FFFE in 2 counts", "d:89=01 d:8A=FE d:8C=FF d:88=10", 2,
         "d:8A=00 d:8C=00 d:88=30"},
        {"mode 1 carries from TL into TH", "d:89=01 d:8A=F0 d:8C=12 d:88=10", 0x20,
         "d:8A=10 d:8C=13 d:88=10"},
        {"mode 0 counts 13 bits; TL's top bits stay", "d:89=00 d:8A=E4 d:8C=12 d:88=10", 2,
         "d:8A=E6 d:8C=12 d:88=10"},
        {"mode 0 overflows; the carry out of TL[4..0] clears TL[7..5]",
         "d:89=00 d:8A=FE d:8C=FF d:88=10", 2, "d:8A=00 d:8C=00 d:88=30"},
        {"mode 0 carries after 32 counts", "d:89=00 d:8A=00 d:8C=00 d:88=10", 33,
         "d:8A=01 d:8C=01 d:88=10"},
        {"mode 2 reloads TL from TH", "d:89=02 d:8A=FE d:8C=80 d:88=10", 3,
         "d:8A=81 d:8C=80 d:88=30"},
        {"mode 2 over many periods", "d:89=02 d:8A=9C d:8C=9C d:88=10", 1003,
         "d:8A=9F d:8C=9C d:88=30"},
        {"timer 1 mode 1 sets TF1", "d:89=10 d:8B=FF d:8D=FF d:88=40", 1,
         "d:8B=00 d:8D=00 d:88=C0"},
        {"counter mode counts nothing (no pin activity)", "d:89=05 d:8A=00 d:88=10", 100,
         "d:8A=00 d:88=10"},
        {"GATE with INT0 high does not stop the timer", "d:89=09 d:8A=00 d:88=10", 5, "d:8A=05"},
        {"TR0 clear: no count", "d:89=01 d:8A=00 d:88=00", 50, "d:8A=00"},
        {"mode 3: TL0 under TR0 sets TF0, TH0 under TR1 sets TF1",
         "d:89=03 d:8A=FF d:8C=FE d:88=50", 2, "d:8A=01 d:8C=00 d:88=F0"},
        {"mode 3: TH0 ignores timer 0's C/T; TL0 then counts nothing",
         "d:89=07 d:8A=00 d:8C=00 d:88=50", 3, "d:8A=00 d:8C=03 d:88=50"},
        {"mode 3: timer 1 runs free without TR1 and never sets TF1",
         "d:89=13 d:8B=FF d:8D=FF d:88=00", 2, "d:8B=01 d:8D=00 d:88=00"},
        {"timer 1 in mode 3 holds its count", "d:89=30 d:8B=10 d:88=40", 10, "d:8B=10"},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        memory_->fill(0);
        cpu_.reset();
        applyState(cpu_, c.setup);
        EXPECT_EQ(cpu_.run(c.cycles), c.cycles);
        expectState(cpu_, c.after, 0);
    }
}

// An instruction meets the timer at the end of its first machine cycle.
TEST_F(Cpu8051Test, TimerReadAndWriteInsideInstructions) {
    put(0x0000, {
                    0x75, 0x89, 0x01,  // MOV TMOD,#01h
                    0xD2, 0x8C,        // SETB TR0
                    0xE5, 0x8A,        // MOV A,TL0    1 cycle: reads 1
                    0xA8, 0x8A,        // MOV R0,TL0   2 cycles: reads 2
                    0x75, 0x8A, 0x10,  // MOV TL0,#10h written after one cycle
                    0xA9, 0x8A,        // MOV R1,TL0   reads 12h
                    0x75, 0x8A, 0xFE,  // MOV TL0,#FEh
                    0xAA, 0x8A,        // MOV R2,TL0   overflowed: reads 00h
                    0xAB, 0x8C,        // MOV R3,TH0   01h
                });
    for (int i = 0; i < 9; ++i) cpu_.step();
    expectState(cpu_, "A=01 R0=02 R1=12 R2=00 R3=01 d:88=10", 0);
}

// ---- Interrupts ----

// A timer 0 overflow in a cycle is polled in the next one: the NOP of that
// cycle completes, then a two-cycle LCALL that clears TF0; RETI goes back.
TEST_F(Cpu8051Test, TimerInterruptEntryAndReturn) {
    put(0x000B, {0x05, 0x30, 0x32});  // INC 30h; RETI
    applyState(cpu_, "PC=0100 d:89=02 d:8C=F0 d:8A=F0 d:A8=82 d:88=10");
    int steps = 0;
    while (!cpu_.interruptPending()) {
        ASSERT_EQ(cpu_.step(), 1);  // NOPs
        ASSERT_LT(++steps, 100);
    }
    EXPECT_EQ(cpu_.cycles(), 17u);  // overflow in cycle 15, polled in 16
    EXPECT_EQ(cpu_.step(), 2);
    EXPECT_EQ(cpu_.lastOpcode(), 0x12);
    expectState(cpu_, "PC=000B SP=09 d:08=11 d:09=01 d:88=10 IS=1", 0);
    cpu_.step();
    cpu_.step();
    expectState(cpu_, "PC=0111 SP=07 d:30=01 IS=0", 0);
    EXPECT_EQ(cpu_.lastOpcode(), 0x32);
}

// Timer 0 (low level, every 16 cycles) and timer 1 (high level, once at
// cycle 32) overflowing into routines of 40 NOPs: timer 1 preempts timer 0's
// routine; timer 0's next overflows wait for its own RETI and one more
// instruction.
TEST_F(Cpu8051Test, TimerOverflowsPreemptByPriority) {
    put(0x000B, {0x02, 0x01, 0x00});  // LJMP 0100h
    put(0x001B, {0x02, 0x02, 0x00});  // LJMP 0200h
    put(0x0128, {0x32});              // 40 NOPs from 0100h, then RETI
    put(0x0228, {0x32});              // the same from 0200h
    applyState(cpu_, "PC=0300 d:89=12 d:8C=F0 d:8A=F0 d:8D=FF d:8B=E0 d:B8=08 d:A8=8A d:88=50");
    struct Entry {
        uint64_t cycles;
        uint16_t pc;
        uint8_t inService;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries;
    while (entries.size() < 3 && cpu_.cycles() < 1000) {
        cpu_.step();
        if (cpu_.lastOpcode() == 0x12)
            entries.push_back({cpu_.cycles(), cpu_.pc(), cpu_.interruptsInService()});
    }
    const std::vector<Entry> expected = {
        {19, 0x000B, 1},   // timer 0 overflows in cycle 15, one NOP, the call
        {35, 0x001B, 3},   // timer 1 in cycle 31 preempts; timer 0 overflows too and waits
        {112, 0x000B, 1},  // both RETIs (79, 109), one instruction, then timer 0
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(entries[i] == expected[i])
            << "entry " << i << ": cycle " << entries[i].cycles << ", PC " << std::hex
            << entries[i].pc << ", in service " << int(entries[i].inService);
    }
}

// Vectors with three NOPs and RETI at each; the main program is NOPs.
class Cpu8051InterruptTest : public Cpu8051Test {
protected:
    void SetUp() override {
        for (uint16_t v : {0x0003, 0x000B, 0x0013, 0x001B, 0x0023})
            put(v, {0x00, 0x00, 0x00, 0x32});
        cpu_.setPc(0x0100);
    }
    // Writes IE and IP, then runs the one instruction that follows such a
    // write before any interrupt.
    void enable(uint8_t ie, uint8_t ip) {
        cpu_.writeDirect(sfr::IE, ie);
        cpu_.writeDirect(sfr::IP, ip);
        cpu_.step();
    }
    void raise(uint8_t tconBits) {
        cpu_.writeDirect(sfr::TCON, cpu_.readDirect(sfr::TCON) | tconBits);
    }
};

TEST_F(Cpu8051InterruptTest, HighLevelPreemptsLowAndRetiRestoresTheLevel) {
    enable(0x8A, 0x08);  // ET0 low, ET1 high
    raise(0x20);         // TF0
    cpu_.step();
    expectState(cpu_, "PC=000B IS=1", 0);
    raise(0x80);  // TF1
    cpu_.step();
    expectState(cpu_, "PC=001B IS=3 d:88=00", 0);
    for (int i = 0; i < 4; ++i) cpu_.step();  // NOP NOP NOP RETI
    expectState(cpu_, "PC=000B IS=1", 0);
    cpu_.step();
    expectState(cpu_, "PC=000C", 0);
}

TEST_F(Cpu8051InterruptTest, SameLevelWaitsForRetiAndOneMoreInstruction) {
    enable(0x8A, 0x00);
    raise(0x20);
    cpu_.step();
    expectState(cpu_, "PC=000B IS=1", 0);
    raise(0x80);
    cpu_.step();
    expectState(cpu_, "PC=000C IS=1", 0);  // no preemption
    cpu_.step();
    cpu_.step();
    cpu_.step();  // RETI
    expectState(cpu_, "PC=0101 IS=0", 0);
    EXPECT_FALSE(cpu_.interruptPending());
    cpu_.step();  // the one instruction after RETI
    expectState(cpu_, "PC=0102", 0);
    EXPECT_TRUE(cpu_.interruptPending());
    cpu_.step();
    expectState(cpu_, "PC=001B IS=1 SP=09 d:08=02 d:09=01", 0);
}

TEST_F(Cpu8051InterruptTest, LowLevelDoesNotPreemptHigh) {
    enable(0x8A, 0x02);  // ET0 high, ET1 low
    raise(0x20);
    cpu_.step();
    expectState(cpu_, "PC=000B IS=2", 0);
    raise(0x80);
    cpu_.step();
    expectState(cpu_, "PC=000C IS=2", 0);
}

TEST_F(Cpu8051InterruptTest, PollingOrderAndPriorities) {
    struct Case {
        const char* name;
        uint8_t ie, ip, tcon;
        const char* after;
    };
    const Case cases[] = {
        {"IE0 before TF1 at the same level", 0x8F, 0x00, 0x83, "PC=0003 d:88=81"},
        {"TF0 before IE1", 0x8F, 0x00, 0x28, "PC=000B d:88=08"},
        {"a high level beats the polling order", 0x8F, 0x08, 0x82, "PC=001B d:88=02 IS=2"},
        {"a disabled source is ignored", 0x88, 0x00, 0x22, "PC=0102 d:88=22"},
        {"EA clear masks everything", 0x0F, 0x00, 0xAA, "PC=0102 d:88=AA"},
        {"IE1 edge-triggered, cleared on entry", 0x84, 0x00, 0x0C, "PC=0013 d:88=04"},
        {"IE1 level-triggered: the pin, not the call, clears it", 0x84, 0x00, 0x08,
         "PC=0013 d:88=08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cpu_.reset();
        cpu_.setPc(0x0100);
        enable(c.ie, c.ip);
        raise(c.tcon);
        cpu_.step();
        expectState(cpu_, c.after, 0);
    }
}

TEST_F(Cpu8051InterruptTest, SerialRequestIsNotClearedOnEntry) {
    enable(0x90, 0x00);
    cpu_.writeDirect(sfr::SCON, 0x02);  // TI by software
    cpu_.step();
    expectState(cpu_, "PC=0023 d:98=02", 0);
}

// After an instruction writes IE, one more instruction runs first.
TEST_F(Cpu8051InterruptTest, WriteToIeDelaysTheInterruptByOneInstruction) {
    put(0x0100, {0x75, 0xA8, 0x82});  // MOV IE,#82h
    raise(0x20);
    cpu_.step();
    EXPECT_FALSE(cpu_.interruptPending());
    cpu_.step();
    expectState(cpu_, "PC=0104", 0);
    cpu_.step();
    expectState(cpu_, "PC=000B d:08=04 d:09=01", 0);
}

// ---- run() ----

TEST_F(Cpu8051Test, RunStopsAtBreakpointsButNotOnTheFirstInstruction) {
    std::bitset<65536> breakpoints;
    breakpoints[0x0105] = true;
    cpu_.setPc(0x0100);
    RunResult r = cpu_.run(1000, {&breakpoints, false});
    EXPECT_EQ(r.reason, StopReason::Breakpoint);
    EXPECT_EQ(r.cycles, 5u);
    EXPECT_EQ(cpu_.pc(), 0x0105);
    r = cpu_.run(10, {&breakpoints, false});
    EXPECT_EQ(r.reason, StopReason::Cycles);
    EXPECT_EQ(cpu_.pc(), 0x010F);
}

TEST_F(Cpu8051Test, RunStopsAtABreakpointOnAnInterruptVector) {
    std::bitset<65536> breakpoints;
    breakpoints[0x000B] = true;
    applyState(cpu_, "PC=0100 d:A8=82 d:88=20");
    const RunResult r = cpu_.run(1000, {&breakpoints, false});
    EXPECT_EQ(r.reason, StopReason::Breakpoint);
    EXPECT_EQ(cpu_.pc(), 0x000B);
    EXPECT_EQ(r.cycles, 3u);  // the NOP after the IE write, then the entry
}

// The run starts inside a routine called from 0100h; a nested call and an
// interrupt return inside the run, and the run stops on the routine's own
// RET without executing it: the PC on it, SP still at the starting level.
TEST_F(Cpu8051Test, RunStopsOnTheReturnThatLeavesTheStartingRoutine) {
    put(0x0200, {0x51, 0x10, 0x22});  // ACALL 0210h; RET
    put(0x0210, {0x00, 0x22});        // NOP; RET
    put(0x000B, {0x32});              // RETI
    applyState(cpu_, "PC=0200 SP=09 d:08=03 d:09=01 d:A8=82 d:88=20");
    RunResult r = cpu_.run(1000, {nullptr, true});
    EXPECT_EQ(r.reason, StopReason::Returned);
    EXPECT_EQ(cpu_.lastOpcode(), 0x22);  // the nested routine's RET
    expectState(cpu_, "PC=0202 SP=09 d:88=00", 0);
    EXPECT_EQ(r.cycles, 2u + 2u + 2u + 1u + 2u);  // ACALL entry RETI NOP RET
    EXPECT_EQ(r.instructions, 4u);                // the entry is no instruction
    // Asked again, the run stops at once: the program has ended there.
    r = cpu_.run(1000, {nullptr, true});
    EXPECT_EQ(r.reason, StopReason::Returned);
    EXPECT_EQ(r.cycles, 0u);
    // Without the stop, the RET goes back to 0103h.
    cpu_.run(1);
    expectState(cpu_, "PC=0103 SP=07", 0);
}

// A program run in slices keeps the level where it started: a slice that
// starts inside a subroutine does not end on that subroutine's RET.
TEST_F(Cpu8051Test, SlicesOfOneRunShareItsStartingLevel) {
    put(0x0300, {0x12, 0x03, 0x10, 0x22});  // LCALL 0310h; RET
    put(0x0310, {0x00, 0x00, 0x22});        // NOP; NOP; RET
    applyState(cpu_, "PC=0300 SP=07");
    const RunOptions options{nullptr, true, uint8_t{0x07}};
    RunResult r = cpu_.run(3, options);  // LCALL, NOP
    EXPECT_EQ(r.reason, StopReason::Cycles);
    expectState(cpu_, "PC=0311 SP=09", 0);
    r = cpu_.run(1000, options);
    EXPECT_EQ(r.reason, StopReason::Returned);
    expectState(cpu_, "PC=0303 SP=07", 0);
    EXPECT_EQ(r.instructions, 2u);  // NOP, the inner RET
}

// The rule counts round the 256 stack addresses: a RET with SP just above
// the starting level stays inside, one that pops below it (even past 00h)
// leaves.
TEST(ReturnRule, LeavesTheLevelOnlyBelowIt) {
    struct Case {
        uint8_t sp, start;
        bool leaves;
    };
    for (const Case& c : {Case{0x09, 0x07, false}, Case{0x08, 0x07, true}, Case{0x07, 0x07, true},
                          Case{0x30, 0x07, false}, Case{0x01, 0x07, true},
                          Case{0x00, 0x07, true}, Case{0x01, 0xFF, false}}) {
        EXPECT_EQ(returnLeavesLevel(c.sp, c.start), c.leaves)
            << std::hex << int(c.sp) << " from " << int(c.start);
    }
}

TEST_F(Cpu8051Test, RunUsesAtLeastTheCyclesAskedFor) {
    put(0x0000, {0xA4, 0x80, 0xFD});  // MUL AB; SJMP back
    EXPECT_EQ(cpu_.run(0), 0u);
    const uint64_t used = cpu_.run(5);
    EXPECT_EQ(used, 6u);  // MUL 4 + SJMP 2
    EXPECT_EQ(cpu_.cycles(), 6u);
}

// A program with two timer interrupts at two levels, timer reads and
// writes: run() in one go, in random pieces with breakpoints, and step()
// one at a time must end in the same state.
TEST_F(Cpu8051Test, RunAndStepAgreeWithTimersAndInterrupts) {
    put(0x0000, {0x02, 0x01, 0x00});  // LJMP 0100h
    // Timer 0 (low): count in 30h, sum TL0 readings into 31h.
    put(0x000B, {0x05, 0x30, 0xC0, 0xE0, 0xE5, 0x8A, 0x25, 0x31, 0xF5, 0x31, 0xD0, 0xE0, 0x32});
    // Timer 1 (high): reload FF80h, count in 32h.
    put(0x001B, {0x75, 0x8D, 0xFF, 0x75, 0x8B, 0x80, 0x05, 0x32, 0x32});
    put(0x0100, {
                    0x75, 0x89, 0x12,  // MOV TMOD,#12h
                    0x75, 0x8C, 0xC0,  // MOV TH0,#C0h
                    0x75, 0x8A, 0xC0,  // MOV TL0,#C0h
                    0x75, 0x8D, 0xFF,  // MOV TH1,#FFh
                    0x75, 0x8B, 0x00,  // MOV TL1,#00h
                    0x75, 0xB8, 0x08,  // MOV IP,#08h
                    0x75, 0xA8, 0x8A,  // MOV IE,#8Ah
                    0x75, 0x88, 0x50,  // MOV TCON,#50h
                    0xE9,              // loop: MOV A,R1
                    0x24, 0x03,        // ADD A,#3
                    0xF9,              // MOV R1,A
                    0x54, 0x1F,        // ANL A,#1Fh
                    0x44, 0x40,        // ORL A,#40h
                    0xF8,              // MOV R0,A
                    0xE5, 0x8B,        // MOV A,TL1
                    0xF6,              // MOV @R0,A
                    0xB5, 0x8A, 0x00,  // CJNE A,TL0,$+3
                    0x10, 0x8D, 0x00,  // JBC TF0,$+3
                    0xA4,              // MUL AB
                    0x84,              // DIV AB
                    0xD4,              // DA A
                    0xDF, 0xE9,        // DJNZ R7,loop
                    0x80, 0xE7,        // SJMP loop
                });
    constexpr uint64_t kCycles = 200000;

    struct Snapshot {
        std::vector<uint8_t> data;
        uint16_t pc;
        uint64_t cycles;
        uint8_t inService;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [](Cpu8051& cpu) {
        Snapshot s{{}, cpu.pc(), cpu.cycles(), cpu.interruptsInService()};
        for (int a = 0; a < 256; ++a) s.data.push_back(cpu.readDirect(uint8_t(a)));
        return s;
    };

    Cpu8051 whole(*memory_);
    whole.run(kCycles);
    const Snapshot expected = snapshot(whole);
    EXPECT_GT(expected.data[0x30], 0);  // both interrupts did happen
    EXPECT_GT(expected.data[0x32], 0);

    Cpu8051 stepped(*memory_);
    while (stepped.cycles() < kCycles) stepped.step();
    EXPECT_TRUE(snapshot(stepped) == expected);

    Cpu8051 pieces(*memory_);
    std::bitset<65536> breakpoints;
    breakpoints[0x000B] = breakpoints[0x0124] = true;
    std::mt19937 random(7);
    while (pieces.cycles() < kCycles) {
        const uint64_t left = kCycles - pieces.cycles();
        pieces.run(std::min<uint64_t>(left, random() % 700), {&breakpoints, false});
    }
    EXPECT_TRUE(snapshot(pieces) == expected);
}


// Delay loops (DJNZ on itself) and SJMP $ run their iterations in bulk up
// to the next event; with timer interrupts breaking into them, run() in one
// go, in random pieces with breakpoints (one on a delay loop) and step()
// one at a time end in the same state and count the same instructions.
TEST_F(Cpu8051Test, DelayLoopsRunInBulkExactlyAsStepByStep) {
    put(0x0000, {0x02, 0x01, 0x00});  // LJMP 0100h
    // Timer 0: INC 30h; MOV 31h,TL0; MOV TH0,#0FCh; RETI
    put(0x000B, {0x05, 0x30, 0x85, 0x8A, 0x31, 0x75, 0x8C, 0xFC, 0x32});
    put(0x0100, {
                    0x75, 0x89, 0x01,  // MOV TMOD,#01h     timer 0, 16 bits
                    0x75, 0x8C, 0xFC,  // MOV TH0,#0FCh     about 1000 cycles to go
                    0x75, 0xA8, 0x82,  // MOV IE,#82h
                    0xD2, 0x8C,        // SETB TR0
                    0x7F, 0x00,        // loop: MOV R7,#0   (256 rounds)
                    0xDF, 0xFE,        // DJNZ R7,$
                    0x75, 0x40, 0x07,  // MOV 40h,#7
                    0xD5, 0x40, 0xFD,  // DJNZ 40h,$
                    0x05, 0x32,        // INC 32h
                    0xE5, 0x32,        // MOV A,32h
                    0xB4, 0x30, 0xF0,  // CJNE A,#30h,loop
                    0x80, 0xFE,        // SJMP $
                });
    constexpr uint64_t kCycles = 60000;

    struct Snapshot {
        std::vector<uint8_t> data;
        uint16_t pc;
        uint64_t cycles;
        bool operator==(const Snapshot&) const = default;
    };
    auto snapshot = [](Cpu8051& cpu) {
        Snapshot s{{}, cpu.pc(), cpu.cycles()};
        for (int a = 0; a < 256; ++a) s.data.push_back(cpu.readDirect(uint8_t(a)));
        return s;
    };

    Cpu8051 whole(*memory_);
    const RunResult all = whole.run(kCycles, {nullptr, false});
    const Snapshot expected = snapshot(whole);
    EXPECT_EQ(expected.data[0x32], 0x30);  // every round done, then SJMP $
    EXPECT_GT(expected.data[0x30], 40);    // and interrupted all along
    EXPECT_EQ(whole.pc(), 0x011C);

    Cpu8051 stepped(*memory_);
    uint64_t instructions = 0;
    while (stepped.cycles() < kCycles) instructions += stepped.run(1, {nullptr, false}).instructions;
    EXPECT_TRUE(snapshot(stepped) == expected);
    EXPECT_EQ(instructions, all.instructions);

    Cpu8051 pieces(*memory_);
    std::bitset<65536> breakpoints;
    breakpoints[0x010D] = breakpoints[0x000B] = true;  // the DJNZ R7,$ and the vector
    std::mt19937 random(11);
    instructions = 0;
    int stops = 0;
    while (pieces.cycles() < kCycles) {
        const uint64_t left = kCycles - pieces.cycles();
        const RunResult r = pieces.run(std::min<uint64_t>(left, random() % 900), {&breakpoints, false});
        instructions += r.instructions;
        stops += r.reason == StopReason::Breakpoint;
    }
    EXPECT_TRUE(snapshot(pieces) == expected);
    EXPECT_EQ(instructions, all.instructions);
    EXPECT_GT(stops, 48 * 256);  // every round of the delay loop stopped on its breakpoint
}

}  // namespace
}  // namespace ktx::kit
