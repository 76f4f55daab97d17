// kit51 at full speed: `kit51 --max N` (no trace) run as a whole process,
// against s51 (the 8051 simulator of the ucsim package) on the same
// programs, in the same run.
//
// Each program is the kind a student runs on the kit (arithmetic under a
// timer interrupt, LEDs on P1 with delay loops, a block of external memory
// filled and summed, subroutines with the stack and bits); it ends on
// SJMP $. Our core counts the instructions up to there; kit51 runs exactly
// that many (--max N) and s51 runs until the jump to itself. Both leave
// their results in R0-R7, which must agree. Times are processor times of
// the processes: kit51's whole process (start-up and HEX reading
// included), s51's with its start-up (measured with an empty script)
// subtracted. The runs of both alternate in rounds and the best of each
// counts, so that a busy machine disturbs the ratio less.
//
// Usage: bench_kit51
#include <bitset>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asm51/asm51.h"
#include "bench/common/peer.h"
#include "kit/cpu8051.h"

namespace {

using namespace ktx;

struct Program {
    const char* name;
    const char* source;  // ASM51; ends on "FIM: SJMP FIM"
};

// clang-format off
// R0-R7 are set first: s51 starts with random internal RAM.
#define CLEAR_REGISTERS \
    "        MOV R0,#0\n" \
    "        MOV R1,#0\n" \
    "        MOV R2,#0\n" \
    "        MOV R3,#0\n" \
    "        MOV R4,#0\n" \
    "        MOV R5,#0\n" \
    "        MOV R6,#0\n" \
    "        MOV R7,#0\n"

const Program kPrograms[] = {
    {"contas sob a interrupção do temporizador",
     "        ORG 0\n"
     "        LJMP INICIO\n"
     "        ORG 0BH\n"
     "        INC 30H\n"
     "        RETI\n"
     "        ORG 30H\n"
     "INICIO: " CLEAR_REGISTERS
     "        CLR A\n"
     "        MOV 30H,A\n"
     "        MOV 31H,A\n"
     "        MOV 32H,A\n"
     "        MOV 89H,#02H\n"  // TMOD: timer 0 in mode 2
     "        MOV 8CH,#9CH\n"  // TH0: an overflow every 100 cycles
     "        MOV 8AH,#9CH\n"
     "        MOV 0A8H,#82H\n"  // IE: EA, ET0
     "        SETB 8CH\n"       // TR0
     "        MOV R5,#50\n"
     "        MOV R6,#5AH\n"
     "        MOV R7,#3DH\n"
     "LACO:   MOV A,R1\n"
     "        ADD A,#07H\n"
     "        MOV R1,A\n"
     "        ADDC A,31H\n"
     "        MOV 31H,A\n"
     "        SUBB A,#03H\n"
     "        XRL 32H,A\n"
     "        INC R0\n"
     "        DJNZ R7,LACO\n"
     "        DJNZ R6,LACO\n"
     "        DJNZ R5,LACO\n"
     "        CLR 0AFH\n"  // EA
     "        MOV R2,31H\n"
     "        MOV R3,32H\n"
     "FIM:    SJMP FIM\n"
     "        END\n"},
    {"LEDs em P1 com atraso",
     "        ORG 0\n" CLEAR_REGISTERS
     "        MOV A,#01H\n"
     "        MOV R5,#250\n"
     "PASSO:  MOV 90H,A\n"  // P1
     "        RL A\n"
     "        MOV R7,#250\n"
     "ESPERA: MOV R6,#250\n"
     "        DJNZ R6,$\n"
     "        DJNZ R7,ESPERA\n"
     "        INC R4\n"
     "        DJNZ R5,PASSO\n"
     "        MOV R0,A\n"
     "        MOV R1,90H\n"
     "FIM:    SJMP FIM\n"
     "        END\n"},
    {"memória externa preenchida e somada",
     "        ORG 0\n" CLEAR_REGISTERS
     "        MOV R4,#255\n"
     "VOLTA:  MOV R2,#0\n"
     "        MOV R3,#16\n"
     "        MOV DPTR,#2000H\n"
     "ENCHE:  MOV A,R2\n"
     "        ADD A,R4\n"
     "        XRL A,#5AH\n"
     "        MOVX @DPTR,A\n"
     "        INC DPTR\n"
     "        DJNZ R2,ENCHE\n"
     "        DJNZ R3,ENCHE\n"
     "        MOV R3,#16\n"
     "        MOV DPTR,#2000H\n"
     "SOMA:   MOVX A,@DPTR\n"
     "        ADD A,R0\n"
     "        MOV R0,A\n"
     "        CLR A\n"
     "        ADDC A,R1\n"
     "        MOV R1,A\n"
     "        INC DPTR\n"
     "        DJNZ R2,SOMA\n"
     "        DJNZ R3,SOMA\n"
     "        DJNZ R4,VOLTA\n"
     "        MOV R5,82H\n"
     "        MOV R6,83H\n"
     "FIM:    SJMP FIM\n"
     "        END\n"},
    {"sub-rotinas, pilha e bits",
     "        ORG 0\n" CLEAR_REGISTERS
     "        MOV 81H,#2FH\n"
     "        MOV R5,#30\n"
     "        MOV R6,#255\n"
     "LACO:   MOV A,R7\n"
     "        ACALL CONTA\n"
     "        PUSH 0E0H\n"
     "        POP 0F0H\n"  // B
     "        JB 0F0H,IMPAR\n"
     "        INC R3\n"
     "        SJMP PROXIMO\n"
     "IMPAR:  INC R4\n"
     "PROXIMO: DJNZ R7,LACO\n"
     "        DJNZ R6,LACO\n"
     "        DJNZ R5,LACO\n"
     "FIM:    SJMP FIM\n"
     "CONTA:  MOV 0F0H,#3\n"
     "        MUL AB\n"
     "        ADD A,R2\n"
     "        MOV R2,A\n"
     "        CPL C\n"
     "        RLC A\n"
     "        SETB 01H\n"
     "        JNB 01H,CONTA\n"
     "        CLR 01H\n"
     "        RET\n"
     "        END\n"},
};

// clang-format on

// Assembles `source`; the image from address 0 and the address of FIM.
bool assemble(const char* source, std::vector<uint8_t>& image, uint16_t& end) {
    asm51::Options o;
    o.readFile = [source](const std::string&) -> std::optional<std::string> { return source; };
    const asm51::Result r = asm51::assemble("prog.asm", o);
    if (r.errorCount > 0) {
        for (const auto& d : r.diagnostics)
            std::fprintf(stderr, "line %d: %s\n", d.line, d.message.c_str());
        return false;
    }
    image.assign(65536, 0);
    size_t top = 0;
    for (const auto& b : r.code) {
        std::copy(b.bytes.begin(), b.bytes.end(), image.begin() + b.address);
        top = std::max(top, size_t(b.address) + b.bytes.size());
    }
    image.resize(top);
    // FIM is the SJMP $ (80 FE) that the listing shows on FIM's line.
    for (size_t a = 0; a + 1 < image.size(); ++a) {
        if (image[a] == 0x80 && image[a + 1] == 0xFE) {
            end = uint16_t(a);
            return true;
        }
    }
    return false;
}

// The value of "KEY=hex" in kit51's final line, or -1.
long field(const std::string& line, const std::string& key) {
    const std::string padded = " " + line;
    const size_t at = padded.find(" " + key + "=");
    if (at == std::string::npos) return -1;
    return std::strtol(padded.c_str() + at + key.size() + 2, nullptr, 16);
}

}  // namespace

