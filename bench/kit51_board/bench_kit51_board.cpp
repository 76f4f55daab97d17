// What a lab board costs kit51: the same busy lab programs run by kit51 for
// the same kit time, once with --board and the user's actions and once
// without a board, each as a whole process. The programs keep the board
// busy: the multiplexed counter changes digit every 2 ms under a timer
// interrupt (the same instructions with and without the board: its ratio
// is the board's cost); the keypad programs run with a key held the whole
// time, so that the keypad answers their writes: teclado_display waits for
// the release writing P1 every 6 machine cycles, teclado scans its rows
// with the key found on every pass. Without a board no key is held and
// those two take another path (the scan of an idle keypad), so their ratio
// also holds the difference between the paths. Times are the processes'
// processor times; the runs of both alternate in rounds and the best of
// each counts. The ratio is the board's run over the bare one (the target
// is 1.25 at most).
//
// Usage: bench_kit51_board [kit time; default 20s]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "asm51/asm51.h"
#include "bench/common/peer.h"

namespace {

using namespace ktx;

// The processor time of one kit51 run with `args`, which must end normally.
double timeRun(const std::vector<std::string>& args, const bench::fs::path& dir,
               std::string* output) {
    std::vector<std::string> command = {KIT51_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    const bench::ProcessRun r = bench::runProcess(command, dir / "kit51.out");
    if (r.status != 0) {
        std::fprintf(stderr, "kit51 ended with %d: %s\n", r.status, r.output.c_str());
        std::exit(1);
    }
    if (output) *output = r.output;
    return r.seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string time = argc > 1 ? argv[1] : "20s";
    const bench::fs::path dir = bench::makeTempDir();
    if (dir.empty()) return 1;
    const struct {
        const char* program;
        const char* preset;
        std::vector<std::string> actions;  // --at arguments
    } cases[] = {
        {"contador_mux", "display_mux", {}},
        {"teclado_display", "display_mux", {"--at", "0ms", "tecla 5 " + time}},
        {"teclado", "padrao", {"--at", "0ms", "tecla 5 " + time}},
    };
    bool over = false;
    for (const auto& c : cases) {
        const auto assembled =
            asm51::assemble(std::string(KTX_EXAMPLES_DIR) + "/" + c.program + ".asm");
        if (assembled.errorCount != 0) {
            std::fprintf(stderr, "%s does not assemble\n", c.program);
            return 1;
        }
        const std::string hex = (dir / (std::string(c.program) + ".hex")).string();
        std::ofstream(hex) << assembled.hex;
        const std::vector<std::string> bare = {"--time", time, hex};
        std::vector<std::string> board = {"--board", c.preset, "--time", time};
        board.insert(board.end(), c.actions.begin(), c.actions.end());
        board.push_back(hex);
        double bestBare = 1e9, bestBoard = 1e9;
        std::string shown;
        for (int round = 0; round < 5; ++round) {
            bestBare = std::min(bestBare, timeRun(bare, dir, nullptr));
            bestBoard = std::min(bestBoard, timeRun(board, dir, &shown));
        }
        const long lines = std::count(shown.begin(), shown.end(), '\n');
        const double ratio = bestBoard / bestBare;
        over = over || ratio > 1.25;
        std::printf(
            "%-16s on %-12s %s of kit time: without board %7.1f ms, with board %7.1f ms "
            "(%ld lines), ratio %.3f\n",
            c.program, c.preset, time.c_str(), bestBare * 1e3, bestBoard * 1e3, lines, ratio);
    }
    std::printf(over ? "over the target of 1.25\n" : "within the target of 1.25\n");
    bench::fs::remove_all(dir);
}
