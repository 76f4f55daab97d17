// Reading the kit's state into the views.
//
// The kit's state is held only as upper-case hexadecimal text in the
// controls that show it; whatever needs a value of it later reads it back
// from there. These operations receive one block each (they neither open nor
// close a command: the caller has sent the command and its acknowledgement
// and closes the exchange afterwards), except Get_Data_KTX_5170, which is the
// whole '*' exchange after a connect. A failed reception ends an operation
// at once: the link has then been torn down, and what was already shown
// stays shown.
#pragma once

#include <cstdint>
#include <string>

#include "link/kit_commands.h"
#include "views/view_common.h"
#include "views/view_sink.h"

namespace ktx::views {

class ProgramView;
class RegisterPanel;
class RamViews;

// Which line Get_One_Instruct makes of a record.
enum class InstructTarget : uint8_t {
    Mm_MP,  // the program view's line (code bytes, arrow, instruction)
    File,   // the line of a disassembled source file
};

class StateReader {
public:
    // A reader that shows what it receives in the three views.
    StateReader(ViewDeps deps, ProgramView& program, RegisterPanel& registers, RamViews& ram);

    // Where the program window starts after a connect: 0, unless the editor's
    // load request has set it to the loaded program's start.
    uint16_t Load_Start_Addr = 0;

    // Receives the 24-byte register image and shows it; a failed byte
    // leaves every register field as it was.
    bool Get_RegEsp();
    // The internal RAM window at `row` (first address row x 8, wrapping at
    // 256); with `repaint`, every label and cell repaints as it is set.
    bool Get_Mem_RamInt(uint8_t row, bool repaint);
    // The external RAM window at `row` (first address row x 8, wrapping at
    // 65536).
    bool Get_Mem_RamExt(uint16_t row, bool repaint);
    // The program window at `address`: eleven lines, SB_MP at line 0's
    // address, the marks repainted without follow.
    bool Get_Instruct(uint16_t address);
    // Receives one instruction record and makes its line: for Mm_MP the
    // view line, and the address label of line `line` gets the record's
    // address; for a file the file line (`line` unused). Empty when a
    // receive failed (the link has then been torn down).
    std::string Get_One_Instruct(InstructTarget target, int line);
    // The '*' exchange after a connect: the program window at
    // Load_Start_Addr, the external RAM from row 0 (no repaint), the
    // internal RAM from row 0 (repaint), the registers. Holds Kit_Busy and
    // clears it when the state arrived. BadReply (the kit did not echo '*')
    // leaves the link up and Kit_Busy clear; LinkLost leaves Kit_Busy set
    // (the next connect clears it).
    link::Outcome Get_Data_KTX_5170();

    // A sink that shows every block in the views, for the exchanges of other
    // commands (runs, steps, writes, memory tools).
    ViewSink sink(ViewSink::Repaint repaint = ViewSink::Repaint::None);

private:
    ViewDeps deps_;
    ProgramView& program_;
    RegisterPanel& registers_;
    RamViews& ram_;
};

}  // namespace ktx::views