int main() {
    const std::string kit51 = KIT51_PROGRAM;
    const std::string s51 = bench::findProgram("s51");
    const bench::fs::path dir = bench::makeTempDir();
    if (dir.empty()) return 1;

    double startup = 1e9;
    if (!s51.empty()) {
        for (int i = 0; i < 3; ++i) {
            const auto r = bench::runS51(s51, dir, "quit\n");
            if (r.status == 0) startup = std::min(startup, r.seconds);
        }
    }

    bool allAgree = true;
    double worst = 1e18, product = 1;
    int measured = 0;
    for (const Program& p : kPrograms) {
        std::vector<uint8_t> image;
        uint16_t end = 0;
        if (!assemble(p.source, image, end)) {
            std::fprintf(stderr, "%s: does not assemble\n", p.name);
            return 1;
        }
        // Our core counts the instructions up to FIM.
        auto memory = std::make_unique<kit::Cpu8051::Memory>();
        std::copy(image.begin(), image.end(), memory->begin());
        kit::Cpu8051 cpu(*memory);
        auto stop = std::make_unique<std::bitset<65536>>();
        stop->set(end);
        const kit::RunResult counted = cpu.run(UINT64_MAX / 2, {stop.get()});
        const uint64_t n = counted.instructions;
        const std::string hex = (dir / "prog.hex").string();
        std::ofstream(hex) << bench::intelHex(image);

        // Rounds of a few kit51 runs and one s51 run, so that both meet the
        // machine in the same moods; the best run of each counts. kit51's
        // runs last tens of milliseconds, where one disturbance weighs much:
        // more of them than of s51's seconds-long runs.
        constexpr int kRounds = 3, kOurRunsARound = 5;
        char stopAt[32];  // s51 stops on FIM: a delay loop (DJNZ R6,$) jumps to itself too
        std::snprintf(stopAt, sizeof stopAt, "break 0x%04x\n", end);
        double ours = 1e9, theirs = 1e9;
        std::string ourOutput, s51Output;
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kOurRunsARound; ++i) {
                const auto r =
                    bench::runProcess({kit51, "--max", std::to_string(n), hex}, dir / "kit51.out");
                // 3: --max ended the run at FIM, as it is meant to here.
                if (r.status != 0 && r.status != 3) {
                    std::fprintf(stderr, "kit51 failed: %s\n", r.output.c_str());
                    return 1;
                }
                ours = std::min(ours, r.seconds);
                ourOutput = r.output;
            }
            if (s51.empty()) continue;
            const auto r = bench::runS51(
                s51, dir, "file \"" + hex + "\"\n" + stopAt + "run\ndump iram 0x00 0x07\nquit\n");
            if (r.status != 0) continue;
            theirs = std::min(theirs, r.seconds);
            s51Output = r.output;
        }
        const double oursRate = double(n) / std::max(ours, 1e-6);
        std::printf("%s: %llu instructions\n", p.name, (unsigned long long)n);
        std::printf(
            "  kit51 --max %llu: %7.1f M instructions/s (whole process, best of %d: %.3f s)\n",
            (unsigned long long)n, oursRate / 1e6, kRounds * kOurRunsARound, ours);
        if (field(ourOutput, "PC") != end) {
            std::printf("  kit51 did not end on FIM: %s", ourOutput.c_str());
            allAgree = false;
        }
        if (s51.empty()) continue;
        const double theirsRate = double(n) / std::max(theirs - startup, 1e-6);
        std::printf(
            "  s51:   %7.1f M instructions/s (best of %d: %.2f s, start-up %.3f s subtracted)\n",
            theirsRate / 1e6, kRounds, theirs, startup);
        bool same = true;
        for (int r = 0; r < 8; ++r) {
            const long ourR = field(ourOutput, "R" + std::to_string(r));
            if (ourR != bench::dumpedByte(s51Output, unsigned(r))) same = false;
        }
        std::printf("  R0-R7 %s\n", same ? "agree" : "DIFFER");
        if (!same) {
            std::printf("  kit51: %s  s51: %s\n", ourOutput.c_str(), s51Output.c_str());
            allAgree = false;
        }
        const double ratio = oursRate / theirsRate;
        std::printf("  ratio kit51 / s51: %.1f\n", ratio);
        worst = std::min(worst, ratio);
        product *= ratio;
        ++measured;
    }
    bench::fs::remove_all(dir);
    if (s51.empty()) {
        std::printf("s51: not installed (Debian package sdcc-ucsim); no ratio\n");
        return allAgree ? 0 : 1;
    }
    std::printf("kit51 / s51 over %d programs: lowest %.1f, geometric mean %.1f\n", measured, worst,
                std::pow(product, 1.0 / measured));
    return allAgree ? 0 : 1;
}
