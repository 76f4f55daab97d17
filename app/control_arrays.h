// The run-time control arrays of the main window, made once by its creation
// handler: `Lbl_Stack`, `Lbl_AddrMP`, `Lbl_AddrMRE`, `Edt_MRE`, `Lbl_AddrMRI`,
// `Edt_MRI` and `Lbl_Bin`. Each element goes into the view that shows it,
// with its parent, font, index fields, size, position, text, hint and
// handlers.
#pragma once

#include <array>
#include <cstdint>

namespace ktx::views {
class ProgramView;
class RegisterPanel;
class RamViews;
}  // namespace ktx::views

namespace ktx::app {

// The design of one row of bit labels.
struct BitRowDesign {
    const char* name;              // the register
    uint8_t address;               // its direct address (EndByte)
    int top;                       // top of the labels in the register's box
    uint8_t disabledMask;          // bits the 8051 leaves unimplemented
    std::array<int, 8> leftOfBit;  // left of bit 0 .. bit 7
};

// The seven rows of `Lbl_Bin`: PSW, TMOD, TCON, PCON, P1, IE, IP.
const std::array<BitRowDesign, 7>& bitRowDesigns();

// Creates the seven arrays, in the creation handler's order.
void createControlArrays(views::ProgramView& program, views::RegisterPanel& registers,
                         views::RamViews& ram);

}  // namespace ktx::app
