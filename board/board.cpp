#include "board/board.h"

#include <algorithm>
#include <cmath>

#include "board/render.h"

namespace ktx::board {

namespace {

constexpr uint64_t kNever = ~uint64_t{0};
// A terminal line is recorded at its LF or after this many bytes.
constexpr size_t kSerialLineBytes = 256;

bool any(const PortBytes& a, const PortBytes& b) {
    return ((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) != 0;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

Board::Board(const BoardSpec& spec, uint64_t startCycle)
    : spec_(spec), now_(startCycle), windowStart_(startCycle) {
    for (const InputSpec& b : spec_.buttons) inputs_.push_back({b});
    for (const InputSpec& s : spec_.switches) inputs_.push_back({s});
    for (const PulseSpec& p : spec_.pulses) {
        PulseSource source{p};
        if (p.frequency > 0) startPulse(source, p.frequency, p.count, startCycle);
        pulses_.push_back(source);
    }
    for (const LedsSpec& l : spec_.leds) {
        LedRow row;
        row.spec = l;
        for (Pin pin : l.pins) addPin(row.mask, pin);
        row.highCycles.assign(l.pins.size(), 0);
        row.brightness.assign(l.pins.size(), 0);
        for (size_t i = 0; i < l.pins.size(); ++i)
            row.brightness[i] = pinLevel(latch_, l.pins[i]) == l.litHigh ? 255 : 0;
        row.accounted = startCycle;
        row.watch.key = l.name;
        leds_.push_back(std::move(row));
    }
    for (const DisplaySpec& d : spec_.displays) {
        displays_.emplace_back(d, startCycle);
        PortBytes mask{};
        for (Pin pin : d.segments) addPin(mask, pin);
        for (Pin pin : d.digits) addPin(mask, pin);
        displayMasks_.push_back(mask);
        Watch w;
        w.key = "display" + std::to_string(displays_.size());
        displayWatches_.push_back(std::move(w));
    }
    if (spec_.lcd) {
        lcd_.emplace(startCycle);
        addPin(lcdMask_, spec_.lcd->rs);
        addPin(lcdMask_, spec_.lcd->e);
        if (spec_.lcd->rw) addPin(lcdMask_, *spec_.lcd->rw);
        for (Pin pin : spec_.lcd->data) addPin(lcdMask_, pin);
        lcdWatches_[0].key = "lcd1";
        lcdWatches_[1].key = "lcd2";
    }
    if (spec_.keypad) {
        keypad_.emplace(*spec_.keypad);
        for (Pin pin : spec_.keypad->rows) addPin(keypadMask_, pin);
        for (Pin pin : spec_.keypad->columns) addPin(keypadMask_, pin);
    }
    if (spec_.serial) terminal_.emplace(spec_.serial->baud);

    for (SevenSegmentDisplay& d : displays_) d.pinsChanged(pins_, startCycle);
    updateSources();
    if (lcd_) {
        lcdDrive(startCycle);
        sampleLcd(startCycle);
    }
    settle(startCycle);
    scheduleNext();
}

// ---- The chip's side ----

void Board::portWritten(int port, uint8_t latch, uint64_t cycle) {
    advanceTo(cycle);
    const uint8_t before = latch_[size_t(port)];
    if (before == latch) return;
    for (LedRow& row : leds_)
        if (row.mask[size_t(port)] & (before ^ latch)) accountLeds(row, now_);
    latch_[size_t(port)] = latch;
    settle(now_);
    if (lcdMask_[size_t(port)] != 0 || keypadMask_[size_t(port)] != 0) scheduleNext();
}

void Board::advanceTo(uint64_t cycle) {
    if (cycle < now_) cycle = now_;
    while (nextEvent_ <= cycle) runEventsAt(nextEvent_);
    now_ = cycle;
    if (terminal_ && terminal_->sampling()) {
        terminal_->advanceTo(cycle);
        takeSerial();
    }
}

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
    terminal_->fromChip(value, ninth, std::max(startCycle, now_), bitCycles);
    for (SerialTerminal::Note& note : terminal_->takeNotes())
        record(note.cycle, "nota", quoteText(note.text));
}

std::optional<SerialByte> Board::serialToChip() {
    if (!terminal_) return std::nullopt;
    return terminal_->takeToChip(now_);
}

// ---- Events ----

void Board::runEventsAt(uint64_t cycle) {
    now_ = cycle;
    while (windowStart_ + kWindowCycles <= cycle) closeWindow(windowStart_ + kWindowCycles);
    bool changed = false;
    while (!actions_.empty() && actions_.front().cycle <= cycle) {
        const Action action = actions_.front();
        actions_.pop_front();
        apply(action, cycle);
        changed = true;
    }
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
    if (lcdDriving_) {
        lcdDrive(cycle);
        changed = true;
    }
    if (changed) {
        updateSources();
        settle(cycle);
    }
    scheduleNext();
}

void Board::scheduleNext() {
    uint64_t next = windowStart_ + kWindowCycles;
    if (!actions_.empty()) next = std::min(next, actions_.front().cycle);
    for (const PulseSource& p : pulses_)
        if (p.running) next = std::min(next, p.nextEdge);
    if (lcdDrivesBusy()) next = std::min(next, lcd_->busyUntil());
    nextEvent_ = next;
}

void Board::queue(Action action) {
    if (action.cycle <= now_) {
        apply(action, now_);
        updateSources();
        settle(now_);
    } else {
        action.order = actionOrder_++;
        const auto at = std::upper_bound(
            actions_.begin(), actions_.end(), action, [](const Action& a, const Action& b) {
                return a.cycle != b.cycle ? a.cycle < b.cycle : a.order < b.order;
            });
        actions_.insert(at, action);
    }
    scheduleNext();
}

void Board::apply(const Action& action, uint64_t cycle) {
    switch (action.kind) {
        case ActionKind::Input:
            inputs_[size_t(action.index)].closed = action.on;
            break;
        case ActionKind::Key:
            keypad_->setPressed(action.index, action.on);
            break;
        case ActionKind::PulseStart:
            startPulse(pulses_[size_t(action.index)], action.frequency, action.count, cycle);
            break;
        case ActionKind::PulseStop:
            pulses_[size_t(action.index)].running = false;
            pulses_[size_t(action.index)].high = true;
            break;
    }
}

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
    sourceLow_ = {};
    for (const InputLine& input : inputs_)
        if (input.closed) addPin(sourceLow_, input.spec.pin);
    for (const PulseSource& p : pulses_)
        if (!p.high) addPin(sourceLow_, p.spec.pin);
}

void Board::settle(uint64_t cycle) {
    // The LCD answers the pins with its bus, which may change pins again; a
    // few rounds settle any wiring a board file allows.
    for (int round = 0; round < 4; ++round) {
        PortBytes low;
        for (size_t p = 0; p < 4; ++p) low[p] = sourceLow_[p] | lcdLow_[p];
        if (keypad_ && keypad_->anyPressed()) {
            PortBytes free;
            for (size_t p = 0; p < 4; ++p) free[p] = latch_[p] & uint8_t(~low[p]);
            const PortBytes keys = keypad_->pullDowns(free);
            for (size_t p = 0; p < 4; ++p) low[p] |= keys[p];
        }
        PortBytes pins;
        for (size_t p = 0; p < 4; ++p) {
            input_[p] = uint8_t(~low[p]);
            pins[p] = latch_[p] & input_[p];
        }
        if (pins == pins_) return;
        const PortBytes before = pins_;
        pins_ = pins;
        PortBytes changed;
        for (size_t p = 0; p < 4; ++p) changed[p] = before[p] ^ pins[p];
        for (size_t i = 0; i < displays_.size(); ++i)
            if (any(changed, displayMasks_[i])) displays_[i].pinsChanged(pins_, cycle);
        if (lcd_ && any(changed, lcdMask_)) lcdPinsChanged(before, cycle);
    }
}

// ---- The LCD ----

uint8_t Board::lcdBus(const PortBytes& levels) const {
    const std::vector<Pin>& data = spec_.lcd->data;
    uint8_t bus = 0;
    for (size_t i = 0; i < data.size(); ++i)
        if (pinLevel(levels, data[i])) bus |= uint8_t(1u << i);
    // With D4-D7 only, D0-D3 float high on the controller's pull-ups.
    return data.size() == 8 ? bus : uint8_t(bus << 4 | 0x0F);
}

void Board::lcdPinsChanged(const PortBytes& before, uint64_t cycle) {
    const LcdSpec& s = *spec_.lcd;
    if (pinLevel(before, s.e) && !pinLevel(pins_, s.e)) {
        // The falling edge takes RS, R/W and the bus as they stood before it.
        const bool rs = pinLevel(before, s.rs);
        if (s.rw && pinLevel(before, *s.rw)) {
            lcd_->readEnd(rs);
        } else {
            const uint64_t ignored = lcd_->ignoredWrites();
            lcd_->write(rs, lcdBus(before), cycle);
            if (lcd_->ignoredWrites() != ignored && !lcd_->startingUp(cycle) &&
                ++lcdIgnored_ == 1) {
                record(cycle, "nota",
                       quoteText("lcd: escrita ignorada porque o LCD estava ocupado (BF = 1)"));
            }
        }
    }
    lcdDrive(cycle);
}

void Board::lcdDrive(uint64_t cycle) {
    const LcdSpec& s = *spec_.lcd;
    PortBytes low{};
    lcdDriving_ = s.rw && pinLevel(pins_, s.e) && pinLevel(pins_, *s.rw);
    if (lcdDriving_) {
        const uint8_t out = lcd_->output(pinLevel(pins_, s.rs), cycle);
        const size_t first = s.data.size() == 8 ? 0 : 4;
        for (size_t i = 0; i < s.data.size(); ++i)
            if (!((out >> (first + i)) & 1)) addPin(low, s.data[i]);
    }
    lcdLow_ = low;
}

bool Board::lcdDrivesBusy() const {
    return lcdDriving_ && !pinLevel(pins_, spec_.lcd->rs) && lcd_->busyUntil() > now_;
}

// ---- What is seen ----

void Board::accountLeds(LedRow& row, uint64_t cycle) {
    const uint64_t elapsed = cycle - row.accounted;
    if (elapsed == 0) return;
    for (size_t i = 0; i < row.spec.pins.size(); ++i)
        if (pinLevel(latch_, row.spec.pins[i])) row.highCycles[i] += uint32_t(elapsed);
    row.accounted = cycle;
}

void Board::closeWindow(uint64_t cycle) {
    const uint64_t length = cycle - windowStart_;
    for (size_t i = 0; i < displays_.size(); ++i) {
        displays_[i].closeWindow(cycle);
        watch(displayWatches_[i], quoteText(displays_[i].seenText()), windowStart_);
    }
    for (LedRow& row : leds_) {
        accountLeds(row, cycle);
        const size_t n = row.spec.pins.size();
        std::string bits(n, '0');
        for (size_t i = 0; i < n; ++i) {
            const uint64_t high = row.highCycles[i];
            if (high * 2 >= length) bits[n - 1 - i] = '1';
            const uint64_t lit = row.spec.litHigh ? high : length - high;
            row.brightness[i] = uint8_t(std::min<uint64_t>(255, lit * 255 / length));
            row.highCycles[i] = 0;
        }
        watch(row.watch, bits, windowStart_);
    }
    if (lcd_) sampleLcd(cycle);
    windowStart_ = cycle;
}

void Board::sampleLcd(uint64_t cycle) {
    for (int r = 0; r < 2; ++r) watch(lcdWatches_[r], quoteText(lcd_->visibleText(r)), cycle);
}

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
        if (!recording_) continue;
        if (serialLine_.empty()) serialLineStart_ = byte.cycle;
        serialLine_ += serialText(byte.value, byte.framingError);
        ++serialLineBytes_;
        if ((byte.value == '\n' && !byte.framingError) || serialLineBytes_ >= kSerialLineBytes) {
            record(serialLineStart_, "serial", '"' + serialLine_ + '"');
            serialLine_.clear();
            serialLineBytes_ = 0;
        }
    }
    terminal_->clearReceived();
}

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
    events.swap(events_);
    return events;
}

