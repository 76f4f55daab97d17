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
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/cpu8051.h"

namespace {

namespace fs = std::filesystem;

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

std::string intelHex(const std::vector<uint8_t>& image) {
    std::string out;
    char buf[64];
    for (size_t at = 0; at < image.size(); at += 16) {
        const size_t n = std::min<size_t>(16, image.size() - at);
        unsigned sum = unsigned(n + (at >> 8) + (at & 0xFF));
        std::snprintf(buf, sizeof buf, ":%02X%04X00", unsigned(n), unsigned(at));
        out += buf;
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", image[at + i]);
            out += buf;
            sum += image[at + i];
        }
        std::snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += buf;
    }
    return out + ":00000001FF\n";
}

std::string findS51() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir) / "s51";
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// Processor time (user and system) used by this process so far, in seconds.
double ownCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor time used by the finished child processes so far, in seconds.
double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs s51 on `script`; returns the processor time it used in seconds and
// its output. Processor time, not wall time: the machine may be shared.
double runS51(const std::string& s51, const fs::path& dir, const std::string& script,
              std::string& output) {
    std::ofstream(dir / "script") << script;
    const std::string command = "'" + s51 + "' -t 8051 -b -C '" + (dir / "script").string() +
                                "' < /dev/null > '" + (dir / "out").string() + "' 2>&1";
    const double start = childCpuSeconds();
    const int status = std::system(command.c_str());
    const double seconds = childCpuSeconds() - start;
    std::ifstream in(dir / "out");
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    return status == 0 ? seconds : -1;
}

// The byte at `addr` in an s51 "dump iram" listing ("0x30  b0 b1 ...").
int dumpedByte(const std::string& output, unsigned addr) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 27 || line.compare(0, 2, "0x") != 0 || line[4] != ' ') continue;
        unsigned at = unsigned(std::strtoul(line.c_str() + 2, nullptr, 16));
        std::istringstream bytes(line.substr(26, 24));
        std::string token;
        while (bytes >> token) {
            if (at++ == addr) return int(std::strtoul(token.c_str(), nullptr, 16));
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ktx::kit;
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
            const double start = ownCpuSeconds();
            cpu.run(cycles);
            times.push_back(ownCpuSeconds() - start);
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

    const std::string s51 = findS51();
    if (s51.empty()) {
        timeOurs(10);
        reportOurs();
        std::printf("s51: not installed (Debian package sdcc-ucsim); no ratio\n");
        return 0;
    }
    std::string tmpl = (fs::temp_directory_path() / "ktx_bench_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return 1;
    const fs::path dir = tmpl;
    std::ofstream(dir / "prog.hex") << intelHex(program.image);
    const std::string load = "file \"" + (dir / "prog.hex").string() + "\"\n";
    std::string output;
    double startup = 1e9;
    for (int i = 0; i < 3; ++i)
        startup = std::min(startup, runS51(s51, dir, load + "quit\n", output));
    double total = 1e9;
    for (int i = 0; i < 3; ++i) {
        total = std::min(total, runS51(s51, dir,
                                       load + "set option selfjump_stop 1\nrun\n"
                                              "dump iram 0x30 0x37\nquit\n",
                                       output));
        timeOurs(5);
    }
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
    const bool same =
        dumpedByte(output, 0x31) == int(sum31) && dumpedByte(output, 0x32) == int(sum32);
    std::printf("results (31h = %02X, 32h = %02X) %s\n", sum31, sum32,
                same ? "agree" : "DIFFER: s51 output follows");
    if (!same) std::printf("%s\n", output.c_str());
    std::printf("ratio ours / s51: %.1f\n", ours / theirs);
    return 0;
}
