/*
 * Runs the lab board in simulated time. A latch write first brings the board up to date; then
 * latch, buttons, pulse sources, keypad and LCD are combined into pin levels, and displays and LCD
 * are told of the pins that changed. Timed work (queued user actions, pulse edges, the LCD's busy
 * end, ends of windows) runs from advanceTo(), which stops at each due cycle in order.
 * scheduleNext() must follow whatever changes that timed work, because the inline write path
 * trusts pollAt_ to say when it may skip the event loop. Closing a window turns what was shown
 * into fingerprints, which look() and watch() filter into recorded events.
 */
#include "board/board.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "board/render.h"

namespace ktx::board {

namespace {

// The largest cycle there is, so std::min with a real due cycle picks the real one.
constexpr uint64_t kNever = ~uint64_t{0};
// A terminal line is recorded at its LF or after this many bytes.
constexpr size_t kSerialLineBytes = 256;

// True when the two masks share at least one pin on the same port.
bool any(const PortBytes& a, const PortBytes& b) {
    return ((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) != 0;
}

// Folds A-Z only, so the result does not depend on the locale; bytes outside ASCII must match
// exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// Peripherals are built first and add their pins to the masks; the displays, the LCD and the pins
// are brought into agreement after that, and scheduleNext() comes last because it needs the final
// state.
Board::Board(const BoardLayout& layout, uint64_t startCycle)
    : layout_(layout), now_(startCycle), windowStart_(startCycle) {
    for (const InputLayout& b : layout_.buttons) inputs_.push_back({b});
    for (const InputLayout& s : layout_.switches) inputs_.push_back({s});
    for (const PulseLayout& p : layout_.pulses) {
        PulseSource source{p};
        if (p.frequency > 0) startPulse(source, p.frequency, p.count, startCycle);
        pulses_.push_back(source);
    }
    for (const LedsLayout& l : layout_.leds) {
        LedRow row;
        row.layout = l;
        for (Pin pin : l.pins) addPin(ledMask_, pin);
        row.litCycles.assign(l.pins.size(), 0);
        row.watch.key = l.name;
        leds_.push_back(std::move(row));
    }
    latchSince_.fill(startCycle);
    // accountLatch() lists a value only when its count is zero, so a port never has more than 256
    // entries in a window. This reserve therefore keeps the write path free of allocation.
    for (auto& shown : latchShown_) shown.reserve(256);
    for (const DisplayLayout& d : layout_.displays) {
        displays_.emplace_back(d, startCycle);
        PortBytes mask{};
        for (Pin pin : d.segments) addPin(mask, pin);
        for (Pin pin : d.digits) addPin(mask, pin);
        displayMasks_.push_back(mask);
        // The union over all displays and the LCD: a write that changes no pin in it ends without
        // calling pinsChanged().
        for (size_t p = 0; p < 4; ++p) readerMask_[p] |= mask[p];
        Watch w;
        w.key = "display" + std::to_string(displays_.size());
        displayWatches_.push_back(std::move(w));
    }
    if (layout_.lcd) {
        lcd_.emplace(startCycle);
        // The LCD answers E, RS and R/W; the data lines count only at the
        // fall of E, when they are read as they stand.
        addPin(lcdMask_, layout_.lcd->rs);
        addPin(lcdMask_, layout_.lcd->e);
        if (layout_.lcd->rw) addPin(lcdMask_, *layout_.lcd->rw);
        lcdWiring_ = std::make_unique<LcdWiring>();
        LcdWiring& w = *lcdWiring_;
        w.rs = layout_.lcd->rs;
        w.e = layout_.lcd->e;
        w.hasRw = layout_.lcd->rw.has_value();
        w.rw = layout_.lcd->rw.value_or(Pin{});
        const std::vector<Pin>& data = layout_.lcd->data;
        // With D4-D7 only, D0-D3 float high on the controller's pull-ups.
        const int first = data.size() == 8 ? 0 : 4;
        w.floating = data.size() == 8 ? 0x00 : 0x0F;
        for (int byte = 0; byte < 256; ++byte) {
            for (size_t i = 0; i < data.size(); ++i) {
                const int d = first + int(i);
                // Each table entry holds one port's share of the bus, to be ORed with the others.
                // With D4-D7 on P1.4-P1.7, P1 = A0h gives A0h, and the floating 0Fh makes the bus
                // AFh.
                if ((byte >> data[i].bit) & 1)
                    w.busOf[data[i].port][size_t(byte)] |= uint8_t(1u << d);
                // Only the 0 bits of an output pull pins down; a 1 leaves the pin to its pull-up.
                if (!((byte >> d) & 1)) addPin(w.lowOf[size_t(byte)], data[i]);
            }
        }
        for (size_t p = 0; p < 4; ++p) readerMask_[p] |= lcdMask_[p];
        lcdWatches_[0].key = "lcd1";
        lcdWatches_[1].key = "lcd2";
    }
    if (layout_.keypad) keypad_.emplace(*layout_.keypad);
    if (layout_.serial) terminal_.emplace(layout_.serial->baud);

    // settle() tells the displays only about changes, and at reset there may be none, so they are
    // given their first pins here.
    for (SevenSegmentDisplay& d : displays_) d.pinsChanged(pins_, startCycle);
    updateSources();
    if (lcd_) {
        // With all latches at FFh, E and R/W start high, so an LCD with R/W wired drives its bus
        // from the first cycle. settle() needs that in lcdLow_.
        lcdDrive(startCycle);
        sampleLcd(startCycle);
    }
    settle(startCycle);
    scheduleNext();
}

// ---- The chip's side ----

void Board::portWrittenSlow(int port, uint8_t latch, uint64_t cycle) {
    const size_t p = size_t(port);
    // Everything due up to the write must still see the old latch, so time moves on before the
    // latch is replaced.
    advanceTo(cycle);
    const uint8_t old = latch_[p];
    const uint8_t changed = old ^ latch;
    if (changed == 0) return;
    latch_[p] = latch;
    changedInWindow_ = true;
    // The old value is charged with the time it stood, up to this write; the new one starts
    // counting now.
    if (changed & ledMask_[p]) accountLatch(p, old, now_);
    if (keysHeld_) {
        // A held key answers every write: the whole board settles.
        settle(now_);
        // Settling may have started or ended an LCD busy-flag read, which changes when the next
        // event is due.
        scheduleNext();
        return;
    }
    const uint8_t before = pins_[p];
    pins_[p] = latch & input_[p];
    if ((before ^ pins_[p]) & readerMask_[p]) pinsChanged(port, before, now_);
}

// Expects pins_ to hold the new levels already, with `before` the port's old ones. It can re-enter
// itself: the LCD's answer goes to refreshInputs(), which calls back here for each port whose
// watched pins moved, until the inputs stop changing.
void Board::pinsChanged(int port, uint8_t before, uint64_t cycle) {
    const size_t p = size_t(port);
    const uint8_t changed = before ^ pins_[p];
    for (size_t i = 0; i < displays_.size(); ++i)
        if (changed & displayMasks_[i][p]) displays_[i].pinsChanged(pins_, cycle);
    if (lcd_ && (changed & lcdMask_[p])) {
        if (lcdPinsChanged(port, before, cycle)) {
            if (keysHeld_)
                settle(cycle);
            else
                refreshInputs(cycle);
        }
        // While the LCD is being read, the end of its busy time is an event of its own and must be
        // in the schedule.
        if (lcdDriving_) scheduleNext();
    }
}

// Each event runs at its own cycle even when the caller jumps far ahead, so pulse edges and
// windows do not depend on the size of the step.
void Board::advanceTo(uint64_t cycle) {
    if (cycle < now_) cycle = now_;
    while (nextEvent_ <= cycle) {
        if (quietWindows_ >= 2 && !changedInWindow_ && nextEvent_ == windowStart_ + kWindowCycles &&
            nextOther_ >= nextEvent_)
            skipQuietWindows(cycle);
        else
            runEventsAt(nextEvent_);
    }
    now_ = cycle;
    // The terminal samples the line, so while a frame is under way it is advanced at each step.
    // pollAt_ = 0 sends the next port write through here too; once the frame is in, writes return
    // to the fast path.
    if (terminal_ && terminal_->sampling()) {
        terminal_->advanceTo(cycle);
        takeSerial();
        pollAt_ = terminal_->sampling() ? 0 : nextEvent_;
    }
}

// Ends of windows are left out because closing one moves no pin. Typed bytes are included here but
// not in scheduleNext(), since the adapter fetches them and they change no port.
std::optional<uint64_t> Board::nextInputChange() const {
    uint64_t next = kNever;
    if (!actions_.empty()) next = actions_.front().cycle;
    for (const PulseSource& p : pulses_)
        if (p.running) next = std::min(next, p.nextEdge);
    if (lcdDrivesBusy()) next = std::min(next, lcd_->busyUntil());
    if (terminal_) {
        if (auto typed = terminal_->nextToChip()) next = std::min(next, *typed);
    }
    if (next == kNever) return std::nullopt;
    return next;
}

void Board::serialFromChip(uint8_t value, bool ninth, uint64_t startCycle, uint32_t bitCycles) {
    if (!terminal_) return;
    // The kit reports a frame as its last bit goes out (when TI is set), so
    // the board's time has mostly passed its start: the terminal has not
    // sampled the line since it was idle, and takes the frame where it
    // started.
    terminal_->fromChip(value, ninth, startCycle, bitCycles);
    pollAt_ = 0;  // the terminal samples the line at every step until the frame is in
    for (SerialTerminal::Note& note : terminal_->takeNotes())
        record(note.cycle, "nota", quoteText(note.text));
}

std::optional<SerialByte> Board::serialToChip() {
    if (!terminal_) return std::nullopt;
    return terminal_->takeToChip(now_);
}

// ---- Events ----

void Board::runEventsAt(uint64_t cycle) {
    // Windows close before the actions and edges of the same cycle, so a change falling exactly on
    // a boundary belongs to the new window.
    now_ = cycle;
    while (windowStart_ + kWindowCycles <= cycle) closeWindow(windowStart_ + kWindowCycles);
    bool changed = false;
    while (!actions_.empty() && actions_.front().cycle <= cycle) {
        const Action action = actions_.front();
        actions_.pop_front();
        apply(action, cycle);
        changed = true;
    }
    // The next edge is computed from the start of the train, not from the last edge, so rounding
    // errors do not add up. A counted train has an even number of edges and so ends high, with the
    // pin released.
    for (PulseSource& p : pulses_) {
        if (!p.running || p.nextEdge > cycle) continue;
        p.high = !p.high;
        ++p.edges;
        if (p.totalEdges != 0 && p.edges >= p.totalEdges)
            p.running = false;
        else
            p.nextEdge = p.start + uint64_t(std::llround(double(p.edges + 1) * p.halfPeriod));
        changed = true;
    }
    // The busy flag falls with time alone, without any pin changing, so what the LCD drives is
    // worked out again.
    if (lcdDriving_) {
        lcdDrive(cycle);
        changed = true;
    }
    if (changed) {
        changedInWindow_ = true;
        updateSources();
        settle(cycle);
    }
    scheduleNext();
}

// Call it after any change to the actions, the pulses, windowStart_ or the LCD's driving.
// nextEvent_ is never later than the end of the current window, even on an idle board.
void Board::scheduleNext() {
    uint64_t next = kNever;
    if (!actions_.empty()) next = std::min(next, actions_.front().cycle);
    for (const PulseSource& p : pulses_)
        if (p.running) next = std::min(next, p.nextEdge);
    if (lcdDrivesBusy()) next = std::min(next, lcd_->busyUntil());
    nextOther_ = next;
    nextEvent_ = std::min(next, windowStart_ + kWindowCycles);
    pollAt_ = terminal_ && terminal_->sampling() ? 0 : nextEvent_;
}

void Board::skipQuietWindows(uint64_t cycle) {
    // Nothing has changed for two windows, so every window up to the next
    // event sees what the last two saw: only the bookkeeping moves on.
    const uint64_t limit = std::min(cycle, nextOther_);
    // Rounds down to a whole window. With windows of 46080 cycles, a start of 0 and a limit of
    // 100000, the new start is 92160 and the remaining 7840 cycles stay in the open window.
    const uint64_t start = windowStart_ + (limit - windowStart_) / kWindowCycles * kWindowCycles;
    for (SevenSegmentDisplay& d : displays_) d.skipTo(start);
    // Without this the skipped time would be charged to the next window, whose LED counts would
    // then exceed its length.
    for (size_t p = 0; p < 4; ++p) latchSince_[p] = start;
    windowStart_ = start;
    scheduleNext();
}

void Board::queue(Action action) {
    // Due or overdue actions bypass the queue and take effect at now_, since the board cannot go
    // back in time.
    if (action.cycle <= now_) {
        changedInWindow_ = true;
        apply(action, now_);
        updateSources();
        settle(now_);
    } else {
        action.order = actionOrder_++;
        // The order number breaks ties, so actions for the same cycle happen in the order they
        // were asked for: a press and then a release leaves the key up.
        const auto at = std::upper_bound(
            actions_.begin(), actions_.end(), action, [](const Action& a, const Action& b) {
                return a.cycle != b.cycle ? a.cycle < b.cycle : a.order < b.order;
            });
        actions_.insert(at, action);
    }
    scheduleNext();
}

// Changes state only; the caller must follow with updateSources() and settle() for the pins to
// show it. Indexes and the keypad's presence were checked before the action was queued.
void Board::apply(const Action& action, uint64_t cycle) {
    switch (action.kind) {
        case ActionKind::Input:
            inputs_[size_t(action.index)].closed = action.on;
            break;
        case ActionKind::Key:
            keypad_->setPressed(action.index, action.on);
            // Switches port writes between the short path and a full settle(), so it must follow
            // each key change.
            keysHeld_ = keypad_->anyPressed();
            break;
        case ActionKind::PulseStart:
            startPulse(pulses_[size_t(action.index)], action.frequency, action.count, cycle);
            break;
        case ActionKind::PulseStop:
            pulses_[size_t(action.index)].running = false;
            // A source stopped in its low half would otherwise hold the pin down for good.
            pulses_[size_t(action.index)].high = true;
            break;
    }
}

// Also restarts a running source from its first high half. At 921600 cycles per second, 1000 Hz
// has a half period of 460.8 cycles, so the edges come 461, 922 and 1382 cycles after the start. A
// count of 0 gives totalEdges 0, which means no end.
void Board::startPulse(PulseSource& p, double frequency, uint64_t count, uint64_t cycle) {
    p.running = true;
    p.high = true;
    p.start = cycle;
    p.edges = 0;
    p.totalEdges = count * 2;
    p.halfPeriod = double(kCyclesPerSecond) / (2 * frequency);
    p.nextEdge = cycle + uint64_t(std::llround(p.halfPeriod));
}

// ---- Pins ----

void Board::updateSources() {
    // Rebuilt from nothing because several sources may share a pin: opening one button must not
    // release a pin that another still holds low.
    sourceLow_ = {};
    for (const InputLine& input : inputs_)
        if (input.closed) addPin(sourceLow_, input.layout.pin);
    for (const PulseSource& p : pulses_)
        if (!p.high) addPin(sourceLow_, p.layout.pin);
}

// The short form of settle() for when no key is held, as it leaves the keypad out. input_ and
// pins_ are stored before pinsChanged() is called, so a nested call finds this port already done.
void Board::refreshInputs(uint64_t cycle) {
    for (int port = 0; port < 4; ++port) {
        const size_t p = size_t(port);
        const uint8_t input = uint8_t(~(sourceLow_[p] | lcdLow_[p]));
        if (input == input_[p]) continue;
        input_[p] = input;
        const uint8_t before = pins_[p];
        pins_[p] = latch_[p] & input;
        if ((before ^ pins_[p]) & readerMask_[p]) pinsChanged(port, before, cycle);
    }
}

void Board::settle(uint64_t cycle) {
    // The LCD answers the pins with its bus, which may change pins again; a
    // few rounds settle any wiring a board file allows.
    for (int round = 0; round < 4; ++round) {
        PortBytes low;
        for (size_t p = 0; p < 4; ++p) low[p] = sourceLow_[p] | lcdLow_[p];
        if (keypad_ && keypad_->anyPressed()) {
            PortBytes free;
            // The lines standing high before the keypad acts: latch at 1 and nothing else pulling
            // them down.
            for (size_t p = 0; p < 4; ++p) free[p] = latch_[p] & uint8_t(~low[p]);
            const PortBytes keys = keypad_->pullDowns(free);
            for (size_t p = 0; p < 4; ++p) low[p] |= keys[p];
        }
        PortBytes pins;
        for (size_t p = 0; p < 4; ++p) {
            // Stored even if no pin level changes: a line pulled low under a latch of 0 shows
            // nothing now, but a later write of 1 must read it as 0.
            input_[p] = uint8_t(~low[p]);
            pins[p] = latch_[p] & input_[p];
        }
        if (pins == pins_) return;
        // The LCD needs the old levels to recognise the fall of E and to read the bus as it stood
        // before it.
        const PortBytes before = pins_;
        pins_ = pins;
        PortBytes changed;
        for (size_t p = 0; p < 4; ++p) changed[p] = before[p] ^ pins[p];
        for (size_t i = 0; i < displays_.size(); ++i)
            if (any(changed, displayMasks_[i])) displays_[i].pinsChanged(pins_, cycle);
        // Only the LCD answers pins with pins: without it, one round settles.
        if (!lcd_) return;
        if (any(changed, lcdMask_)) lcdAnswer([&](int q) { return before[size_t(q)]; }, cycle);
    }
}

// ---- The LCD ----

template <typename Before>
bool Board::lcdAnswer(const Before& before, uint64_t cycle) {
    // Handles a falling E first and the read-out second, so the output already reflects the
    // instruction just written. pins_ must hold the new levels, and `before` gives the old ones by
    // port.
    const LcdWiring& w = *lcdWiring_;
    const auto was = [&](Pin pin) { return ((before(pin.port) >> pin.bit) & 1) != 0; };
    if (was(w.e) && !pinLevel(pins_, w.e)) {
        // The falling edge takes RS, R/W and the bus as they stood before it.
        const bool rs = was(w.rs);
        if (w.hasRw && was(w.rw)) {
            lcd_->readEnd(rs);
        } else {
            uint8_t bus = w.floating;
            for (int q = 0; q < 4; ++q) bus |= w.busOf[size_t(q)][before(q)];
            // The LCD does not say whether it took this write; a count that grew across the call
            // shows that it did not.
            const uint64_t ignored = lcd_->ignoredWrites();
            lcd_->write(rs, bus, cycle);
            if (lcd_->ignoredWrites() != ignored && !lcd_->startingUp(cycle) &&
                ++lcdIgnored_ == 1) {
                record(cycle, "nota",
                       quoteText("lcd: escrita ignorada porque o LCD estava ocupado (BF = 1)"));
            }
        }
    }
    return lcdDrive(cycle);
}

// The other ports have not moved, so their current pins also serve as their old ones.
bool Board::lcdPinsChanged(int port, uint8_t before, uint64_t cycle) {
    return lcdAnswer([&](int q) { return q == port ? before : pins_[size_t(q)]; }, cycle);
}

bool Board::lcdDrive(uint64_t cycle) {
    const LcdWiring& w = *lcdWiring_;
    const bool driving = w.hasRw && pinLevel(pins_, w.e) && pinLevel(pins_, w.rw);
    // The usual case on a write: not driving before and not now, so lcdLow_ is already empty and
    // no table is consulted.
    if (!driving && !lcdDriving_) return false;
    lcdDriving_ = driving;
    const PortBytes low =
        driving ? w.lowOf[lcd_->output(pinLevel(pins_, w.rs), cycle)] : PortBytes{};
    // Returning true only for a real change is what ends the exchange between LCD and pins.
    if (low == lcdLow_) return false;
    lcdLow_ = low;
    return true;
}

bool Board::lcdDrivesBusy() const {
    // With RS low a read shows the busy flag, which drops at busyUntil() on its own; other reads
    // have no such timed change.
    return lcdDriving_ && !pinLevel(pins_, lcdWiring_->rs) && lcd_->busyUntil() > now_;
}

// ---- What is seen ----

void Board::noteLatch(size_t port, uint8_t latch) {
    latchShown_[port].push_back(latch);
}

// Must be called at the window's end before anything at that cycle is applied, since it charges
// the current latch up to `cycle`.
void Board::closeWindow(uint64_t cycle) {
    const uint64_t length = cycle - windowStart_;
    for (size_t i = 0; i < displays_.size(); ++i) {
        displays_[i].closeWindow(cycle);
        uint64_t print = 0;
        // One byte per digit, digit 0 lowest: segments 06h and 5Bh give 5B06h.
        for (int d = 0; d < displays_[i].digitCount(); ++d)
            print |= uint64_t(displays_[i].seenSegments(d)) << (8 * d);
        const SevenSegmentDisplay& display = displays_[i];
        look(
            displayWatches_[i], print, [&] { return quoteText(display.seenText()); }, windowStart_);
    }
    // Per pin under a LED: the cycles its latch was 1 in the window.
    std::array<uint64_t, 32> high{};
    for (size_t p = 0; p < 4; ++p) {
        if (ledMask_[p] == 0) continue;
        // The value still standing has not been charged since its last change, so it is brought up
        // to the window's end first.
        accountLatch(p, latch_[p], cycle);
        // Only the values that occurred are visited. A value of 05h that stood for 1000 cycles
        // adds 1000 to the pins of bits 0 and 2, if LEDs are there.
        for (uint8_t value : latchShown_[p]) {
            const uint32_t c = latchCycles_[p][value];
            for (uint8_t bits = value & ledMask_[p]; bits != 0; bits &= uint8_t(bits - 1))
                high[p * 8 + size_t(std::countr_zero(bits))] += c;
            // Back to zero, so that accountLatch() lists the value again when it next appears.
            latchCycles_[p][value] = 0;
        }
        latchShown_[p].clear();
    }
    for (LedRow& row : leds_) {
        const size_t n = row.layout.pins.size();
        uint64_t print = 0;  // the bits seen, first pin in bit 0
        for (size_t i = 0; i < n; ++i) {
            const Pin pin = row.layout.pins[i];
            const uint64_t h = high[size_t(pin.port * 8 + pin.bit)];
            // An exact half counts as 1. This is the latch bit, not the light: litHigh matters
            // only for the brightness below.
            if (h * 2 >= length) print |= uint64_t(1) << i;
            row.litCycles[i] = uint32_t(row.layout.litHigh ? h : length - h);
        }
        look(
            row.watch, print,
            [&] {
                // Written like a binary number, with the first pin at the right: three pins with
                // only the first at 1 give 001.
                std::string bits(n, '0');
                for (size_t i = 0; i < n; ++i)
                    if ((print >> i) & 1) bits[n - 1 - i] = '1';
                return bits;
            },
            windowStart_);
    }
    if (lcd_) sampleLcd(cycle);
    lastWindow_ = length;
    windowStart_ = cycle;
    // Two quiet windows are required before skipping because a change needs a second identical
    // look to be recorded.
    quietWindows_ = changedInWindow_ ? 0 : quietWindows_ + 1;
    changedInWindow_ = false;
}

void Board::sampleLcd(uint64_t cycle) {
    // The revision serves as the fingerprint, so the text is rebuilt only when the LCD reports a
    // new one.
    for (int r = 0; r < 2; ++r)
        look(
            lcdWatches_[r], lcd_->revision(), [&] { return quoteText(lcd_->visibleText(r)); },
            cycle);
}

template <typename Make>
void Board::look(Watch& w, uint64_t print, Make make, uint64_t at) {
    // hasLast covers the first look, when a fingerprint of 0 would otherwise match the initial
    // lastPrint.
    if (!w.hasLast || print != w.lastPrint) {
        w.last = make();
        w.lastPrint = print;
        w.hasLast = true;
    }
    watch(w, w.last, at);
}

// If "1" was reported and the looks show "2" at cycle a and "2" again, "2" is recorded with cycle
// a. If the second look shows "1", the candidate is dropped; if it shows "3", that becomes the
// candidate with its own start.
void Board::watch(Watch& w, const std::string& seen, uint64_t at) {
    if (w.hasReported && seen == w.reported) {
        w.hasCandidate = false;
        return;
    }
    if (w.hasCandidate && seen == w.candidate) {
        record(w.since, w.key, seen);
        w.reported = seen;
        w.hasReported = true;
        w.hasCandidate = false;
        return;
    }
    w.candidate = seen;
    w.since = at;
    w.hasCandidate = true;
}

void Board::record(uint64_t cycle, std::string key, std::string value) {
    if (recording_) events_.push_back({cycle, std::move(key), std::move(value)});
}

void Board::takeSerial() {
    for (const SerialTerminal::Received& byte : terminal_->received()) {
        // Bytes that arrive while not recording are dropped, and the list is still cleared below.
        if (!recording_) continue;
        if (serialLine_.empty()) serialLineStart_ = byte.cycle;
        serialLine_ += serialText(byte.value, byte.framingError);
        ++serialLineBytes_;
        // A byte that looks like LF but has a framing error does not end the line.
        if ((byte.value == '\n' && !byte.framingError) || serialLineBytes_ >= kSerialLineBytes) {
            record(serialLineStart_, "serial", '"' + serialLine_ + '"');
            serialLine_.clear();
            serialLineBytes_ = 0;
        }
    }
    terminal_->clearReceived();
}

// A candidate seen only once would be lost without a further look, so it is recorded as it stands.
// Marking it as reported keeps a later look from recording it twice.
void Board::finish(uint64_t cycle) {
    advanceTo(cycle);
    const auto flush = [this](Watch& w) {
        if (!w.hasCandidate) return;
        record(w.since, w.key, w.candidate);
        w.reported = w.candidate;
        w.hasReported = true;
        w.hasCandidate = false;
    };
    for (Watch& w : displayWatches_) flush(w);
    for (LedRow& row : leds_) flush(row.watch);
    if (lcd_) {
        flush(lcdWatches_[0]);
        flush(lcdWatches_[1]);
        // A single ignored write was already noted when it happened, so a total is added only from
        // the second on.
        if (lcdIgnored_ > 1)
            record(now_, "nota",
                   quoteText("lcd: " + std::to_string(lcdIgnored_) +
                             " escritas ignoradas ao todo porque o LCD estava ocupado"));
    }
    if (!serialLine_.empty()) {
        record(serialLineStart_, "serial", '"' + serialLine_ + '"');
        serialLine_.clear();
        serialLineBytes_ = 0;
    }
}

std::vector<BoardEvent> Board::takeEvents() {
    std::vector<BoardEvent> events;
    // The swap leaves events_ empty, so each event is handed out once.
    events.swap(events_);
    return events;
}

// ---- The user's side ----

int Board::findInput(std::string_view name) const {
    // The first match wins, and buttons come before switches. The index stays valid in a queued
    // action because the list does not grow after construction.
    for (size_t i = 0; i < inputs_.size(); ++i)
        if (sameName(name, inputs_[i].layout.name) ||
            sameName(name, pinName(inputs_[i].layout.pin)))
            return int(i);
    return -1;
}

int Board::findPulse(std::string_view name) const {
    for (size_t i = 0; i < pulses_.size(); ++i)
        if (sameName(name, pulses_[i].layout.name) ||
            sameName(name, pinName(pulses_[i].layout.pin)))
            return int(i);
    return -1;
}

bool Board::setInput(std::string_view name, bool closed, uint64_t cycle) {
    const int i = findInput(name);
    if (i < 0) return false;
    queue({cycle, 0, ActionKind::Input, i, closed, 0, 0});
    return true;
}

bool Board::setKey(char label, bool pressed, uint64_t cycle) {
    if (!keypad_) return false;
    const int key = keypad_->keyIndex(label);
    if (key < 0) return false;
    queue({cycle, 0, ActionKind::Key, key, pressed, 0, 0});
    return true;
}

bool Board::startPulses(std::string_view name, double frequency, uint64_t count, uint64_t cycle) {
    const int i = findPulse(name);
    // The negated test also refuses NaN. The upper limit keeps the half period at one cycle or
    // more, so successive edges never round to the same cycle.
    if (i < 0 || !(frequency > 0) || frequency > double(kCyclesPerSecond) / 2) return false;
    queue({cycle, 0, ActionKind::PulseStart, i, true, frequency, count});
    return true;
}

bool Board::stopPulses(std::string_view name, uint64_t cycle) {
    const int i = findPulse(name);
    if (i < 0) return false;
    queue({cycle, 0, ActionKind::PulseStop, i, false, 0, 0});
    return true;
}

bool Board::typeSerial(std::string_view bytes, uint64_t cycle) {
    if (!terminal_) return false;
    // Typed bytes are handed to the terminal, not to the action queue; a time already past becomes
    // now.
    terminal_->type(bytes, std::max(cycle, now_));
    return true;
}

// ---- Accessors ----

uint32_t Board::ledBits(size_t row) const {
    uint32_t bits = 0;
    const std::vector<Pin>& pins = leds_[row].layout.pins;
    // The result has 32 bits, so later pins of a longer row are left out.
    for (size_t i = 0; i < pins.size() && i < 32; ++i)
        if (pinLevel(latch_, pins[i])) bits |= 1u << i;
    return bits;
}

uint8_t Board::ledBrightness(size_t row, size_t led) const {
    const LedRow& r = leds_[row];
    // Before the first window has closed there is no share to compute, and the division below
    // would be by zero; the LED's present state gives full or dark instead.
    if (lastWindow_ == 0) return pinLevel(latch_, r.layout.pins[led]) == r.layout.litHigh ? 255 : 0;
    // 23040 lit cycles in a window of 46080 give 127.
    return uint8_t(std::min<uint64_t>(255, uint64_t(r.litCycles[led]) * 255 / lastWindow_));
}

bool Board::inputClosed(std::string_view name) const {
    const int i = findInput(name);
    return i >= 0 && inputs_[size_t(i)].closed;
}

bool Board::pulseLevel(std::string_view name) const {
    const int i = findPulse(name);
    // An unknown name reads as high, the level of a released pin.
    return i < 0 || pulses_[size_t(i)].high;
}

bool Board::pulseRunning(std::string_view name) const {
    const int i = findPulse(name);
    return i >= 0 && pulses_[size_t(i)].running;
}

}  // namespace ktx::board