// ---- The user's side ----

int Board::findInput(std::string_view name) const {
    for (size_t i = 0; i < inputs_.size(); ++i)
        if (sameName(name, inputs_[i].spec.name) || sameName(name, pinName(inputs_[i].spec.pin)))
            return int(i);
    return -1;
}

int Board::findPulse(std::string_view name) const {
    for (size_t i = 0; i < pulses_.size(); ++i)
        if (sameName(name, pulses_[i].spec.name) || sameName(name, pinName(pulses_[i].spec.pin)))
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
    terminal_->type(bytes, std::max(cycle, now_));
    return true;
}

// ---- Accessors ----

uint32_t Board::ledBits(size_t row) const {
    uint32_t bits = 0;
    const std::vector<Pin>& pins = leds_[row].spec.pins;
    for (size_t i = 0; i < pins.size() && i < 32; ++i)
        if (pinLevel(latch_, pins[i])) bits |= 1u << i;
    return bits;
}

bool Board::inputClosed(std::string_view name) const {
    const int i = findInput(name);
    return i >= 0 && inputs_[size_t(i)].closed;
}

bool Board::pulseLevel(std::string_view name) const {
    const int i = findPulse(name);
    return i < 0 || pulses_[size_t(i)].high;
}

}  // namespace ktx::board
