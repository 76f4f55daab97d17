#include "kit/cpu8051.h"

#include <algorithm>
#include <bit>

#include "kit/cpu8051_parts.h"

namespace ktx::kit {

using namespace core;

namespace {

// ---- Timers ----

// Advances one timer in mode 0, 1 or 2 by `n` counts; returns the
// overflows (the serial port counts timer 1's).
uint64_t countTimer(int mode, uint8_t& tl, uint8_t& th, uint64_t n) {
    switch (mode) {
        case 0: {  // 13 bits: TH and TL[4..0]; a carry out of TL[4..0] clears TL[7..5]
            const uint64_t low = (tl & 0x1Fu) + n;
            const uint64_t v = (uint64_t(th) << 5) + low;
            tl = uint8_t(low > 0x1F ? (v & 0x1F) : ((tl & 0xE0) | (v & 0x1F)));
            th = uint8_t(v >> 5);
            return v >> 13;
        }
        case 1: {  // 16 bits
            const uint64_t v = (uint64_t(th) << 8 | tl) + n;
            tl = uint8_t(v);
            th = uint8_t(v >> 8);
            return v >> 16;
        }
        default: {  // 8 bits, reloaded from TH
            const uint64_t v = uint64_t(tl) + n;
            if (v <= 0xFF) {
                tl = uint8_t(v);
                return 0;
            }
            const uint64_t period = 256u - th, past = v - 256;  // counts since the first overflow
            if (past < period) {
                tl = uint8_t(th + past);
                return 1;
            }
            tl = uint8_t(th + past % period);
            return 1 + past / period;
        }
    }
}

// Advances an 8-bit half of timer 0 in mode 3; true on overflow.
bool count8(uint8_t& r, uint64_t n) {
    const uint64_t v = r + n;
    r = uint8_t(v);
    return v > 0xFF;
}

// Counts until the next overflow of a timer in mode 0, 1 or 2.
uint64_t countsToOverflow(int mode, uint8_t tl, uint8_t th) {
    switch (mode) {
        case 0:
            return 0x2000u - (unsigned(th) << 5 | (tl & 0x1Fu));
        case 1:
            return 0x10000u - (unsigned(th) << 8 | tl);
        default:
            return 0x100u - tl;
    }
}

constexpr uint16_t kVectors[5] = {0x0003, 0x000B, 0x0013, 0x001B, 0x0023};

}  // namespace

Cpu8051::Cpu8051(Memory& memory) : mem_(memory) {
    reset();
}

void Cpu8051::reset() {
    syncTimers();
    deliverFrames();
    for (unsigned a = 0x80; a < 0x100; ++a) data_[a] = 0;
    data_[sfr::P0] = data_[sfr::P1] = data_[sfr::P2] = data_[sfr::P3] = 0xFF;
    data_[sfr::SP] = 0x07;
    pc_ = 0;
    inService_ = 0;
    inhibitAt_ = kNever;
    lastOpcode_ = 0;
    flagSetAt_.fill(0);
    resetPins();
    resetSerial();
    schedule();
}

// ---- State access ----

uint8_t Cpu8051::readDirect(uint8_t addr) const {
    if (addr == sfr::PSW) return uint8_t((data_[sfr::PSW] & 0xFE) | parity(data_[sfr::ACC]));
    return data_[addr];
}

void Cpu8051::writeDirect(uint8_t addr, uint8_t value) {
    if (kDirect.plainWrite[addr]) {
        data_[addr] = value;
        return;
    }
    boundary_ = cycles_;
    const uint8_t tcon = data_[sfr::TCON], scon = data_[sfr::SCON];
    writeSfr(addr, value);
    // A flag given from outside, between instructions, is part of the state
    // the next poll finds, as if latched long before.
    static constexpr uint8_t kFlag[4] = {kIE0, kTF0, kIE1, kTF1};
    for (int source = 0; source < 4; ++source)
        if (data_[sfr::TCON] & kFlag[source] & ~tcon) flagSetAt_[size_t(source)] = 0;
    if ((data_[sfr::SCON] & 0x03) && !(scon & 0x03)) flagSetAt_[4] = 0;
}

uint8_t Cpu8051::readIndirect(uint8_t addr) const {
    return addr < 0x80 ? data_[addr] : 0xFF;
}

void Cpu8051::writeIndirect(uint8_t addr, uint8_t value) {
    if (addr < 0x80) data_[addr] = value;
}

bool Cpu8051::readBit(uint8_t bitAddr) const {
    const uint8_t byte = bitAddr < 0x80 ? uint8_t(0x20 + (bitAddr >> 3)) : uint8_t(bitAddr & 0xF8);
    return (readDirect(byte) >> (bitAddr & 7)) & 1;
}

void Cpu8051::writeBit(uint8_t bitAddr, bool value) {
    const uint8_t byte = bitAddr < 0x80 ? uint8_t(0x20 + (bitAddr >> 3)) : uint8_t(bitAddr & 0xF8);
    const uint8_t mask = uint8_t(1u << (bitAddr & 7));
    const uint8_t old = readDirect(byte);
    writeDirect(byte, uint8_t(value ? (old | mask) : (old & ~mask)));
}

uint8_t Cpu8051::reg(int n) const {
    return data_[(data_[sfr::PSW] & 0x18) | (n & 7)];
}

void Cpu8051::setReg(int n, uint8_t value) {
    data_[(data_[sfr::PSW] & 0x18) | (n & 7)] = value;
}

// ---- SFRs with side effects ----

uint8_t Cpu8051::readSfr(uint8_t addr) {
    switch (addr) {
        case sfr::TCON:
        case sfr::TL0:
        case sfr::TL1:
        case sfr::TH0:
        case sfr::TH1:
        case sfr::SCON:
        case sfr::SBUF:  // the receive buffer
            syncTimers();
            return data_[addr];
        case sfr::P0:
        case sfr::P1:
        case sfr::P2:
        case sfr::P3:
            return readPins(addr);
        default:
            return readDirect(addr);
    }
}

// What a read-modify-write instruction reads: a port's latch, any other
// SFR as readSfr() does.
uint8_t Cpu8051::readLatch(uint8_t addr) {
    return isPort(addr) ? data_[addr] : readSfr(addr);
}

void Cpu8051::writeSfr(uint8_t addr, uint8_t value) {
    switch (addr) {
        case sfr::TCON: {
            syncTimers();
            const uint8_t set = uint8_t(value & ~data_[sfr::TCON]);
            data_[addr] = value;
            // An instruction writes the flag at the end (S6) of its cycle, after
            // that cycle's S5P2: the flag is latched in the next cycle.
            static constexpr uint8_t kFlag[4] = {kIE0, kTF0, kIE1, kTF1};
            for (int source = 0; source < 4; ++source)
                if (set & kFlag[source]) flagSetAt_[size_t(source)] = cycles_ + 1;
            // A level-triggered request whose pin is low comes back at the
            // next sample, whatever the program wrote.
            uint8_t again = 0;
            if (!(value & kIT0) && !(value & kIE0) && !(pins3_ & kPinInt0)) again |= kPinInt0;
            if (!(value & kIT1) && !(value & kIE1) && !(pins3_ & kPinInt1)) again |= kPinInt1;
            if (again) queuePinEvent(cycles_ + 1, kSample, again);
            break;
        }
        case sfr::TMOD:
        case sfr::TL0:
        case sfr::TL1:
        case sfr::TH0:
        case sfr::TH1:
            syncTimers();
            data_[addr] = value;
            break;
        case sfr::IE:
        case sfr::IP:
            data_[addr] = value;
            inhibitAt_ = boundary_;
            break;
        case sfr::SCON:
            writeScon(value);
            break;
        case sfr::SBUF:
            writeSbuf(value);
            break;
        case sfr::PCON:
            writePcon(value);
            break;
        case sfr::P3:  // its pins feed the timers, the interrupts and RXD
            writePort(addr, value);
            break;
        case sfr::P0:
        case sfr::P1:
        case sfr::P2:
            writePort(addr, value);
            return;
        default:
            if (isImplementedSfr(addr)) data_[addr] = value;
            return;
    }
    deliverFrames();
    schedule();
    eventCycle_ = 0;  // look at the interrupts at the next boundary
}

// ---- Timers and interrupts ----

void Cpu8051::syncTimers() {
    syncPins(cycles_);
    countTimers(cycles_);
}

bool Cpu8051::timerRuns(int timer) const {
    const uint8_t tcon = data_[sfr::TCON], tmod = data_[sfr::TMOD];
    if (timer == 0) return (tcon & kTR0) && (!(tmod & kGate0) || (pins3_ & kPinInt0));
    return (tcon & kTR1) && (!(tmod & kGate1) || (pins3_ & kPinInt1));
}

// Where timer 1, counting machine cycles as it does now from timerCycle_,
// overflows: in cycle `first`, then every `period` cycles. False when it
// does not count machine cycles (stopped, held in mode 3, or a counter).
bool Cpu8051::timer1Overflows(uint64_t& first, uint64_t& period) const {
    const uint8_t* d = data_.data();
    const uint8_t tmod = d[sfr::TMOD];
    const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
    if (mode1 == 3 || (tmod & kCT1)) return false;
    if (mode0 != 3 && !timerRuns(1)) return false;  // beside timer 0 in mode 3 it runs free
    first = timerCycle_ + countsToOverflow(mode1, d[sfr::TL1], d[sfr::TH1]) - 1;
    period = mode1 == 2 ? 0x100u - d[sfr::TH1] : mode1 == 1 ? 0x10000u : 0x2000u;
    return true;
}

// Sets a request flag that is clear, remembering when.
void Cpu8051::raise(int source, uint64_t at) {
    static constexpr uint8_t kFlag[4] = {kIE0, kTF0, kIE1, kTF1};
    uint8_t& tcon = data_[sfr::TCON];
    if (!(tcon & kFlag[source])) {
        tcon |= kFlag[source];
        flagSetAt_[size_t(source)] = at;
    }
}

// Counts machine cycles from timerCycle_ up to `until` in the timers that
// run as timers; an overflow sets its flag as of the cycle it happened in.
// A serial port at work goes along first, on timer 1 as it was.
void Cpu8051::countTimers(uint64_t until) {
    if (until <= timerCycle_) return;
    if (serialBusy_) serialSpan(ticksUntil(until), until);
    const uint64_t from = timerCycle_, n = until - from;
    timerCycle_ = until;
    uint8_t* d = data_.data();
    const uint8_t tmod = d[sfr::TMOD];
    const uint8_t tcon = d[sfr::TCON];
    if ((tcon & (kTR0 | kTR1)) == 0 && (tmod & 0x03) != 3) return;  // nothing runs
    const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
    const bool run0 = !(tmod & kCT0) && timerRuns(0);
    if (mode0 == 3) {
        if (run0) {
            const uint64_t at = from + (0x100u - d[sfr::TL0]);
            if (count8(d[sfr::TL0], n)) raise(1, at);
        }
        if (tcon & kTR1) {
            const uint64_t at = from + (0x100u - d[sfr::TH0]);
            if (count8(d[sfr::TH0], n)) raise(3, at);
        }
        if (mode1 != 3 && !(tmod & kCT1))
            t1Overflows_ += countTimer(mode1, d[sfr::TL1], d[sfr::TH1], n);
    } else {
        if (run0) {
            const uint64_t at = from + countsToOverflow(mode0, d[sfr::TL0], d[sfr::TH0]);
            if (countTimer(mode0, d[sfr::TL0], d[sfr::TH0], n)) raise(1, at);
        }
        if (mode1 != 3 && !(tmod & kCT1) && timerRuns(1)) {
            const uint64_t at = from + countsToOverflow(mode1, d[sfr::TL1], d[sfr::TH1]);
            const uint64_t overflows = countTimer(mode1, d[sfr::TL1], d[sfr::TH1], n);
            if (overflows) {
                t1Overflows_ += overflows;
                raise(3, at);
            }
        }
    }
}

// One count of a timer in counter function, at cycle `at`.
void Cpu8051::countEdge(int timer, uint64_t at) {
    uint8_t* d = data_.data();
    const uint8_t tmod = d[sfr::TMOD];
    const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
    if (timer == 0) {
        if (!(tmod & kCT0) || !timerRuns(0)) return;
        const bool overflow = mode0 == 3 ? count8(d[sfr::TL0], 1)
                                         : countTimer(mode0, d[sfr::TL0], d[sfr::TH0], 1) != 0;
        if (overflow) raise(1, at);
        return;
    }
    if (!(tmod & kCT1) || mode1 == 3) return;
    uint64_t overflows = 0;
    if (mode0 == 3) {
        overflows = countTimer(mode1, d[sfr::TL1], d[sfr::TH1], 1);  // runs free, sets no flag
    } else if (timerRuns(1)) {
        overflows = countTimer(mode1, d[sfr::TL1], d[sfr::TH1], 1);
        if (overflows) raise(3, at);
    }
    if (overflows) {
        t1Overflows_ += overflows;
        if (serialBusy_) serialTick(at - 1);
    }
}

// Sets eventCycle_ to the next cycle at which the slow path must look: a
// pin event, or a timer overflow or serial flag that could raise an
// interrupt (flag clear, source and EA enabled); never if there is none.
void Cpu8051::schedule() {
    eventCycle_ = pinEvents_.empty() ? kNever : pinEvents_.front().at;
    const uint8_t* d = data_.data();
    const uint8_t ie = d[sfr::IE];
    if (!(ie & kEA)) return;
    if ((ie & kES) && serialBusy_ && !(d[sfr::SCON] & (kRI | kTI)))
        eventCycle_ = std::min(eventCycle_, serialWake());
    if (!(ie & (kET0 | kET1))) return;
    const uint8_t tmod = d[sfr::TMOD], tcon = d[sfr::TCON];
    const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
    uint64_t counts = kNever;
    if ((ie & kET0) && !(tcon & kTF0) && !(tmod & kCT0) && timerRuns(0)) {
        counts =
            mode0 == 3 ? 0x100u - d[sfr::TL0] : countsToOverflow(mode0, d[sfr::TL0], d[sfr::TH0]);
    }
    if ((ie & kET1) && !(tcon & kTF1)) {
        if (mode0 == 3) {
            if (tcon & kTR1) counts = std::min<uint64_t>(counts, 0x100u - d[sfr::TH0]);
        } else if (mode1 != 3 && !(tmod & kCT1) && timerRuns(1)) {
            counts = std::min(counts, countsToOverflow(mode1, d[sfr::TL1], d[sfr::TH1]));
        }
    }
    // The overflow's flag is polled in the cycle after the overflow's: no
    // boundary before that can answer it.
    if (counts != kNever) eventCycle_ = std::min(eventCycle_, timerCycle_ + counts + 1);
}

// The source (0 IE0, 1 TF0, 2 IE1, 3 TF1, 4 serial) that the poll ending at
// `boundary` would answer (flags set before it only), or -1.
int Cpu8051::pendingInterrupt(uint64_t boundary) const {
    const uint8_t ie = data_[sfr::IE];
    if (!(ie & kEA) || (inService_ & 2)) return -1;
    const uint8_t tcon = data_[sfr::TCON];
    unsigned requests = ((tcon & kIE0) ? 0x01u : 0) | ((tcon & kTF0) ? 0x02u : 0) |
                        ((tcon & kIE1) ? 0x04u : 0) | ((tcon & kTF1) ? 0x08u : 0) |
                        ((data_[sfr::SCON] & 0x03) ? 0x10u : 0);
    requests &= ie & 0x1F;
    if (!requests) return -1;
    for (unsigned s = 0; s < 5; ++s)
        if (flagSetAt_[s] >= boundary) requests &= ~(1u << s);  // latched too late for this poll
    if (!requests) return -1;
    const unsigned high = requests & data_[sfr::IP];
    if (high) return std::countr_zero(high);
    if (inService_ & 1) return -1;
    return std::countr_zero(requests);
}

void Cpu8051::enterInterrupt(int source) {
    uint8_t* d = data_.data();
    const uint8_t sp = d[sfr::SP];
    if (uint8_t(sp + 1) < 0x80) d[uint8_t(sp + 1)] = uint8_t(pc_);
    if (uint8_t(sp + 2) < 0x80) d[uint8_t(sp + 2)] = uint8_t(pc_ >> 8);
    d[sfr::SP] = uint8_t(sp + 2);
    inService_ |= (d[sfr::IP] >> source) & 1 ? 2 : 1;
    // The call clears the timer flags and IE0/IE1 when edge-triggered.
    const uint8_t tcon = d[sfr::TCON];
    const uint8_t clear[5] = {uint8_t((tcon & kIT0) ? kIE0 : 0), kTF0,
                              uint8_t((tcon & kIT1) ? kIE1 : 0), kTF1, 0};
    d[sfr::TCON] = uint8_t(tcon & ~clear[source]);
    pc_ = kVectors[source];
    cycles_ += 2;
    lastOpcode_ = 0x12;
}

// Called at an instruction boundary once cycles_ reaches eventCycle_: the
// poll in the instruction's last cycle. Returns true if it entered an
// interrupt.
bool Cpu8051::serviceEvents() {
    syncTimers();
    deliverFrames();
    const int source = pendingInterrupt(cycles_);
    if (source >= 0 && cycles_ != inhibitAt_) {
        enterInterrupt(source);
        syncTimers();
        schedule();
        // The call's last cycle polls too: a high-level request may follow
        // at once.
        if (pendingInterrupt(kNever) >= 0) eventCycle_ = std::min(eventCycle_, cycles_);
        return true;
    }
    schedule();
    // Held back by RETI or an IE/IP write, or latched too late for this
    // poll: look again after one more instruction.
    if (pendingInterrupt(kNever) >= 0) eventCycle_ = std::min(eventCycle_, cycles_ + 1);
    return false;
}

// ---- Execution ----

int Cpu8051::step() {
    return static_cast<int>(run(1));
}

uint64_t Cpu8051::run(uint64_t maxCycles) {
    return execute<false, false>(maxCycles, {}).cycles;
}

RunResult Cpu8051::run(uint64_t maxCycles, const RunOptions& options) {
    if (options.breakpoints) {
        return options.stopOnReturn ? execute<true, true>(maxCycles, options)
                                    : execute<true, false>(maxCycles, options);
    }
    return options.stopOnReturn ? execute<false, true>(maxCycles, options)
                                : execute<false, false>(maxCycles, options);
}

}  // namespace ktx::kit
