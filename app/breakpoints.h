// The breakpoint table: at most 10 addresses in ascending order, of which one
// may be the active breakpoint that a run to breakpoint uses. Setting and
// clearing (`Set_BreakPoint`, `Limpa_BreakPoint`) belong to the execution
// commands.
#pragma once

#include <array>
#include <cstdint>

namespace ktx::app {

struct BreakPoints {
    // Most breakpoints the table holds.
    static constexpr int kMax = 10;

    std::array<uint16_t, kMax> BreakPoint_Table{};  // ascending; the first Count are in use
    uint8_t BreakPoint_Count = 0;                   // entries in use
    uint8_t BreakPoint_Index = 11;                  // the active entry, while Active
    bool BreakPoint_Active = false;                 // an active breakpoint exists
};

}  // namespace ktx::app
