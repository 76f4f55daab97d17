#include "kit/virtual_kit.h"

#include <algorithm>
#include <utility>

namespace ktx::kit {

namespace {
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
}

VirtualKit::VirtualKit(KitClock clock) : clock_(clock), lastStep_(now_()) {
    pressReset();
}

void VirtualKit::setTimeSource(TimeSource now) {
    now_ = std::move(now);
    lastStep_ = now_();
}

void VirtualKit::pressReset() {
    cpu_.reset();
    dsr_ = true;
    owedCycles_ = 0;
    owedFraction_ = 0;
    portOnCycles_ = {};
    portCycles_ = 0;
    monitor_.reset(modeSwitch_);
    syncBoard();
}

void VirtualKit::setBoard(std::unique_ptr<board::Board> board) {
    wiring_.reset();
    board_ = std::move(board);
    if (board_) wiring_ = std::make_unique<BoardWiring>(cpu_, *board_);
}

uint64_t VirtualKit::runSampled(uint64_t cycles) {
    uint64_t used = 0;
    while (monitor_.running() && used < cycles) {
        uint64_t want = std::min(kP1SampleCycles, cycles - used);
        if (wiring_) want = wiring_->slice(want);
        const uint64_t slice = monitor_.runFor(want);
        syncBoard();
        if (slice == 0) break;
        for (int port = 0; port < 4; ++port) {
            const uint8_t latch = cpu_.portLatch(port);
            for (int bit = 0; bit < 8; ++bit)
                if ((latch >> bit) & 1) portOnCycles_[size_t(port)][size_t(bit)] += slice;
        }
        portCycles_ += slice;
        used += slice;
    }
    return used;
}

std::array<std::array<uint8_t, 8>, 4> VirtualKit::takePortLevels() {
    std::array<std::array<uint8_t, 8>, 4> levels{};
    for (int port = 0; port < 4; ++port) {
        const uint8_t latch = cpu_.portLatch(port);
        for (int bit = 0; bit < 8; ++bit) {
            uint64_t& on = portOnCycles_[size_t(port)][size_t(bit)];
            levels[size_t(port)][size_t(bit)] = portCycles_ == 0
                                                    ? ((latch >> bit) & 1 ? 255 : 0)
                                                    : static_cast<uint8_t>(on * 255 / portCycles_);
            on = 0;
        }
    }
    portCycles_ = 0;
    return levels;
}

void VirtualKit::advance() {
    if (clock_ == KitClock::Fast) {
        runSampled(fastSlice_);
        return;
    }
    // Outside a run no time is owed, and the clock is not read: the link
    // calls this for every poll of every byte.
    if (!monitor_.running()) return;
    const auto now = now_();
    auto elapsed = now - lastStep_;
    lastStep_ = now;
    elapsed = std::clamp<std::chrono::steady_clock::duration>(
        elapsed, std::chrono::steady_clock::duration::zero(), kMaxCatchUp);
    const uint64_t nanos = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    owedFraction_ += nanos * kCyclesPerSecond;
    owedCycles_ += static_cast<int64_t>(owedFraction_ / kNanosPerSecond);
    owedFraction_ %= kNanosPerSecond;
    if (owedCycles_ > 0) {
        // The last instruction may overshoot; the next step pays for it.
        owedCycles_ -= static_cast<int64_t>(runSampled(static_cast<uint64_t>(owedCycles_)));
    }
    if (!monitor_.running()) owedCycles_ = 0;
}

bool VirtualKit::plugPort() {
    if (plugged_) return false;
    plugged_ = true;
    dtr_ = false;  // a port opens with DTR off
    input_.clear();
    return true;
}

void VirtualKit::unplugPort() {
    if (!plugged_) return;
    driveDtr(false);  // closing a port drops DTR; the kit sees the change
    plugged_ = false;
    input_.clear();
}

void VirtualKit::startClockIfRunStarted(bool wasRunning) {
    if (wasRunning || !monitor_.running()) return;
    // The run is owed time from now on.
    lastStep_ = now_();
    owedCycles_ = 0;
    owedFraction_ = 0;
}

void VirtualKit::driveDtr(bool on) {
    if (!plugged_ || on == dtr_) return;
    dtr_ = on;
    const bool wasRunning = monitor_.running();
    monitor_.dtrChanged();
    syncBoard();
    startClockIfRunStarted(wasRunning);
}

void VirtualKit::hostTransmit(uint8_t b) {
    if (!plugged_) return;
    const bool wasRunning = monitor_.running();
    monitor_.receive(b);
    syncBoard();
    startClockIfRunStarted(wasRunning);
}

void VirtualKit::transmit(uint8_t b) {
    // With no port open, or with the driver's buffer full, the byte is lost.
    if (plugged_ && input_.size() < kInputQueueSize) input_.push_back(b);
}

// ---------------------------------------------------------------------------

VirtualKitPort::~VirtualKitPort() {
    close();
}

bool VirtualKitPort::open() {
    if (open_) return true;
    open_ = kit_.plugPort();
    return open_;
}

void VirtualKitPort::close() {
    if (!open_) return;
    kit_.unplugPort();
    open_ = false;
}

bool VirtualKitPort::makeConnected() {
    return open_ || open();
}

void VirtualKitPort::setDtr(bool on) {
    if (!open_) return;
    kit_.advance();
    kit_.driveDtr(on);
}

bool VirtualKitPort::modemStatus(uint32_t& status) {
    if (!open_) return false;
    kit_.advance();
    status = kit_.dsr() ? link::kModemDsrOn : 0;
    return true;
}

void VirtualKitPort::transmitChar(uint8_t c) {
    if (!open_) return;
    kit_.advance();
    kit_.hostTransmit(c);
}

int VirtualKitPort::inputCount() {
    if (!open_) return 0;
    kit_.advance();
    return static_cast<int>(kit_.hostInput().size());
}

std::vector<uint8_t> VirtualKitPort::read(int n) {
    std::vector<uint8_t> out;
    if (!open_) return out;
    std::deque<uint8_t>& q = kit_.hostInput();
    while (n-- > 0 && !q.empty()) {
        out.push_back(q.front());
        q.pop_front();
    }
    return out;
}

void VirtualKitPort::purge(bool input, bool /*output*/) {
    // Bytes to the kit are delivered at once: there is no output queue.
    if (open_ && input) kit_.hostInput().clear();
}

}  // namespace ktx::kit
