// asm51 speed against as31 in the same run.
//
// Generates a 50,000-line program (instructions drawn from the shared
// table, labels, comments, blank lines) in both syntaxes, then times:
//   - asm51 as a process: reads the source, writes the listing and the HEX;
//   - as31 -l as a process on the same instructions: listing and HEX;
//   - asm51 in-process (assemble() with its listing and HEX text, no disk).
// Prints lines per second for each and the ratio asm51 / as31 (aim: >= 2).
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

#include "asm51/asm51.h"
#include "tests/asm51/dual_source.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 50000;
constexpr int kRuns = 15;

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

double best(std::vector<double> v) {
    return *std::min_element(v.begin(), v.end());
}

double bestWall(const std::vector<Timing>& v) {
    double b = 1e9;
    for (const Timing& t : v) b = std::min(b, t.wall);
    return b;
}

double bestCpu(const std::vector<Timing>& v) {
    double b = 1e9;
    for (const Timing& t : v) b = std::min(b, t.cpu);
    return b;
}

std::string findAs31() {
    for (const char* p : {"/usr/bin/as31", "/usr/local/bin/as31"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

}  // namespace

int main() {
    ktx::asm51::testing::DualSource d = ktx::asm51::testing::longProgram(kLines, 5);
    fs::path dir = fs::temp_directory_path() / ("asm51-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "ours.asm") << d.asm51;
    std::ofstream(dir / "theirs.asm") << d.as31;
    std::printf("source: %d lines, %zu instructions, %u code bytes\n", d.lines, d.opcodes.size(),
                d.size);

    // In-process: assemble() including the listing and HEX text.
    ktx::asm51::Options options;
    std::vector<double> inProcess;
    size_t listingBytes = 0;
    for (int i = 0; i < kRuns; ++i) {
        auto t0 = Clock::now();
        ktx::asm51::Result r = ktx::asm51::assemble((dir / "ours.asm").string(), options);
        inProcess.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        listingBytes = r.listing.size();
        if (r.errorCount != 0) {
            std::printf("asm51 reported %d errors on the generated source\n", r.errorCount);
            return 1;
        }
    }

    std::vector<Timing> ours, theirs;
    std::string as31 = findAs31();
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(timeProcess({ASM51_PROGRAM, "ours.asm"}, dir));
        if (!as31.empty()) theirs.push_back(timeProcess({as31, "-l", "theirs.asm"}, dir));
    }
    double tIn = best(inProcess), tOurs = bestWall(ours), cOurs = bestCpu(ours);
    std::printf("best of %d runs\n", kRuns);
    std::printf("asm51 in-process (listing %zu bytes + HEX, in memory): %9.0f lines/s  (%.1f ms)\n",
                listingBytes, d.lines / tIn, tIn * 1e3);
    std::printf(
        "asm51 process    (reads source, writes .lst + .HEX):    %9.0f lines/s  "
        "(wall %.1f ms, cpu %.1f ms)\n",
        d.lines / tOurs, tOurs * 1e3, cOurs * 1e3);
    if (as31.empty() || bestWall(theirs) < 0) {
        std::printf("as31 is not installed: no ratio (Debian package as31)\n");
    } else {
        double tTheirs = bestWall(theirs), cTheirs = bestCpu(theirs);
        std::printf(
            "as31 -l process  (reads source, writes .lst + .hex):    %9.0f lines/s  "
            "(wall %.1f ms, cpu %.1f ms)\n",
            d.lines / tTheirs, tTheirs * 1e3, cTheirs * 1e3);
        std::printf(
            "ratio asm51 / as31, lines per second, process against process: %.2f wall, "
            "%.2f cpu  (aim: 2.00 or more)\n",
            tTheirs / tOurs, cTheirs / cOurs);
        // Same instructions, same program.
        std::ifstream a(dir / "ours.HEX"), b(dir / "theirs.hex");
        std::string ha((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        std::string hb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        std::printf("HEX files: %s\n", ha.empty() || hb.empty() ? "one is missing"
                                       : ha == hb               ? "identical"
                                                                : "different");
    }
    if (std::getenv("ASM51_BENCH_KEEP"))
        std::printf("sources kept in %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return 0;
}
