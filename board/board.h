// The virtual lab board: the peripherals of a board file wired to the
// 8051's port pins, and the board's side of the wire to the chip.
//
// The chip's side (an adapter between the core and the board does this):
// - Every write of a port latch: portWritten(port, latch, cycle), at the
//   machine cycle at which the pins change. Time: advanceTo(cycle). Cycles
//   never go back (an older cycle is taken as the board's now()).
// - What the board drives: portInput(port), one byte per port: 1 =
//   released (the pin follows the latch through its pull-up), 0 = held low;
//   so a pin reads latch AND portInput. It holds from now() on, until
//   nextInputChange(): the adapter runs the core up to that cycle, calls
//   advanceTo() with it and applies the new portInput() at exactly that
//   cycle. Combinational answers (a key under a row driven low, the LCD
//   driving its bus while E = 1 and R/W = 1) change portInput() inside
//   portWritten(), at the write's cycle.
// - Serial: serialFromChip() for each byte the chip starts to send;
//   serialToChip() for typed bytes whose start bit has begun by now()
//   (nextInputChange() includes their start).
// - P0 is taken to have pull-ups like the other ports (lab boards fit them).
//
// The user's side (the mouse and PC keyboard on the kit's panel, or a
// script): setInput(), setKey(), startPulses(), stopPulses(), typeSerial(),
// each at a cycle: at or before now() it takes effect at once, later it is
// queued and happens at that cycle.
//
// What it shows: the peripherals themselves (lcd(), displays(), leds...),
// and, when recording, events for a script to compare (render.h): what a
// person sees, looked at over windows of 50 ms from the board's start:
// - a 7-segment display: its digits as persistence shows them over the
//   window (seven_segment.h);
// - a row of LEDs: each LED's latch bit as it was for most of the window;
// - the LCD: its two rows at the start and at the end of each window.
// A change is recorded when what is seen differs from what was last
// recorded and is seen the same twice running (two windows, or two looks at
// the LCD), at the start of the first window (the first look): a quick
// flicker or a half-written line is not recorded.
// The terminal's text is recorded line by line (at the start of each line);
// notes tell of a serial rate that is off and of LCD writes ignored while it
// was busy with an instruction (the first one when it happens, the count at
// finish()). Writes during the LCD's power-on reset are not noted: a program
// that sets its pins at reset makes one (the falling edge of an E that
// started high), and a program that does not wait for the LCD to start
// shows it plainly.
//
// Cost: a port write that changes no pin a peripheral looks at costs a few
// byte operations (portWritten() is inline for that); LEDs add one addition
// (the time each latch value stood), a display one table look-up per port
// and one addition per selected digit, the LCD a look at E, RS and R/W.
// Only while a key is held (the keypad answers every write) or when an event
// is due does a write go through the whole board. Windows in which nothing
// changed after two quiet ones are skipped in one step. No allocation happens
// on the write path. bench/board measures it against the core.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_layout.h"
#include "board/hd44780.h"
#include "board/keypad.h"
#include "board/pins.h"
#include "board/serial_terminal.h"
#include "board/seven_segment.h"

namespace ktx::board {

// One change of what the board shows, for a script (render.h).
struct BoardEvent {
    uint64_t cycle = 0;  // when it began
    std::string key;     // "lcd1", "display1", the LEDs' name ("P1"), "serial", "nota"
    std::string value;   // as rendered: quoted and escaped text, or LED bits
};

class Board {
public:
    // Length of a window of what a person sees: 50 ms.
    static constexpr uint64_t kWindowCycles = SevenSegmentDisplay::kWindowCycles;

    // The board `layout` describes, switched on at `startCycle`: every latch
    // at FFh (the 8051's reset), buttons and switches open, pulse sources
    // with a frequency running from `startCycle`.
    explicit Board(const BoardLayout& layout, uint64_t startCycle = 0);
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The description it was built from.
    const BoardLayout& layout() const { return layout_; }

