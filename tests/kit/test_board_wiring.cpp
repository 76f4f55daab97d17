// The lab board on the 8051's pins through BoardWiring: what the board
// drives reaches the core at the cycle it changes (pulses counted one by
// one up to the fastest the 8051 can count), answers within a write (a
// key under the row just driven low), bytes both ways on the serial line,
// push buttons on INT0, and the latches a RESET sets without a write.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "board/board.h"
#include "board/board_file.h"
#include "kit/board_wiring.h"
#include "kit/cpu8051.h"
#include "kit/program_run.h"

namespace ktx::kit {
namespace {

constexpr uint64_t kMs = board::kCyclesPerSecond / 1000;

class Wired : public ::testing::Test {
protected:
    // Loads `code` at `address`.
    void load(uint16_t address, std::initializer_list<uint8_t> code) {
        for (uint8_t b : code) (*memory_)[address++] = b;
    }
    // Wires the board the text describes; the program starts at 0000h.
    void wire(const std::string& boardText) {
        const board::BoardFileResult parsed = board::parseBoardText(boardText);
        ASSERT_TRUE(parsed.board) << parsed.error;
        board_ = std::make_unique<board::Board>(*parsed.board, cpu_.cycles());
        wiring_ = std::make_unique<BoardWiring>(cpu_, *board_);
        run_ = std::make_unique<ProgramRun>(cpu_);
    }
    // Runs the program for `cycles` machine cycles.
    void runFor(uint64_t cycles) {
        const uint64_t end = cpu_.cycles() + cycles;
        while (cpu_.cycles() < end) wiring_->advance(*run_, end - cpu_.cycles());
    }

