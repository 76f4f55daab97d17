#include "tests/cpu8051/s51_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ktx::kit::testing {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMarker = 99000000;  // "expression" prints it between jobs

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", v & 0xFF);
    return buf;
}

void writeIntelHex(const fs::path& path, const std::vector<uint8_t>& image) {
    std::ofstream out(path);
    for (size_t at = 0; at < image.size(); at += 16) {
        const size_t n = std::min<size_t>(16, image.size() - at);
        unsigned sum = unsigned(n) + unsigned(at >> 8) + unsigned(at & 0xFF);
        char buf[80];
        std::snprintf(buf, sizeof buf, ":%02X%04X00", unsigned(n), unsigned(at));
        out << buf;
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", image[at + i]);
            out << buf;
            sum += image[at + i];
        }
        std::snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out << buf;
    }
    out << ":00000001FF\n";
}

// Memory is cleared first, so chunks of zeros are left out.
void setMemory(std::ostream& script, const char* space, const uint8_t* bytes, size_t n) {
    for (size_t at = 0; at < n; at += 16) {
        if (std::all_of(bytes + at, bytes + std::min(n, at + 16), [](uint8_t b) { return b == 0; }))
            continue;
        char addr[16];
        std::snprintf(addr, sizeof addr, "0x%04x", unsigned(at));
        script << "set memory " << space << " " << addr;
        for (size_t i = at; i < std::min(n, at + 16); ++i) script << " " << hex2(bytes[i]);
        script << "\n";
    }
}

unsigned hexAfter(const std::string& line, const std::string& key, bool& ok) {
    const auto at = line.find(key);
    if (at == std::string::npos) {
        ok = false;
        return 0;
    }
    return unsigned(std::strtoul(line.c_str() + at + key.size(), nullptr, 16));
}

bool isIramDumpLine(const std::string& line) {
    return line.size() > 26 && line.compare(0, 2, "0x") == 0 && std::isxdigit(line[2]) &&
           std::isxdigit(line[3]) && line[4] == ' ';
}

// Splits s51's output into jobs at the markers and reads the step reports
// and the final internal RAM dump of each.
std::vector<S51Run> parse(const std::string& text, size_t firstJob, size_t jobCount,
                          std::string& error) {
    std::vector<S51Run> runs(jobCount);
    for (S51Run& r : runs) r.iram.fill(-1);
    std::istringstream in(text);
    std::string line;
    long job = -1;
    S51State* state = nullptr;
    bool registersNext = false;
    while (std::getline(in, line)) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(line.c_str(), &end, 10);
        if (!line.empty() && *end == '\0' && number >= kMarker && number < kMarker + 100000) {
            job = long(number - kMarker) - long(firstJob);
            state = nullptr;
            continue;
        }
        if (job < 0 || job >= long(jobCount)) continue;
        S51Run& run = runs[size_t(job)];
        bool ok = true;
        if (line.rfind("Stop at 0x", 0) == 0) {
            run.steps.emplace_back();
            state = &run.steps.back();
            state->pc = uint16_t(hexAfter(line, "Stop at 0x", ok));
            const auto ticks = line.find("stepped ");
            if (ticks != std::string::npos)
                state->cycles = unsigned(std::strtoul(line.c_str() + ticks + 8, nullptr, 10)) / 12;
            continue;
        }
        if (state == nullptr) continue;
        if (line.find("R0 R1 R2 R3") != std::string::npos) {
            registersNext = true;
            continue;
        }
        if (registersNext) {
            registersNext = false;
            std::istringstream regs(line);
            for (uint8_t& r : state->r) {
                unsigned v = 0;
                regs >> std::hex >> v;
                r = uint8_t(v);
            }
            continue;
        }
        if (line.find("ACC= 0x") != std::string::npos) {
            state->a = uint8_t(hexAfter(line, "ACC= 0x", ok));
            state->b = uint8_t(hexAfter(line, " B= 0x", ok));
        } else if (line.find("PSW= 0x") != std::string::npos) {
            state->psw = uint8_t(hexAfter(line, "PSW= 0x", ok));
        } else if (line.rfind("SP 0x", 0) == 0) {
            state->sp = uint8_t(hexAfter(line, "SP 0x", ok));
        } else if (line.find("DPTR= 0x") != std::string::npos) {
            state->dptr = uint16_t(hexAfter(line, "DPTR= 0x", ok));
        } else if (isIramDumpLine(line)) {
            unsigned addr = unsigned(std::strtoul(line.c_str() + 2, nullptr, 16));
            std::istringstream bytes(line.substr(26, 24));
            std::string token;
            while (bytes >> token && addr < 128)
                run.iram[addr++] = int(std::stoul(token, nullptr, 16));
        }
        if (!ok) error = "unexpected s51 output: " + line;
    }
    return runs;
}

}  // namespace

std::optional<std::string> findS51() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir) / "s51";
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

std::vector<S51Run> runOnS51(const std::string& s51, const std::vector<S51Job>& jobs,
                             std::string& error) {
    std::string pattern = (fs::temp_directory_path() / "ktx_s51_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot create a temporary folder";
        return {};
    }
    const fs::path dir = pattern;
    constexpr size_t kProcesses = 2;
    const size_t perProcess = (jobs.size() + kProcesses - 1) / kProcesses;
    std::string command = "(";
    for (size_t p = 0; p < kProcesses; ++p) {
        std::ofstream script(dir / ("script" + std::to_string(p)));
        for (size_t j = p * perProcess; j < std::min(jobs.size(), (p + 1) * perProcess); ++j) {
            const S51Job& job = jobs[j];
            const fs::path hex = dir / ("job" + std::to_string(j) + ".hex");
            writeIntelHex(hex, job.image);
            script << "expression " << kMarker + j << "\n"
                   << "reset\nfill rom 0 0xffff 0\nfill xram 0 0xffff 0\n"
                   << "file \"" << hex.string() << "\"\n";
            setMemory(script, "xram", job.image.data(), job.image.size());
            setMemory(script, "iram", job.iram.data(), job.iram.size());
            for (int s = 0; s < job.steps; ++s) script << "step\n";
            script << "dump iram 0 0x7f\n";
        }
        script << "quit\n";
        const std::string n = std::to_string(p);
        // Commands from a file given with -C come back in order with their
        // answers; commands on stdin are echoed out of step with them.
        command += "'" + s51 + "' -t 8051 -b -C '" + (dir / ("script" + n)).string() +
                   "' < /dev/null > '" + (dir / ("out" + n)).string() + "' 2>/dev/null & ";
    }
    command += "wait)";
    const int status = std::system(command.c_str());
    std::vector<S51Run> runs;
    for (size_t p = 0; p < kProcesses && status == 0; ++p) {
        std::ifstream out(dir / ("out" + std::to_string(p)));
        std::stringstream text;
        text << out.rdbuf();
        const size_t first = p * perProcess;
        const size_t count = first < jobs.size() ? std::min(perProcess, jobs.size() - first) : 0;
        for (S51Run& r : parse(text.str(), first, count, error)) runs.push_back(std::move(r));
    }
    if (status != 0) error = "s51 failed";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (!error.empty()) return {};
    return runs;
}

}  // namespace ktx::kit::testing
