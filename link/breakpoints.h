// The breakpoint table: at most 10 addresses in ascending order, of which one
// may be the active breakpoint that a run to breakpoint uses. It lives for the
// whole run of the program; disconnecting does not clear it.
//
// Setting an address cycles it through three states: new breakpoint (active
// when no other is), then inactive mark, then removed. A breakpoint that is
// not the active one is removed at once. The table only keeps the entries;
// repainting the marks and telling the user that the table is full belong to
// the caller.
#pragma once

#include <array>
#include <cstdint>

namespace ktx::link {

// What Set_BreakPoint did.
enum class BreakPointChange : uint8_t {
    Added,        // inserted in order (and made active if none was)
    Deactivated,  // it was the active breakpoint; it stays as a plain mark
    Removed,      // it was in the table and not active; it is gone
    Full,         // ten entries already: nothing changed
};

struct BreakPoints {
    // Most breakpoints the table holds.
    static constexpr int kMax = 10;
    // BreakPoint_Index while no breakpoint has ever been active.
    static constexpr uint8_t kNoIndex = 11;

    std::array<uint16_t, kMax> BreakPoint_Table{};  // ascending; the first Count are in use
    uint8_t BreakPoint_Count = 0;                   // entries in use
    uint8_t BreakPoint_Index = kNoIndex;            // the active entry, while Active
    bool BreakPoint_Active = false;                 // an active breakpoint exists

    // Adds, deactivates or removes the breakpoint at `address`.
    BreakPointChange Set_BreakPoint(uint16_t address);
    // Empties the table (the stored values are left as they are).
    void Limpa_BreakPoint();

    // Position of `address` among the entries in use, or -1.
    int find(uint16_t address) const;
    // True when `address` is the active breakpoint.
    bool isActive(uint16_t address) const;
};

}  // namespace ktx::link
