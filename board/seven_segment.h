// A 7-segment display of one digit on its own pins, or of several digits
// multiplexed: the digits share the segment pins and each has a select pin,
// and the program lights them one after the other fast enough for the eye
// to see them all at once.
//
// What a person sees comes from persistence: the display counts, per digit
// and segment, the machine cycles during which the segment was lit (its
// segment pin at the active level while its digit was selected) over
// windows of 50 ms that follow each other from the board's start. A
// segment is seen lit when it was lit for at least 5% of the window and for
// at least half as long as the brightest segment of the display. Four
// digits multiplexed with equal shares are lit 25% each and show; the ghost
// of a neighbour digit while the program switches over (a few instructions
// per slot, well under 5%) does not. A digit that changes within a window
// shows what it showed for most of it, not both patterns at once. The
// bookkeeping is done when the pins change: per digit, the time each pattern
// of segments was shown, one addition per selected digit (tables turn the
// port bytes into segments and selects); the windows add it up per segment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board_layout.h"
#include "board/pins.h"

namespace ktx::board {

// The character a 7-segment pattern shows (bit 0 = a ... bit 6 = g, the
// point ignored): the digits 0-9, the letters A b C c d E F G H h J L n o P
// r t U u y, "-", "_", "=" and " " for all dark; "?" for other patterns.
char segmentCharacter(uint8_t segments);

class SevenSegmentDisplay {
public:
    // Length of a persistence window: 50 ms.
    static constexpr uint64_t kWindowCycles = 46'080;
    // A segment lit for less than 1/kSeenShare of a window is not seen.
    static constexpr uint64_t kSeenShare = 20;

    // The display as `layout` wires it, dark, its first window starting at
    // `startCycle`.
    explicit SevenSegmentDisplay(const DisplayLayout& layout, uint64_t startCycle = 0);

    // The wiring.
    const DisplayLayout& layout() const { return layout_; }
    // Number of digits (1 when the display has no select pins).
    int digitCount() const { return digits_; }

    // The pins took the levels `pins` at `cycle`.
    void pinsChanged(const PortBytes& pins, uint64_t cycle);
    // Ends the current window at `cycle` and starts the next: what the
    // window saw becomes seenSegments() and brightness().
    void closeWindow(uint64_t cycle);
    // Starts a window at `cycle` keeping what the last one saw: for windows
    // in which the pins stood as in the last one.
    void skipTo(uint64_t cycle);

    // Segments lit right now on `digit` (bit 0 = a ... bit 7 = the point).
    uint8_t litNow(int digit) const { return (selected_ >> digit) & 1 ? segments_ : 0; }
    // Segments seen lit on `digit` over the last closed window.
    uint8_t seenSegments(int digit) const { return seen_[size_t(digit)]; }
    // Brightness of `segment` (0 = a ... 7 = the point) of `digit` over the
    // last closed window: the share of it during which the segment was lit,
    // 0 to 255.
    uint8_t brightness(int digit, int segment) const;
    // What the last closed window showed as text: one character per digit,
    // leftmost first (segmentCharacter), each followed by "." when its point
    // was seen lit.
    std::string seenText() const;

private:
    void account(uint64_t cycle);

    DisplayLayout layout_;
    int digits_ = 1;
    // Per port and port byte: the segments it lights, the digits it selects.
    std::array<std::array<uint8_t, 256>, 4> segmentsOf_{}, digitsOf_{};
    uint8_t ports_ = 0;     // ports the display has pins on, bit per port
    uint8_t segments_ = 0;  // segments lit now on the selected digits
    uint8_t selected_ = 0;  // digits selected now
    std::vector<std::array<uint32_t, 256>> patternCycles_;  // per digit and pattern, this window
    std::vector<std::vector<uint8_t>> shown_;               // per digit: the patterns counted
    std::vector<uint8_t> seen_;
    std::vector<std::array<uint32_t, 8>> litCycles_;  // per digit and segment, last window
    uint64_t lastWindow_ = 0;                         // its length (0: none yet)
    uint64_t accounted_ = 0;                          // cycles up to here are in patternCycles_
    uint64_t windowStart_ = 0;                        // the current window's first cycle
};

}  // namespace ktx::board