    // ---- The chip's side ----
    // Port `port`'s latch became `latch`, its pins changing at `cycle`.
    void portWritten(int port, uint8_t latch, uint64_t cycle) {
        // Written here so that the adapter's call costs no more than the
        // work: with nothing due and no key held, the inputs stand; with
        // nothing due, a write of the same latch changes nothing, held key
        // or not (a program waiting for a key's release writes its rows over
        // and over).
        if (cycle >= pollAt_) [[unlikely]] {
            portWrittenSlow(port, latch, cycle);
            return;
        }
        const size_t p = size_t(port);
        if (cycle > now_) now_ = cycle;
        const uint8_t old = latch_[p];
        const uint8_t changed = old ^ latch;
        if (changed == 0) return;
        if (keysHeld_) [[unlikely]] {
            portWrittenSlow(port, latch, cycle);
            return;
        }
        latch_[p] = latch;
        changedInWindow_ = true;
        if (changed & ledMask_[p]) accountLatch(p, old, now_);
        const uint8_t before = pins_[p];
        pins_[p] = latch & input_[p];
        if ((before ^ pins_[p]) & readerMask_[p]) pinsChanged(port, before, now_);
    }
    // Time has reached `cycle`: everything due up to it happens.
    void advanceTo(uint64_t cycle);
    // What the board drives into port `port`'s pins (1 released, 0 low).
    uint8_t portInput(int port) const { return input_[size_t(port)]; }
    // portInput() of the four ports, P0 first.
    const PortBytes& portInputs() const { return input_; }
    // The next cycle at which portInput() may change or a typed byte starts;
    // nothing while no such change is due.
    std::optional<uint64_t> nextInputChange() const;
    // The chip starts sending `value` at `startCycle` at `bitCycles` machine
    // cycles per bit; `ninth` is the 9th data bit in modes 2 and 3 (pass true
    // in mode 1). Mode 0 is synchronous: its bytes are not for the terminal.
    void serialFromChip(uint8_t value, bool ninth, uint64_t startCycle, uint32_t bitCycles);
    // The next typed byte whose start bit has begun by now(), if any.
    std::optional<SerialByte> serialToChip();
    // The board's time: the last cycle it was brought to.
    uint64_t now() const { return now_; }
    // Port `port`'s latch as last written.
    uint8_t latch(int port) const { return latch_[size_t(port)]; }
    // Port `port`'s pins: latch AND portInput.
    uint8_t pins(int port) const { return pins_[size_t(port)]; }

    // ---- The user's side ----
    // Closes (true) or opens the button or switch `name` (its name or its
    // pin's, any case) at `cycle`. False when no button or switch has that
    // name.
    bool setInput(std::string_view name, bool closed, uint64_t cycle);
    // Presses (true) or releases the key labelled `label` at `cycle`. False
    // without a keypad or such a key.
    bool setKey(char label, bool pressed, uint64_t cycle);
    // Starts the pulse source `name` at `cycle`: a square wave of
    // `frequency` Hz (at most 460800), high for the first half period,
    // `count` pulses or without end (0). False for an unknown name or a
    // frequency out of range.
    bool startPulses(std::string_view name, double frequency, uint64_t count, uint64_t cycle);
    // Stops the pulse source `name` at `cycle`, its pin released.
    bool stopPulses(std::string_view name, uint64_t cycle);
    // Types `bytes` on the terminal at `cycle`. False without a terminal.
    bool typeSerial(std::string_view bytes, uint64_t cycle);

    // ---- What it shows ----
    // The LCD, if the board has one.
    const Hd44780* lcd() const { return lcd_ ? &*lcd_ : nullptr; }
    // The 7-segment displays, in the board file's order.
    const std::vector<SevenSegmentDisplay>& displays() const { return displays_; }
    // The keypad, if any.
    const Keypad* keypad() const { return keypad_ ? &*keypad_ : nullptr; }
    // The serial terminal, if any.
    const SerialTerminal* terminal() const { return terminal_ ? &*terminal_ : nullptr; }
    // Latch bits of LED row `row` now, first pin in bit 0.
    uint32_t ledBits(size_t row) const;
    // Brightness of LED `led` of row `row` over the last window: the share of
    // it during which the LED was lit, 0 to 255.
    uint8_t ledBrightness(size_t row, size_t led) const;
    // True while the button or switch `name` is closed.
    bool inputClosed(std::string_view name) const;
    // The level the pulse source `name` drives now (true = released, high).
    bool pulseLevel(std::string_view name) const;
    // True while the pulse source `name` runs (started and not yet through
    // its count, nor stopped).
    bool pulseRunning(std::string_view name) const;

    // ---- Recording ----
    // Starts or stops keeping events.
    void setRecording(bool on) { recording_ = on; }
    // Brings the board to `cycle` and records what is pending: a change seen
    // in the last window only, the terminal's unfinished line, the count of
    // ignored LCD writes.
    void finish(uint64_t cycle);
    // The events recorded so far, in the order they were found (render.h
    // sorts them by time); they are forgotten here.
    std::vector<BoardEvent> takeEvents();

private:
    // A change of what is seen, recorded once it holds for two windows.
    struct Watch {
        std::string key;
        std::string reported, candidate;
        uint64_t since = 0;
        bool hasReported = false, hasCandidate = false;
        // The last look, and a cheap fingerprint of what it saw: the text is
        // built again only when the fingerprint changes.
        std::string last;
        uint64_t lastPrint = 0;
        bool hasLast = false;
    };
    struct InputLine {
        InputLayout layout;
        bool closed = false;
    };
    struct PulseSource {
        PulseLayout layout;
        bool running = false, high = true;
        uint64_t start = 0, edges = 0, totalEdges = 0, nextEdge = 0;
        double halfPeriod = 0;
    };
    struct LedRow {
        LedsLayout layout;
        std::vector<uint32_t> litCycles;  // per LED, in the last window
        Watch watch;
    };
    enum class ActionKind : uint8_t { Input, Key, PulseStart, PulseStop };
    struct Action {
        uint64_t cycle;
        uint64_t order;
        ActionKind kind;
        int index;
        bool on;
        double frequency;
        uint64_t count;
    };

