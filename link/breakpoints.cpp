#include "link/breakpoints.h"

#include <cstddef>

namespace ktx::link {

int BreakPoints::find(uint16_t address) const {
    for (int i = 0; i < BreakPoint_Count; ++i)
        if (BreakPoint_Table[std::size_t(i)] == address) return i;
    return -1;
}

bool BreakPoints::isActive(uint16_t address) const {
    const int i = find(address);
    return i >= 0 && BreakPoint_Active && BreakPoint_Index == i;
}

BreakPointChange BreakPoints::Set_BreakPoint(uint16_t address) {
    if (BreakPoint_Count == 0) {
        BreakPoint_Table[0] = address;
        BreakPoint_Count = 1;
        BreakPoint_Active = true;
        BreakPoint_Index = 0;
        return BreakPointChange::Added;
    }

    const int found = find(address);
    if (found >= 0) {
        if (BreakPoint_Active && BreakPoint_Index == found) {
            BreakPoint_Active = false;
            return BreakPointChange::Deactivated;
        }
        for (int i = found; i + 1 < BreakPoint_Count; ++i)
            BreakPoint_Table[std::size_t(i)] = BreakPoint_Table[std::size_t(i + 1)];
        --BreakPoint_Count;
        if (BreakPoint_Active && BreakPoint_Index > found) --BreakPoint_Index;
        return BreakPointChange::Removed;
    }

    if (BreakPoint_Count >= kMax) return BreakPointChange::Full;
    int at = 0;
    while (at < BreakPoint_Count && BreakPoint_Table[std::size_t(at)] < address) ++at;
    for (int i = BreakPoint_Count; i > at; --i)
        BreakPoint_Table[std::size_t(i)] = BreakPoint_Table[std::size_t(i - 1)];
    BreakPoint_Table[std::size_t(at)] = address;
    ++BreakPoint_Count;
    if (BreakPoint_Active) {
        if (BreakPoint_Index >= at) ++BreakPoint_Index;
    } else {
        BreakPoint_Active = true;
        BreakPoint_Index = uint8_t(at);
    }
    return BreakPointChange::Added;
}

void BreakPoints::Limpa_BreakPoint() {
    BreakPoint_Count = 0;
    BreakPoint_Active = false;
}

}  // namespace ktx::link
