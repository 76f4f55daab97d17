#include "kit/board_wiring.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace ktx::kit {

namespace {

// The most run() may overshoot its budget: the last instruction's cycles
// but one (no instruction takes more than four).
constexpr uint64_t kOvershoot = 3;

}  // namespace

BoardWiring::BoardWiring(Cpu8051& cpu, board::Board& board) : cpu_(cpu), board_(board) {
    cpu_.setPinListener(this);
    sync();
}

BoardWiring::~BoardWiring() {
    cpu_.setPinListener(nullptr);
    for (int port = 0; port < 4; ++port)
        if (applied_[size_t(port)] != 0xFF) cpu_.setPortInput(port, 0xFF, cpu_.cycles());
}

uint64_t BoardWiring::slice(uint64_t wanted) const {
    const auto next = board_.nextInputChange();
    if (!next) return std::max<uint64_t>(wanted, 1);
    const uint64_t now = cpu_.cycles();
    // sync() has handed the core every change up to now + kOvershoot.
    const uint64_t room = *next > now + kOvershoot ? *next - now - kOvershoot : 1;
    return std::clamp<uint64_t>(wanted, 1, room);
}

void BoardWiring::sync() {
    lookForTyped();
    const uint64_t now = cpu_.cycles();
    // A latch the board has not heard of: the core's RESET sets them all
    // without a write.
    for (int port = 0; port < 4; ++port) {
        const uint8_t latch = cpu_.portLatch(port);
        if (latch != board_.latch(port)) board_.portWritten(port, latch, now);
    }
    board_.advanceTo(now);
    applyInputs(now);
    // Changes due before the core can stop again (a slice may end up to
    // kOvershoot cycles past its budget) go to the core ahead, each for its
    // cycle.
    for (auto next = board_.nextInputChange(); next && *next <= now + kOvershoot;
         next = board_.nextInputChange()) {
        board_.advanceTo(*next);
        applyInputs(*next);
    }
}

RunResult BoardWiring::advance(ProgramRun& run, uint64_t cycles) {
    RunResult total;
    do {
        const RunResult r = run.advance(slice(cycles - std::min(cycles, total.cycles)));
        total.cycles += r.cycles;
        total.instructions += r.instructions;
        total.reason = r.reason;
        sync();
        if (r.reason != StopReason::Cycles || r.cycles == 0) break;
    } while (total.cycles < cycles);
    return total;
}

void BoardWiring::portWritten(int port, uint8_t latch, uint64_t cycle) {
    board_.portWritten(port, latch, cycle);
    applyInputs(std::max(cycle, board_.now()));
}

void BoardWiring::frameSent(const SerialFrame& frame) {
    if (frame.mode == 0) return;  // mode 0 is a shift register's clock and data, no terminal's
    const uint32_t bitCycles =
        (frame.bitClocks + Cpu8051::kClocksPerCycle / 2) / Cpu8051::kClocksPerCycle;
    board_.serialFromChip(frame.data, frame.hasNinth ? frame.ninth : true, frame.startCycle,
                          std::max<uint32_t>(bitCycles, 1));
}

void BoardWiring::applyLevels(uint64_t cycle) {
    for (int port = 0; port < 4; ++port) {
        const uint8_t levels = board_.portInput(port);
        if (levels == applied_[size_t(port)]) continue;
        applied_[size_t(port)] = levels;
        cpu_.setPortInput(port, levels, cycle);
    }
}

void BoardWiring::lookForTyped() {
    const board::SerialTerminal* terminal = board_.terminal();
    const auto next = terminal ? terminal->nextToChip() : std::nullopt;
    nextTyped_ = next ? *next : std::numeric_limits<uint64_t>::max();
}

void BoardWiring::applyTyped() {
    while (const auto typed = board_.serialToChip()) {
        SerialFrame frame;
        frame.data = typed->value;
        frame.stop = typed->ninth;
        frame.startCycle = typed->startCycle;
        frame.bitClocks = typed->bitCycles * Cpu8051::kClocksPerCycle;
        cpu_.sendFrame(frame);
    }
    lookForTyped();
}

}  // namespace ktx::kit
