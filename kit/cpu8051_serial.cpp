// The 8051's serial port: the transmitter and the receiver of modes 0-3,
// timed by their clocks (machine cycles in mode 0, states in mode 2, timer
// 1's overflows in modes 1 and 3), and the RXD line the outside drives.
//
// Nothing here runs while the port is idle. A transmission or reception in
// progress is brought along by countTimers() over each stretch of time in
// which timer 1 runs evenly (before the timers move), so what it needs of
// timer 1 is where its next overflow falls and how far apart they come.
// Times inside a machine cycle are counted in states (6 a cycle); a sample
// of RXD is taken at P2 of its state, an oscillator period after the
// state's start.
#include <algorithm>

#include "kit/cpu8051.h"
#include "kit/cpu8051_parts.h"

namespace ktx::kit {

using namespace core;

namespace {

int serialMode(uint8_t scon) {
    return scon >> 6;
}

// Rollovers of the transmitter's divide-by-16 counter from the one that
// starts the start bit to the one that starts the stop bit.
uint64_t bitsBeforeStop(int mode) {
    return mode == 1 ? 9 : 10;
}

}  // namespace

void Cpu8051::resetSerial() {
    std::deque<LineFrame> line = std::move(serial_.line);  // what is on the wire stays
    serial_ = SerialPort{};
    serial_.line = std::move(line);
    serial_.txTiCycle = kNever;
    updateSerialBusy();
}

// ---- The 16x clock ----

// What the clock of the current mode has counted since construction: timer
// 1's overflows (every second one without SMOD) in modes 1 and 3, states
// (every second one without SMOD) in mode 2; nothing in mode 0.
uint64_t Cpu8051::serialPulses() const {
    const bool smod = data_[sfr::PCON] & kSMOD;
    switch (serialMode(data_[sfr::SCON])) {
        case 1:
        case 3:
            return smod ? t1Overflows_ : t1Overflows_ / 2;
        case 2:
            return (smod ? 6 : 3) * timerCycle_;
        default:
            return 0;
    }
}

// Ticks of the 16x clock up to timerCycle_; the divide-by-16 counters
// count them, a transmitter rollover at every multiple of 16.
uint64_t Cpu8051::ticksNow() const {
    return serial_.tickBase + serialPulses() - serial_.pulsesAtBase;
}

// The ticks from timerCycle_ up to `until`, with timer 1 as it is now.
Cpu8051::TickRun Cpu8051::ticksUntil(uint64_t until) const {
    TickRun run;
    run.number = ticksNow() + 1;
    const uint64_t from = timerCycle_;
    const bool smod = data_[sfr::PCON] & kSMOD;
    switch (serialMode(data_[sfr::SCON])) {
        case 2:  // fosc/2 (a state), halved without SMOD
            run.state = kStatesPerCycle * from;
            run.period = smod ? 1 : 2;
            run.count = (smod ? 6 : 3) * (until - from);
            break;
        case 1:
        case 3: {  // timer 1's overflows, every second one without SMOD
            uint64_t first, period;
            if (!timer1Overflows(first, period) || first >= until) break;
            const uint64_t overflows = 1 + (until - 1 - first) / period;
            // Without SMOD the tick comes when the overflow count turns even.
            const uint64_t skip = (smod || (t1Overflows_ & 1)) ? 0 : 1, step = smod ? 1 : 2;
            if (overflows <= skip) break;
            run.state = kStatesPerCycle * (first + skip * period) + 4;  // at S5
            run.period = kStatesPerCycle * period * step;
            run.count = (overflows - skip + step - 1) / step;
            break;
        }
        default:
            break;
    }
    return run;
}

// The machine cycle of the k-th tick from timerCycle_ (k >= 1) if the clock
// runs on as it does now; never when that cannot be told (timer 1 counting
// pin edges, or stopped).
uint64_t Cpu8051::tickCycleAhead(uint64_t k) const {
    const bool smod = data_[sfr::PCON] & kSMOD;
    switch (serialMode(data_[sfr::SCON])) {
        case 2:
            return (kStatesPerCycle * timerCycle_ + (k - 1) * (smod ? 1 : 2)) / kStatesPerCycle;
        case 1:
        case 3: {
            uint64_t first, period;
            if (!timer1Overflows(first, period)) return kNever;
            const uint64_t overflow = smod ? k : 2 * k - (t1Overflows_ & 1);
            return first + (overflow - 1) * period;
        }
        default:
            return kNever;
    }
}

// One overflow of timer 1 counting T1's edges, in `cycle`: a tick if the
// mode's clock takes it.
void Cpu8051::serialTick(uint64_t cycle) {
    const int mode = serialMode(data_[sfr::SCON]);
    if (mode != 1 && mode != 3) return;
    if (!(data_[sfr::PCON] & kSMOD) && (t1Overflows_ & 1)) return;
    TickRun run;
    run.number = ticksNow();  // this overflow is counted already
    run.state = kStatesPerCycle * cycle + 4;
    run.count = 1;
    serialSpan(run, cycle + 1);
}

// The transmitter and the receiver over `ticks`, and the events of mode 0
// in the cycles before `until`.
void Cpu8051::serialSpan(const TickRun& ticks, uint64_t until) {
    runTransmitter(ticks, until);
    runReceiver(ticks, until);
    // Frames wholly in the past (with a cycle's margin for a pin read) go.
    std::deque<LineFrame>& line = serial_.line;
    const uint64_t past = timerCycle_ * kClocksPerCycle;
    while (!line.empty() && line.front().end() + 2 * kClocksPerCycle <= past) line.pop_front();
    updateSerialBusy();
}

// Sets TI or RI as of `cycle`: latched at S5P2 of that cycle, polled in the
// next. A flag found late may have come before one set already.
void Cpu8051::setSerialFlag(uint8_t flag, uint64_t cycle) {
    uint8_t& scon = data_[sfr::SCON];
    if (!(scon & (kRI | kTI)))
        flagSetAt_[4] = cycle + 1;
    else
        flagSetAt_[4] = std::min(flagSetAt_[4], cycle + 1);
    scon |= flag;
}

// ---- Transmitter ----

void Cpu8051::writeSbuf(uint8_t value) {
    syncTimers();
    SerialPort& s = serial_;
    const uint8_t scon = data_[sfr::SCON];
    s.txBusy = true;
    s.txMode = uint8_t(serialMode(scon));
    s.txData = value;
    s.txNinth = scon & kTB8;
    s.txTiCycle = kNever;
    if (s.txMode == 0) {
        // Written at S6P2 of cycle W = cycles_ - 1: TI at S1P1 of W + 10.
        s.txTiCycle = cycles_ + 9;
    } else {
        // The bit times follow the free-running divide-by-16 counter: the
        // start bit at its next rollover, the stop bit 9 (10) later.
        s.txStartTick = (ticksNow() / 16 + 1) * 16;
        s.txEndTick = s.txStartTick + 16 * bitsBeforeStop(s.txMode);
    }
    updateSerialBusy();
}

void Cpu8051::runTransmitter(const TickRun& ticks, uint64_t until) {
    SerialPort& s = serial_;
    if (!s.txBusy) return;
    if (s.txMode != 0) {
        const uint64_t end = ticks.number + ticks.count;
        const auto stateOf = [&](uint64_t tick) {
            return ticks.state + (tick - ticks.number) * ticks.period;
        };
        if (s.txStartTick >= ticks.number && s.txStartTick < end)
            s.txStartState = stateOf(s.txStartTick);
        if (s.txEndTick >= ticks.number && s.txEndTick < end) {
            s.txEndState = stateOf(s.txEndTick);
            // Each bit starts at S1P1 of the cycle after its rollover.
            s.txTiCycle = s.txEndState / kStatesPerCycle + 1;
        }
    }
    if (s.txTiCycle >= until) return;
    s.txBusy = false;
    setSerialFlag(kTI, s.txTiCycle);
    SerialFrame frame;
    frame.data = s.txData;
    frame.mode = s.txMode;
    if (s.txMode == 0) {
        frame.startCycle = s.txTiCycle - 8;
        frame.bitClocks = kClocksPerCycle;
    } else {
        frame.hasNinth = s.txMode != 1;
        frame.ninth = s.txNinth;
        frame.startCycle = s.txStartState / kStatesPerCycle + 1;
        frame.bitClocks = uint32_t((s.txEndState - s.txStartState) * 2 / bitsBeforeStop(s.txMode));
    }
    if (listener_) framesSent_.push_back(frame);
}

// Calls the listener for the frames sent, where the fetch loop looks at the
// next event again afterwards.
void Cpu8051::callFrameListener() {
    const std::vector<SerialFrame> frames = std::move(framesSent_);
    framesSent_.clear();
    if (listener_)
        for (const SerialFrame& f : frames) listener_->frameSent(f);
}

// ---- Receiver ----

void Cpu8051::writeScon(uint8_t value) {
    syncTimers();
    SerialPort& s = serial_;
    const uint8_t old = data_[sfr::SCON];
    // A flag written by an instruction is latched in the next cycle (as TCON).
    if (!(old & (kRI | kTI)) && (value & (kRI | kTI))) flagSetAt_[4] = cycles_ + 1;
    if ((old ^ value) & 0xC0) {
        // Another mode: its clock takes over the count, and what was in
        // progress is dropped.
        s.tickBase = ticksNow();
        data_[sfr::SCON] = value;
        s.pulsesAtBase = serialPulses();
        s.txBusy = false;
        s.rx = Rx::Off;
    }
    data_[sfr::SCON] = value;
    if (!(value & kREN)) {
        s.rx = Rx::Off;
    } else if (serialMode(value) == 0) {
        // REN = 1 and RI = 0 start a reception, written at S6P2 of cycle
        // cycles_ - 1.
        if (s.rx != Rx::Shift && !(value & kRI)) {
            s.rx = Rx::Shift;
            s.rxStart = cycles_ - 1;
            s.rxSamples = 0;
            s.rxBits = 0;
        }
    } else if (s.rx == Rx::Off || s.rx == Rx::Done) {
        s.rx = Rx::Hunt;
        s.rxPrev = rxdAt(kStatesPerCycle * cycles_);
        s.rxTick = ticksNow();
    }
    updateSerialBusy();
}

void Cpu8051::writePcon(uint8_t value) {
    syncTimers();
    if ((data_[sfr::PCON] ^ value) & kSMOD) {  // the clock's rate changes, its count goes on
        serial_.tickBase = ticksNow();
        data_[sfr::PCON] = value;
        serial_.pulsesAtBase = serialPulses();
    }
    data_[sfr::PCON] = value;
}

void Cpu8051::runReceiver(const TickRun& ticks, uint64_t until) {
    SerialPort& s = serial_;
    if (s.rx == Rx::Shift) {
        // Mode 0: bit k sampled at S5P2 of cycle W + 2 + k, RI at S1P1 of
        // W + 10.
        for (; s.rxSamples < 8; ++s.rxSamples) {
            const uint64_t cycle = s.rxStart + 2 + uint64_t(s.rxSamples);
            if (cycle >= until) return;
            if (rxdAt(kStatesPerCycle * cycle + 4)) s.rxBits |= uint16_t(1u << s.rxSamples);
        }
        if (s.rxStart + 10 >= until) return;
        data_[sfr::SBUF] = uint8_t(s.rxBits);
        setSerialFlag(kRI, s.rxStart + 10);
        s.rx = Rx::Done;
        return;
    }
    const uint64_t end = ticks.number + ticks.count;
    const auto stateOf = [&](uint64_t tick) {
        return ticks.state + (tick - ticks.number) * ticks.period;
    };
    uint64_t n = std::max(s.rxTick + 1, ticks.number);
    while (n < end) {
        switch (s.rx) {
            case Rx::Hunt: {
                const uint64_t state = stateOf(n);
                const bool level = rxdAt(state);
                s.rxTick = n;
                if (s.rxPrev && !level) {
                    // A 1-to-0 transition: the receiver's divide-by-16
                    // counter starts over at this tick.
                    s.rx = Rx::Receive;
                    s.rxStart = n;
                    s.rxSamples = s.rxOnes = 0;
                    s.rxBits = 0;
                    ++n;
                    break;
                }
                s.rxPrev = level;
                // The ticks before the line's next change see the same level.
                const uint64_t change = rxdChange(state);
                if (change == kNever) {
                    s.rxTick = end - 1;
                    n = end;
                    break;
                }
                const uint64_t index =
                    change <= ticks.state
                        ? 0
                        : (change - ticks.state + ticks.period - 1) / ticks.period;
                n = std::max(n + 1, ticks.number + index);
                s.rxTick = std::min(n, end) - 1;
                break;
            }
            case Rx::Receive: {
                // Bit b is sampled at the counter's states 7, 8 and 9.
                const uint64_t sample =
                    s.rxStart + 16 * uint64_t(s.rxSamples / 3) + 7 + uint64_t(s.rxSamples % 3);
                if (sample >= end) {
                    n = end;
                    break;
                }
                const bool level = rxdAt(stateOf(sample));
                s.rxTick = sample;
                n = sample + 1;
                s.rxOnes += level;
                if (++s.rxSamples % 3) break;
                const int bit = s.rxSamples / 3 - 1;
                const bool value = s.rxOnes >= 2;
                s.rxOnes = 0;
                if (bit == 0) {
                    if (value) {  // a false start bit
                        s.rx = Rx::Hunt;
                        s.rxPrev = level;
                    }
                } else if (bit <= 8) {
                    if (value) s.rxBits |= uint16_t(1u << (bit - 1));
                } else {
                    lastShift(value, stateOf(sample) / kStatesPerCycle);
                    if (serialMode(data_[sfr::SCON]) == 1) {
                        s.rx = Rx::Hunt;
                        s.rxPrev = level;
                    } else {
                        s.rx = Rx::Linger;
                    }
                }
                break;
            }
            case Rx::Linger: {
                // Modes 2 and 3 look for a start bit again one bit time
                // after the ninth bit.
                const uint64_t back = s.rxStart + 16 * 10 + 9;
                if (back >= end) {
                    n = end;
                    break;
                }
                s.rxPrev = rxdAt(stateOf(back));
                s.rxTick = back;
                n = back + 1;
                s.rx = Rx::Hunt;
                break;
            }
            default:
                return;
        }
    }
}

// The last shift of a frame (modes 1-3) in `cycle`: `bit` is the stop bit
// in mode 1, the ninth data bit in modes 2 and 3.
void Cpu8051::lastShift(bool bit, uint64_t cycle) {
    uint8_t& scon = data_[sfr::SCON];
    if ((scon & kRI) || ((scon & kSM2) && !bit)) return;  // the frame is lost
    data_[sfr::SBUF] = uint8_t(serial_.rxBits);
    scon = bit ? uint8_t(scon | kRB8) : uint8_t(scon & ~kRB8);
    setSerialFlag(kRI, cycle);
}

// ---- RXD ----

bool Cpu8051::sendFrame(const SerialFrame& frame) {
    if (frame.bitClocks == 0) return false;
    std::deque<LineFrame>& line = serial_.line;
    LineFrame f;
    f.start = std::max(frame.startCycle, cycles_) * kClocksPerCycle;
    if (!line.empty()) f.start = std::max(f.start, line.back().end());
    f.bitClocks = frame.bitClocks;
    f.bits = uint16_t(frame.data) << 1;  // the start bit is 0
    f.count = 10;
    if (frame.hasNinth) {
        f.bits |= uint16_t(frame.ninth ? 1u : 0u) << 9;
        f.count = 11;
    }
    f.bits |= uint16_t(frame.stop ? 1u : 0u) << (f.count - 1);
    line.push_back(f);
    updateSerialBusy();
    // The slow path looks at the receiver when the frame begins.
    eventCycle_ = std::min(eventCycle_, f.start / kClocksPerCycle);
    return true;
}

// The frames' level at oscillator period `clock`: 1 between frames.
bool Cpu8051::lineLevel(uint64_t clock) const {
    for (const LineFrame& f : serial_.line) {
        if (clock < f.start) return true;
        if (clock < f.end()) return (f.bits >> ((clock - f.start) / f.bitClocks)) & 1;
    }
    return true;
}

// The first period after `clock` at which the frames' level changes; never
// if it does not.
uint64_t Cpu8051::lineChange(uint64_t clock) const {
    const bool level = lineLevel(clock);
    uint64_t pos = clock;
    for (const LineFrame& f : serial_.line) {
        if (f.end() <= pos) continue;
        if (f.start > pos) {
            // The line idles at 1 from pos (the clock itself, or the end of
            // the frame before) to this frame's start bit.
            return level ? f.start : pos;
        }
        uint64_t bit = (pos - f.start) / f.bitClocks;
        if (pos == clock) ++bit;  // the bit `clock` is in has the level
        for (; bit < f.count; ++bit)
            if (bool((f.bits >> bit) & 1) != level) return f.start + bit * f.bitClocks;
        pos = f.end();
    }
    return level ? kNever : pos;
}

// RXD as the receiver samples it at `state`: P3.0's pin AND the frames.
bool Cpu8051::rxdAt(uint64_t state) const {
    return (pins3_ & kPinRxd) && lineLevel(2 * state + 1);
}

// The first state whose sample may differ from the one at `state`, as long
// as P3.0's pin stays as it is; never if none.
uint64_t Cpu8051::rxdChange(uint64_t state) const {
    if (!(pins3_ & kPinRxd)) return kNever;
    const uint64_t clock = lineChange(2 * state + 1);
    return clock == kNever ? kNever : clock / 2;
}

// ---- When to look ----

void Cpu8051::updateSerialBusy() {
    const SerialPort& s = serial_;
    serialBusy_ = s.txBusy || s.rx == Rx::Shift || s.rx == Rx::Receive || s.rx == Rx::Linger ||
                  (s.rx == Rx::Hunt && (!s.rxPrev || !(pins3_ & kPinRxd) || !s.line.empty()));
}

// The first cycle boundary at which a poll could answer TI or RI (no later
// than that; earlier only costs a look), for schedule(). Always after
// timerCycle_: a tick in cycle c is counted at boundary c + 1.
uint64_t Cpu8051::serialWake() const {
    const SerialPort& s = serial_;
    const uint64_t now = ticksNow();
    const auto tickCycle = [&](uint64_t tick) {
        return tick > now ? tickCycleAhead(tick - now) : timerCycle_;
    };
    const auto after = [](uint64_t cycle, uint64_t n) {
        return cycle == kNever ? kNever : cycle + n;
    };
    uint64_t wake = kNever;
    if (s.txBusy) {
        // TI in the cycle after the last rollover, polled in the one after.
        wake = s.txTiCycle != kNever ? s.txTiCycle + 2 : after(tickCycle(s.txEndTick), 3);
    }
    switch (s.rx) {
        case Rx::Shift:
            wake = std::min(wake, s.rxStart + 12);
            break;
        case Rx::Receive:
            wake = std::min(wake, after(tickCycle(s.rxStart + 16 * 9 + 9), 2));
            break;
        case Rx::Linger:  // then hunting, and the look after that is known
            wake = std::min(wake, after(tickCycle(s.rxStart + 16 * 10 + 9), 1));
            break;
        case Rx::Hunt: {
            // Nothing before the next tick that could see a start bit.
            const uint64_t next = tickCycleAhead(1);
            if (next == kNever) break;
            const uint64_t clock = timerCycle_ * kClocksPerCycle;
            uint64_t fall = clock;  // the start bit may be on the line now
            if (!(pins3_ & kPinRxd)) {
                if (!s.rxPrev) break;  // low and seen low: the pin must rise first
            } else if (lineLevel(clock) || !s.rxPrev) {
                const uint64_t rise = lineLevel(clock) ? clock : lineChange(clock);
                fall = rise == kNever ? kNever : lineChange(rise);
            }
            if (fall == kNever) break;
            wake = std::min(wake, std::max(next + 1, fall / kClocksPerCycle));
            break;
        }
        default:
            break;
    }
    return std::max(wake, timerCycle_ + 1);
}

}  // namespace ktx::kit