    std::unique_ptr<Cpu8051::Memory> memory_ = [] {
        auto m = std::make_unique<Cpu8051::Memory>();
        m->fill(0);
        return m;
    }();
    Cpu8051 cpu_{*memory_};
    std::unique_ptr<board::Board> board_;
    std::unique_ptr<BoardWiring> wiring_;
    std::unique_ptr<ProgramRun> run_;
};

// ---- Pulses on T0, timer 0 counting them ----

struct PulseCase {
    const char* name;
    double frequency;
    uint64_t count;
};

class PulsesCounted : public Wired, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(PulsesCounted, EveryPulseIsCountedOnce) {
    // MOV TMOD,#05h (timer 0, mode 1, counter); SETB TR0; SJMP $.
    load(0x0000, {0x75, 0x89, 0x05, 0xD2, 0x8C, 0x80, 0xFE});
    wire("pulsos T0\n");
    const PulseCase& c = GetParam();
    ASSERT_TRUE(board_->startPulses("T0", c.frequency, c.count, 137));
    const auto cyclesNeeded = uint64_t(double(c.count) / c.frequency * board::kCyclesPerSecond);
    runFor(cyclesNeeded + 10 * kMs);
    EXPECT_EQ(cpu_.readDirect(sfr::TH0) << 8 | cpu_.readDirect(sfr::TL0), int(c.count));
}

INSTANTIATE_TEST_SUITE_P(
    Wiring, PulsesCounted,
    ::testing::Values(PulseCase{"Slow_1kHz", 1000, 200}, PulseCase{"Odd_7919Hz", 7919, 777},
                      PulseCase{"Fast_100kHz", 100'000, 5000},
                      // One machine cycle high, one low: an edge every second cycle, the
                      // most the 8051 counts.
                      PulseCase{"Fastest_460800Hz", 460'800, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The keypad answers the write that drives its row ----

struct KeyCase {
    const char* name;
    char key;            // pressed before the program runs (0: none)
    uint8_t columnsRead; // what MOV A,P1 reads with row 0 driven low
};

class KeypadRow : public Wired, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeypadRow, TheReadAfterTheRowIsDrivenSeesTheKey) {
    // MOV P1,#0FEh (row 0 low); MOV A,P1; MOV 30h,A; SJMP $.
    load(0x0000, {0x75, 0x90, 0xFE, 0xE5, 0x90, 0xF5, 0x30, 0x80, 0xFE});
    wire("teclado linhas=P1.0-P1.3 colunas=P1.4-P1.7\n");
    if (GetParam().key) {
        ASSERT_TRUE(board_->setKey(GetParam().key, true, 0));
    }
    wiring_->sync();
    runFor(20);
    EXPECT_EQ(cpu_.readDirect(0x30), GetParam().columnsRead);
}

INSTANTIATE_TEST_SUITE_P(Wiring, KeypadRow,
                         ::testing::Values(KeyCase{"NoKey", 0, 0xFE},
                                           KeyCase{"Key1_Column0", '1', 0xEE},
                                           KeyCase{"Key2_Column1", '2', 0xDE},
                                           KeyCase{"KeyA_Column3", 'A', 0x7E},
                                           KeyCase{"Key5_OtherRow", '5', 0xFE}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The serial line, both ways ----

// Echoes every byte at 9600 baud (timer 1 in mode 2, TH1 = FDh):
//   MOV TMOD,#20h; MOV TH1,#0FDh; SETB TR1; MOV SCON,#50h
//   ECO: JNB RI,ECO; CLR RI; MOV A,SBUF; MOV SBUF,A; ESPERA: JNB TI,ESPERA;
//        CLR TI; SJMP ECO
class Serial : public Wired {
protected:
    void loadEchoProgram() {
        load(0x0000, {0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0xD2, 0x8E, 0x75, 0x98, 0x50, 0x30, 0x98,
                      0xFD, 0xC2, 0x98, 0xE5, 0x99, 0xF5, 0x99, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0x80,
                      0xF0});
    }
};

TEST_F(Serial, TypedBytesComeBackAtTheSameRate) {
    loadEchoProgram();
    wire("serial 9600\n");
    runFor(kMs);
    ASSERT_TRUE(board_->typeSerial("Oi, 8051!\r\n", board_->now()));
    runFor(30 * kMs);
    EXPECT_EQ(board_->terminal()->screen(), "Oi, 8051!\r\n");
}

TEST_F(Serial, ATerminalAtAnotherRateSeesGarbageAndANote) {
    loadEchoProgram();
    wire("serial 4800\n");
    board_->setRecording(true);
    runFor(kMs);
    ASSERT_TRUE(board_->typeSerial("U", board_->now()));
    runFor(30 * kMs);
    EXPECT_NE(board_->terminal()->screen(), "U");
    bool noted = false;
    for (const board::BoardEvent& e : board_->takeEvents())
        noted |= e.key == "nota" && e.value.find("9600") != std::string::npos;
    // The 8051 receives the 4800 baud byte as garbage and sends it at 9600;
    // the note names the 8051's rate.
    EXPECT_TRUE(noted);
}

// ---- Push buttons on INT0 ----

TEST_F(Wired, ButtonPushesOnInt0AreCountedOnTheirEdges) {
    // 0000 LJMP 0030h; 0003 INC 30h; RETI;
    // 0030 SETB IT0; SETB EX0; SETB EA; SJMP $.
    load(0x0000, {0x02, 0x00, 0x30, 0x05, 0x30, 0x32});
    load(0x0030, {0xD2, 0x88, 0xD2, 0xA8, 0xD2, 0xAF, 0x80, 0xFE});
    wire("botao INT0\n");
    runFor(kMs);
    const uint64_t t = board_->now();
    for (uint64_t push = 0; push < 3; ++push) {
        ASSERT_TRUE(board_->setInput("INT0", true, t + push * 20 * kMs));
        ASSERT_TRUE(board_->setInput("INT0", false, t + push * 20 * kMs + 5 * kMs));
    }
    // Held for half a second: one edge, one count.
    ASSERT_TRUE(board_->setInput("INT0", true, t + 100 * kMs));
    runFor(600 * kMs);
    EXPECT_EQ(cpu_.readDirect(0x30), 4);
    EXPECT_EQ(cpu_.portPins(3) & 0x04, 0) << "the button is still held";
    // A wiring taken away lets go of every pin.
    wiring_.reset();
    EXPECT_EQ(cpu_.portPins(3) & 0x04, 0x04);
}

TEST_F(Wired, ALatchSetByResetReachesTheBoard) {
    // MOV P1,#00h; SJMP $.
    load(0x0000, {0x75, 0x90, 0x00, 0x80, 0xFE});
    wire("leds P1\n");
    runFor(10);
    EXPECT_EQ(board_->latch(1), 0x00);
    cpu_.reset();
    wiring_->sync();
    EXPECT_EQ(board_->latch(1), 0xFF);
}

}  // namespace
}  // namespace ktx::kit
