// Interrupt response and the timers' second functions, cycle by cycle, as
// the MCS-51 user's manual times them: request flags latched at S5P2 and
// polled in the next cycle, the hardware LCALL after the instruction whose
// last cycle saw the request (one more instruction after RETI or a write to
// IE or IP); counters and GATE fed by port 3's pins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/cpu8051.h"
#include "tests/common/test_names.h"
#include "tests/cpu8051/cpu_state.h"

namespace ktx::kit {
namespace {

using testing::applyState;
using testing::expectState;

// ---- Interrupt response ----

struct LatencyCase {
    const char* name;
    const char* setup;             // state before the first instruction (cycle 0)
    std::vector<uint8_t> program;  // at 0100h; the routine is found by its vector
    std::vector<uint8_t> at0200;   // where a RETI in the program returns to
    unsigned flagCycle;            // the machine cycle in which the flag is set
    unsigned response;             // cycles from the end of that cycle to the routine
    uint16_t vector;
    uint16_t returnTo;             // the address the hardware LCALL saves
};

// A timer 0 in mode 1 that overflows in cycle k, enabled at cycle 0.
std::string timerOverflowIn(unsigned k) {
    char text[96];
    std::snprintf(text, sizeof text, "PC=0100 d:89=01 d:8C=FF d:8A=%02X d:A8=82 d:88=10",
                  0xFF - k);
    return text;
}

const std::string kOverflow0 = timerOverflowIn(0), kOverflow1 = timerOverflowIn(1),
                  kOverflow2 = timerOverflowIn(2), kOverflow3 = timerOverflowIn(3);
// A RETI at 0100h that returns to 0200h.
const std::string kReti0 = kOverflow0 + " SP=09 d:08=00 d:09=02",
                  kReti1 = kOverflow1 + " SP=09 d:08=00 d:09=02";

// INT0 edge-triggered (IT0) or level-triggered, EX0 and EA; the serial
// interrupt with ES and EA.
constexpr const char* kEdge = "PC=0100 d:A8=81 d:88=01";
constexpr const char* kLevel = "PC=0100 d:A8=81 d:88=00";
constexpr const char* kEdgeReti = "PC=0100 d:A8=81 d:88=01 SP=09 d:08=00 d:09=02";
constexpr const char* kSerial = "PC=0100 d:A8=90";
constexpr const char* kSerialReti = "PC=0100 d:A8=90 SP=09 d:08=00 d:09=02";

constexpr uint8_t NOP = 0x00, MUL = 0xA4, RETI = 0x32;
#define MOV_30_IMM 0x75, 0x30, 0x05  // MOV 30h,#05h: 2 cycles
#define MOV_IE(v) 0x75, 0xA8, v      // MOV IE,#v: 2 cycles
#define MOV_IP 0x75, 0xB8, 0x00      // MOV IP,#00h: 2 cycles
#define CLR_INT0 0xC2, 0xB2          // CLR P3.2: 1 cycle, the pin falls after it
#define ANL_INT0 0x53, 0xB0, 0xFB    // ANL P3,#FBh: 2 cycles
#define SETB_TI 0xD2, 0x99           // SETB TI: 1 cycle

class InterruptResponse : public ::testing::TestWithParam<LatencyCase> {
protected:
    std::unique_ptr<Cpu8051::Memory> memory_ = std::make_unique<Cpu8051::Memory>();
    Cpu8051 cpu_{*memory_};
};

TEST_P(InterruptResponse, RoutineStartsWhenTheManualSays) {
    const LatencyCase& c = GetParam();
    for (uint16_t v : {0x0003, 0x000B, 0x0013, 0x001B, 0x0023}) (*memory_)[v] = RETI;
    uint16_t at = 0x0100;
    for (uint8_t b : c.program) (*memory_)[at++] = b;
    at = 0x0200;
    for (uint8_t b : c.at0200) (*memory_)[at++] = b;
    applyState(cpu_, c.setup);
    for (int steps = 0; cpu_.lastOpcode() != 0x12 || cpu_.pc() >= 0x0100; ++steps) {
        ASSERT_LT(steps, 20) << "no interrupt taken";
        cpu_.step();
    }
    EXPECT_EQ(cpu_.pc(), c.vector);
    EXPECT_EQ(cpu_.cycles(), c.flagCycle + 1 + c.response) << "the routine's first cycle";
    const uint8_t sp = cpu_.sp();
    EXPECT_EQ(cpu_.readIndirect(sp) << 8 | cpu_.readIndirect(uint8_t(sp - 1)), c.returnTo);
    EXPECT_GE(c.response, 3u);
    EXPECT_LE(c.response, 9u);
}

INSTANTIATE_TEST_SUITE_P(
    Cpu8051, InterruptResponse,
    ::testing::Values(
        // Timer 0: an instruction of 1, 2 and 4 cycles, the overflow in each
        // of its cycles. In the last cycle the next instruction runs first.
        LatencyCase{"timer, NOP, overflow in its only cycle, NOP next", kOverflow0.c_str(),
                    {NOP, NOP, NOP}, {}, 0, 3, 0x000B, 0x0102},
        LatencyCase{"timer, NOP, overflow in its only cycle, MUL next", kOverflow0.c_str(),
                    {NOP, MUL, NOP}, {}, 0, 6, 0x000B, 0x0102},
        LatencyCase{"timer, 2-cycle MOV, overflow in cycle 1 of 2", kOverflow0.c_str(),
                    {MOV_30_IMM, NOP}, {}, 0, 3, 0x000B, 0x0103},
        LatencyCase{"timer, 2-cycle MOV, overflow in cycle 2 of 2", kOverflow1.c_str(),
                    {MOV_30_IMM, NOP, NOP}, {}, 1, 3, 0x000B, 0x0104},
        LatencyCase{"timer, 2-cycle MOV, overflow in its last cycle, MUL next",
                    kOverflow1.c_str(), {MOV_30_IMM, MUL, NOP}, {}, 1, 6, 0x000B, 0x0104},
        LatencyCase{"timer, MUL, overflow in cycle 1 of 4", kOverflow0.c_str(), {MUL, NOP}, {},
                    0, 5, 0x000B, 0x0101},
        LatencyCase{"timer, MUL, overflow in cycle 2 of 4", kOverflow1.c_str(), {MUL, NOP}, {},
                    1, 4, 0x000B, 0x0101},
        LatencyCase{"timer, MUL, overflow in cycle 3 of 4", kOverflow2.c_str(), {MUL, NOP}, {},
                    2, 3, 0x000B, 0x0101},
        LatencyCase{"timer, MUL, overflow in cycle 4 of 4", kOverflow3.c_str(),
                    {MUL, NOP, NOP}, {}, 3, 3, 0x000B, 0x0102},
        LatencyCase{"timer, MUL, overflow in cycle 4 of 4, MUL next", kOverflow3.c_str(),
                    {MUL, MUL, NOP}, {}, 3, 6, 0x000B, 0x0102},
        // RETI, or a write to IE or IP, in whose last cycle the poll sees
        // the request: one more instruction.
        LatencyCase{"timer, RETI sees the overflow, NOP next", kReti0.c_str(), {RETI},
                    {NOP, NOP}, 0, 4, 0x000B, 0x0201},
        LatencyCase{"timer, RETI sees the overflow, MUL next", kReti0.c_str(), {RETI},
                    {MUL, NOP}, 0, 7, 0x000B, 0x0201},
        LatencyCase{"timer, overflow in RETI's last cycle, MUL next", kReti1.c_str(), {RETI},
                    {MUL, NOP}, 1, 6, 0x000B, 0x0201},
        LatencyCase{"timer, MOV IE sees the overflow", kOverflow0.c_str(), {MOV_IE(0x82), NOP, NOP},
                    {}, 0, 4, 0x000B, 0x0104},
        LatencyCase{"timer, MOV IP sees the overflow, MUL next", kOverflow0.c_str(),
                    {MOV_IP, MUL, NOP}, {}, 0, 7, 0x000B, 0x0104},
        // INT0 falling: the pin changes after the writing instruction, is
        // seen low in the next cycle, which sets IE0.
        LatencyCase{"INT0 edge, NOP in the cycle that sees it", kEdge,
                    {CLR_INT0, NOP, NOP, NOP}, {}, 1, 3, 0x0003, 0x0104},
        LatencyCase{"INT0 edge, 2-cycle MOV sees it", kEdge, {CLR_INT0, MOV_30_IMM, NOP},
                    {}, 1, 3, 0x0003, 0x0105},
        LatencyCase{"INT0 edge, MUL sees it", kEdge, {CLR_INT0, MUL, NOP}, {}, 1, 5, 0x0003,
                    0x0103},
        LatencyCase{"INT0 edge after a 2-cycle ANL, NOP", kEdge, {ANL_INT0, NOP, NOP, NOP}, {},
                    2, 3, 0x0003, 0x0105},
        LatencyCase{"INT0 level, NOP", kLevel, {CLR_INT0, NOP, NOP, NOP}, {}, 1, 3, 0x0003,
                    0x0104},
        LatencyCase{"INT0 edge, MOV IE sees it", kEdge, {CLR_INT0, MOV_IE(0x81), NOP, NOP}, {}, 1, 4,
                    0x0003, 0x0106},
        LatencyCase{"INT0 edge, MOV IP sees it", kEdge, {CLR_INT0, MOV_IP, NOP, NOP}, {}, 1, 4,
                    0x0003, 0x0106},
        LatencyCase{"INT0 edge, RETI sees it, MUL next", kEdgeReti, {CLR_INT0, RETI},
                    {MUL, NOP}, 1, 7, 0x0003, 0x0201},
        // TI written by the program: latched in the cycle after SETB's.
        LatencyCase{"serial, NOP in the cycle that latches TI", kSerial,
                    {SETB_TI, NOP, NOP, NOP}, {}, 1, 3, 0x0023, 0x0104},
        LatencyCase{"serial, 2-cycle MOV latches TI", kSerial, {SETB_TI, MOV_30_IMM, NOP}, {},
                    1, 3, 0x0023, 0x0105},
        LatencyCase{"serial, MUL latches TI", kSerial, {SETB_TI, MUL, NOP}, {}, 1, 5, 0x0023,
                    0x0103},
        LatencyCase{"serial, MOV IE latches TI", kSerial, {SETB_TI, MOV_IE(0x90), NOP, NOP}, {}, 1,
                    4, 0x0023, 0x0106},
        LatencyCase{"serial, MOV IP latches TI, MUL next", kSerial,
                    {SETB_TI, MOV_IP, MUL, NOP}, {}, 1, 7, 0x0023, 0x0106},
        LatencyCase{"serial, RETI latches TI", kSerialReti, {SETB_TI, RETI}, {NOP, NOP}, 1, 4,
                    0x0023, 0x0201}),
    ktx::testing::NameBy<LatencyCase>{[](const LatencyCase& c) { return std::string(c.name); }});

// ---- Requests from outside the chip: pins and the serial port ----

// What the outside does: drive a port from a cycle on, or send a frame to
// RXD.
struct Stimulus {
    int port = -1;
    uint8_t levels = 0xFF;
    uint64_t at = 0;
    bool frame = false;
    SerialFrame serial{};
};

Stimulus pin(int port, uint8_t levels, uint64_t at) {
    Stimulus s;
    s.port = port;
    s.levels = levels;
    s.at = at;
    return s;
}

// A byte from cycle 200 at 9600 baud: received with RI in cycle 1121 by a
// mode 1 receiver on timer 1 at FDh (see test_cpu8051_serial.cpp).
Stimulus byteAt9600() {
    Stimulus s;
    s.frame = true;
    s.serial.data = 0x41;
    s.serial.bitClocks = 1152;
    s.serial.startCycle = 200;
    return s;
}

// `count` NOPs, then `rest`.
std::vector<uint8_t> nopsThen(size_t count, std::initializer_list<uint8_t> rest) {
    std::vector<uint8_t> program(count + rest.size(), NOP);
    std::copy(rest.begin(), rest.end(), program.begin() + ptrdiff_t(count));
    return program;
}

struct OutsideLatencyCase {
    const char* name;
    const char* setup;             // state before the first instruction (cycle 0)
    std::vector<uint8_t> program;  // at 0100h, NOPs after it
    Stimulus stimulus;
    unsigned flagCycle;  // the machine cycle in which the flag is set
    unsigned response;   // cycles from the end of that cycle to the routine
    uint16_t vector;
    uint16_t returnTo;  // the address the hardware LCALL saves
};

void PrintTo(const OutsideLatencyCase& c, std::ostream* out) {
    *out << c.name;
}

class OutsideInterruptResponse : public ::testing::TestWithParam<OutsideLatencyCase> {
protected:
    std::unique_ptr<Cpu8051::Memory> memory_ = std::make_unique<Cpu8051::Memory>();
    Cpu8051 cpu_{*memory_};
};

TEST_P(OutsideInterruptResponse, RoutineStartsWhenTheManualSays) {
    const OutsideLatencyCase& c = GetParam();
    for (uint16_t v : {0x0003, 0x000B, 0x0013, 0x001B, 0x0023}) (*memory_)[v] = RETI;
    uint16_t at = 0x0100;
    for (uint8_t b : c.program) (*memory_)[at++] = b;
    applyState(cpu_, c.setup);
    if (c.stimulus.port >= 0) cpu_.setPortInput(c.stimulus.port, c.stimulus.levels, c.stimulus.at);
    if (c.stimulus.frame) cpu_.sendFrame(c.stimulus.serial);
    for (int steps = 0; cpu_.lastOpcode() != 0x12 || cpu_.pc() >= 0x0100; ++steps) {
        ASSERT_LT(steps, 3000) << "no interrupt taken";
        cpu_.step();
    }
    EXPECT_EQ(cpu_.pc(), c.vector);
    EXPECT_EQ(cpu_.cycles(), c.flagCycle + 1 + c.response) << "the routine's first cycle";
    const uint8_t sp = cpu_.sp();
    EXPECT_EQ(cpu_.readIndirect(sp) << 8 | cpu_.readIndirect(uint8_t(sp - 1)), c.returnTo);
    EXPECT_GE(c.response, 3u);
    EXPECT_LE(c.response, 9u);
}

constexpr const char* kSerialTimer1 = "PC=0100 d:89=20 d:8D=FD d:8B=FD d:88=40 d:A8=90";
#define MOV_SBUF_A 0xF5, 0x99  // MOV SBUF,A: 1 cycle

INSTANTIATE_TEST_SUITE_P(
    Cpu8051, OutsideInterruptResponse,
    ::testing::Values(
        // A pin pulled low from cycle 5 is seen by that cycle's sample.
        OutsideLatencyCase{"INT0 edge from outside, NOPs", kEdge, {}, pin(3, 0xFB, 5), 5, 3,
                           0x0003, 0x0107},
        OutsideLatencyCase{"INT0 edge from outside, MUL sees it", kEdge,
                           {NOP, NOP, NOP, NOP, MUL, NOP}, pin(3, 0xFB, 5), 5, 4, 0x0003, 0x0105},
        OutsideLatencyCase{"INT0 edge from outside in a MOV's last cycle", kEdge,
                           {NOP, MOV_30_IMM, NOP}, pin(3, 0xFB, 2), 2, 3, 0x0003, 0x0105},
        OutsideLatencyCase{"INT0 level from outside", kLevel, {}, pin(3, 0xFB, 4), 4, 3, 0x0003,
                           0x0106},
        OutsideLatencyCase{"INT1 edge from outside", "PC=0100 d:A8=84 d:88=04", {},
                           pin(3, 0xF7, 3), 3, 3, 0x0013, 0x0105},
        OutsideLatencyCase{"INT1 level from outside, MOV IE sees it", "PC=0100 d:A8=84 d:88=00",
                           {NOP, NOP, NOP, MOV_IE(0x84), NOP}, pin(3, 0xF7, 3), 3, 4, 0x0013,
                           0x0107},
        // TI by the hardware: mode 0 sets it in the 10th cycle after the
        // write; mode 1 at 9600 baud in cycle 960, mode 2 at fosc/32 in 30.
        OutsideLatencyCase{"TI after MOV SBUF,A in mode 0", kSerial, {MOV_SBUF_A}, {}, 10, 3,
                           0x0023, 0x010D},
        OutsideLatencyCase{"TI after MOV SBUF,A in mode 0, MUL", kSerial,
                           {MOV_SBUF_A, NOP, NOP, NOP, NOP, NOP, NOP, NOP, NOP, MUL, NOP}, {}, 10,
                           4, 0x0023, 0x010B},
        OutsideLatencyCase{"TI after MOV SBUF,A in mode 1 at 9600 baud",
                           "PC=0100 d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=40 d:A8=90",
                           {MOV_SBUF_A}, {}, 960, 3, 0x0023, 0x04C3},
        OutsideLatencyCase{"TI after MOV SBUF,A in mode 2 at fosc over 32",
                           "PC=0100 d:87=80 d:98=80 d:A8=90", {MOV_SBUF_A}, {}, 30, 3, 0x0023,
                           0x0121},
        // RI by the hardware with the stop bit's last sample.
        OutsideLatencyCase{"RI after a byte in mode 1 at 9600 baud",
                           "PC=0100 d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=50 d:A8=90", {},
                           byteAt9600(), 1121, 3, 0x0023, 0x0563},
        OutsideLatencyCase{"RI after a byte, MUL sees it",
                           "PC=0100 d:89=20 d:8D=FD d:8B=FD d:88=40 d:98=50 d:A8=90",
                           nopsThen(1120, {MUL, NOP}), byteAt9600(), 1121, 4, 0x0023, 0x0561}),
    ktx::testing::NameBy<OutsideLatencyCase>{
        [](const OutsideLatencyCase& c) { return std::string(c.name); }});

// ---- Timers by the cycle: modes 0 and 3, counter function, GATE ----

struct TimerReadCase {
    const char* name;
    const char* setup;             // at cycle 0
    std::vector<uint8_t> program;  // at 0100h
    int steps;                     // instructions to run
    const char* after;             // registers that read the timer at known cycles
};

class TimerByCycle : public ::testing::TestWithParam<TimerReadCase> {
protected:
    std::unique_ptr<Cpu8051::Memory> memory_ = std::make_unique<Cpu8051::Memory>();
    Cpu8051 cpu_{*memory_};
};

TEST_P(TimerByCycle, RegistersReadWhatTheManualCounts) {
    const TimerReadCase& c = GetParam();
    uint16_t at = 0x0100;
    for (uint8_t b : c.program) (*memory_)[at++] = b;
    applyState(cpu_, c.setup);
    for (int i = 0; i < c.steps; ++i) cpu_.step();
    expectState(cpu_, c.after, 0);
}

// MOV Rn,TL0/TH0 (2 cycles) reads at the end of its first cycle: a read
// that starts in cycle s sees the counts of cycles 0..s.
#define RD_R0_TL0 0xA8, 0x8A
#define RD_R1_TL0 0xA9, 0x8A
#define RD_R2_TL0 0xAA, 0x8A
#define RD_R3_TH0 0xAB, 0x8C
#define RD_R4_TCON 0xAC, 0x88
#define RD_R5_TL1 0xAD, 0x8B
#define RD_R6_TH0 0xAE, 0x8C
#define CLR_T0 0xC2, 0xB4   // CLR P3.4
#define SETB_T0 0xD2, 0xB4  // SETB P3.4
#define CLR_INT0_ 0xC2, 0xB2
#define SETB_INT0 0xD2, 0xB2

INSTANTIATE_TEST_SUITE_P(
    Cpu8051, TimerByCycle,
    ::testing::Values(
        // Mode 0: 13 bits, TH and TL[4..0]; from 05:1E, reads in cycles 0,
        // 2 and 4 see 1, 3 and 5 counts.
        TimerReadCase{"mode 0 carries from TL bit 4 into TH",
                      "PC=0100 d:89=00 d:8A=1E d:8C=05 d:88=10",
                      {RD_R0_TL0, RD_R1_TL0, RD_R3_TH0}, 3, "R0=1F R1=01 R3=06"},
        TimerReadCase{"mode 0 keeps TL's upper bits until a carry",
                      "PC=0100 d:89=00 d:8A=E0 d:8C=05 d:88=10", {RD_R0_TL0, RD_R1_TL0}, 2,
                      "R0=E1 R1=E3"},
        TimerReadCase{"mode 0 overflows from 1FFF: TF0 by cycle 2",
                      "PC=0100 d:89=00 d:8A=1E d:8C=FF d:88=10",
                      {RD_R0_TL0, RD_R4_TCON, RD_R3_TH0}, 3, "R0=1F R4=30 R3=00"},
        // Mode 3: TL0 under TR0 sets TF0, TH0 under TR1 sets TF1, timer 1
        // runs free and sets nothing.
        TimerReadCase{"mode 3 TL0 under TR0 alone", "PC=0100 d:89=03 d:8A=10 d:8C=20 d:88=10",
                      {RD_R0_TL0, RD_R6_TH0}, 2, "R0=11 R6=20"},
        TimerReadCase{"mode 3 TH0 under TR1 sets TF1", "PC=0100 d:89=03 d:8A=10 d:8C=FE d:88=40",
                      {RD_R6_TH0, RD_R4_TCON, RD_R0_TL0}, 3, "R6=FF R4=C0 R0=10"},
        TimerReadCase{"mode 3 timer 1 runs free, TF1 from TH0 only",
                      "PC=0100 d:89=23 d:8B=FE d:8D=FE d:88=00",
                      {RD_R5_TL1, RD_R5_TL1, RD_R4_TCON}, 3, "R5=FF R4=00 d:8B=FE"},
        // Counter: T0 = P3.4; a fall after instruction end e is seen low in
        // cycle e and counted in e+1.
        TimerReadCase{"counter counts a fall in the cycle after it is seen",
                      "PC=0100 d:89=05 d:8A=00 d:88=10",
                      {CLR_T0, RD_R0_TL0, RD_R1_TL0}, 3, "R0=00 R1=01"},
        TimerReadCase{"counter: the read in the counting cycle sees it",
                      "PC=0100 d:89=05 d:8A=00 d:88=10",
                      {CLR_T0, 0x00, RD_R0_TL0, SETB_T0, CLR_T0, RD_R1_TL0, 0x00, RD_R2_TL0},
                      8, "R0=01 R1=01 R2=02"},
        TimerReadCase{"counter: a one-cycle low pulse counts once",
                      "PC=0100 d:89=05 d:8A=FF d:8C=FF d:88=10",
                      {CLR_T0, SETB_T0, RD_R0_TL0, RD_R4_TCON}, 4, "R0=00 R4=30 d:8C=00"},
        TimerReadCase{"counter with TR0 clear counts nothing",
                      "PC=0100 d:89=05 d:8A=00 d:88=00 d:B0=EF",
                      {SETB_T0, CLR_T0, 0x00, RD_R0_TL0}, 4, "R0=00"},
        TimerReadCase{"counter in mode 2 reloads", "PC=0100 d:89=06 d:8A=FF d:8C=80 d:88=10",
                      {CLR_T0, SETB_T0, CLR_T0, SETB_T0, RD_R0_TL0}, 5, "R0=81 d:88=30"},
        TimerReadCase{"timer 1 counter on T1 = P3.5", "PC=0100 d:89=50 d:8B=07 d:88=40",
                      {0xC2, 0xB5, 0xD2, 0xB5, RD_R5_TL1}, 3, "R5=08"},
        // GATE: the timer runs while INT0 = P3.2 is high; the pin falls
        // after the writing instruction.
        TimerReadCase{"GATE stops the timer while INT0 is low",
                      "PC=0100 d:89=09 d:8A=00 d:88=10",
                      {CLR_INT0_, RD_R0_TL0, 0x00, 0x00, RD_R1_TL0}, 5, "R0=01 R1=01"},
        TimerReadCase{"GATE runs again when INT0 rises",
                      "PC=0100 d:89=09 d:8A=00 d:88=10 d:B0=FB",
                      {RD_R0_TL0, SETB_INT0, RD_R1_TL0}, 3, "R0=00 R1=01"},
        TimerReadCase{"GATE clear: INT0 low does not stop it",
                      "PC=0100 d:89=01 d:8A=00 d:88=10 d:B0=FB", {RD_R0_TL0, RD_R1_TL0}, 2,
                      "R0=01 R1=03"},
        TimerReadCase{"INT0 level request ends when the pin rises",
                      "PC=0100 d:88=00", {CLR_INT0_, 0x00, RD_R4_TCON, SETB_INT0, 0x00,
                                          RD_R0_TL0, RD_R0_TL0}, 7, "R4=02 d:88=00"}),
    ktx::testing::NameBy<TimerReadCase>{
        [](const TimerReadCase& c) { return std::string(c.name); }});

}  // namespace
}  // namespace ktx::kit
