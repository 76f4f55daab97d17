// What the benchmarks share to measure a peer program in the same run:
// Intel HEX images, processes started from an argument list (no shell)
// with their own processor time, and s51, the 8051 simulator of the ucsim
// package (Debian package sdcc-ucsim).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace ktx::bench {

namespace fs = std::filesystem;

// An Intel HEX image of `image` from address 0, 16 bytes a record.
inline std::string intelHex(const std::vector<uint8_t>& image) {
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

// The path of `name` on PATH, or empty.
inline std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir) / name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// Processor time (user and system) used by this process so far, in seconds.
inline double ownCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A finished process: its exit status, the processor time it used, and
// what it wrote to its output and error.
struct ProcessRun {
    int status = -1;
    double seconds = -1;
    std::string output;
};

// Runs `args` (the program first) with input from /dev/null and output and
// error into `outFile`; measures the processor time of that process alone.
inline ProcessRun runProcess(const std::vector<std::string>& args, const fs::path& outFile) {
    ProcessRun r;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return r;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    std::ifstream in(outFile);
    std::stringstream text;
    text << in.rdbuf();
    r.output = text.str();
    return r;
}

// Runs s51 on the command script `script` (written into `dir`).
inline ProcessRun runS51(const std::string& s51, const fs::path& dir, const std::string& script) {
    std::ofstream(dir / "script") << script;
    return runProcess({s51, "-t", "8051", "-b", "-C", (dir / "script").string()}, dir / "s51.out");
}

// The byte at `addr` in an s51 "dump iram" listing ("0x30  b0 b1 ..."),
// or -1.
inline int dumpedByte(const std::string& output, unsigned addr) {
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

// A fresh temporary directory.
inline fs::path makeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "ktx_bench_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return {};
    return tmpl;
}

}  // namespace ktx::bench
