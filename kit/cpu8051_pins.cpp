// The 8051's four ports seen from both sides: the latches the program
// writes, the levels the outside drives, the pins (latch AND outside), and
// port 3's sampling for INT0, INT1, T0 and T1, event by event in order of
// time.
#include <algorithm>

#include "kit/cpu8051.h"
#include "kit/cpu8051_parts.h"

namespace ktx::kit {

using namespace core;

namespace {
// 0 for P0 (80h) ... 3 for P3 (B0h).
int portIndex(uint8_t addr) {
    return (addr >> 4) & 3;
}
}  // namespace

// ---- The outside ----

bool Cpu8051::setPortInput(int port, uint8_t levels, uint64_t atCycle) {
    if (port < 0 || port > 3) return false;
    const uint64_t at = std::max(atCycle, cycles_);
    outsideGiven_[size_t(port)] = levels;
    if (port != 3) {
        // Levels given again for the same cycle replace the ones given before.
        auto it = outsideLater_.end();
        const auto first = outsideLater_.begin() + ptrdiff_t(outsideHead_);
        for (; it != first && (it - 1)->at >= at; --it) {
            if ((it - 1)->at == at && (it - 1)->port == port) {
                (it - 1)->arg = levels;
                return true;
            }
        }
        outsideLater_.insert(it, PinEvent{at, kOutside, levels, uint8_t(port)});
        return true;
    }
    // The pins are sampled once a cycle: levels given again for the same
    // cycle replace the ones given before.
    for (auto it = pinEvents_.rbegin(); it != pinEvents_.rend() && it->at >= at; ++it) {
        if (it->at == at && it->kind == kOutside && it->port == port) {
            it->arg = levels;
            return true;
        }
    }
    queuePinEvent(at, kOutside, levels, uint8_t(port));
    eventCycle_ = std::min(eventCycle_, at);
    return true;
}

uint8_t Cpu8051::portPins(int port) const {
    port &= 3;
    uint8_t levels = outside_[size_t(port)];
    auto latest = [&](const auto& events, size_t first) {
        for (size_t i = first; i < events.size() && events[i].at <= cycles_; ++i)
            if (events[i].kind == kOutside && events[i].port == port) levels = events[i].arg;
    };
    if (port == 3)
        latest(pinEvents_, 0);
    else
        latest(outsideLater_, outsideHead_);
    uint8_t pins = uint8_t(portLatch(port) & levels);
    if (port == 3 && !lineLevel(cycles_ * kClocksPerCycle)) pins &= uint8_t(~kPinRxd);
    return pins;
}

// ---- The program's side ----

// An instruction reads a port's pins in its first machine cycle (cycles_ is
// the end of it): the outside's levels given up to that cycle count.
uint8_t Cpu8051::readPins(uint8_t addr) {
    const uint64_t cycle = cycles_ - 1;
    if (!pinEvents_.empty() && pinEvents_.front().at <= cycle) syncPins(cycle);
    if (outsideHead_ < outsideLater_.size() && outsideLater_[outsideHead_].at <= cycle)
        syncOutside(cycle);
    const int port = portIndex(addr);
    uint8_t pins = uint8_t(data_[addr] & outside_[size_t(port)]);
    if (port == 3 && !serial_.line.empty() && !lineLevel(cycle * kClocksPerCycle + 9))
        pins &= uint8_t(~kPinRxd);
    return pins;
}

// The latch takes the value now; the pins follow at the end of the writing
// instruction (boundary_), which is when whoever listens sees it.
void Cpu8051::writePort(uint8_t addr, uint8_t value) {
    const int port = portIndex(addr);
    data_[addr] = value;
    if (port == 3 && ((latchQueued3_ ^ value) & kPinsWatched)) {
        queuePinEvent(boundary_, kLatch3, value);
        latchQueued3_ = value;
    }
    if (listener_) listener_->portWritten(port, value, boundary_);
}

// ---- Events in order of time ----

void Cpu8051::syncPins(uint64_t upTo) {
    while (!pinEvents_.empty() && pinEvents_.front().at <= upTo) {
        const PinEvent e = pinEvents_.front();
        pinEvents_.pop_front();
        countTimers(e.at);
        applyPinEvent(e);
    }
}

void Cpu8051::syncOutside(uint64_t upTo) {
    size_t i = outsideHead_;
    for (; i < outsideLater_.size() && outsideLater_[i].at <= upTo; ++i)
        outside_[outsideLater_[i].port] = outsideLater_[i].arg;
    if (i == outsideLater_.size()) {
        outsideLater_.clear();  // keeps its storage
        i = 0;
    }
    outsideHead_ = i;
}

// Port 3's pins take the value `pins` at the start of cycle `at`; the
// sample of that cycle (S5P2) looks at them.
void Cpu8051::pinsChange(uint8_t pins, uint64_t at) {
    const uint8_t changed = uint8_t(pins3_ ^ pins);
    pins3_ = pins;
    if (changed & kPinsSampled) queuePinEvent(at + 1, kSample, 0);
    if (changed & kPinRxd) updateSerialBusy();
}

void Cpu8051::applyPinEvent(const PinEvent& e) {
    switch (e.kind) {
        case kSample: {
            // The sample at S5P2 of the cycle ending at e.at: an INTx edge or
            // level reaches IEx in that cycle; a fall of T0/T1 is counted in
            // the next one. e.arg names INTx pins to look at even unchanged
            // (a level request cleared by the program while its pin is low).
            const uint8_t seen = pins3_;
            const uint8_t fell = uint8_t(sampled3_ & ~seen);
            const uint8_t look = uint8_t((sampled3_ ^ seen) | e.arg);
            sampled3_ = seen;
            uint8_t& tcon = data_[sfr::TCON];
            for (int i = 0; i < 2; ++i) {
                const uint8_t pin = i ? kPinInt1 : kPinInt0, type = i ? kIT1 : kIT0;
                if (!(look & pin)) continue;
                if (!(seen & pin)) {
                    if (!(tcon & type) || (fell & pin)) raise(i ? 2 : 0, e.at);
                } else if (!(tcon & type)) {  // a level request ends
                    tcon &= uint8_t(~(i ? kIE1 : kIE0));
                }
            }
            if (fell & kPinT0) queuePinEvent(e.at + 1, kCountT0, 0);
            if (fell & kPinT1) queuePinEvent(e.at + 1, kCountT1, 0);
            break;
        }
        case kCountT0:
        case kCountT1:
            countEdge(e.kind == kCountT0 ? 0 : 1, e.at);
            break;
        case kLatch3:
            latchSeen3_ = e.arg;
            pinsChange(uint8_t(latchSeen3_ & outside_[3]), e.at);
            break;
        case kOutside:
            outside_[e.port] = e.arg;
            if (e.port == 3) pinsChange(uint8_t(latchSeen3_ & outside_[3]), e.at);
            break;
    }
}

// Queues an event in order of time. At one boundary the end of the cycle
// before it (samples, counts) comes before the start of the next (pin
// changes); two samples at one boundary are one.
void Cpu8051::queuePinEvent(uint64_t at, uint8_t kind, uint8_t arg, uint8_t port) {
    auto it = pinEvents_.end();
    if (atCycleEnd(kind)) {
        while (it != pinEvents_.begin() &&
               ((it - 1)->at > at || ((it - 1)->at == at && !atCycleEnd((it - 1)->kind))))
            --it;
        if (kind == kSample) {
            for (auto same = it; same != pinEvents_.begin() && (same - 1)->at == at; --same) {
                if ((same - 1)->kind == kSample) {
                    (same - 1)->arg |= arg;
                    return;
                }
            }
        }
    } else {
        while (it != pinEvents_.begin() && (it - 1)->at > at) --it;
    }
    // At the end, push_back: inserting at the front of an empty deque
    // allocates a block that the next pop_front frees, once per event.
    if (it == pinEvents_.end())
        pinEvents_.push_back(PinEvent{at, kind, arg, port});
    else
        pinEvents_.insert(it, PinEvent{at, kind, arg, port});
}

// RESET: the latches at FFh reach the pins at once. What the outside drives
// stays, with the levels it has queued; what the program's writes and the
// sampling had queued is gone.
void Cpu8051::resetPins() {
    pinEvents_.erase(std::remove_if(pinEvents_.begin(), pinEvents_.end(),
                                    [](const PinEvent& e) { return e.kind != kOutside; }),
                     pinEvents_.end());
    latchSeen3_ = latchQueued3_ = 0xFF;
    pins3_ = sampled3_ = outside_[3];
    // INT0/INT1 are level-triggered after RESET: a pin held low requests.
    const uint8_t low = uint8_t(~pins3_ & (kPinInt0 | kPinInt1));
    if (low) queuePinEvent(cycles_ + 1, kSample, low);
}

}  // namespace ktx::kit
