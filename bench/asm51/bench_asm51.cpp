// asm51 speed against as31 in the same run.
//
// Each program is written twice, in ASM51 syntax for asm51 and in as31's
// syntax for as31, with the same bytes expected (the HEX files are
// compared). Times whole processes, as the editor starts them: asm51 reads
// the source and writes the listing and the HEX file; `as31 -l` does the
// same. Processor time (user + system) is the measure, the best of several
// runs of each, interleaved; wall time is printed beside it.
//
//   1. start-up: a three-line program;
//   2. the realistic 50,000-line program (modules with EQUs, labels, loops,
//      expressions, bit work on the SFRs, DB and DW tables, strings,
//      comments): the ratio that must be 2 or more;
//   3. a 50,000-line program cycling through the instruction table.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/asm51/dual_source.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 50000;
constexpr int kRuns = 15;
constexpr int kStartRuns = 60;

// Wall-clock and processor time (user + system) of one run, in seconds.
struct Timing {
    double wall = -1;
    double cpu = -1;
};

// Runs a program to its end with output silenced; wall < 0 when it could not run.
Timing timeProcess(const std::vector<std::string>& argv, const fs::path& dir) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string cwd = fs::current_path().string();
    fs::current_path(dir);
    auto t0 = Clock::now();
    pid_t pid;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    int status = 0;
    struct rusage usage {};
    if (rc == 0) wait4(pid, &status, 0, &usage);
    auto t1 = Clock::now();
    fs::current_path(cwd);
    posix_spawn_file_actions_destroy(&actions);
    Timing t;
    if (rc != 0) return t;
    t.wall = std::chrono::duration<double>(t1 - t0).count();
    t.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return t;
}

// The best (least) of each measure.
Timing best(const std::vector<Timing>& v) {
    Timing b{1e9, 1e9};
    for (const Timing& t : v) {
        b.wall = std::min(b.wall, t.wall);
        b.cpu = std::min(b.cpu, t.cpu);
    }
    return b;
}

std::string findAs31() {
    for (const char* p : {"/usr/bin/as31", "/usr/local/bin/as31"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Times both assemblers on one program, interleaved; prints a line each
// and the ratio. Returns the processor-time ratio as31 / asm51 (0 without as31).
double compare(const char* title, const std::string& name, const ktx::asm51::testing::DualSource& d,
               int runs, const fs::path& dir, const std::string& as31) {
    const std::string ours51 = name + ".asm", theirs31 = name + "_as31.asm";
    std::ofstream(dir / ours51) << d.asm51;
    std::ofstream(dir / theirs31) << d.as31;
    std::vector<Timing> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timeProcess({ASM51_PROGRAM, ours51}, dir));
        if (!as31.empty()) theirs.push_back(timeProcess({as31, "-l", theirs31}, dir));
    }
    Timing a = best(ours);
    std::printf("%s (%d lines, %u code bytes), best of %d runs:\n", title, d.lines, d.size, runs);
    std::printf("  asm51      cpu %7.2f ms   wall %7.2f ms\n", a.cpu * 1e3, a.wall * 1e3);
    if (as31.empty()) return 0;
    Timing b = best(theirs);
    std::printf("  as31 -l    cpu %7.2f ms   wall %7.2f ms\n", b.cpu * 1e3, b.wall * 1e3);
    // asm51 names its HEX in the case of the source's name.
    std::string ha = readFile(dir / (name + ".hex")), hb = readFile(dir / (name + "_as31.hex"));
    const char* same = ha.empty() || hb.empty() ? "one is missing"
                       : ha == hb               ? "identical"
                                                : "DIFFERENT";
    std::printf("  ratio as31 / asm51: %.2f cpu, %.2f wall   (HEX files %s)\n", b.cpu / a.cpu,
                b.wall / a.wall, same);
    return ha == hb ? b.cpu / a.cpu : 0;
}

}  // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / ("asm51-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string as31 = findAs31();
    if (as31.empty()) std::printf("as31 is not installed: no ratios (Debian package as31)\n");

    // Start-up: what a student's three-line test costs.
    ktx::asm51::testing::DualSource tiny;
    tiny.asm51 = "\tORG\t0\n\tSJMP\t$\n\tEND\n";
    tiny.as31 = "\t.org\t0\n\tsjmp\t*\n\t.end\n";
    tiny.lines = 3;
    tiny.size = 2;
    compare("start-up: a three-line program", "tiny", tiny, kStartRuns, dir, as31);

    ktx::asm51::testing::DualSource realistic = ktx::asm51::testing::realisticProgram(kLines, 5);
    double ratio = compare("realistic program", "realistic", realistic, kRuns, dir, as31);

    compare("instruction-table program", "table", ktx::asm51::testing::longProgram(kLines, 5),
            kRuns, dir, as31);

    if (!as31.empty())
        std::printf(
            "\nasm51 against as31 -l on the realistic 50,000-line program: %.2f times "
            "faster in processor time (aim: 2.00 or more)\n",
            ratio);
    if (std::getenv("ASM51_BENCH_KEEP"))
        std::printf("sources kept in %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return 0;
}
