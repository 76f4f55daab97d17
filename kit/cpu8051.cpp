#include "kit/cpu8051.h"

#include <algorithm>
#include <bit>

#include "kit/cpu8051_parts.h"

namespace ktx::kit {

using namespace core;

namespace {

// ---- Timers ----

// Advances one timer in mode 0, 1 or 2 by `n` counts; true on overflow.
bool countTimer(int mode, uint8_t& tl, uint8_t& th, uint64_t n) {
    switch (mode) {
        case 0: {  // 13 bits: TH and TL[4..0]; a carry out of TL[4..0] clears TL[7..5]
            const uint64_t low = (tl & 0x1Fu) + n;
            const uint64_t v = (uint64_t(th) << 5) + low;
            tl = uint8_t(low > 0x1F ? (v & 0x1F) : ((tl & 0xE0) | (v & 0x1F)));
            th = uint8_t(v >> 5);
            return v > 0x1FFF;
        }
        case 1: {  // 16 bits
            const uint64_t v = (uint64_t(th) << 8 | tl) + n;
            tl = uint8_t(v);
            th = uint8_t(v >> 8);
            return v > 0xFFFF;
        }
        default: {  // 8 bits, reloaded from TH
            const uint64_t v = uint64_t(tl) + n;
            if (v <= 0xFF) {
                tl = uint8_t(v);
                return false;
            }
            const uint64_t period = 256u - th, past = v - 256;  // counts since the first overflow
            tl = uint8_t(th + (past < period ? past : past % period));
            return true;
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
    for (unsigned a = 0x80; a < 0x100; ++a) data_[a] = 0;
    data_[sfr::P0] = data_[sfr::P1] = data_[sfr::P2] = data_[sfr::P3] = 0xFF;
    data_[sfr::SP] = 0x07;
    pc_ = 0;
    inService_ = 0;
    inhibitAt_ = kNever;
    lastOpcode_ = 0;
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
    } else {
        boundary_ = cycles_;
        writeSfr(addr, value);
    }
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
            syncTimers();
            return data_[addr];
        default:
            return readDirect(addr);
    }
}

void Cpu8051::writeSfr(uint8_t addr, uint8_t value) {
    switch (addr) {
        case sfr::TCON:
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
            data_[addr] = value;
            break;
        default:
            if (isImplementedSfr(addr)) data_[addr] = value;
            return;
    }
    schedule();
    eventCycle_ = 0;  // look at the interrupts at the next boundary
}

// ---- Timers and interrupts ----

void Cpu8051::syncTimers() {
    const uint64_t n = cycles_ - timerCycle_;
    timerCycle_ = cycles_;
    if (n == 0) return;
    uint8_t* d = data_.data();
    const uint8_t tmod = d[sfr::TMOD];
    uint8_t tcon = d[sfr::TCON];
    if ((tcon & (kTR0 | kTR1)) == 0 && (tmod & 0x03) != 3) return;  // nothing runs
    const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
    const bool run0 = (tcon & kTR0) && !(tmod & kCT0);
    if (mode0 == 3) {
        if (run0 && count8(d[sfr::TL0], n)) tcon |= kTF0;
        if ((tcon & kTR1) && count8(d[sfr::TH0], n)) tcon |= kTF1;
        if (mode1 != 3 && !(tmod & kCT1)) countTimer(mode1, d[sfr::TL1], d[sfr::TH1], n);
    } else {
        if (run0 && countTimer(mode0, d[sfr::TL0], d[sfr::TH0], n)) tcon |= kTF0;
        if ((tcon & kTR1) && !(tmod & kCT1) && mode1 != 3 &&
            countTimer(mode1, d[sfr::TL1], d[sfr::TH1], n))
            tcon |= kTF1;
    }
    d[sfr::TCON] = tcon;
}

// Sets eventCycle_ to the cycle of the next timer overflow that could raise
// an interrupt (flag clear, source and EA enabled); never if there is none.
void Cpu8051::schedule() {
    eventCycle_ = kNever;
    const uint8_t* d = data_.data();
    const uint8_t ie = d[sfr::IE];
    if (!(ie & kEA) || !(ie & (kET0 | kET1))) return;
    const uint8_t tmod = d[sfr::TMOD], tcon = d[sfr::TCON];
    const int mode0 = tmod & 3, mode1 = (tmod >> 4) & 3;
    uint64_t counts = kNever;
    if ((ie & kET0) && !(tcon & kTF0) && (tcon & kTR0) && !(tmod & kCT0)) {
        counts =
            mode0 == 3 ? 0x100u - d[sfr::TL0] : countsToOverflow(mode0, d[sfr::TL0], d[sfr::TH0]);
    }
    if ((ie & kET1) && !(tcon & kTF1) && (tcon & kTR1)) {
        if (mode0 == 3)
            counts = std::min<uint64_t>(counts, 0x100u - d[sfr::TH0]);
        else if (mode1 != 3 && !(tmod & kCT1))
            counts = std::min(counts, countsToOverflow(mode1, d[sfr::TL1], d[sfr::TH1]));
    }
    if (counts != kNever) eventCycle_ = timerCycle_ + counts;
}

// The source (0 IE0, 1 TF0, 2 IE1, 3 TF1, 4 serial) that would be entered
// now, or -1.
int Cpu8051::pendingInterrupt() const {
    const uint8_t ie = data_[sfr::IE];
    if (!(ie & kEA) || (inService_ & 2)) return -1;
    const uint8_t tcon = data_[sfr::TCON];
    const unsigned requests = ((tcon & kIE0) ? 0x01u : 0) | ((tcon & kTF0) ? 0x02u : 0) |
                              ((tcon & kIE1) ? 0x04u : 0) | ((tcon & kTF1) ? 0x08u : 0) |
                              ((data_[sfr::SCON] & 0x03) ? 0x10u : 0);
    const unsigned enabled = requests & ie & 0x1F;
    if (!enabled) return -1;
    const unsigned high = enabled & data_[sfr::IP];
    if (high) return std::countr_zero(high);
    if (inService_ & 1) return -1;
    return std::countr_zero(enabled);
}

void Cpu8051::enterInterrupt(int source) {
    uint8_t* d = data_.data();
    const uint8_t sp = d[sfr::SP];
    if (uint8_t(sp + 1) < 0x80) d[uint8_t(sp + 1)] = uint8_t(pc_);
    if (uint8_t(sp + 2) < 0x80) d[uint8_t(sp + 2)] = uint8_t(pc_ >> 8);
    d[sfr::SP] = uint8_t(sp + 2);
    inService_ |= (d[sfr::IP] >> source) & 1 ? 2 : 1;
    static constexpr uint8_t kClear[5] = {kIE0, kTF0, kIE1, kTF1, 0};
    d[sfr::TCON] &= uint8_t(~kClear[source]);
    pc_ = kVectors[source];
    cycles_ += 2;
    lastOpcode_ = 0x12;
}

// Called at an instruction boundary once cycles_ reaches eventCycle_.
// Returns true if it entered an interrupt.
bool Cpu8051::serviceEvents() {
    syncTimers();
    const int source = pendingInterrupt();
    if (source >= 0 && cycles_ != inhibitAt_) {
        enterInterrupt(source);
        schedule();
        // A high-level request may follow a low-level entry at once.
        if (inService_ == 1 && pendingInterrupt() >= 0) eventCycle_ = 0;
        return true;
    }
    schedule();
    // Held back by RETI or an IE/IP write: look again after one instruction.
    if (source >= 0) eventCycle_ = std::min(eventCycle_, cycles_ + 1);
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