    void portWrittenSlow(int port, uint8_t latch, uint64_t cycle);
    void queue(Action action);
    void apply(const Action& action, uint64_t cycle);
    void runEventsAt(uint64_t cycle);
    void scheduleNext();
    void skipQuietWindows(uint64_t cycle);
    void updateSources();
    void refreshInputs(uint64_t cycle);
    void settle(uint64_t cycle);
    // The LCD's pins changed at `cycle`, each port having been before(port):
    // the LCD answers; true when what it drives changed.
    template <typename Before>
    bool lcdAnswer(const Before& before, uint64_t cycle);
    // lcdAnswer() when only port `port` changed, from `before`.
    bool lcdPinsChanged(int port, uint8_t before, uint64_t cycle);
    // Sets what the LCD drives from its pins now; true when that changed.
    bool lcdDrive(uint64_t cycle);
    bool lcdDrivesBusy() const;
    void pinsChanged(int port, uint8_t before, uint64_t cycle);
    // Counts the time from latchSince_ to `cycle` for `latch` on `port`.
    void accountLatch(size_t port, uint8_t latch, uint64_t cycle) {
        const uint32_t elapsed = uint32_t(cycle - latchSince_[port]);
        latchSince_[port] = cycle;
        if (elapsed == 0) return;
        uint32_t& c = latchCycles_[port][latch];
        if (c == 0) [[unlikely]]
            noteLatch(port, latch);
        c += elapsed;
    }
    // Adds `latch` to the values counted on `port` this window.
    void noteLatch(size_t port, uint8_t latch);
    void closeWindow(uint64_t cycle);
    void watch(Watch& w, const std::string& seen, uint64_t at);
    // watch() with the text make() builds, made only when `print` changed.
    template <typename Make>
    void look(Watch& w, uint64_t print, Make make, uint64_t at);
    void sampleLcd(uint64_t cycle);
    void record(uint64_t cycle, std::string key, std::string value);
    void takeSerial();
    int findInput(std::string_view name) const;
    int findPulse(std::string_view name) const;
    void startPulse(PulseSource& p, double frequency, uint64_t count, uint64_t cycle);

    BoardLayout layout_;
    uint64_t now_ = 0;
    PortBytes latch_{0xFF, 0xFF, 0xFF, 0xFF};
    PortBytes pins_{0xFF, 0xFF, 0xFF, 0xFF};
    PortBytes input_{0xFF, 0xFF, 0xFF, 0xFF};
    PortBytes sourceLow_{};  // pulled low by buttons, switches, pulse sources
    PortBytes lcdLow_{};     // pulled low by the LCD reading out

    std::vector<InputLine> inputs_;  // buttons, then switches
    std::vector<PulseSource> pulses_;
    std::vector<LedRow> leds_;
    // Per port with LEDs: the cycles each latch value stood this window (up
    // to latchSince_), and the values counted.
    std::array<std::array<uint32_t, 256>, 4> latchCycles_{};
    std::array<std::vector<uint8_t>, 4> latchShown_;
    std::array<uint64_t, 4> latchSince_{};
    PortBytes ledMask_{};     // pins under a LED
    PortBytes readerMask_{};  // pins a display or the LCD looks at
    std::vector<SevenSegmentDisplay> displays_;
    std::vector<PortBytes> displayMasks_;
    std::vector<Watch> displayWatches_;
    std::optional<Hd44780> lcd_;
    // The LCD's wiring in tables, for its path on every write.
    struct LcdWiring {
        Pin rs, e, rw;
        bool hasRw = false;
        uint8_t floating = 0;                             // 0Fh when only D4-D7 are wired
        std::array<std::array<uint8_t, 256>, 4> busOf{};  // per port byte: its D7-D0 bits
        std::array<PortBytes, 256> lowOf{};               // per output: the pins held low
    };
    std::unique_ptr<LcdWiring> lcdWiring_;
    PortBytes lcdMask_{};  // RS, R/W and E
    bool lcdDriving_ = false;
    Watch lcdWatches_[2];
    uint64_t lcdIgnored_ = 0;  // writes ignored while busy with an instruction
    std::optional<Keypad> keypad_;
    std::optional<SerialTerminal> terminal_;

    std::deque<Action> actions_;
    uint64_t actionOrder_ = 0;
    uint64_t nextEvent_ = 0;  // the earliest cycle at which something is due
    uint64_t nextOther_ = 0;  // the same, leaving out the ends of windows
    // Windows closed in a row with nothing changing in them, and whether
    // something changed in the current one.
    uint64_t quietWindows_ = 0;
    bool changedInWindow_ = true;
    uint64_t pollAt_ = 0;    // a port write from this cycle on brings the board up to date
    bool keysHeld_ = false;  // a key is pressed: the keypad answers every write
    uint64_t windowStart_ = 0;
    uint64_t lastWindow_ = 0;  // length of the last window closed (0: none yet)

    bool recording_ = false;
    std::vector<BoardEvent> events_;
    std::string serialLine_;  // rendered text of the terminal's unfinished line
    size_t serialLineBytes_ = 0;
    uint64_t serialLineStart_ = 0;
};

}  // namespace ktx::board
