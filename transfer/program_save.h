// Reading a range of the kit's program memory back as the text of a file:
// Intel HEX (one 0Eh exchange for the whole range) or disassembled source
// (one 07h program window after another).
//
// The text is built whole in memory; nothing is written here, so that a
// failed exchange leaves every file as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "debuginfo/listing.h"
#include "link/kit_commands.h"
#include "transfer/program_load.h"

namespace ktx::transfer {

// Intel HEX text of first..last: type-00 records of 32 bytes, then
// ":00000001FF" with no line break. `progress` hears the bytes received.
link::Outcome readHex(link::KitCommands& kit, uint16_t first, uint16_t last, std::string& text,
                      const Progress& progress = {});

// Disassembled source of first..last, which asm51 assembles back to the
// same bytes: the origin, then one line per instruction, the decoder's
// source line (the instruction padded to 32 characters, "; [", the address
// and "]", CR LF), then END. Windows of eleven instructions are read from
// `first` on, each from the first instruction still missing; an instruction
// that begins at most at `last` is written, even when it reaches beyond it.
// A window that brings the address no further (the kit reports lengths of
// 0) ends the reading with BadReply, as does a close not answered by 'n'.
// `progress` hears the bytes covered so far, of last - first + 1.
// With the program's `listing`, when every byte it places on the
// instructions read is the one read, the source keeps the program's labels
// and names the 8051's registers and bits (isa51/decoder/saved_source.h).
link::Outcome readSource(link::KitCommands& kit, uint16_t first, uint16_t last, std::string& text,
                         const Progress& progress = {},
                         std::shared_ptr<const debuginfo::ListingInfo> listing = {});

}  // namespace ktx::transfer
