// What a board adds to a running program: for each program, the core alone
// runs it for a stretch of machine cycles, and the board of its preset
// takes the same port writes at the same cycles (recorded beforehand from
// the core's pin listener). The board's time as a share of the core's is what a
// board adds to kit51 (kit51 with a board must stay within 25% of kit51
// without). The programs: the examples that write ports, and a loop that
// writes P1 every 4 machine cycles, the densest a program writes. Each side
// is the best of several runs, in wall time; the board's includes building
// it. The core runs delay loops and a jump to itself far faster than other
// code, so for the examples that mostly wait the share says little: the
// board's time there is its windows of 50 ms, a few microseconds a second.
//
// Usage: bench_board [machine cycles; default 20000000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "asm51/asm51.h"
#include "board/board.h"
#include "board/board_file.h"
#include "kit/cpu8051.h"

namespace {

using Clock = std::chrono::steady_clock;
using Memory = ktx::kit::Cpu8051::Memory;

template <typename F>
double bestSeconds(F run) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct Write {
    uint64_t cycle;
    int port;
    uint8_t latch;
};

// Every port write the core makes in its first `cycles` machine cycles, at
// the cycle its pins change, as the board hears them when wired.
std::vector<Write> recordWrites(Memory& memory, uint64_t cycles) {
    struct Recorder final : ktx::kit::PinListener {
        std::vector<Write> writes;
        void portWritten(int port, uint8_t latch, uint64_t cycle) override {
            writes.push_back({cycle, port, latch});
        }
        void frameSent(const ktx::kit::SerialFrame&) override {}
    } recorder;
    ktx::kit::Cpu8051 cpu(memory);
    cpu.reset();
    cpu.setPinListener(&recorder);
    while (cpu.cycles() < cycles) cpu.run(cycles - cpu.cycles());
    cpu.setPinListener(nullptr);
    return std::move(recorder.writes);
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t cycles = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20'000'000;
    const struct {
        const char* program;  // an example, or "" for the dense loop
        const char* preset;
    } cases[] = {{"", "padrao"},
                 {"teclado", "padrao"},
                 {"leds", "padrao"},
                 {"display7", "display_direto"},
                 {"lcd", "lcd_8bits"}};
    for (const auto& c : cases) {
        auto memory = std::make_unique<Memory>();
        memory->fill(0);
        if (*c.program == 0) {
            const uint8_t loop[] = {0xF5, 0x90, 0x04, 0x80, 0xFB};  // MOV P1,A; INC A; SJMP
            std::copy(std::begin(loop), std::end(loop), memory->begin());
        } else {
            const auto assembled =
                ktx::asm51::assemble(std::string(KTX_EXAMPLES_DIR) + "/" + c.program + ".asm");
            for (const auto& block : assembled.code)
                for (size_t i = 0; i < block.bytes.size(); ++i)
                    (*memory)[uint16_t(block.address + i)] = block.bytes[i];
        }
        const std::vector<Write> writes = recordWrites(*memory, cycles);
        const double core = bestSeconds([&] {
            ktx::kit::Cpu8051 cpu(*memory);
            cpu.reset();
            cpu.run(cycles);
        });
        const ktx::board::BoardLayout layout =
            *ktx::board::parseBoardText(ktx::board::findBoardPreset(c.preset)->text).board;
        const double board = bestSeconds([&] {
            ktx::board::Board b(layout);
            for (const Write& w : writes) b.portWritten(w.port, w.latch, w.cycle);
            b.finish(cycles);
        });
        std::printf(
            "%-9s on %-14s %8zu writes (one every %6.0f cycles): core %8.0f us, "
            "board %6.0f us (%5.1f ns a write), %6.1f%% of the core's time\n",
            *c.program ? c.program : "(loop)", c.preset, writes.size(),
            double(cycles) / double(std::max<size_t>(1, writes.size())), core * 1e6, board * 1e6,
            writes.empty() ? 0.0 : board / double(writes.size()) * 1e9, 100 * board / core);
    }
}
