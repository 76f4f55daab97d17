// Simulated 8051 instructions per second: our core against s51 (the 8051
// simulator of the ucsim package) on the same program, in the same run.
//
// The program keeps timer 0 in mode 2 interrupting every 100 machine cycles
// (the routine counts the interrupts) while the main loop does arithmetic
// for about 7 million instructions, then stops on SJMP $. s51 runs it with
// "run" until the jump to itself; its start-up time, measured with an empty
// script, is subtracted. Both sides are timed in processor time and the
// best of several runs counts, so that a busy machine disturbs the ratio
// less.
//
// Usage: bench_cpu8051 [outer-loop count, 1-255; default 12]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/peer.h"
#include "kit/cpu8051.h"

namespace {

struct Program {
    std::vector<uint8_t> image;
    uint16_t end = 0;  // address of the final SJMP $
};

Program makeProgram(uint8_t outer) {
    std::vector<uint8_t> m(0x30, 0x00);
    m[0x00] = 0x02, m[0x01] = 0x00, m[0x02] = 0x30;  // LJMP 0030h
    m[0x0B] = 0x05, m[0x0C] = 0x30;                  // timer 0: INC 30h
    m[0x0D] = 0x32;                                  //          RETI
    const uint8_t setup[] = {
        0xE4,               // CLR A
        0xF8, 0xF9,         // MOV R0,A; MOV R1,A
        0xF5, 0x30,         // MOV 30h,A
        0xF5, 0x31,         // MOV 31h,A
        0xF5, 0x32,         // MOV 32h,A
        0x75, 0x89,  0x02,  // MOV TMOD,#02h     timer 0, mode 2 (auto-reload)
        0x75, 0x8C,  0x9C,  // MOV TH0,#9Ch      100 cycles per overflow
        0x75, 0x8A,  0x9C,  // MOV TL0,#9Ch
        0x75, 0xA8,  0x82,  // MOV IE,#82h       EA, ET0
        0xD2, 0x8C,         // SETB TR0
        0x7D, outer,        // MOV R5,#outer
        0x7E, 0x5A,         // MOV R6,#5Ah       (first passes short, so that the
        0x7F, 0x3D,         // MOV R7,#3Dh        sums do not come back to 00h)
    };
    m.insert(m.end(), std::begin(setup), std::end(setup));
    const size_t loop = m.size();
    const uint8_t body[] = {
        0xE9,        // MOV A,R1
        0x24, 0x07,  // ADD A,#07h
        0xF9,        // MOV R1,A
        0x35, 0x31,  // ADDC A,31h
        0xF5, 0x31,  // MOV 31h,A
        0x94, 0x03,  // SUBB A,#03h
        0x62, 0x32,  // XRL 32h,A
        0x08,        // INC R0
    };
    m.insert(m.end(), std::begin(body), std::end(body));
    for (uint8_t djnz : {0xDF, 0xDE, 0xDD}) {  // DJNZ R7/R6/R5,loop
        m.push_back(djnz);
        m.push_back(uint8_t(int(loop) - int(m.size() + 1)));
    }
    m.push_back(0xC2), m.push_back(0xAF);  // CLR EA
    Program p;
    p.end = uint16_t(m.size());
    m.push_back(0x80), m.push_back(0xFE);  // SJMP $
    p.image = std::move(m);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ktx::kit;
    namespace bench = ktx::bench;
    namespace fs = bench::fs;
    const int outer = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 255) : 12;
    const Program program = makeProgram(uint8_t(outer));
    auto memory = std::make_unique<Cpu8051::Memory>();
    std::copy(program.image.begin(), program.image.end(), memory->begin());
    Cpu8051 cpu(*memory);

    // One pass step by step: the instruction count, the interrupts taken and
    // the cycles until SJMP $.
    uint64_t instructions = 0, interrupts = 0;
    while (cpu.pc() != program.end) {
        cpu.step();
        if (cpu.lastOpcode() == 0x12 && cpu.pc() == 0x000B) ++interrupts;
        ++instructions;
    }
    const uint64_t cycles = cpu.cycles();
    const unsigned sum31 = cpu.readDirect(0x31), sum32 = cpu.readDirect(0x32);

    std::printf("program: %llu instructions, %llu machine cycles, %llu timer interrupts\n",
                (unsigned long long)instructions, (unsigned long long)cycles,
                (unsigned long long)interrupts);

    // Timed passes with run(), the way the kit runs the core. They are spread
    // between the s51 runs, so that a passing burst of load on the machine
    // does not spoil all of one side's runs.
    std::vector<double> times;
    auto timeOurs = [&](int passes) {
        for (int pass = 0; pass < passes; ++pass) {
            cpu.reset();
            const uint64_t before = cpu.cycles();
            const double start = bench::ownCpuSeconds();
            cpu.run(cycles);
            times.push_back(bench::ownCpuSeconds() - start);
            if (cpu.pc() != program.end || cpu.cycles() - before != cycles) {
                std::fprintf(stderr, "run() did not retrace the stepped pass\n");
                std::exit(1);
            }
        }
    };
    auto reportOurs = [&] {
        std::sort(times.begin(), times.end());
        const double ours = double(instructions) / times.front();
        std::printf(
            "ours: %8.1f M instructions/s (best of %zu runs; median %.1f M), %.0f times "
            "the kit's real time of 921,600 cycles/s\n",
            ours / 1e6, times.size(), double(instructions) / times[times.size() / 2] / 1e6,
            double(cycles) / times.front() / 921600.0);
        return ours;
    };
    timeOurs(5);

    const std::string s51 = bench::findProgram("s51");
    if (s51.empty()) {
        timeOurs(10);
        reportOurs();
        std::printf("s51: not installed (Debian package sdcc-ucsim); no ratio\n");
        return 0;
    }
    const fs::path dir = bench::makeTempDir();
    if (dir.empty()) return 1;
    std::ofstream(dir / "prog.hex") << bench::intelHex(program.image);
    const std::string load = "file \"" + (dir / "prog.hex").string() + "\"\n";
    std::string output;
    // Processor time of s51 alone, best of three; -1 if it failed.
    auto s51Seconds = [&](const std::string& script) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            const bench::ProcessRun r = bench::runS51(s51, dir, script);
            if (r.status != 0) return -1.0;
            best = std::min(best, r.seconds);
            output = r.output;
            timeOurs(5);
        }
        return best;
    };
    const double startup = s51Seconds(load + "quit\n");
    const double total =
        s51Seconds(load + "set option selfjump_stop 1\nrun\ndump iram 0x30 0x37\nquit\n");
    fs::remove_all(dir);
    const double ours = reportOurs();
    if (total < 0 || startup < 0) {
        std::printf("s51: failed to run\n");
        return 1;
    }
    const double theirs = double(instructions) / (total - startup);
    std::printf(
        "s51:  %8.1f M instructions/s (best of 3 runs: %.2f s, start-up %.3f s "
        "subtracted)\n",
        theirs / 1e6, total, startup);

    // Same results: the main loop's sums do not depend on interrupt timing.
    const bool same = bench::dumpedByte(output, 0x31) == int(sum31) &&
                      bench::dumpedByte(output, 0x32) == int(sum32);
    std::printf("results (31h = %02X, 32h = %02X) %s\n", sum31, sum32,
                same ? "agree" : "DIFFER: s51 output follows");
    if (!same) std::printf("%s\n", output.c_str());
    std::printf("ratio ours / s51: %.1f\n", ours / theirs);
    return 0;
}
